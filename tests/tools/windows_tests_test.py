"""Runs the runner of the Windows tests against a CTest that hands it results files of our own: a test lost before its
program's first line must run once more and no other, and a run in which a test failed once begun, ran to its time
limit or could not be run must fail, whatever a second run would do."""

import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

RUNNER = Path(__file__).resolve().parents[2] / "scripts" / "windows_tests.py"

# Stands for ctest: each call takes the next of the runs that RUNS lists, writes that run's results where it is told
# to, appends its arguments to CALLS and exits with the run's status.
CTEST = """#!/usr/bin/env python3
import json, os, sys
from pathlib import Path
calls = Path(os.environ["CALLS"])
made = calls.read_text().splitlines() if calls.exists() else []
run = json.loads(Path(os.environ["RUNS"]).read_text())[len(made)]
calls.write_text("".join(line + "\\n" for line in made + [json.dumps(sys.argv[1:])]))
if "--output-junit" in sys.argv and run["results"] is not None:
    Path(sys.argv[sys.argv.index("--output-junit") + 1]).write_text(run["results"])
sys.exit(run["status"])
"""

# The test presets, as CMakePresets.json gives them: the limit comes through a preset that the one in use inherits.
PRESETS = {"testPresets": [
    {"name": "base", "hidden": True, "execution": {"timeout": 120}},
    {"name": "win64", "inherits": "base"},
]}
GTEST = "Running main() from gtest_main.cc\n"


def case(name, status="fail", output="", time=0.4, skipped=None):
    reason = f'<skipped message="{skipped}"/>' if skipped else ""
    return f'<testcase name="{name}" classname="{name}" time="{time}" status="{status}">{reason}' \
           f"<system-out>{output}</system-out></testcase>"


PASSED = case("A.Passed", "run", GTEST + "[  PASSED  ] 1 test.\n")
LOST = case("A.Lost")
LOST_SAYING_WHY = case("A.LostSayingWhy", output="wine: could not load kernel32.dll, status c0000135\n")
BEGAN = case("A.Began", output=GTEST + "[  FAILED  ] A.Began\n")
SCRIPT = case("Script.Began", output="The script begins\nWrong: 0 values\n")
PROGRAM = case("Emulator.Began", output="The program begins\n")
PAST = case("A.Past", time=120.01)
PAST_BEGUN = case("A.PastBegun", output=GTEST, time=120.02)
MISSING = case("A.Missing", "notrun", "Unable to find executable: a.exe", skipped="Unable to find executable")
SKIPPED = case("A.Skipped", "notrun", GTEST + "[  SKIPPED ] 1 test\n", skipped="SKIP_REGULAR_EXPRESSION_MATCHED")
DISABLED = case("A.Disabled", "disabled", "Disabled")

# CTest's status when a test has failed.
FAILED = 8

# A row: what it shows; CTest's runs, each the cases of its results file (None: it leaves none) and its status; the
# runner's status; and the expression by which it runs tests once more (None: it runs none).
CASES = [
    ("everything passed", [([PASSED, SKIPPED, DISABLED], 0)], 0, None),
    ("a lost test that passes once more", [([PASSED, LOST], FAILED), ([PASSED], 0)], 0, "^A\\.Lost$"),
    ("a lost test whose line is Wine's", [([LOST_SAYING_WHY], FAILED), ([PASSED], 0)], 0, "^A\\.LostSayingWhy$"),
    ("two lost tests, a skipped one beside them", [([LOST, SKIPPED, LOST_SAYING_WHY], FAILED), ([], 0)], 0,
     "^A\\.Lost$|^A\\.LostSayingWhy$"),
    ("a lost test that fails once more", [([LOST], FAILED), ([LOST], FAILED)], FAILED, "^A\\.Lost$"),
    ("a test that failed once begun", [([PASSED, BEGAN], FAILED)], 1, None),
    ("a script that failed once begun", [([SCRIPT], FAILED)], 1, None),
    ("a program that failed once begun", [([PROGRAM], FAILED)], 1, None),
    ("a test past its limit, without a line", [([PAST], FAILED)], 1, None),
    ("a test past its limit, once begun", [([PAST_BEGUN], FAILED)], 1, None),
    ("a test that could not be run", [([MISSING], FAILED)], 1, None),
    ("lost, begun and past its limit", [([LOST, BEGAN, PAST], FAILED), ([PASSED], 0)], 1, None),
    ("lost and begun", [([BEGAN, LOST], FAILED), ([PASSED], 0)], 1, None),
    ("lost and past its limit", [([LOST, PAST], FAILED), ([PASSED], 0)], 1, None),
    ("lost and not run", [([MISSING, LOST], FAILED), ([PASSED], 0)], 1, None),
    ("lost and a script begun", [([LOST, SCRIPT], FAILED), ([PASSED], 0)], 1, None),
    ("a failure that the results do not show", [([PASSED], FAILED)], 1, None),
    ("a failure without results", [(None, FAILED)], 1, None),
    ("names that CTest would read as expressions", [([case("P/A.B(x)/0"), case("C.D+[1]")], FAILED), ([], 0)], 0,
     "^P/A\\.B\\(x\\)/0$|^C\\.D\\+\\[1\\]$"),
]

