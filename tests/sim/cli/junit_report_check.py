#!/usr/bin/env python3
"""Reads a JUnit report with Python's own XML reader, as CI servers read one,
and checks the fields they use: testsuites > testsuite > testcase with name,
classname and time; failure with a message; system-out with
[[ATTACHMENT|path]] lines naming files that exist. Prints one line per test
case, "name: passed|failed: message", for the caller to compare; exits 1 with
the reason when a field is missing or malformed."""

import os
import re
import sys
import xml.etree.ElementTree as ElementTree


def fail(reason):
    print(reason, file=sys.stderr)
    sys.exit(1)


def main(path):
    root = ElementTree.parse(path).getroot()
    if root.tag != "testsuites":
        fail(f"the root is <{root.tag}>, not <testsuites>")
    suites = root.findall("testsuite")
    if not suites:
        fail("no <testsuite>")
    counted = 0
    for suite in suites:
        cases = suite.findall("testcase")
        if int(suite.get("tests", "-1")) != len(cases):
            fail(f"the suite says {suite.get('tests')} tests, it holds {len(cases)}")
        failed = sum(1 for case in cases if case.find("failure") is not None)
        if int(suite.get("failures", "-1")) != failed:
            fail(f"the suite says {suite.get('failures')} failures, it holds {failed}")
        for case in cases:
            counted += 1
            for field in ("name", "classname", "time"):
                if not case.get(field):
                    fail(f"a test case has no {field}")
            if float(case.get("time")) < 0:
                fail("a test case took less than no time")
            failure = case.find("failure")
            if failure is not None and not failure.get("message"):
                fail("a failure has no message")
            output = case.findtext("system-out") or ""
            for attachment in re.findall(r"\[\[ATTACHMENT\|([^\]]+)\]\]", output):
                if not os.path.isfile(attachment):
                    fail(f"the attachment {attachment} is no file")
            outcome = "failed: " + failure.get("message") if failure is not None else "passed"
            print(f"{case.get('name')}: {outcome}")
    if int(root.get("tests", "-1")) != counted:
        fail(f"the report says {root.get('tests')} tests, it holds {counted}")


if __name__ == "__main__":
    main(sys.argv[1])
