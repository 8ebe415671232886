"""Runs the layer check on a small tree: an include that points up a layer or to a peer must be named, at its line,
and one that points down must pass; and likewise a table of the layers that strays from their order."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parents[2] / "scripts" / "layers.py"

# Three layers and peers, the last of them on a line that goes on with the one above.
LAYERS = "# The layers, lowest first.\nlow\nmid\npeer_a peer_b\n peer_c\n"
FILES = ["low/low.h", "mid/mid.h", "mid/things.kpl", "peer_a/a.h", "peer_b/b.h", "peer_c/c.h", "top.h"]

# The file that includes, what it includes, and what the check must say of it (None: nothing).
CASES = [
    ("mid/mid.cpp", '"low/low.h"', None),
    ("mid/mid.cpp", '"mid/mid.h"', None),
    ("mid/mid.cpp", '"mid.h"', None),
    ("mid/mid.cpp", "<wkm_things_kpl.h>", None),
    ("mid/sub/deep.cpp", '"low/low.h"', None),
    ("peer_c/c.cpp", '"mid/mid.h"', None),
    ("top.cpp", '"peer_a/a.h"', None),
    ("low/low.cpp", "<vector>", None),
    ("low/low.cpp", '"mid/mid.h"', "includes mid/mid.h, of mid/, a layer above low/"),
    ("low/low.cpp", "<mid/mid.h>", "a layer above low/"),
    ("low/low.cpp", '"../mid/mid.h"', "a layer above low/"),
    # A generated header is its folder's.
    ("low/low.cpp", "<wkm_things_kpl.h>", "of mid/, a layer above low/"),
    ("mid/sub/deep.cpp", '"peer_a/a.h"', "of peer_a/, a layer above mid/"),
    ("mid/mid.cpp", '"top.h"', "of src/, a layer above mid/"),
    ("peer_a/a.cpp", '"peer_b/b.h"', "of peer_b/, a peer of peer_a/"),
    ("peer_c/c.cpp", '"peer_a/a.h"', "of peer_a/, a peer of peer_c/"),
    ("stray/stray.cpp", '"low/low.h"', "stands in a folder that src/layers.txt does not name"),
]

TABLE = "# Architecture\n\n## Layers\n\n| folder | is |\n|---|---|\n{rows}| `top.h` | the top |\n\n## Else\n\n| `x/` | y |\n"

# The rows of the table, and what the check must say of them.
TABLES = [
    (["low", "mid", "peer_a", "peer_b", "peer_c"], None),
    (["low", "mid", "peer_*"], None),
    (["low", "mid", "peer_b", "peer_a", "peer_c"], None),
    (["mid", "low", "peer_*"], "the row of mid/ stands above a lower layer's"),
    (["low", "peer_a", "mid", "peer_b", "peer_c"], "the row of peer_a/ stands above a lower layer's"),
    (["low", "*", "peer_a"], "the row of peer_b/ stands above a lower layer's"),
    (["low", "peer_*"], "the Layers table has no row for mid/"),
    (["low", "mid", "old", "peer_*"], "old/ is no layer of src/layers.txt"),
]


class Layers(unittest.TestCase):
    def run_check(self, folder, *document):
        return subprocess.run(
            [sys.executable, CHECK, "src", *document], cwd=folder, capture_output=True, text=True, check=False
        )

    def tree(self, folder, including, include):
        src = Path(folder) / "src"
        for name in FILES + [including]:
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text("// A file.\n", encoding="utf-8")
        (src / "layers.txt").write_text(LAYERS, encoding="utf-8")
        (src / including).write_text(f"// A file.\n#include {include}\n", encoding="utf-8")

    def test_names_each_include_that_points_up(self):
        for including, include, refusal in CASES:
            with self.subTest(including=including, include=include), tempfile.TemporaryDirectory() as folder:
                self.tree(folder, including, include)
                result = self.run_check(folder)
                self.assertEqual(result.returncode, 1 if refusal else 0, result.stdout)
                if refusal:
                    line = 1 if "does not name" in refusal else 2
                    self.assertTrue(result.stdout.startswith(f"src/{including}:{line}: "), result.stdout)
                    self.assertIn(refusal, result.stdout)
                    self.assertEqual(result.stdout.count("\n"), 1, result.stdout)
                else:
                    self.assertEqual(result.stdout, "")

    def test_keeps_the_table_in_the_order_of_the_list(self):
        for rows, refusal in TABLES:
            with self.subTest(rows=rows), tempfile.TemporaryDirectory() as folder:
                self.tree(folder, "mid/mid.cpp", '"low/low.h"')
                document = Path(folder) / "architecture.md"
                text = TABLE.format(rows="".join(f"| `{row}/` | a layer |\n" for row in rows))
                document.write_text(text, encoding="utf-8")
                result = self.run_check(folder, "architecture.md")
                self.assertEqual(result.returncode, 1 if refusal else 0, result.stdout)
                if refusal:
                    self.assertTrue(result.stdout.startswith("architecture.md:"), result.stdout)
                    self.assertIn(refusal, result.stdout)
                else:
                    self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()
