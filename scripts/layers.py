#!/usr/bin/env python3
"""Refuses an include in src/ that points up a layer.

The layers stand once, in src/layers.txt, lowest first: a file includes only files of its own folder and of the
folders on the lines above that folder's; folders on one line are peers and include none of each other; the files of
src/ itself stand above every folder. The headers that a folder generates from its `NAME.kpl` files,
<wkm_NAME_kpl.h>, are that folder's (src/messages/CMakeLists.txt makes them). Refused too: a folder of src/ that holds
C++ and is not in the list, and a Layers table in the document that names the folders out of the list's order.

    layers.py SRC [DOCUMENT]      prints file:line: what for each thing refused, and exits 1 if there is any
"""

import fnmatch
import os
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# A row of the Layers table that names a folder, or folders by a pattern: | `feature_*/` | what they are |
TABLE_ROW = re.compile(r"^\|\s*`([^`]+)/`\s*\|")


def shown(path):
    return os.path.relpath(path)


def read_layers(listing):
    """The layers of the list, lowest first, each a list of folders."""
    layers = []
    for line in listing.read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        if not line[0].isspace() or not layers:
            layers.append([])
        layers[-1].extend(line.split())
    return layers


class Layers:
    def __init__(self, src):
        self.src = src.resolve()
        self.order = read_layers(self.src / "layers.txt")
        self.rank = {folder: index for index, layer in enumerate(self.order) for folder in layer}
        self.generated = {
            f"wkm_{kpl.stem}_kpl.h": folder for folder in self.rank for kpl in (self.src / folder).glob("*.kpl")
        }

    def folder_of(self, path):
        """The listed folder that holds a file, the deepest if several do; "" for src/ itself; None if none does."""
        relative = path.parent.relative_to(self.src).as_posix()
        if relative == ".":
            return ""
        holders = [folder for folder in self.rank if relative == folder or relative.startswith(folder + "/")]
        return max(holders, key=len) if holders else None

    def rank_of(self, folder):
        return len(self.order) if folder == "" else self.rank[folder]

    def target(self, path, bracket, name):
        """The folder of the file that an include names, as the compiler finds it; None for one from outside src/."""
        places = [path.parent, self.src] if bracket == '"' else [self.src]
        for place in places:
            candidate = (place / name).resolve()
            if candidate.is_file() and candidate.is_relative_to(self.src):
                return self.folder_of(candidate)
        return self.generated.get(name) if bracket == "<" else None

    def check_includes(self):
        problems, unlisted = [], set()
        files = [path.resolve() for path in self.src.rglob("*") if path.suffix in (".h", ".cpp") and path.is_file()]
        for path in sorted(files):
            own = self.folder_of(path)
            if own is None:
                if path.parent not in unlisted:
                    unlisted.add(path.parent)
                    problems.append(f"{shown(path)}:1: stands in a folder that src/layers.txt does not name")
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                other = self.target(path, *match.groups())
                if other is None or other == own or self.rank_of(other) < self.rank_of(own):
                    continue
                how = "a peer of" if self.rank_of(other) == self.rank_of(own) else "a layer above"
                problems.append(
                    f"{shown(path)}:{number}: includes {match.group(2)}, of {other or 'src'}/, {how} {own or 'src'}/"
                )
        return problems

    def check_table(self, document):
        """Each layer's folders have rows after those of the layers below; a row names a folder or a pattern."""
        rows, inside = [], False
        for number, line in enumerate(document.read_text(encoding="utf-8").splitlines(), 1):
            if line.startswith("## "):
                inside = line == "## Layers"
            match = TABLE_ROW.match(line) if inside else None
            if match:
                rows.append((number, match.group(1)))
        if not rows:
            return [f"{shown(document)}:1: has no Layers table"]

        def row_of(folder):
            exact = [index for index, (_, name) in enumerate(rows) if name == folder]
            pattern = [index for index, (_, name) in enumerate(rows) if fnmatch.fnmatchcase(folder, name)]
            return (exact or pattern or [None])[0]

        problems, used, late, last = [], set(), set(), -1
        for layer in self.order:
            found = [(row_of(folder), folder) for folder in layer]
            for index, folder in found:
                if index is None:
                    problems.append(f"{shown(document)}:{rows[-1][0]}: the Layers table has no row for {folder}/")
                elif index <= last and index not in late:
                    late.add(index)
                    problems.append(
                        f"{shown(document)}:{rows[index][0]}: the row of {folder}/ stands above a lower layer's"
                    )
            indexes = [index for index, _ in found if index is not None]
            used.update(indexes)
            last = max([last, *indexes])
        for index, (number, name) in enumerate(rows):
            if index not in used:
                problems.append(f"{shown(document)}:{number}: {name}/ is no layer of src/layers.txt")
        return problems


def main(arguments):
    if len(arguments) not in (1, 2):
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    layers = Layers(Path(arguments[0]))
    problems = layers.check_includes()
    if len(arguments) == 2:
        problems += layers.check_table(Path(arguments[1]))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
