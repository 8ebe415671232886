"""Runs the message generator on small descriptions: what it cannot build it must refuse at the line, with a message
and a failing exit, and a line that means nothing must not change what it builds."""

import os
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
    ("request CQ id=3\n    u8 Item=5\n", 2, "cannot read the field 'u8 Item=5': = stands between blanks"),
    # Numbers longer than Python reads.
    ("request CQ id=" + "9" * 5000 + "\n", 1, "id of 5000 digits is more than 255"),
    ("request CQ id=3\n    s8 Item = -" + "9" * 5000 + "\n", 2, "the default of 5001 digits of Item is not from -128"),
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
    # A sub-block one byte longer than its 8-bit length can say.
    ("subblock CSbThird id=3\n    length 8\n    fill 2032\n", 1, "CSbThird is 256 bytes long, more than its length"),
    # A refusal's ids, as CheckRefusals tells refusals from replies.
    ("response CR id=240 sub_id=20\n", 1, "CR has the id and sub_id of the refusal CNotReachable"),
    ("response CR id=240\n    u8 Kind\n", 1,
     "CR has the id 240 of the messages that all servers share, and needs sub_id="),
    # Names that C++ or the headers take.
    ("request CQ id=3\n    u8 new\n", 2, "new is a keyword of C++"),
    ("request CQ id=3\n    u8 _default\n", 2, "default is a keyword of C++"),
    ("request CQ id=3\n    u8 A__B\n", 2, "A__B holds __"),
    ("response CR id=3\n    u8 EOF\n", 2, "EOF is a macro of the headers"),
    ("response CR id=3\n    u8 Message\n", 2, "GetMessage is a macro of the headers"),
    ("record CALLBACK\n    u8 Level\n", 1, "CALLBACK is a macro of the headers"),
    ("response CR id=3\n    u8 Lev\u2e2fel\n", 2, "U+2E2F is no character of the notation"),
    # A class that holds itself.
    ("record CX\n    u8 Level\n    CX Inner\n", 3, "'CX Inner' names CX itself"),
    ("record CX\n    count 8\n    CX[] Items\n", 3, "'CX[] Items' names CX itself"),
    ("subblock CSbThird id=3\n    length 8\n    count 8\n    any CSbThird\n    align 32\n", 4,
     "'any CSbThird' names CSbThird itself"),
    # First versions that no frame can carry, and none on what is sent.
    ("response CR id=3 since=1.1 site=5\n", 1, "CR is first in version 1.1, after 1.0"),
    ("subblock CSbThird id=3 since=2.0 site=5\n    length 8\n    fill 16\nresponse CR id=3\n    count 8\n"
     "    any CSbThird\n", 6, "CSbThird is first in version 2.0, after 1.0, in which CR is decoded"),
    ("request CQ id=3 since=0.1 site=4\n", 1, "request takes no key 'since'"),
    ("request CQ_000_001 id=3\n", 1, "CQ_000_001 is a request, which has no first version"),
    # Classes that cannot be encoded.
    ("record CX\n    fill 34359738368\n", 2, "fill 34359738368 is more than"),
    ("request CQ id=3\n    u8 Band\n    u32[65535] Levels\n", 3, "CQ is at least 262141 bytes long"),
    ("request CQ id=3\n    u8 _Spare optional\n", 2, "'_Spare' is optional, and has no setter"),
    # Lists of items that a frame of any length could hold any count of, since nothing in them must be read.
    ("record CEmpty\n    fill 8\nresponse CR id=3\n    count 32\n    CEmpty[] Items\n", 5,
     "'CEmpty[] Items' lists CEmpty, which holds no number"),
    ("record CEmpty\nrecord CRow\n    CEmpty[65535] Items\n", 3, "'CEmpty[65535] Items' lists CEmpty"),
    ("record CEmpty\n    align 32\nrecord CWrap\n    CEmpty Inner\n    fill 8\nresponse CR id=3\n    count 8\n"
     "    CWrap[] Items\n", 8, "'CWrap[] Items' lists CWrap, which holds no number"),
    ("subblock CSbThird id=3\n    length 8\n    u8 _Spare optional\n    fill 8\nrecord CX\n    u8 Level\n"
     "request CQ id=4\n    CX Head\n    count 8\n    any CSbThird\n", 10,
     "CSbThird cannot be sent, for '_Spare' is optional"),
    ("subblock CSbThird id=3\n    length 32\n    u8 Level\n    fill 16\nrequest CQ id=4\n    count 8\n"
     "    any CSbThird\n", 7, "CSbThird cannot be sent, for its length is of 32 bits"),
    ("subblock CSbThird id=3\n    length 8\n    count 8\n    u8[] Levels\n", 1,
     "CSbThird has lists, and may not end on a multiple of four bytes"),
    # Only LF ends a line, and digits are ASCII.
    ("response CR id=3\n    u8 Level # a form feed\f    u8 Other\n    u8 Level\n", 3, "m_Level stands for"),
    ("response CR id=3\n    u8 Level # a line separator\u2028    u8 Other\n    u8 Level\n", 3, "m_Level stands for"),
    ("request CQ id=\u0663\n", 1, "U+0663 is no character of the notation"),
    # Names that would have accessors, which _ denies them.
    ("record CX\n    u8 Level\nresponse CR id=3\n    CX _Inner\n", 4, "'_Inner' starts with _"),
    ("response CR id=3\n    count 8\n    u8[] _Levels\n", 3, "'_Levels' starts with _"),
    # Lines that stand where none may.
    ("server Again resource=1 version=1.0 refusal_sites=1,2,3\n", 1, "a description has one server line"),
    ("include missing.kpl\n", 1, "cannot read missing.kpl"),
    ("include test.kpl\n", 1, "test.kpl includes test.kpl again"),
    ("include\tmissing.kpl\n", 1, "cannot read missing.kpl"),
    ("include missing\0.kpl\n", 1, "U+0000 is no character of the notation"),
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
    # Refusals that CheckRefusals could not use.
    (SERVER.replace("CNotReachable id=240", "CNotReachable id=241"), 5, "CNotReachable is a refusal, whose id is 240"),
    (SERVER.replace("CNotAuthenticated id=240 sub_id=23", "CNotAuthenticated id=240"), 7, "refusal needs sub_id="),
    (SERVER.replace("sub_id=23", "sub_id=20"), 7, "CNotAuthenticated has the sub_id of CNotReachable"),
    (SERVER.replace("    u8 NotDeliveredMessageid\n", ""), 5,
     "CNotReachable is the second refusal, of which CheckRefusals reads GetNotDeliveredMessageid()"),
    # A version that the decoder takes for a later protocol's.
    (SERVER.replace("version=1.0", "version=256.0"), 1, "version's major 256 is more than 255"),
    # The namespace is the file's, so that two descriptions cannot share one.
    (SERVER.replace("server Test", "server Perm"), 1, "the server of test.kpl is named Test, for its file, not Perm"),
    # A first version carried up through what holds it, to the message that codes it at its own version.
    (SERVER.replace("version=1.0", "version=2.0") + "record CInner since=2.0 site=5\n    u8 Level\nrecord COuter\n"
     "    CInner Inner\nrequest CQ id=3 version=1.0\n    COuter Outer\n", FIRST_LINE + 5,
     "COuter holds CInner, which is first in version 2.0, after 1.0, in which CQ is decoded"),
    (SERVER.replace("version=1.0", "version=2.0") + "subblock CSbInner id=3 since=2.0 site=5\n    length 8\n"
     "    fill 16\n"
     "subblock CSbOuter id=4\n    length 8\n    count 8\n    any CSbInner\n    align 32\n"
     "response CR id=3 version=1.9\n    count 8\n    any CSbFirst CSbOuter\n", FIRST_LINE + 10,
     "CSbOuter holds CSbInner, which is first in version 2.0, after 1.9, in which CR is decoded"),
    # A record first after the server's version is coded at that of each message that holds it.
    (SERVER.replace("version=1.0", "version=2.5") + "record CInner since=2.8 site=5\n    u8 Level\nrecord COuter\n"
     "    CInner Inner\nresponse CLate id=4 version=3.0\n    COuter Outer\nresponse CR id=3\n    COuter Outer\n",
     FIRST_LINE + 7, "COuter holds CInner, which is first in version 2.8, after 2.5, in which CR is decoded"),
]

