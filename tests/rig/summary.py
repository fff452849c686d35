#!/usr/bin/env python3
"""Sums every JUnit-style report of a test run into one line: "N passed, N failed".

Reads GoogleTest's XML reports (one per test executable), Node's JUnit reports, and CTest's
own reports; a test executable that CTest saw fail without a failing case in its GoogleTest
report (a crash, a time-out) counts as one failure of its own. Exit status 1 on any failure.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

# Characters XML 1.0 does not allow, raw or as references: error messages of some tools carry
# terminal colour codes (ESC), which would make a whole report unreadable and hide its counts.
_NOT_XML = re.compile(rb"[\x00-\x08\x0b\x0c\x0e-\x1f]|&#(?:0*(?:[0-8]|1[124-9]|2[0-9]|3[01])|[xX]0*(?:[0-8]|[bBcCeEfF]|1[0-9a-fA-F]));")


def parse_report(path):
    with open(path, "rb") as f:
        return ET.fromstring(_NOT_XML.sub(b"", f.read()))


def cases(path):
    try:
        root = parse_report(path)
    except (ET.ParseError, OSError) as e:
        return [(os.path.basename(path), "failed", f"unreadable report: {e}")]
    out = []
    for case in root.iter("testcase"):
        name = f"{case.get('classname', '')}.{case.get('name', '')}".strip(".")
        if case.find("failure") is not None or case.find("error") is not None:
            out.append((name, "failed", ""))
        elif case.find("skipped") is not None or case.get("result") == "skipped":
            out.append((name, "skipped", ""))
        else:
            out.append((name, "passed", ""))
    return out


def main(results):
    passed = failed = skipped = 0
    failures = []
    per_report_failed = {}
    for dirpath, _, files in os.walk(results):
        for f in sorted(files):
            if not f.endswith(".xml") or f.startswith("ctest-"):
                continue
            path = os.path.join(dirpath, f)
            n_failed = 0
            for name, status, why in cases(path):
                if status == "passed":
                    passed += 1
                elif status == "skipped":
                    skipped += 1
                else:
                    failed += 1
                    n_failed += 1
                    failures.append(f"{os.path.relpath(path, results)}: {name} {why}".rstrip())
            per_report_failed[os.path.relpath(path, results)] = n_failed
    for preset in ("native", "windows"):
        path = os.path.join(results, f"ctest-{preset}.xml")
        if not os.path.exists(path):
            continue
        for case in ET.parse(path).getroot().iter("testcase"):
            if case.get("status") not in ("fail",) and case.find("failure") is None:
                continue
            name = case.get("name")
            report = os.path.join(preset, f"{name}.xml")
            if per_report_failed.get(report, 0) == 0:
                failed += 1
                failures.append(f"{preset}: {name} failed without a failing case (crash or time-out)")
    for f in failures:
        print(f"FAILED {f}")
    line = f"{passed} passed, {failed} failed"
    if skipped:
        line += f", {skipped} skipped"
    if passed + failed == 0:
        print("no test results found")
        failed = 1
    print(line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "build/test-results"))
