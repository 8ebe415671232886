"""Writes the C++ message classes of one phone server.

    generate_messages.py [--macros <file>] <server>.kpl <output without ending>

It writes <output>.h and <output>.cpp, and <output>.d, which names every file that it read, so that the build makes
them again when any of those changes. The macros are those of the headers that a feature may include first and of
those that the generated code includes itself, as `-dM -E` lists them: no name that the code takes from the
description is one of them, since the macro would replace it.

A description is UTF-8 text; a byte-order mark at its start is passed over. Its lines end at LF (or CR LF), and only
there. `#` starts a comment that runs to the end of its line, and a line with nothing else is passed over. Outside
comments a line holds printable ASCII, and its blanks are spaces and tabs. Numbers are decimal, in the digits 0 to 9,
and leading zeros mean nothing;
widths are in bits, and a version is <major>.<minor>, the major 0 to 255 (from 256.0 on, the ids of versioned
sub-blocks are free to mean something else) and the minor 0 to 65535. Each line is one of those below, standing where
it says; anything else stops the build with the file and line and what is wrong, so that what the generator accepts
builds classes that write and read just what their lines say.

A name is ASCII: letters, digits and _, with no __ in it. No name, nor member or accessor made from it, is a keyword
of C++ or a macro of the headers, and no class or server is named like what the generated code uses from the helpers
(CBaseImpl, CheckPresent, Frame, std and the like).

Lines that start in the first column:

    server <Namespace> resource=<n> version=<version> [sub_block_id=<width>] refusal_sites=<n>,<n>,<n>
        The first line of the description itself, and its only server line. The namespace is words that each start
        with a capital, then small letters and digits, and the file is named for it, those words in small letters
        joined by _: GsmDspTest is described in gsm_dsp_test.kpl and in no other file, and the build refuses a
        second description of one server, so no two share one. The resource is 0 to 255. Without a sub_block_id (8,
        16 or 32) the server has no sub-blocks. The sites are those of the checks for its three refusals, in the
        order of its refusal classes, of which it has three: CheckRefusals in messages/refusals.h tries them so.
    include <file>
        The lines of <file>, named from the folder of this one, in its place. It stands after the server line, between
        classes, and holds whole classes; no file includes itself, nor one that includes it, nor one whose classes
        stand already, and a chain of includes is at most 32 files long.
    <kind> <Class> [<key>=<value> ...]
        A class, before its first use. Its name is C and a capital, then letters, digits and _. The kinds:
            request     is sent; has setters, and a constructor that takes all its numbers
            response    is received; has getters, and recognises the server's refusals. Its id and sub_id are not
                        those of a refusal, which CheckRefusals would raise in its place, and one of id 240 has a
                        sub_id, which CheckRefusals would otherwise read from its first field.
            refusal     a response that looks for no refusals; id=240, that of the messages which all servers share,
                        and a sub_id of its own. CheckRefusals reads NotServedMessageid and NotServedSubmessageid of
                        the first, and NotDeliveredMessageid of the second: those are numbers with getters.
            subblock    has an id and a length; is sent or received inside a message
            record      has neither; is sent or received inside a message
            result      a record that is only received: has getters and an encoder, but no setters
        The keys, each at most once, with no spaces around the =:
            id=<n>          a request, response or refusal has one, 0 to 255: its message id; so has a subblock, which
                            fits in the server's sub_block_id
            sub_id=<n>      a request, response or refusal may have one, 0 to 255: the id that follows the message id
            version=<version>   a request, response or refusal may have one: that of its messages, for the server's
            since=<version> any class but a request: the first version that has it, no later than the version of each
                            message that holds it, directly or through what holds it (a message's own, or the
                            server's). A name that ends in _<major>_<minor>, three digits each (X_005_020), says so
                            too; where both stand, they agree.
            site=<n>        the number in the location text of the check of that first version: a class that has a
                            first version has one, and no other class has

Below a class, indented, stands a line for each of its fields, in the order of the wire. A field's name is a letter,
then letters, digits and _; a number whose name starts with _ gets neither setter nor getter, and is not optional in
a class that a request sends. No two fields of a class give the same member or accessor. Every message has accessors
of its own for Data, Type, KplVersion and TimeStamp, so no field is named so, but for a list named Data, whose getter
takes an index.

    u16 Name [optional | = <default>]
        A number: u (unsigned) or s (signed), of 8, 16 or 32 bits. The default fits in them. An optional one must be
        set, or received, before it is read.
    u16[] Name, CRecord[] Name
        A list of unsigned numbers of 8, 16 or 32 bits, or of a record or result, as many as the count says. A record
        or result in a list holds a number, so that the frame's length bounds how many of them it can hold.
    u16[<n>] Name, CRecord[<n>] Name
        Exactly n of them, n from 1 to 65535; no count.
    CRecord Name
        One record or result.
    any CSubBlock ...
        The count's sub-blocks, of these subblock classes in any mix, each named once and no two with the same id.
        The server has a sub_block_id. `any` lines in a row are one run, and a class has one run at most.
    count <width>
        8, 16 or 32: the number of items of each list and of the `any` run after it, of which there is at least one.
        A class has one count at most. Lists that share it are as long as each other: the encoder refuses them
        otherwise.
    length <width>
        8, 16 or 32: a sub-block's length in bytes. Every subblock has one, and no other class has. A 32-bit length
        is read; the encoder refuses to write one, so no request sends a sub-block that has one.
    fill <width>
        Zero bytes: a multiple of 8, at least 8, and no more than a frame holds.
    align 32
        Zero bytes up to a multiple of four, from the start of the class: that of a message is the frame's, in front
        of its header and ids.

A record field, a list of records and an `any` line name classes above their own class, so that no class holds
itself and the description alone decides how deep a decode goes; a class that is sent (request, subblock, record)
holds no result, which has no setters. A subblock is a multiple of four bytes long: one whose fields are all of a
fixed size comes to one, and its length holds that size; one with lists ends on a multiple of four (with align 32,
say). A message's fixed fields, and the padding that they need, fit in a frame, whose length counts at most 65535
bytes; a sub-block's least size, padding included, fits in its length.
"""

