"""Runs the message generator on small descriptions: what it cannot build it must refuse at the line, with a message
and a failing exit, and a line that means nothing must not change what it builds."""

import unittest

from tool_case import ToolCase, run

# Every description starts so. The line numbers of the cases count from the line after it.
SERVER = """\
server Test resource=1 version=1.0 sub_block_id=8 refusal_sites=1,2,3
refusal CNotIdentified id=240 sub_id=1
    u8 NotServedMessageid
    u8 NotServedSubmessageid
refusal CNotReachable id=240 sub_id=20
    u8 NotDeliveredMessageid
refusal CNotAuthenticated id=240 sub_id=23
subblock CSbFirst id=1
    length 8
    fill 16
subblock CSbSecond id=2
    length 8
    fill 16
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
    ("response CR id=3\n    fill 8\n    any CSbFirst\n    any CSbSecond\n", 3, "'any CSbFirst' has no count"),
    ("response CR id=3\n    u24 Level\n", 2, "cannot read the field 'u24 Level'"),
    ("response CR id=3\n    u8 Band\n    u16 Data\n", 3, "a field named Data would meet the GetData()"),
    ("result CLevel\n    u16 Level\nrequest CQ id=3\n    CLevel[2] Levels\n", 4, "CQ is sent, and CLevel is a result"),
    # A class's count is its own.
    ("request CQ id=3\n    count 8\n    u8[] Bands\nrequest CQ2 id=4\n    u8[] Levels\n", 5,
     "'u8[] Levels' has no count before it"),
    # Keys: each known to its kind, with a value that fits.
    ("request CQ Id=3\n    u8 Band\n", 1, "request takes no key 'Id'"),
    ("request CQ\n    u8 Band\n", 1, "request needs id="),
    ("request CQ id=256\n", 1, "id 256 is more than 255"),
    ("subblock CSbThird id=300\n    length 8\n    fill 16\n", 1, "id 300 is more than 255"),
    ("request CQ id\n", 1, "'id' is not <key>=<value>"),
    ("request CQ id=3 version=1\n", 1, "version=1 is not a version"),
    ("record CX since=0.2\n    u8 Level\n", 1, "CX has a first version, and needs site="),
    ("record CX_000_002\n    u8 Level\n", 1, "CX_000_002 has a first version, and needs site="),
    ("request CQ id=3\n    u8 Item = 300\n", 2, "the default 300 of Item is not from 0 to 255"),
    # A sub-block's length, and only a sub-block's.
    ("subblock CSbThird id=3\n    fill 32\n", 1, "CSbThird is a subblock, and has no length"),
    ("subblock CSbThird id=3\n    length 8\n    length 8\n", 3, "CSbThird has a length already"),
    ("request CQ id=3\n    length 16\n", 2, "CQ is a request: only a subblock has a length"),
    ("subblock CSbThird id=3\n    length 8\n    u8 Level\n", 1, "CSbThird is 3 bytes long"),
    # What a field may hold.
    ("response CR id=4\nrequest CQ id=3\n    CR Reply\n", 3, "'CR Reply' names CR, a response"),
    ("request CQ0 id=4\nrequest CQ id=3\n    CQ0 Inner\n", 3, "'CQ0 Inner' names CQ0, a request"),
    ("record CX\n    u8 Level\nresponse CR id=3\n    count 8\n    any CX\n", 5, "names CX, which is no subblock"),
    ("subblock CSbThird id=1\n    length 8\n    fill 16\nresponse CR id=3\n    count 8\n    any CSbFirst\n"
     "    any CSbThird\n", 7, "names CSbFirst and CSbThird, which have the same id"),
    ("response CR id=3\n    count 8\n    any CSbFirst\n    u8 Level\n    any CSbSecond\n", 5,
     "'any CSbSecond' stands apart from the run of any lines above"),
    ("response CR id=3\n    u8 Level\n    s16 Level\n", 3, "m_Level stands for a field above already"),
    ("response CR id=3\n    count 8\n    u8[] Levels\n    u8 LevelsCount\n", 4, "GetLevelsCount stands for"),
    ("response CR id=3\n    count 8\n    u8[] Levels\n    count 8\n", 4, "CR has a count already"),
    ("response CR id=3\n    count 8\n", 2, "CR's count has no list after it"),
    # Lines that stand where none may.
    ("server Again resource=1 version=1.0 refusal_sites=1,2,3\n", 1, "a description has one server line"),
    ("include missing.kpl\n", 1, "cannot read missing.kpl"),
    ("include test.kpl\n", 1, "test.kpl includes test.kpl again"),
]

# Whole descriptions that are refused, the line, and the words.
WHOLE_REFUSALS = [
    ("", 1, "the description has no server line"),
    ("server Test resource=1 version=1.0 refusal_sites=1,2,3\n    u8 Level\n", 2, "a field stands below its class"),
    ("# a comment only\nrecord CX\n    u8 Level\n", 2, "the first line of a description is its server line"),
    ("server Test resource=1 version=1.0 sub_block_id=12 refusal_sites=1,2,3\n", 1,
     "sub_block_id 12: the width must be 8, 16 or 32"),
    (SERVER.replace(" sub_block_id=8", "").replace("subblock CSbFirst id=1\n    length 8\n    fill 16\n", "")
     .replace("subblock CSbSecond id=2\n    length 8\n    fill 16\n", "")
     + "response CR id=3\n    count 8\n    any CSbFirst\n", 10, "the server has no sub_block_id"),
    (SERVER.replace("refusal CNotAuthenticated id=240 sub_id=23\n", ""), 1, "the server has 2 refusal classes, not 3"),
]

# Two descriptions that must give the same code.
RUN = "response CR id=3\n    count 8\n    any CSbFirst\n    any CSbSecond\n"
SAME = [
    (SERVER + "response CR id=3\n    count 8\n    any CSbFirst\n# the second comes last\n\n    any CSbSecond\n",
     SERVER + RUN),
    (SERVER + RUN.removesuffix("\n"), SERVER + RUN),
    ("\ufeff# the notation is the generator's\n" + SERVER + RUN, SERVER + RUN),
    # C++ would read a leading zero as octal.
    (SERVER + "request CQ id=010\n    u8 Level = 010\n    fill 016\n",
     SERVER + "request CQ id=10\n    u8 Level = 10\n    fill 16\n"),
]


def generate(folder, description, **included):
    """Runs the generator on the description in `folder`, beside the named files that it may include."""
    for name, text in included.items():
        (folder / f"{name}.kpl").write_text(text, encoding="utf-8")
    (folder / "test.kpl").write_text(description, encoding="utf-8")
    return run("generate_messages.py", folder / "test.kpl", folder / "test_kpl")


class Generator(ToolCase):
    def built(self, case, description):
        """The header and the source that the description gives."""
        folder = self.folder_for(case)
        result = generate(folder, description)
        self.assertEqual(result.returncode, 0, result.stderr)
        return [(folder / f"test_kpl{ending}").read_text(encoding="utf-8") for ending in (".h", ".cpp")]

    def assertRefused(self, result, where, words):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertTrue(result.stderr.startswith(f"{where}: "), result.stderr)
        self.assertIn(words, result.stderr)

    def test_refuses_at_the_line(self):
        cases = [(SERVER + text, FIRST_LINE + line - 1, words) for text, line, words in REFUSALS] + WHOLE_REFUSALS
        for number, (description, line, words) in enumerate(cases):
            with self.subTest(words):
                result = generate(self.folder_for(str(number)), description)
                self.assertRefused(result, f"test.kpl:{line}", words)

    def test_names_the_included_file_and_its_line(self):
        result = generate(self.folder, SERVER + "include fields.kpl\n",
                          fields="# no fields yet\nrecord CX\n    fill 12\n")
        self.assertRefused(result, "fields.kpl:3", "fill 12")

    def test_builds_the_same_code_without_what_means_nothing(self):
        for number, (description, plain) in enumerate(SAME):
            with self.subTest(description):
                self.assertEqual(self.built(f"{number}", description), self.built(f"{number}plain", plain))

if __name__ == "__main__":
    unittest.main()