# Requests and a sub-block that reach their limit exactly at the fill that stands in them, with the line of the
# refusal of one byte more and its words. The padding of align counts from the frame's start, header and ids included.
ROOM_EDGES = [
    ("request CQ id=3\n    fill {}\n", 65531, 2,
     "CQ is at least 65532 bytes long from here on, and a frame holds 65531"),
    ("request CQ id=3\n    u8 Mode\n    align 32\n    fill {}\n", 65529, 4, "CQ is at least 65532 bytes long"),
    ("request CQ id=3\n    u8 Mode\n    u8 Band\n    align 32\n    fill {}\n", 65529, 5, "at least 65532 bytes"),
    ("request CQ id=3 sub_id=4\n    u8 Mode\n    u8 Band\n    align 32\n    fill {}\n", 65525, 5,
     "CQ is at least 65531 bytes long from here on, and a frame holds 65530"),
    ("subblock CSbThird id=3\n    length 8\n    count 8\n    u8[] Levels\n    fill {}\n    align 32\n", 249, 1,
     "CSbThird is at least 256 bytes long, more than its length holds"),
]

# The names that the build's own list of macros keeps out, with the line and the name refused: those of the headers
# that the generated code includes itself.
BUILD_MACROS = [
    ("response CR id=3\n    u8 SERVER_E_VERSION\n", 2, "SERVER_E_VERSION"),
    ("response CR id=3\n    u8 GSMRF_E_RSSI_INDEX\n", 2, "GSMRF_E_RSSI_INDEX"),
    ("record CLOCKS_PER_SEC\n    u8 Level\n", 1, "CLOCKS_PER_SEC"),
    ("request CQ id=3\n    u8 PTHREAD_ONCE_INIT\n", 2, "PTHREAD_ONCE_INIT"),
    ("request CQ id=3\n    u8 INT_MAX\n", 2, "INT_MAX"),
]

