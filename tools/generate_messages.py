"""Writes the C++ message classes of one phone server: generate_messages.py <server>.kpl <output without ending>

A description holds one `server` line, any `include <file>` lines, and classes, each before its first use.
`#` starts a comment. Widths are in bits.

    server <Namespace> resource=<n> version=<major.minor> [sub_block_id=<width>] refusal_sites=<n>,<n>,<n>

    <kind> <Class> [id=<n>] [sub_id=<n>] [version=<major.minor>] [since=<major.minor>] [site=<n>]
        request     is sent; has setters, and a constructor that takes all its numbers
        response    is received; has getters, and recognises the server's refusals
        refusal     a response that looks for no refusals
        subblock    has an id and a length; is sent or received inside a message
        record      has neither; is sent or received inside a message
        result      a record that is only received: has getters and an encoder, but no setters
    `since` is the first version that has the class; a name such as X_005_020 tells it too. `site` is the number
    in the location text of that check.

Below a class, indented, stands a line for each of its fields in the order of the wire:

    u16 Name [optional | = <default>]   u or s, with 8, 16 or 32; an optional one must be set before it is used;
                                        a name that starts with _ gets neither setter nor getter; only a list
                                        may be named Data, which is the name of the frame's own accessors
    u16[] Name, Record[] Name           as many as `count` says; with a number in the brackets, exactly so many
    Record Name                         one record
    any SubBlock                        lines in a row: `count` sub-blocks of these classes, in any mix
    count <width>, length <width>       the count of the lists that follow; a sub-block's own length: 8, 16 or 32
    fill <width>, align 32              zero bytes; zeros up to a multiple of four bytes

What it cannot build it refuses, with the file and line, so that the build stops there.
"""

import re
import sys
from dataclasses import dataclass, field
from pathlib import Path


def version_text(version):
    major, minor = version.split(".")
    return f"{{{int(major)}, {int(minor)}}}"


def version_suffix(name):
    found = re.search(r"_\d{3}_\d{3}$", name)
    return found[0] if found else ""


def indent(lines):
    return ["    " + line if line else "" for line in lines]


def function(signature, body):
    return [signature, "{", *indent(body), "}", ""]


