"""Runs the generator of the Tx power coefficients' names on small headers: a line that it cannot read, or whose
levels do not fit, it must refuse at the line, with a message and a failing exit."""

import unittest

from tool_case import ToolCase, run

TAIL = "inline constexpr std::int32_t kHighPaTail = 6;\n"
OPENING = "inline constexpr CCoefficientTable kCoefficientTables[] = {\n"
# A header whose table holds `rows`; the line numbers of the cases count from its first row.
HEAD = f"// Tx power tables\n{TAIL}\n{OPENING}    // band  8-PSK  High   identifiers   levels\n"
FIRST_ROW = HEAD.count("\n") + 1


def header(*rows, head=HEAD):
    return head + "".join(f"    {row}\n" for row in rows) + "};\n"


# The header, the line that the refusal names, and what the message says of it.
REFUSALS = [
    (header("{kGsm850.code, false, false, {10, 18} \"2-9\"},"), FIRST_ROW,
     "cannot read this line of the table, which should be {kGsm<band>.code, <false|true>"),
    (header("{kGsm850.code, false, false, {10, 18}, \"2-x\"},"), FIRST_ROW, "cannot read the levels '2-x'"),
    (header("{kGsm850.code, false, false, {10, 18}, \"9-2\"},"), FIRST_ROW, "the run '9-2' goes downward"),
    (header("{kGsm850.code, false, false, {10, 18}, \"2-10\"},"), FIRST_ROW,
     "9 levels do not fit the identifiers 10 to 18"),
    # The raw values at a High-PA table's end have no level, however long the header says that they are.
    (header("{kGsm850.code, false, true, {10, 24}, \"2-10\"},"), FIRST_ROW,
     "9 levels do not fit the identifiers 10 to 24"),
    (header("{kGsm850.code, false, true, {10, 24}, \"2-8\"},", head=HEAD.replace("= 6;", "= 8;")), FIRST_ROW,
     "7 levels do not fit the identifiers 10 to 24"),
    (header("{kGsm850.code, false, false, {10, 18}, \"2-9\"},", "{kGsm900.code, true, false, {18, 20}, \"5\"},"),
     FIRST_ROW + 1, "the identifier 18 is named twice"),
    (HEAD + "    {kGsm850.code, false, false, {10, 18}, \"2-9\"},\n", FIRST_ROW - 2, "the table has no end"),
    (header(head=HEAD.replace(OPENING, "")), 1, "no line opens the table kCoefficientTables"),
    (header(head=HEAD.replace(TAIL, "")), 1, "no line gives the High-PA tail: inline constexpr std::int32_t"),
]


def generate(folder, text):
    (folder / "coefficients.h").write_text(text, encoding="utf-8")
    return run("generate_descriptions.py", folder / "coefficients.h", folder / "names.rc")


class Generator(ToolCase):
    def test_refuses_at_the_line(self):
        for number, (text, line, words) in enumerate(REFUSALS):
            with self.subTest(words):
                folder = self.folder_for(str(number))
                result = generate(folder, text)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertTrue(result.stderr.startswith(f"{folder / 'coefficients.h'}:{line}: error: "),
                                result.stderr)
                self.assertIn(words, result.stderr)

    def test_names_the_base_and_each_level_but_not_the_tail(self):
        result = generate(self.folder, header("{kGsm1800.code, true, true, {10, 18}, \"30, 0\"},"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual((self.folder / "names.rc").read_text(encoding="utf-8").splitlines()[1:], [
            "STRINGTABLE",
            "BEGIN",
            '    10, "8-PSK 1800 High Pa Base Coeficient"',
            '    11, "8-PSK 1800 High Pa Power Level 30"',
            '    12, "8-PSK 1800 High Pa Power Level 0"',
            "END",
        ])


if __name__ == "__main__":
    unittest.main()