import os
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

WIDTHS = (8, 16, 32)
KINDS = ("request", "response", "refusal", "subblock", "record", "result")
MESSAGES = ("request", "response", "refusal")
# The keys that each kind of class takes, and those of them that it must have. A request is sent, and nothing checks
# a version on the way out.
KEYS = {kind: ("id", "sub_id", "version", "since", "site") for kind in ("response", "refusal")} | {
    "request": ("id", "sub_id", "version"),
    "subblock": ("id", "since", "site"),
    "record": ("since", "site"),
    "result": ("since", "site"),
}
REQUIRED = {kind: ("id",) for kind in (*MESSAGES, "subblock")} | {"refusal": ("id", "sub_id")}
SERVER_KEYS = ("resource", "version", "sub_block_id", "refusal_sites")
SERVER_REQUIRED = ("resource", "version", "refusal_sites")
# CheckRefusals tries a server's refusals, one site for each, among the messages that all servers share, and reads
# these getters of each.
REFUSALS = 3
COMMON_MESSAGE_ID = 240
REFUSAL_GETTERS = (("NotServedMessageid", "NotServedSubmessageid"), ("NotDeliveredMessageid",), ())
ORDINALS = ("first", "second", "third")
LARGEST_SITE = 2**31 - 1  # kUnit.At() takes an int
LARGEST_VERSION_PART = 2**16 - 1  # CKplVersion holds two 16-bit halves
LARGEST_MAJOR = 255  # the decoder's kNextProtocol is 256.0
LARGEST_FIXED = 65535
# The length field of a frame counts the bytes after it; in front of a message's fields stand the header, the
# transaction id and the ids.
FRAME_LENGTH_BITS, UNCOUNTED_BYTES, HEADER_BYTES = 16, 6, 9
LARGEST_FRAME_BITS = 8 * (2**FRAME_LENGTH_BITS - 1 + UNCOUNTED_BYTES)
# The accessors that every message has of its own; a list may be named Data, for its getter takes an index.
OWN_NAMES = ("Data", "Type", "KplVersion", "TimeStamp")
# The names that the generated code and the headers that it includes use unqualified inside Oxv::ServerApi, which a
# class or the server's namespace of the same name would hide or meet.
USED_CLASSES = ("CBaseImpl", "CKplVersion", "CEncoder", "CDecoder", "CSourceUnit", "CCoderBase", "CDeferredField",
                "CFrameCopy", "CException", "CLocation", "CInsert")
USED_NAMES = (*USED_CLASSES, "std", "Oxv", "ServerApi", "Communication", "Frame", "Bytes", "ByteView", "SharedBytes",
              "ECoderMode", "Inserts", "CheckPresent", "CheckIndex", "CheckVersion", "CheckRefusals", "TryDecode",
              "RaiseError", "RaiseVersionError", "RaiseEndOfData", "DescribeError", "CheckCommonResponse", "MakeWord",
              "NewSharedBytes", "counting_ptr")
KEYWORDS = frozenset("""
    alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t char32_t class compl
    concept const consteval constexpr constinit const_cast continue co_await co_return co_yield decltype default
    delete do double dynamic_cast else enum explicit export extern false float for friend goto if inline int long
    mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public register
    reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch template this
    thread_local throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while xor
    xor_eq""".split())
NAME = r"[A-Za-z][A-Za-z0-9_]*"
# A server's name is words, each a capital and then small letters and digits; its file's name is those words in
# small letters, joined by _.
SERVER_WORD = r"[A-Z][a-z0-9]*"
SERVER_NAME = rf"(?:{SERVER_WORD})+"
FILE_NAME = r"[a-z][a-z0-9]*(?:_[a-z][a-z0-9]*)*\.kpl"
DIGITS = r"[0-9]+"
LONGEST_CHAIN = 32  # files from the description down an include chain, far more than one needs
LONGEST_DECIMAL = 20  # digits of 2**64, more than any number of the notation has


class DescriptionError(Exception):
    """A line that the generator cannot turn into code that does what it says; `where` is the file and line."""

    def __init__(self, what, where=None):
        super().__init__(what)
        self.where = where


def decimal(digits):
    """The value of decimal digits, whatever zeros lead them, or None where it has more digits than any number of
    the notation: Python refuses to read a few thousand of them."""
    significant = digits.lstrip("0") or "0"
    return int(significant) if len(significant) <= LONGEST_DECIMAL else None


def shown(text, value):
    """A number as a refusal names it: its value, or how long it is where that has too many digits to show."""
    return f"{value}" if value is not None else f"of {len(text)} digits"


def number(text, largest, what):
    """The value of a decimal number from 0 to `largest`, which the generated code writes back without leading
    zeros, since C++ would read those as octal."""
    if not re.fullmatch(DIGITS, text):
        raise DescriptionError(f"{what} '{text}' is not a number")
    value = decimal(text)
    if value is None or value > largest:
        raise DescriptionError(f"{what} {shown(text, value)} is more than {largest}")
    return value


def width(text, what):
    if text not in map(str, WIDTHS):
        raise DescriptionError(f"{what} {text}: the width must be 8, 16 or 32")
    return int(text)


def version(text, what):
    if not (found := re.fullmatch(rf"({DIGITS})\.({DIGITS})", text)):
        raise DescriptionError(f"{what}={text} is not a version <major>.<minor>")
    major, minor = found.groups()
    return number(major, LARGEST_MAJOR, f"{what}'s major"), number(minor, LARGEST_VERSION_PART, what)


def version_text(parts):
    return f"{{{parts[0]}, {parts[1]}}}"


def dotted(parts):
    return f"{parts[0]}.{parts[1]}"


def version_suffix(name):
    found = re.search(r"_[0-9]{3}_[0-9]{3}$", name)
    return found[0] if found else ""


