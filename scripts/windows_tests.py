#!/usr/bin/env python3
"""Runs the tests of a Windows build under Wine, and runs once more those that were lost before they began.

Now and then a Wine process ends before the program's first line, when many start at once after a build; such a test,
and only such, runs once more. One that fails once its program has begun, that runs to its time limit (which leaves no
line, for scripts/wine hands a program's output on only when it has ended) or that cannot be run has failed, and so has
the run, whatever a second run of the lost ones would do.

    windows_tests.py PRESET [CTEST ARGUMENT...]    from the project's root; exits with the run's status

CTest's results are left in build/PRESET/results.xml; the time limit is the test preset's, or a --timeout among the
arguments. No test sets one of its own.
"""

import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as tree
from pathlib import Path

# The first line of the test programs, of the script and of the emulator's own test: a test whose output holds one
# has begun.
FIRST_LINES = ("Running main() from", "The script begins", "The program begins")
# CTest's reasons for a test that it did not run because the test asked to be skipped; any other is a failure.
SKIPPED = ("SKIP_RETURN_CODE", "SKIP_REGULAR_EXPRESSION")


def judge(results, limit):
    """(failed, lost): the names of the tests in a JUnit results text that failed, and of those that were lost before
    their program's first line, which alone may run again."""
    failed, lost = [], []
    for case in tree.fromstring(results).iter("testcase"):
        name, status, output = case.get("name"), case.get("status"), case.findtext("system-out") or ""
        skipped = case.find("skipped")
        if status == "notrun" and not (skipped is not None and skipped.get("message", "").startswith(SKIPPED)):
            failed.append(name)
        elif status != "fail":
            continue
        elif any(line in output for line in FIRST_LINES) or float(case.get("time", "0")) >= limit:
            failed.append(name)
        else:
            lost.append(name)
    return failed, lost


def pattern(names):
    """A CTest regular expression that matches exactly the tests of these names."""
    return "|".join("^" + re.sub(r"([][().*+?^$\\|{}])", r"\\\1", name) + "$" for name in names)


def time_limit(preset, arguments):
    """The seconds that a test may take: the last --timeout among the arguments, or else the test preset's, which
    CMakePresets.json gives directly or through the presets that it inherits."""
    given = [arguments[i + 1] for i, argument in enumerate(arguments[:-1]) if argument == "--timeout"]
    if given:
        return float(given[-1])
    presets = {p["name"]: p for p in json.loads(Path("CMakePresets.json").read_text(encoding="utf-8"))["testPresets"]}
    waiting = [preset]
    while waiting:
        found = presets[waiting.pop(0)]
        if "timeout" in found.get("execution", {}):
            return float(found["execution"]["timeout"])
        inherited = found.get("inherits", [])
        waiting.extend([inherited] if isinstance(inherited, str) else inherited)
    return float("inf")  # CTest's own default is to wait for good


def main(preset, arguments):
    results = Path("build", preset, "results.xml").resolve()
    results.unlink(missing_ok=True)  # so that a run which leaves none is not judged by an earlier one's
    ctest = ["ctest", "--preset", preset, "--parallel", str(os.cpu_count() or 1)]
    if subprocess.run([*ctest, "--output-junit", results, *arguments], check=False).returncode == 0:
        return 0
    if not results.exists():
        return 1
    failed, lost = judge(results.read_text(encoding="utf-8"), time_limit(preset, arguments))
    if failed:
        print(f"Failed once begun, past the time limit or not run: {' '.join(failed)}", flush=True)
        if lost:
            print(f"Not run again, since the run has failed: {' '.join(lost)}", flush=True)
        return 1
    if not lost:
        return 1  # CTest failed, and its results do not say which test did
    print(f"Once more, for these ended before their program's first line: {pattern(lost)}", flush=True)
    return subprocess.run([*ctest, "-R", pattern(lost)], check=False).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
