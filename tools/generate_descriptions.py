"""Writes the names of the Tx power coefficients as a string table: generate_descriptions.py <coefficients.h> <out.rc>

It reads the table `kCoefficientTables` of the header, from the line that opens it to the line `};`. Every line in
between is blank, a comment, or one coefficient table:

    {kGsm<band>.code, <8-PSK: false or true>, <High PA: false or true>, {<first id>, <last id>}, "<levels>"},

The levels are the power control levels of the identifiers after the base, in their order, as numbers and runs
separated by commas: "2-19", "29-31, 0-15". The base is named "<modulation> <band> <PA> Pa Base Coeficient" and each
level "<modulation> <band> <PA> Pa Power Level <level>"; the identifiers after the last level have no name. A line
that cannot be read stops the build with its file and line.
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
# A High-PA table ends in three raw values, each followed by one more identifier, and these have no names.
HIGH_PA_TAIL = 6


class TableError(Exception):
    pass


def levels_of(text):
    levels = []
    for run in text.split(","):
        found = RUN.fullmatch(run.strip())
        if not found:
            raise TableError(f"cannot read the levels '{text}'")
        low = int(found[1])
        high = int(found[2] or low)
        if high < low:
            raise TableError(f"the run '{run.strip()}' goes downward")
        levels.extend(range(low, high + 1))
    return levels


def names_of(table):
    first, last = int(table["first"]), int(table["last"])
    high = table["high"] == "true"
    levels = levels_of(table["levels"])
    named_end = last - HIGH_PA_TAIL if high else last
    if first > last or first + len(levels) > named_end:
        raise TableError(f"{len(levels)} levels do not fit the identifiers {first} to {last}")
    words = " ".join(["8-PSK" if table["edge"] == "true" else "GSMK", table["band"], "High" if high else "Low"])
    yield first, f"{words} Pa Base Coeficient"
    for offset, level in enumerate(levels, start=1):
        yield first + offset, f"{words} Pa Power Level {level}"


def read_names(path):
    """The names by identifier; raises TableError with the number of the line at fault."""
    lines = path.read_text(encoding="utf-8").splitlines()
    opening = next((number for number, line in enumerate(lines, 1) if OPENING.search(line)), None)
    if opening is None:
        raise TableError("no line opens the table kCoefficientTables", 1)
    names = {}
    for number, line in enumerate(lines[opening:], opening + 1):
        text = line.strip()
        if text == "};":
            return names
        if not text or text.startswith("//"):
            continue
        table = TABLE.fullmatch(text)
        try:
            if not table:
                raise TableError("cannot read this line of the table")
            for identifier, name in names_of(table):
                if identifier in names:
                    raise TableError(f"the identifier {identifier} is named twice")
                names[identifier] = name
        except TableError as error:
            raise TableError(error.args[0], number) from None
    raise TableError("the table has no end", opening)


def main(header, output):
    path = Path(header)
    try:
        names = read_names(path)
    except TableError as error:
        message, line = error.args
        sys.exit(f"{path}:{line}: error: {message}")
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