class DescriptionError(Exception):
    """A line that the generator cannot turn into code that does what it says."""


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
    def __init__(self, server, kind, name, options):
        self.server, self.kind, self.name, self.options = server, kind, name, options
        self.full_name = f"Oxv::ServerApi::{server['name']}::{name}"
        self.since = options.get("since") or version_suffix(name)[1:].replace("_", ".")
        self.is_message = kind in ("request", "response", "refusal")
        self.is_sent = kind in ("request", "subblock", "record")
        self.is_received = kind != "request"
        self.is_encoded = self.is_sent or kind == "result"
        self.mode = "ECoderMode::" + ("Message" if self.is_message else "SubBlock" if kind == "subblock" else "Inline")
        self.code = Code()
        self.has_count = False

    # ---- Fields

    def add_field(self, line):
        if re.match(r"any |\S+\[\] ", line) and not self.has_count:
            raise DescriptionError(f"'{line}' has no count before it")
        if found := re.fullmatch(r"(fill|align|count|length) (\d+)", line):
            self.add_layout(*found.groups())
        elif found := re.fullmatch(r"any ([\w ]+)", line):
            self.add_sub_blocks(found[1].split())
        elif found := re.fullmatch(r"([us])(8|16|32) (\w+)(?:( optional)| = (-?\d+))?", line):
            self.add_number(*found.groups())
        elif found := re.fullmatch(r"(?:u(8|16|32)|(C\w+))\[(\d*)\] (\w+)", line):
            self.add_sequence(*found.groups())
        elif found := re.fullmatch(r"(C\w+) (\w+)", line):
            self.add_record(*found.groups())
        else:
            raise DescriptionError(f"cannot read the field '{line}'")

    def add_layout(self, what, width):
        # The coders move in whole bytes, pad as a sub-block needs it, and count in the widths of numbers.
        if what in ("fill", "align") and int(width) % 8 != 0:
            raise DescriptionError(f"{what} {width} is not a whole number of bytes")
        if what == "align" and width != "32":
            raise DescriptionError(f"align {width}: the coders align to 32 bits only")
        if what in ("count", "length") and width not in ("8", "16", "32"):
            raise DescriptionError(f"{what} {width}: the width must be 8, 16 or 32")
        self.has_count |= what == "count"
        encode, decode = {
            "fill": ("encoder.WriteFiller", "decoder.SkipFiller"),
            "align": ("encoder.AlignPad", "decoder.Align"),
            "count": ("const auto count = encoder.BeginDeferred", "const auto count = decoder.ReadCount"),
            "length": ("encoder.BeginSubBlockLength", "decoder.ReadSubBlockLength"),
        }[what]
        self.code.encode.append(f"{encode}({width});")
        self.code.decode.append(f"{decode}({width});")

    def add_number(self, sign, width, name, optional, default):
        slot, coding = ("std::int32_t", "Signed") if sign == "s" else ("std::uint32_t", "Unsigned")
        is_named, name = not name.startswith("_"), name.lstrip("_")
        if is_named:
            self.check_name(name)
        code = self.code
        code.members.append(f"{slot} m_{name} = {default or 0};")
        code.parameters.append(f"{slot} {name}")
        code.assignments.append(f"m_{name} = {name};")
        code.encode.append(f"encoder.Write{coding}({width}, m_{name});")
        code.decode.append(f"m_{name} = decoder.Read{coding}({width});")

        mark, check = [], []
        if optional:
            mark, check = self.add_presence(name, f"Get{name}")
            code.assignments += mark
            code.after_decode += mark  # a frame that ends early leaves none of its numbers readable
        if is_named:
            code.setters += function(f"void Set{name}({slot} value)", [f"m_{name} = value;", *mark])
            code.getters += function(f"{slot} Get{name}() const", [*check, f"return m_{name};"])

    def check_name(self, name):
        # Its getter would differ from the frame's GetData() by const alone, and its setter would sit by SetData().
        if name == "Data":
            raise DescriptionError("a field named Data would meet the GetData() of every message: name what it holds")

    def add_record(self, record, name):
        self.check_name(name)
        getter = f"Get{name}{version_suffix(record)}"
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

    def add_sequence(self, width, record, fixed, name):
        code, size = self.code, f"m_{name}.size()"
        self.add_list(record or "std::uint32_t", name, name + version_suffix(record or ""), fixed)
        code.encode.append(f"encoder.CheckCount({fixed}, {size});" if fixed else f"encoder.Resolve(count, {size});")
        if record:
            code.encode.append(f"encoder.EncodeSubBlockList(m_{name});")
            code.decode.append(f"decoder.DecodeSequenceList(m_{name}, {fixed or 'count'});")
        else:
            code.encode.append(f"encoder.EncodeArray({width}, m_{name});")
            code.decode.append(f"decoder.DecodeArray({width}, m_{name}, {fixed or 'count'});")

    def add_sub_blocks(self, classes):
        for name in classes:
            self.add_list(name, name[1:], name[1:])
        lists = [f"m_{name[1:]}" for name in classes]
        self.code.encode.append(f"encoder.Resolve(count, {' + '.join(f'{each}.size()' for each in lists)});")
        self.code.encode += [f"encoder.EncodeSubBlockList({each});" for each in lists]
        width = self.server["sub_block_id"]
        self.code.decode.append(f"decoder.DecodeSubBlockList({width}, count, {', '.join(lists)});")

    def add_list(self, item, name, getter, fixed=None):
        code = self.code
        reserve = [f"m_{name}.reserve({fixed});"] if fixed else []
        check = f'CheckIndex(index, m_{name}.size(), "{self.full_name}::Get{getter}()");'
        code.members.append(f"std::vector<{item}> m_{name};")
        code.setters += function(f"void Add{name}(const {item}& item)", [*reserve, f"m_{name}.push_back(item);"])
        code.getters += function(f"std::size_t Get{getter}Count() const", [f"return m_{name}.size();"])
        code.getters += function(f"const {item}& Get{getter}(std::size_t index) const",
                                 [check, f"return m_{name}[index];"])

    # ---- The class

    def declaration(self):
        code = self.code
        public, protected = [], []
        if self.kind == "subblock":
            public.append(f"static constexpr std::uint32_t kId = {self.options['id']};")
        if self.since:
            public.append(f"static constexpr CKplVersion kFirstVersion{version_text(self.since)};")
        version = version_text(self.options.get("version", self.server["version"]))
        public += [f"{self.name}() : CBaseImpl({version}) {{}}", ""]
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
            return [(self.server["sub_block_id"], self.options["id"], "CheckSubBlockId")]
        checks = {"id": "CheckMessageId", "sub_id": "CheckSubMessageId"}
        return [(8, self.options[key], check) for key, check in checks.items() if key in self.options]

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
            f"CheckVersion(version, kFirstVersion, {name}, kUnit.At({self.options['site']}));",
            "CBaseImpl::SetKplVersion(version);",
        ])

    def definition(self):
        return ((self.encoding() if self.is_encoded else []) + (self.decoding() if self.is_received else [])
                + (self.version_check() if self.since else []))