def indent(lines):
    return ["    " + line if line else "" for line in lines]


def function(signature, body):
    return [signature, "{", *indent(body), "}", ""]


class Names:
    """What a name of the description may not be in C++: a keyword, reserved, or a macro of the headers."""

    macros = frozenset()

    @classmethod
    def check(cls, *names):
        for name in names:
            if name in KEYWORDS:
                raise DescriptionError(f"{name} is a keyword of C++")
            if "__" in name:
                raise DescriptionError(f"{name} holds __, which C++ keeps for itself")
            if name in cls.macros:
                raise DescriptionError(f"{name} is a macro of the headers, which would replace it")


def read_options(what, settings, keys, required):
    """The key=value settings of a top-level line, as text, after checking that `what` takes each of them."""
    options = {}
    for setting in settings:
        key, equals, value = setting.partition("=")
        if not equals or not value:
            raise DescriptionError(f"'{setting}' is not <key>=<value>")
        if key not in keys:
            raise DescriptionError(f"{what} takes no key '{key}', only {', '.join(keys)}")
        if key in options:
            raise DescriptionError(f"{key}= stands twice")
        options[key] = value
    if missing := [key for key in required if key not in options]:
        raise DescriptionError(f"{what} needs {missing[0]}=")
    return options


def read_server(name, settings, path):
    if not re.fullmatch(SERVER_NAME, name):
        raise DescriptionError(f"the server's name '{name}' is not words that each start with a capital, as GsmDspTest")
    # The namespace and the file name follow from each other, exactly, so that no two descriptions in one folder can
    # share a namespace, and the build, which follows the file names, refuses two in two folders.
    expected = "_".join(word.lower() for word in re.findall(SERVER_WORD, name)) + ".kpl"
    if path.name != expected:
        if not re.fullmatch(FILE_NAME, path.name):
            raise DescriptionError(
                f"{path.name} cannot name a server, as gsm_dsp_test.kpl names GsmDspTest: that of {name} is {expected}")
        named = "".join(word.capitalize() for word in path.stem.split("_"))
        raise DescriptionError(f"the server of {path.name} is named {named}, for its file, not {name}")
    if name in USED_NAMES:
        raise DescriptionError(f"the server's name {name} is one that the generated code uses")
    Names.check(name)
    options = read_options("server", settings, SERVER_KEYS, SERVER_REQUIRED)
    sites = options["refusal_sites"].split(",")
    if len(sites) != REFUSALS:
        raise DescriptionError(f"refusal_sites={options['refusal_sites']} is not {REFUSALS} sites")
    sub_block_id = options.get("sub_block_id")
    return {
        "name": name,
        "resource": number(options["resource"], 255, "resource"),
        "version": version(options["version"], "version"),
        "sub_block_id": None if sub_block_id is None else width(sub_block_id, "sub_block_id"),
        "refusal_sites": [number(site, LARGEST_SITE, "the site") for site in sites],
    }


@dataclass
class Code:
    """What the fields of a class contribute to it, as lines of C++."""

    members: list = field(default_factory=list)
    setters: list = field(default_factory=list)
    getters: list = field(default_factory=list)
    parameters: list = field(default_factory=list)  # of the constructor that takes all numbers
    assignments: list = field(default_factory=list)  # its body
    before_encode: list = field(default_factory=list)
    encode: list = field(default_factory=list)
    decode: list = field(default_factory=list)
    after_decode: list = field(default_factory=list)


