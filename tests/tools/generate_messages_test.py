"""Runs the message generator on small descriptions: what it cannot build it must refuse at the line, with a message
and a failing exit, and a line that means nothing must not change what it builds."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

GENERATOR = Path(__file__).resolve().parents[2] / "tools" / "generate_messages.py"

# Every description starts so. The line numbers of the cases count from the line after it.
SERVER = """\
server Test resource=1 version=1.0 sub_block_id=8 refusal_sites=1,2,3
subblock CSbFirst id=1
    length 8
subblock CSbSecond id=2
    length 8
"""
FIRST_LINE = SERVER.count("\n") + 1

# The rest of a description, the line that the refusal names, and what the message says of it.
REFUSALS = [
    ("request CQ id=3\n\n    # half a byte\n    fill 4\n", 4, "fill 4 is not a whole number of bytes"),
    ("request CQ id=3\n    u8 Level\n    align 4\n", 3, "align 4 is not a whole number of bytes"),
    ("response CR id=3\n    u8 Level\n    align 16\n", 3, "align 16: the coders align to 32 bits only"),
    ("response CR id=3\n    count 24\n    u8[] Levels\n", 2, "count 24: the width must be 8, 16 or 32"),
    ("subblock CSbThird id=3\n    length 64\n", 2, "length 64: the width must be 8, 16 or 32"),
    ("request CQ id=3\n    u8 Band\n    u16[] Channels\n", 3, "'u16[] Channels' has no count before it"),
    ("response CR id=3\n    fill 8\n    any CSbFirst\n    any CSbSecond\n", 3, "'any CSbFirst CSbSecond' has no count"),
    ("response CR id=3\n    u24 Level\n", 2, "cannot read the field 'u24 Level'"),
    ("response CR id=3\n    u8 Band\n    u16 Data\n", 3, "a field named Data would meet the GetData()"),
    ("result CLevel\n    u16 Level\nrequest CQ id=3\n    CLevel[2] Levels\n", 4, "CQ is sent, and CLevel is a result"),
]

# Two descriptions that must give the same code.
RUN = "response CR id=3\n    count 8\n    any CSbFirst\n    any CSbSecond\n"
SAME = [
    ("response CR id=3\n    count 8\n    any CSbFirst\n# the second comes last\n\n    any CSbSecond\n", RUN),
    (RUN.removesuffix("\n"), RUN),
]


def generate(folder, description, **included):
    """Runs the generator on the description in `folder`, beside the named files that it may include."""
    for name, text in included.items():
        (folder / f"{name}.kpl").write_text(text, encoding="utf-8")
    (folder / "test.kpl").write_text(SERVER + description, encoding="utf-8")
    return subprocess.run([sys.executable, GENERATOR, folder / "test.kpl", folder / "test_kpl"],
                          capture_output=True, text=True, check=False)


class Generator(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = Path(folder.name)

    def folder_for(self, case):
        folder = self.folder / case
        folder.mkdir()
        return folder

    def built(self, case, description):
        """The header and the source that the description gives."""
        folder = self.folder_for(case)
        result = generate(folder, description)
        self.assertEqual(result.returncode, 0, result.stderr)
        return [(folder / f"test_kpl{ending}").read_text(encoding="utf-8") for ending in (".h", ".cpp")]

    def assertRefused(self, result, where, words):
        self.assertNotEqual(result.returncode, 0)
        self.assertTrue(result.stderr.startswith(f"{where}: "), result.stderr)
        self.assertIn(words, result.stderr)

    def test_refuses_at_the_line(self):
        for number, (description, line, words) in enumerate(REFUSALS):
            with self.subTest(words):
                result = generate(self.folder_for(str(number)), description)
                self.assertRefused(result, f"test.kpl:{FIRST_LINE + line - 1}", words)

    def test_names_the_included_file_and_its_line(self):
        result = generate(self.folder, "include fields.kpl\n", fields="# no fields yet\nrecord CX\n    fill 12\n")
        self.assertRefused(result, "fields.kpl:3", "fill 12")

    def test_builds_the_same_code_without_what_means_nothing(self):
        for number, (description, plain) in enumerate(SAME):
            with self.subTest(description):
                self.assertEqual(self.built(f"{number}", description), self.built(f"{number}plain", plain))

if __name__ == "__main__":
    unittest.main()
