"""Writes the names of the Tx power coefficients as a string table: generate_descriptions.py <coefficients.h> <out.rc>

It reads the table `kCoefficientTables` of the header, from the line that opens it to the line `};`. Every line in
between is blank, a comment, or one coefficient table:

    {kGsm<band>.code, <8-PSK: false or true>, <High PA: false or true>, {<first id>, <last id>}, "<levels>"},

The levels are the power control levels of the identifiers after the base, in their order, as numbers and runs
separated by commas: "2-19", "29-31, 0-15". The base is named "<modulation> <band> <PA> Pa Base Coeficient" and each
level "<modulation> <band> <PA> Pa Power Level <level>", with the modulation GSMK or 8-PSK and the PA Low or High; the
identifiers after the last level have no name. The levels end within the table's identifiers, and in a High-PA table
before its tail, whose length the line `inline constexpr std::int32_t kHighPaTail = <n>;` of the header gives. A line
that cannot be read, or whose levels do not fit, stops the build with its file and line.
"""

import re
import sys
from pathlib import Path

OPENING = re.compile(r"\bkCoefficientTables\[\]\s*=\s*\{\s*$")
TABLE = re.compile(
    r"\{kGsm(?P<band>\d+)\.code,\s*(?P<edge>false|true),\s*(?P<high>false|true),\s*"
    r"\{(?P<first>\d+),\s*(?P<last>\d+)\},\s*\"(?P<levels>[^\"]*)\"\},?"
)
RUN = re.compile(r"(\d+)(?:-(\d+))?")
TAIL = re.compile(r"\binline constexpr std::int32_t kHighPaTail = (\d+);")
# What a line of the table looks like, for the message that refuses one.
FORM = '{kGsm<band>.code, <false|true>, <false|true>, {<first id>, <last id>}, "<levels>"},'


def levels_of(text):
    levels = []
    for run in text.split(","):
        found = RUN.fullmatch(run.strip())
        if not found:
            raise ValueError(f"cannot read the levels '{text}'")
        low = int(found[1])
        high = int(found[2] or low)
        if high < low:
            raise ValueError(f"the run '{run.strip()}' goes downward")
        levels.extend(range(low, high + 1))
    return levels


def names_of(table, high_pa_tail):
    first, last = int(table["first"]), int(table["last"])
    high = table["high"] == "true"
    levels = levels_of(table["levels"])
    named_end = last - high_pa_tail if high else last
    if first > last or first + len(levels) > named_end:
        raise ValueError(f"{len(levels)} levels do not fit the identifiers {first} to {last}")
    words = " ".join(["8-PSK" if table["edge"] == "true" else "GSMK", table["band"], "High" if high else "Low"])
    yield first, f"{words} Pa Base Coeficient"
    for offset, level in enumerate(levels, start=1):
        yield first + offset, f"{words} Pa Power Level {level}"


def read_names(path):
    """The names by identifier; ends the program at the first line that it cannot take."""

    def fail(number, message):
        sys.exit(f"{path}:{number}: error: {message}")

    lines = path.read_text(encoding="utf-8").splitlines()
    tail = next((TAIL.search(line) for line in lines if TAIL.search(line)), None)
    if tail is None:
        fail(1, "no line gives the High-PA tail: inline constexpr std::int32_t kHighPaTail = <n>;")
    opening = next((number for number, line in enumerate(lines, 1) if OPENING.search(line)), None)
    if opening is None:
        fail(1, "no line opens the table kCoefficientTables")
    names = {}
    for number, line in enumerate(lines[opening:], opening + 1):
        text = line.strip()
        if text == "};":
            return names
        if not text or text.startswith("//"):
            continue
        table = TABLE.fullmatch(text)
        if not table:
            fail(number, f"cannot read this line of the table, which should be {FORM}")
        try:
            for identifier, name in names_of(table, int(tail[1])):
                if identifier in names:
                    fail(number, f"the identifier {identifier} is named twice")
                names[identifier] = name
        except ValueError as error:
            fail(number, error)
    fail(opening, "the table has no end")


def main(header, output):
    names = read_names(Path(header))
    lines = [
        "// The names of the Tx power coefficients, under their identifiers; made from their table.",
        "STRINGTABLE",
        "BEGIN",
        *(f'    {identifier}, "{name}"' for identifier, name in sorted(names.items())),
        "END",
    ]
    Path(output).write_text("\n".join(lines) + "\n", encoding="utf-8")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