# A description's file, its server, and the words of the refusal; a server's name and its file's follow from each
# other exactly.
FILE_NAMES = [
    ("a__b", "AB", "a__b.kpl cannot name a server, as gsm_dsp_test.kpl names GsmDspTest: that of AB is a_b.kpl"),
    ("Perm", "Perm", "that of Perm is perm.kpl"),
    ("my-server", "MyServer", "that of MyServer is my_server.kpl"),
    ("perm", "PERM", "the server of perm.kpl is named Perm, for its file, not PERM"),
    ("a_b", "A_b", "the server's name 'A_b' is not words that each start with a capital"),
]

# Descriptions with files that they include, the file and line that the refusal names, and the words.
INCLUDE_REFUSALS = [
    ("include head.kpl\n", {"head": SERVER}, "test.kpl:1", "the first line of a description is its server line"),
    ("include classes.kpl\n" + SERVER, {"classes": "record CX\n    u8 Level\n"}, "test.kpl:1",
     "the first line of a description is its server line"),
    (SERVER + "include cycle.kpl\n", {"cycle": "include test.kpl\n"}, "cycle.kpl:1",
     "test.kpl includes cycle.kpl includes test.kpl again"),
    (SERVER + "include fields.kpl\n", {"fields": "# no fields yet\nrecord CX\n    fill 12\n"}, "fields.kpl:3",
     "fill 12"),
    # A file is named from the main description's folder, which tells two of one name apart.
    (SERVER + "include a/part.kpl\ninclude b/part.kpl\n",
     {"a/part": "record CX\n    u8 Level\n", "b/part": "include ../c/part.kpl\n", "c/part": "record CY\n    fill 12\n"},
     "c/part.kpl:2", "fill 12"),
    (SERVER + "include part.kpl\ninclude part.kpl\n", {"part": "record CX\n    u8 Level\n"}, "part.kpl:1",
     f"CX stands in part.kpl, which test.kpl:{FIRST_LINE + 1} includes a second time: test.kpl:{FIRST_LINE} included"),
    (SERVER + "include c1.kpl\n", {f"c{each}": f"include c{each + 1}.kpl\n" for each in range(1, 40)}, "c31.kpl:1",
     "test.kpl includes c32.kpl through 31 files: a chain of includes is at most 32 files long"),
]

# Two descriptions that must give the same code.
RUN = "response CR id=3\n    count 8\n    any CSbFirst\n    any CSbSecond\n"
SAME = [
    (SERVER + "response CR id=3\n    count 8\n    any CSbFirst\n# the second comes last\n\n    any CSbSecond\n",
     SERVER + RUN),
    (SERVER + RUN.removesuffix("\n"), SERVER + RUN),
    ("\ufeff# the notation is the generator's\n" + SERVER + RUN, SERVER + RUN),
    # Blanks are spaces and tabs, and lines may end in CR LF.
    (SERVER + "response CR id=3\n\tcount 8\n    any\tCSbFirst\n    any CSbSecond\n", SERVER + RUN),
    ((SERVER + RUN).replace("\n", "\r\n"), SERVER + RUN),
    # C++ would read a leading zero as octal.
    (SERVER + "request CQ id=010\n    u8 Level = 010\n    fill 016\n",
     SERVER + "request CQ id=10\n    u8 Level = 10\n    fill 16\n"),
    (SERVER + "request CQ id=" + "0" * 4999 + "3\n    s8 Level = -" + "0" * 4999 + "3\n",
     SERVER + "request CQ id=3\n    s8 Level = -3\n"),
]


# Some of the macros that the compiler lists for the build, in its form: of the C library, and of the Windows headers.
MACROS = "#define EOF (-1)\n#define CALLBACK __stdcall\n#define GetMessage GetMessageW\n#define _WIN32 1\n"