def read_lines(path):
    """The lines that say something, each with its file and number, and a run of `any` lines as one."""
    lines = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
        line = re.sub(r" *#.*", "", line)
        if line.startswith("include "):
            lines += read_lines(path.parent / line.split()[1])
        elif lines and re.match(r" +any ", line) and re.match(r" +any ", lines[-1][1]):
            where, run = lines[-1]
            lines[-1] = (where, f"{run} {line.split(maxsplit=1)[1]}")
        elif line.strip():
            lines.append((f"{path.name}:{number}", line))
    return lines


def parse_line(line, server, classes):
    if line.startswith(" "):
        owner, results = classes[-1], {each.name for each in classes if each.kind == "result"}
        if owner.is_sent and (inside := results.intersection(re.findall(r"\w+", line))):
            raise DescriptionError(f"{owner.name} is sent, and {inside.pop()} is a result, which has no setters")
        owner.add_field(" ".join(line.split()))
        return
    kind, name, *settings = line.split()
    options = dict(setting.split("=") for setting in settings)
    if kind == "server":
        server.update(options, name=name)
    elif kind in ("request", "response", "refusal", "subblock", "record", "result"):
        classes.append(Class(server, kind, name, options))
    else:
        raise DescriptionError(f"cannot read the line '{line}'")


def parse(path):
    server, classes = {}, []
    for where, line in read_lines(path):
        try:
            parse_line(line, server, classes)
        except DescriptionError as error:
            sys.exit(f"{where}: {error}")
    return server, classes


def main(description, unit):
    server, classes = parse(description)

    def write(ending, top, body):
        namespace = f"namespace Oxv::ServerApi::{server['name']}"
        lines = [f"// Generated from {description.name}. Edit that file, not this one.", *top, "",
                 f"{namespace} {{", "", *body, f"}} // {namespace}", ""]
        unit.with_suffix(ending).write_text("\n".join(lines), encoding="utf-8")

    write(".h", ["#pragma once", "", '#include "helpers/decoder.h"'], [
        f"inline constexpr std::uint8_t kResource = {server['resource']};", "",
        "// Raises the error of a refusal; returns for any other frame.",
        "void CheckCommonResponse(ByteView frame);", "",
        *[line for each in classes for line in each.declaration()],
    ])

    refusals = ", ".join(each.name for each in classes if each.kind == "refusal")
    sites = ", ".join(f"kUnit.At({site})" for site in server["refusal_sites"].split(","))
    write(".cpp", [f'#include "{unit.name}.h"', "", '#include "helpers/encoder.h"', '#include "messages/refusals.h"'], [
        f'constexpr CSourceUnit kUnit{{R"(.\\autogenerated\\{unit.name})"}};', "",
        *function("void CheckCommonResponse(ByteView frame)", [f"CheckRefusals<{refusals}>(frame, {sites});"]),
        *[line for each in classes for line in each.definition()],
    ])


if __name__ == "__main__":
    main(*map(Path, sys.argv[1:]))