# A --timeout among the arguments is the limit in place of the preset's: (the arguments, the one case, the runner's
# status, the expression of a second run).
TIMEOUTS = [
    (["--timeout", "30"], case("A.Slow", time=31.0), 1, None),
    (["--timeout", "30"], case("A.Lost", time=29.0), 0, "^A\\.Lost$"),
    ([], case("A.Lost", time=119.0), 0, "^A\\.Lost$"),
]


class WindowsTests(unittest.TestCase):
    def run_runner(self, runs, arguments=()):
        """The runner's status and output, and the arguments of each call of ctest."""
        with tempfile.TemporaryDirectory() as folder:
            folder = Path(folder)
            (folder / "bin").mkdir()
            (folder / "bin" / "ctest").write_text(CTEST, encoding="utf-8")
            (folder / "bin" / "ctest").chmod(0o755)
            (folder / "CMakePresets.json").write_text(json.dumps(PRESETS), encoding="utf-8")
            (folder / "build" / "win64").mkdir(parents=True)
            # What an earlier run left is not this run's.
            (folder / "build" / "win64" / "results.xml").write_text(self.results([LOST]), encoding="utf-8")
            listed = [{"results": None if cases is None else self.results(cases), "status": s} for cases, s in runs]
            (folder / "runs.json").write_text(json.dumps(listed), encoding="utf-8")
            environment = dict(os.environ, PATH=f"{folder / 'bin'}{os.pathsep}{os.environ['PATH']}",
                               RUNS=str(folder / "runs.json"), CALLS=str(folder / "calls"))
            result = subprocess.run([sys.executable, RUNNER, "win64", *arguments], cwd=folder, env=environment,
                                    capture_output=True, text=True, check=False)
            calls = (folder / "calls").read_text().splitlines() if (folder / "calls").exists() else []
            return result, [json.loads(call) for call in calls]

    @staticmethod
    def results(cases):
        return f'<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="(empty)">{"".join(cases)}</testsuite>'

    def check(self, runs, arguments, status, again):
        result, calls = self.run_runner(runs, arguments)
        self.assertEqual(result.stderr, "")
        self.assertEqual(result.returncode, status, result.stdout)
        self.assertEqual(calls[0][:2], ["--preset", "win64"])
        self.assertIn("--output-junit", calls[0])
        self.assertEqual(calls[0][len(calls[0]) - len(arguments) :], list(arguments))
        if again is None:
            self.assertEqual(len(calls), 1, calls)
        else:
            self.assertEqual(len(calls), 2, calls)
            self.assertEqual(calls[1][:2] + calls[1][-2:], ["--preset", "win64", "-R", again])
            self.assertIn(f"Once more, for these ended before their program's first line: {again}", result.stdout)

    def test_runs_again_only_the_lost_and_fails_what_failed(self):
        for what, runs, status, again in CASES:
            with self.subTest(what):
                self.check(runs, [], status, again)

    def test_takes_the_time_limit_of_the_arguments_or_the_preset(self):
        for arguments, lone, status, again in TIMEOUTS:
            with self.subTest(arguments=arguments, case=lone):
                self.check([([lone], FAILED), ([PASSED], 0)], arguments, status, again)

    def test_passes_the_arguments_on_to_the_first_run(self):
        self.check([([PASSED], 0)], ["--no-tests=ignore", "-R", "Stream"], 0, None)


if __name__ == "__main__":
    unittest.main()