class Class:
    def __init__(self, server, kind, name, settings, known, where):
        if not re.fullmatch(r"C[A-Z][A-Za-z0-9_]*", name):
            raise DescriptionError(f"the class name '{name}' is not C and a capital, then letters, digits and _")
        if name in known or name in USED_CLASSES:
            raise DescriptionError(f"there is a class {name} already")
        Names.check(name)
        options = read_options(kind, settings, KEYS[kind], REQUIRED.get(kind, ()))
        self.server, self.kind, self.name, self.known, self.where = server, kind, name, known, where
        self.full_name = f"Oxv::ServerApi::{server['name']}::{name}"
        self.is_message = kind in MESSAGES
        self.is_sent = kind in ("request", "subblock", "record")
        self.is_received = kind != "request"
        self.is_encoded = self.is_sent or kind == "result"
        self.mode = "ECoderMode::" + ("Message" if self.is_message else "SubBlock" if kind == "subblock" else "Inline")
        self.code = Code()
        self.read_ids(options)
        self.read_versions(options)

        self.names = set()  # the members and accessors that its fields give
        self.numbers = set()  # the names of the numbers that have getters
        self.count = None  # where its count stands, and how many lists it counts
        self.counted = 0
        self.has_any = self.has_length = False
        self.run = None  # the sub-blocks of the `any` run that the last lines began, by id
        # Why a request cannot send it, with the line that says so; None while it can.
        self.unsendable = None
        # Its size while every field has a fixed one, in bits; None after the first that has none. Its least size,
        # with every list empty; and its size modulo 32 bits, while that is known. All count from where its coder
        # begins, from which align pads: a message's from the frame's start, in front of its header and ids.
        self.start = 8 * (HEADER_BYTES + len(self.ids_given)) if self.is_message else 0
        self.bits = server["sub_block_id"] if kind == "subblock" else self.start
        self.least = self.bits
        self.phase = self.bits % 32
        self.room = LARGEST_FRAME_BITS if self.is_message else None
        # While it reads no number, id or count, it is decoded from no bytes at all where the data has ended, since
        # fillers and padding may be missing there.
        self.may_be_empty = kind in ("record", "result")

    def read_ids(self, options):
        id_width = 8
        if self.kind == "subblock":
            if self.server["sub_block_id"] is None:
                raise DescriptionError(f"{self.name} is a subblock, and the server has no sub_block_id")
            id_width = self.server["sub_block_id"]
        self.ids_given = {key: number(options[key], 2**id_width - 1, key) for key in ("id", "sub_id") if key in options}
        if self.kind == "refusal" and self.ids_given["id"] != COMMON_MESSAGE_ID:
            raise DescriptionError(
                f"{self.name} is a refusal, whose id is {COMMON_MESSAGE_ID}: CheckRefusals looks at no other")
        if self.kind == "response" and self.ids_given["id"] == COMMON_MESSAGE_ID and "sub_id" not in self.ids_given:
            raise DescriptionError(
                f"{self.name} has the id {COMMON_MESSAGE_ID} of the messages that all servers share, and needs "
                "sub_id=: CheckRefusals would read its first field as a refusal's")
        self.version = version(options["version"], "version") if "version" in options else None

    def read_versions(self, options):
        since = version(options["since"], "since") if "since" in options else None
        if suffix := version_suffix(self.name):
            named = tuple(int(part) for part in suffix[1:].split("_"))
            if since not in (None, named):
                raise DescriptionError(f"since={options['since']} disagrees with the name {self.name}")
            since = named
        if since and self.kind == "request":
            raise DescriptionError(f"{self.name} is a request, which has no first version: nothing checks it")
        self.since = since
        if since and "site" not in options:
            raise DescriptionError(f"{self.name} has a first version, and needs site= for its check")
        if "site" in options and not since:
            raise DescriptionError(f"site= belongs to a first version, which {self.name} does not have")
        self.site = number(options["site"], LARGEST_SITE, "site") if "site" in options else None
        # The latest first version of the class and of all that it holds, with the class that has it: each of them
        # refuses to be coded at an earlier version, so the class is of no use before it.
        self.first = (since, self.name) if since else None
        # A message is coded at its own version, and what it holds at that of the message, wherever it stands.
        self.decoded_at = self.version or self.server["version"]
        if self.is_message:
            self.check_first(self)

    def check_first(self, held):
        """That the message can code what it holds, at the version of the message."""
        if held.first and held.first[0] > self.decoded_at:
            since, name = held.first
            subject = name if name == held.name else f"{held.name} holds {name}, which"
            raise DescriptionError(
                f"{subject} is first in version {dotted(since)}, after {dotted(self.decoded_at)}, in which "
                f"{self.name} is decoded: no frame could carry it")

    # ---- Fields

    def add_field(self, line, where):
        if self.run and not line.startswith("any "):
            self.end_run()
        if re.match(r"any |\S+\[\] ", line) and not self.count:
            raise DescriptionError(f"'{line}' has no count before it")
        if found := re.fullmatch(rf"(fill|align|count|length) ({DIGITS})", line):
            self.add_layout(*found.groups(), where)
        elif found := re.fullmatch(rf"any ({NAME}(?: {NAME})*)", line):
            self.add_sub_blocks(line, found[1].split(" "), where)
        elif found := re.fullmatch(rf"([us])(8|16|32) (_?{NAME})(?:( optional)| = (-?{DIGITS}))?", line):
            self.add_number(*found.groups(), where)
        elif found := re.fullmatch(rf"(?:u(8|16|32)|(C{NAME}))\[({DIGITS})?\] (_?{NAME})", line):
            self.add_sequence(line, *found.groups(), where)
        elif found := re.fullmatch(rf"(C{NAME}) (_?{NAME})", line):
            self.add_record(line, *found.groups(), where)
        elif re.search(r"\S=|=\S", line):
            raise DescriptionError(f"cannot read the field '{line}': = stands between blanks, as in 'u8 Level = 5'")
        else:
            raise DescriptionError(f"cannot read the field '{line}'")

    def add_layout(self, what, text, where):
        # The coders move in whole bytes, pad as a sub-block needs it, and count in the widths of numbers.
        bits = number(text, LARGEST_FRAME_BITS, what)
        if what in ("fill", "align") and (bits % 8 != 0 or bits == 0):
            raise DescriptionError(f"{what} {text} is not a whole number of bytes")
        if what == "align" and bits != 32:
            raise DescriptionError(f"align {text}: the coders align to 32 bits only")
        if what in ("count", "length"):
            width(text, what)
        if what in ("count", "length"):
            self.may_be_empty = False
        if what == "count":
            if self.count:
                raise DescriptionError(f"{self.name} has a count already: a class has one")
            self.count = where
        if what == "length":
            if self.kind != "subblock":
                raise DescriptionError(f"{self.name} is a {self.kind}: only a subblock has a length")
            if self.has_length:
                raise DescriptionError(f"{self.name} has a length already: a sub-block has one")
            self.has_length, self.length_bits = True, bits
            if bits > 16:
                self.mark_unsendable(f"its length is of {bits} bits, which the encoder does not write", where)
        if what == "align":
            # The least size too: its padding is the least that any longer content could leave.
            self.bits = None if self.bits is None else -(-self.bits // bits) * bits
            self.least = -(-self.least // bits) * bits
            self.phase = 0
            self.check_room()
        else:
            self.grow(bits, bits)
        encode, decode = {
            "fill": ("encoder.WriteFiller", "decoder.SkipFiller"),
            "align": ("encoder.AlignPad", "decoder.Align"),
            "count": ("const auto count = encoder.BeginDeferred", "const auto count = decoder.ReadCount"),
            "length": ("encoder.BeginSubBlockLength", "decoder.ReadSubBlockLength"),
        }[what]
        self.code.encode.append(f"{encode}({bits});")
        self.code.decode.append(f"{decode}({bits});")

    def grow(self, bits, least, phase=None):
        """Adds a field of `bits` (None when it has no fixed size), which is at least `least` long and leaves the
        size modulo 32 bits unchanged when its `phase` is 0."""
        self.bits = None if self.bits is None or bits is None else self.bits + bits
        self.least += least
        if bits is not None:
            self.phase = None if self.phase is None else (self.phase + bits) % 32
        elif phase != 0:
            self.phase = None
        self.check_room()

    def check_room(self):
        if self.room is not None and self.least > self.room:
            raise DescriptionError(
                f"{self.name} is at least {-(-(self.least - self.start) // 8)} bytes long from here on, and a frame "
                f"holds {(self.room - self.start) // 8} after its header and ids")

    def mark_unsendable(self, why, where):
        """Notes why a request cannot send the class, which a request itself cannot have."""
        if self.kind == "request":
            raise DescriptionError(f"{self.name} is a request, and {why}")
        self.unsendable = self.unsendable or (why, where)

    def hold(self, held):
        """Takes in what a field's class brings: its first version, and whether a request can send it."""
        if held.first and not (self.first and self.first[0] >= held.first[0]):
            self.first = held.first
        if self.is_message:
            self.check_first(held)
        if held.unsendable:
            why, where = held.unsendable
            self.mark_unsendable(f"{held.name} cannot be sent, for {why} ({where})", where)

    def add_number(self, sign, width_text, name, optional, default, where):
        bits = int(width_text)
        self.grow(bits, bits)
        self.may_be_empty = False
        slot, coding = ("std::int32_t", "Signed") if sign == "s" else ("std::uint32_t", "Unsigned")
        lowest, highest = (-(2 ** (bits - 1)), 2 ** (bits - 1) - 1) if sign == "s" else (0, 2**bits - 1)
        if default is not None:
            magnitude = decimal(default.removeprefix("-"))
            value = None if magnitude is None else -magnitude if default.startswith("-") else magnitude
            if value is None or not lowest <= value <= highest:
                raise DescriptionError(
                    f"the default {shown(default, value)} of {name} is not from {lowest} to {highest}")
            default = value
        is_named, name = not name.startswith("_"), name.removeprefix("_")
        Names.check(name)
        if is_named:
            self.check_name(name)
            self.numbers.add(name)
        elif optional and self.is_sent:
            self.mark_unsendable(f"'_{name}' is optional, and has no setter that would make it present", where)
        self.claim(f"m_{name}", *([f"m_has{name}"] if optional else []), *([f"Set{name}", f"Get{name}"] * is_named))
        code = self.code
        code.members.append(f"{slot} m_{name} = {0 if default is None else default};")
        code.parameters.append(f"{slot} {name}")
        code.assignments.append(f"m_{name} = {name};")
        code.encode.append(f"encoder.Write{coding}({bits}, m_{name});")
        code.decode.append(f"m_{name} = decoder.Read{coding}({bits});")

        mark, check = [], []
        if optional:
            mark, check = self.add_presence(name, f"Get{name}")
            code.assignments += mark
            code.after_decode += mark  # a frame that ends early leaves none of its numbers readable
        if is_named:
            code.setters += function(f"void Set{name}({slot} value)", [f"m_{name} = value;", *mark])
            code.getters += function(f"{slot} Get{name}() const", [*check, f"return m_{name};"])

    def check_accessed(self, name):
        """A record or list has a setter and a getter, which a name that starts with _ would deny it."""
        if name.startswith("_"):
            raise DescriptionError(
                f"'{name}' starts with _, which only a number may: a record or list is set and read through its "
                "accessors (use fill for bytes that mean nothing)")
        Names.check(name)

    def check_name(self, name, is_list=False):
        # Its getter would differ from the frame's GetData() by const alone, and its setter would sit by SetData();
        # the others would hide the message's own accessors.
        if name in OWN_NAMES and not (is_list and name == "Data"):
            raise DescriptionError(
                f"a field named {name} would meet the Get{name}() of every message: name what it holds")

    def claim(self, *names):
        """Takes the members and accessors of a field, which no other field of the class may give."""
        Names.check(*names)
        for name in names:
            if name in self.names:
                raise DescriptionError(f"{name} stands for a field above already")
            self.names.add(name)

    def record_class(self, record, line):
        """The class of a record field: a record or result above, which a class that is sent can encode."""
        if record == self.name:
            raise DescriptionError(f"'{line}' names {record} itself: a field names a class above its own")
        found = self.known.get(record)
        if not found:
            raise DescriptionError(f"'{line}' names {record}, which no class above is")
        if found.kind not in ("record", "result"):
            raise DescriptionError(f"'{line}' names {record}, a {found.kind}: a field holds a record or result")
        if self.is_sent and found.kind == "result":
            raise DescriptionError(f"{self.name} is sent, and {record} is a result, which has no setters")
        self.hold(found)
        return found

    def add_record(self, line, record, name, where):
        held = self.record_class(record, line)
        self.grow(held.bits, held.least, held.phase)
        self.may_be_empty = self.may_be_empty and held.may_be_empty
        self.check_accessed(name)
        self.check_name(name)
        getter = f"Get{name}{version_suffix(record)}"
        self.claim(f"m_{name}", f"m_has{name}", f"Set{name}", getter)
        code = self.code
        code.members.append(f"{record} m_{name};")
        mark, check = self.add_presence(name, getter)
        code.setters += function(f"void Set{name}(const {record}& value)", [f"m_{name} = value;", *mark])
        code.getters += function(f"const {record}& {getter}() const", [*check, f"return m_{name};"])
        code.encode.append(f"encoder.EncodeSubBlock(m_{name});")
        code.decode += [f"decoder.DecodeSubBlock(m_{name});", *mark]

    def add_presence(self, name, getter):
        """Returns the lines that mark the field as present, and those with which its getter checks that."""
        self.code.members.append(f"bool m_has{name} = false;")
        self.code.before_encode.append(f"CheckPresent(m_has{name}, encoder.GetName());")
        return [f"m_has{name} = true;"], [f'CheckPresent(m_has{name}, "{self.full_name}::{getter}");']

    def add_sequence(self, line, width_text, record, fixed, name, where):
        held = self.record_class(record, line) if record else None
        if held and held.may_be_empty:
            raise DescriptionError(
                f"'{line}' lists {record}, which holds no number, so that a frame of any length would hold any count "
                "of them: a list's items hold a number")
        item_bits = held.bits if held else int(width_text)
        item_least = held.least if held else item_bits
        # Items of a size in whole words leave the size modulo four bytes as it was.
        item_phase = 0 if item_bits is not None and item_bits % 32 == 0 else None
        if fixed:
            fixed = number(fixed, LARGEST_FIXED, "the size")
            if fixed == 0:
                raise DescriptionError(f"'{line}' holds nothing: a fixed list holds at least one")
            self.may_be_empty = False
            self.grow(None if item_bits is None else fixed * item_bits, fixed * item_least, item_phase)
        else:
            self.counted += 1
            self.grow(None, 0, item_phase)
        self.check_accessed(name)
        code, size = self.code, f"m_{name}.size()"
        self.add_list(record or "std::uint32_t", name, name + version_suffix(record or ""), fixed)
        code.encode.append(f"encoder.CheckCount({fixed}, {size});" if fixed else f"encoder.Resolve(count, {size});")
        if record:
            code.encode.append(f"encoder.EncodeSubBlockList(m_{name});")
            code.decode.append(f"decoder.DecodeSequenceList(m_{name}, {fixed or 'count'});")
        else:
            code.encode.append(f"encoder.EncodeArray({width_text}, m_{name});")
            code.decode.append(f"decoder.DecodeArray({width_text}, m_{name}, {fixed or 'count'});")

    def add_sub_blocks(self, line, classes, where):
        if self.has_any and self.run is None:
            raise DescriptionError(f"'{line}' stands apart from the run of any lines above: put them together")
        width = self.server["sub_block_id"]
        if width is None:
            raise DescriptionError(f"'{line}' needs sub-block ids, and the server has no sub_block_id")
        if self.run is None:
            self.run = {}
            self.has_any = True
            self.counted += 1
            # Every sub-block is a whole number of words long.
            self.grow(None, 0, 0)
        for name in classes:
            if name == self.name:
                raise DescriptionError(f"'{line}' names {name} itself: an any line names subblocks above its class")
            found = self.known.get(name)
            if not found or found.kind != "subblock":
                raise DescriptionError(f"'{line}' names {name}, which is no subblock above")
            if found.ids_given["id"] in self.run:
                raise DescriptionError(
                    f"'{line}' names {self.run[found.ids_given['id']]} and {name}, which have the same id")
            self.hold(found)
            self.run[found.ids_given["id"]] = name
            self.add_list(name, name[1:], name[1:])

    def end_run(self):
        """Writes the coding of the run of `any` lines that has just ended."""
        lists = [f"m_{name[1:]}" for name in self.run.values()]
        self.run = None
        self.code.encode.append(f"encoder.Resolve(count, {' + '.join(f'{each}.size()' for each in lists)});")
        self.code.encode += [f"encoder.EncodeSubBlockList({each});" for each in lists]
        self.code.decode.append(f"decoder.DecodeSubBlockList({self.server['sub_block_id']}, count, {', '.join(lists)});")

    def add_list(self, item, name, getter, fixed=None):
        self.check_name(name, is_list=True)
        self.claim(f"m_{name}", f"Add{name}", f"Get{getter}Count", f"Get{getter}")
        code = self.code
        reserve = [f"m_{name}.reserve({fixed});"] if fixed else []
        check = f'CheckIndex(index, m_{name}.size(), "{self.full_name}::Get{getter}()");'
        code.members.append(f"std::vector<{item}> m_{name};")
        code.setters += function(f"void Add{name}(const {item}& item)", [*reserve, f"m_{name}.push_back(item);"])
        code.getters += function(f"std::size_t Get{getter}Count() const", [f"return m_{name}.size();"])
        code.getters += function(f"const {item}& Get{getter}(std::size_t index) const",
                                 [check, f"return m_{name}[index];"])

    def finish(self):
        """Checks what only the whole class shows."""
        if self.run:
            self.end_run()
        if self.count and not self.counted:
            raise DescriptionError(f"{self.name}'s count has no list after it", self.count)
        if self.kind != "subblock":
            return
        if not self.has_length:
            raise DescriptionError(f"{self.name} is a subblock, and has no length", self.where)
        if self.bits is not None:
            size = self.bits // 8
            if size % 4 != 0:
                raise DescriptionError(f"{self.name} is {size} bytes long: a sub-block is a multiple of four", self.where)
            if size >= 2**self.length_bits:
                raise DescriptionError(f"{self.name} is {size} bytes long, more than its length holds", self.where)
            return
        if self.phase != 0:
            raise DescriptionError(
                f"{self.name} has lists, and may not end on a multiple of four bytes: end it with align 32", self.where)
        if self.least // 8 >= 2**self.length_bits:
            raise DescriptionError(
                f"{self.name} is at least {self.least // 8} bytes long, more than its length holds", self.where)

    def check_refusal(self, ordinal, getters, refusals):
        """That CheckRefusals can use it as the server's refusal in that place."""
        if self.ids_given.get("sub_id") in refusals:
            raise DescriptionError(
                f"{self.name} has the sub_id of {refusals[self.ids_given['sub_id']]}, "
                "which CheckRefusals would take in its place", self.where)
        refusals[self.ids_given["sub_id"]] = self.name
        if missing := [name for name in getters if name not in self.numbers]:
            raise DescriptionError(
                f"{self.name} is the {ordinal} refusal, of which CheckRefusals reads Get{missing[0]}(): "
                f"it needs a number named {missing[0]}", self.where)

    # ---- The class

    def declaration(self):
        code = self.code
        public, protected = [], []
        if self.kind == "subblock":
            public.append(f"static constexpr std::uint32_t kId = {self.ids_given['id']};")
        if self.since:
            public.append(f"static constexpr CKplVersion kFirstVersion{version_text(self.since)};")
        own_version = version_text(self.version or self.server["version"])
        public += [f"{self.name}() : CBaseImpl({own_version}) {{}}", ""]
        if self.kind == "request" and code.parameters:
            public += function(f"explicit {self.name}({', '.join(code.parameters)}) : {self.name}()", code.assignments)

        if self.is_encoded:
            setters = code.setters if self.is_sent else []
            public += [*setters, "SharedBytes GetData() override;", "void Encode(Bytes& buffer) override;", ""]
        else:
            public += ["using CBaseImpl::GetData; // a field named Data must not hide it", ""]
        if self.is_received:
            public += [*code.getters, "void SetData(ByteView data) override;"]
            protected += ["void DecodeFields(CDecoder& decoder);", ""]
        if not self.is_message:
            public.append("std::size_t Decode(ByteView data);")
        if self.since:
            public.append("void SetKplVersion(CKplVersion version) override;")

        return [f"class {self.name} : public CBaseImpl {{", "public:", *indent(public), "",
                "protected:", *indent(protected + code.members), "};", ""]

    def ids(self):
        """The width, the value and the decoder's check of each id in front of the fields."""
        if self.kind == "subblock":
            return [(self.server["sub_block_id"], self.ids_given["id"], "CheckSubBlockId")]
        checks = {"id": "CheckMessageId", "sub_id": "CheckSubMessageId"}
        return [(8, self.ids_given[key], check) for key, check in checks.items() if key in self.ids_given]

    def encoding(self):
        name = f'"{self.full_name}::{"GetData" if self.is_message else "Encode"}()"'
        resource = ", kResource" if self.is_message else ""
        return function(f"SharedBytes {self.name}::GetData()", [
            f"SharedBytes bytes = CEncoder::NewBuffer({name});",
            "Encode(*bytes);",
            "return bytes;",
        ]) + function(f"void {self.name}::Encode(Bytes& buffer)", [
            f"CEncoder encoder({name}, GetKplVersion(), {self.mode}, buffer{resource});",
            *self.code.before_encode,
            *(["encoder.WriteTransactionId();"] if self.is_message else []),
            *[f"encoder.WriteId({width}, {value});" for width, value, _ in self.ids()],
            *self.code.encode,
            "encoder.Finish();",
        ])

    def decoding(self):
        fields = [*[f"decoder.{check}({width}, {value});" for width, value, check in self.ids()],
                  "DecodeFields(decoder);"]
        lines = function(f"void {self.name}::DecodeFields([[maybe_unused]] CDecoder& decoder)",
                         self.code.decode + self.code.after_decode)
        if self.is_message:
            return lines + function(f"void {self.name}::SetData(ByteView data)", [
                "StoreRawData(data);",
                *(["CheckCommonResponse(data);"] if self.kind == "response" else []),
                f'CDecoder decoder("{self.full_name}::SetData()", GetKplVersion(), {self.mode}, data, kResource);',
                "decoder.ResetObject(*this);",
                "StoreRawData(data);",
                "decoder.ReadTransactionId();",
                *fields,
                "decoder.Finish();",
            ])
        return lines + function(f"std::size_t {self.name}::Decode(ByteView data)", [
            f'CDecoder decoder("{self.full_name}::Decode()", GetKplVersion(), {self.mode}, data);',
            "decoder.ResetObject(*this);",
            *fields,
            "return decoder.Finish();",
        ]) + function(f"void {self.name}::SetData(ByteView data)", ["Decode(data);"])

    def version_check(self):
        name = f'"{self.full_name}::SetKplVersion()"'
        return function(f"void {self.name}::SetKplVersion(CKplVersion version)", [
            f"CheckVersion(version, kFirstVersion, {name}, kUnit.At({self.site}));",
            "CBaseImpl::SetKplVersion(version);",
        ])

    def definition(self):
        return ((self.encoding() if self.is_encoded else []) + (self.decoding() if self.is_received else [])
                + (self.version_check() if self.since else []))


@dataclass
class Line:
    """A line that says something, with its blanks made single spaces, or the empty one (None) on either side of an
    included file's lines, which ends the class above. `where` is its file, as named from the main description's
    folder, and number; `file` the file itself, and `included_at` the include line that brought it in, if one did."""

    where: str
    text: str
    file: Path
    included_at: str = None


def read_lines(path, shown, where=None, reading=()):
    """The lines of a file, `shown` as the refusals name it, which `where` includes, and the files read; `reading`
    holds the files that include it, each with its name as shown."""
    try:
        resolved = path.resolve()
        if resolved in (file for file, _ in reading):
            chain = " includes ".join(name for _, name in (*reading, (resolved, shown)))
            raise DescriptionError(f"{chain} again: no file includes one that includes it", where)
        if len(reading) == LONGEST_CHAIN:
            raise DescriptionError(
                f"{reading[0][1]} includes {shown} through {LONGEST_CHAIN - 1} files: a chain of includes is at most "
                f"{LONGEST_CHAIN} files long", where)
        text = path.read_bytes().decode("utf-8-sig")
    except UnicodeDecodeError as error:
        line = error.object[: error.start].count(b"\n") + 1
        raise DescriptionError("the text is not UTF-8", f"{shown}:{line}") from error
    except (OSError, RuntimeError, ValueError) as error:
        # A file that is not there, a loop of links (RuntimeError), a NUL byte in the name (ValueError).
        reason = error.strerror if isinstance(error, OSError) and error.strerror else error
        raise DescriptionError(f"cannot read {shown}: {reason}", where or shown) from error
    reading = (*reading, (resolved, shown))
    lines, files = [], [resolved]
    # Only LF ends a line: Python's other line ends would put text after a comment's in a line of its own.
    for number, line in enumerate(text.removesuffix("\n").split("\n") if text else [], start=1):
        here = f"{shown}:{number}"
        line = re.sub(r"#.*", "", line.removesuffix("\r")).rstrip(" \t")
        if found := re.search(r"[^\x20-\x7e\t]", line):
            raise DescriptionError(f"U+{ord(found[0]):04X} is no character of the notation", here)
        is_field, words = line[:1] in (" ", "\t"), line.split()
        line = " " * is_field + " ".join(words)
        if words[:1] == ["include"]:
            if is_field:
                raise DescriptionError("an include line starts in the first column, between classes", here)
            if len(words) != 2:
                raise DescriptionError("an include line names one file: include <file>", here)
            named = os.path.normpath(os.path.join(os.path.dirname(shown), words[1]))
            included, read = read_lines(path.parent / words[1], named, here, reading)
            for each in included:
                each.included_at = each.included_at or here
            lines += [Line(here, None, resolved), *included, Line(here, None, resolved)]
            files += read
        elif words:
            lines.append(Line(here, line, resolved))
    return lines, files


def parse(path):
    """The server and its classes, in their order, and the files read."""
    server, classes, owner = None, {}, None
    lines, files = read_lines(path, path.name)
    origins = {}  # the line of each class
    for each in lines:
        where, line = each.where, each.text
        try:
            if line is None or not line.startswith(" "):
                if owner:
                    owner.finish()
                owner = None
            if not server and (line or "").split(" ")[0] != "server":
                raise DescriptionError("the first line of a description is its server line")
            if line is None:
                continue
            if line.startswith(" "):
                if not owner:
                    raise DescriptionError("a field stands below its class, in the same file")
                owner.add_field(line[1:], where)
                continue
            kind, *settings = line.split(" ")
            if kind == "server":
                if server:
                    raise DescriptionError("a description has one server line, its first")
                if each.included_at:
                    raise DescriptionError(f"the server line stands in {path.name}, as its first line")
                server = read_server(settings[0] if settings else "", settings[1:], path)
                server_line = where
            elif kind in KINDS:
                if not settings:
                    raise DescriptionError(f"the {kind} line names no class")
                if (first := origins.get(settings[0])) and first.file == each.file and each.included_at:
                    raise DescriptionError(
                        f"{settings[0]} stands in {where.rpartition(':')[0]}, which {each.included_at} includes a "
                        f"second time: {first.included_at or 'the description'} included it first")
                origins[settings[0]] = each
                owner = classes[settings[0]] = Class(server, kind, settings[0], settings[1:], classes, where)
            else:
                raise DescriptionError(f"cannot read the line '{line}'")
        except DescriptionError as error:
            error.where = error.where or where
            raise
    if owner:
        owner.finish()
    if not server:
        raise DescriptionError("the description has no server line", f"{path.name}:1")
    refusals = [each for each in classes.values() if each.kind == "refusal"]
    if len(refusals) != REFUSALS:
        raise DescriptionError(f"the server has {len(refusals)} refusal classes, not {REFUSALS}", server_line)
    by_sub_id = {}
    for ordinal, getters, refusal in zip(ORDINALS, REFUSAL_GETTERS, refusals):
        refusal.check_refusal(ordinal, getters, by_sub_id)
    for each in classes.values():
        if each.kind == "response" and each.ids_given["id"] == COMMON_MESSAGE_ID and (
                taken := by_sub_id.get(each.ids_given.get("sub_id"))):
            raise DescriptionError(
                f"{each.name} has the id and sub_id of the refusal {taken}, which CheckRefusals raises in its place",
                each.where)
    return server, list(classes.values()), files


def read_macros(path):
    try:
        text = path.read_text(encoding="utf-8", errors="replace")
    except OSError as error:
        raise DescriptionError(f"cannot read {path.name}: {error.strerror}", path.name) from error
    return frozenset(re.findall(r"^#define ([A-Za-z_][A-Za-z0-9_]*)", text, re.MULTILINE))


def main(description, unit):
    server, classes, files = parse(description)

    def write(ending, text):
        try:
            unit.with_suffix(ending).write_text(text, encoding="utf-8")
        except OSError as error:
            raise DescriptionError(f"cannot write {unit.name}{ending}: {error.strerror}", str(unit.parent)) from error

    def write_unit(ending, top, body):
        namespace = f"namespace Oxv::ServerApi::{server['name']}"
        lines = [f"// Generated from {description.name}. Edit that file, not this one.", *top, "",
                 f"{namespace} {{", "", *body, f"}} // {namespace}", ""]
        write(ending, "\n".join(lines))

    write_unit(".h", ["#pragma once", "", '#include "helpers/decoder.h"'], [
        f"inline constexpr std::uint8_t kResource = {server['resource']};", "",
        "// Raises the error of a refusal; returns for any other frame.",
        "void CheckCommonResponse(ByteView frame);", "",
        *[line for each in classes for line in each.declaration()],
    ])

    refusals = ", ".join(each.name for each in classes if each.kind == "refusal")
    sites = ", ".join(f"kUnit.At({site})" for site in server["refusal_sites"])
    write_unit(".cpp", [f'#include "{unit.name}.h"', "", '#include "helpers/encoder.h"',
                        '#include "messages/refusals.h"'], [
        f'constexpr CSourceUnit kUnit{{R"(.\\autogenerated\\{unit.name})"}};', "",
        *function("void CheckCommonResponse(ByteView frame)", [f"CheckRefusals<{refusals}>(frame, {sites});"]),
        *[line for each in classes for line in each.definition()],
    ])

    def escaped(path):
        return re.sub(r"([ #$\\])", r"\\\1", str(path))

    write(".d", f"{escaped(unit.with_suffix('.h').resolve())}: {' '.join(escaped(each) for each in files)}\n")


USAGE = "usage: generate_messages.py [--macros <file>] <server>.kpl <output without ending>; --help tells more"


def run(arguments):
    if arguments[:1] in (["--help"], ["-h"]):
        print(__doc__, end="")
        return 0
    if arguments[:1] == ["--macros"] and len(arguments) > 1:
        macros, arguments = Path(arguments[1]), arguments[2:]
    else:
        macros = None
    if len(arguments) != 2 or any(each.startswith("-") for each in arguments):
        print(USAGE, file=sys.stderr)
        return 2
    try:
        if macros:
            Names.macros = read_macros(macros)
        main(*map(Path, arguments))
    except DescriptionError as error:
        print(f"{error.where}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(run(sys.argv[1:]))