def generate(folder, description, name="test", macros=None, **included):
    """Runs the generator on the description <name>.kpl in `folder`, beside the named files that it may include, with
    the list of macros at `macros` or else a few of the build's."""
    for each, text in included.items():
        (folder / f"{each}.kpl").parent.mkdir(parents=True, exist_ok=True)
        (folder / f"{each}.kpl").write_text(text, encoding="utf-8")
    (folder / f"{name}.kpl").write_text(description, encoding="utf-8")
    if not macros:
        macros = folder / "macros.txt"
        macros.write_text(MACROS, encoding="utf-8")
    return run("generate_messages.py", "--macros", macros, folder / f"{name}.kpl", folder / f"{name}_kpl")


class Generator(ToolCase):
    def built(self, case, description, **included):
        """The header and the source that the description gives."""
        folder = self.folder_for(case)
        result = generate(folder, description, **included)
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

    def test_counts_padding_from_the_frame_up_to_the_last_byte(self):
        for number, (text, largest, line, words) in enumerate(ROOM_EDGES):
            with self.subTest(text):
                self.built(f"{number}", SERVER + text.format(8 * largest))
                result = generate(self.folder_for(f"{number}over"), SERVER + text.format(8 * (largest + 1)))
                self.assertRefused(result, f"test.kpl:{FIRST_LINE + line - 1}", words)

    @unittest.skipUnless(os.environ.get("HEADER_MACROS"), "the build names its list of macros in HEADER_MACROS")
    def test_keeps_out_the_macros_of_what_the_generated_code_includes(self):
        for number, (text, line, name) in enumerate(BUILD_MACROS):
            with self.subTest(name):
                result = generate(self.folder_for(f"{number}"), SERVER + text, macros=os.environ["HEADER_MACROS"])
                self.assertRefused(result, f"test.kpl:{FIRST_LINE + line - 1}", f"{name} is a macro of the headers")

    def test_names_the_server_for_its_file(self):
        for number, (name, server, words) in enumerate(FILE_NAMES):
            with self.subTest(name):
                result = generate(self.folder_for(f"{number}"), SERVER.replace("Test", server, 1), name)
                self.assertRefused(result, f"{name}.kpl:1", words)
        result = generate(self.folder_for("taken"), SERVER.replace("Test", "GsmDsp2Test", 1), "gsm_dsp2_test")
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_names_the_included_file_and_its_line(self):
        for number, (description, included, where, words) in enumerate(INCLUDE_REFUSALS):
            with self.subTest(words):
                self.assertRefused(generate(self.folder_for(str(number)), description, **included), where, words)

    def test_names_the_file_that_it_cannot_read_or_write(self):
        (self.folder / "loop.kpl").symlink_to(self.folder / "loop.kpl")
        cases = [
            (generate(self.folder_for("loop"), SERVER + "include ../loop.kpl\n"), f"test.kpl:{FIRST_LINE}",
             "cannot read ../loop.kpl"),
            (run("generate_messages.py", self.folder / "missing.kpl", self.folder / "missing_kpl"), "missing.kpl",
             "cannot read missing.kpl: No such file or directory"),
        ]
        (self.folder / "test.kpl").write_text(SERVER, encoding="utf-8")
        cases.append((run("generate_messages.py", self.folder / "test.kpl", self.folder / "gone" / "test_kpl"),
                      str(self.folder / "gone"), "cannot write test_kpl.h: No such file or directory"))
        for result, where, words in cases:
            with self.subTest(words):
                self.assertRefused(result, where, words)

    def test_tells_its_grammar_on_stdout(self):
        for arguments in (["--help"], ["--help", "out"]):
            with self.subTest(arguments):
                result = run("generate_messages.py", *arguments)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertIn("include <file>", result.stdout)
        self.assertFalse((self.folder / "out.h").exists())

    def test_names_every_file_it_read_for_the_build(self):
        """The build regenerates the header when any of these changes, an included file as much as the description."""
        self.built("deps", SERVER + "include levels.kpl\n", levels="record CX\n    u8 Level\n")
        folder = (self.folder / "deps").resolve()
        self.assertEqual((folder / "test_kpl.d").read_text(encoding="utf-8"),
                         f"{folder / 'test_kpl.h'}: {folder / 'test.kpl'} {folder / 'levels.kpl'}\n")

    def test_builds_the_same_code_without_what_means_nothing(self):
        for number, (description, plain) in enumerate(SAME):
            with self.subTest(description):
                self.assertEqual(self.built(f"{number}", description), self.built(f"{number}plain", plain))

if __name__ == "__main__":
    unittest.main()
