#!/usr/bin/env python3
"""Short output for scripts/test.sh, which runs the tests in several passes.

  test-summary.py follow PASS LOG
      Reads ctest's output on standard input and keeps all of it in LOG.
      Shows only a line for each test that does not pass, as it ends,
      and how far the pass has come, every tenth of its tests.

  test-summary.py report PASS=JUNIT[,LOG[,STATUS]] ... [--broken PASS]...
      After the passes: each failed test's name and whole output, the
      list of failed tests, the skipped ones with their reasons, and last
      one line "Tests: N passed, N failed, N skipped". A pass named with
      --broken did not get as far as running its tests (its build
      failed) and counts as one failure. Exits with 1 when anything
      failed, else 0. STATUS is ctest's exit status: when it is not 0
      and no test of the pass failed, that counts as one failure.

ctest's JUnit file holds each test's status and output; ctest's own
log, when given, adds the kind of failure (Timeout, SegFault...).
"""

import re
import sys
import xml.etree.ElementTree as ET

# "  12/402 Test  #7: name ......   Passed    0.13 sec" and the failing
# forms "***Failed", "***Timeout", "***Not Run", "***Exception: SegFault".
# A parametrised GoogleTest name goes on with "  # GetParam() = value".
RESULT = re.compile(
    r"^\s*(\d+)/(\d+) Test\s+#\d+: (.+?) \.*\s*(Passed|\*\*\*\S.*?)\s+([\d.]+) sec\s*$")


def short(name):
    """The name without GoogleTest's "  # GetParam() = ...", which only
    repeats the parameter's name that ends the test's name."""
    return name.split("  # GetParam() = ")[0]


def parse_result(line):
    """(done, total, name, status, seconds) of a finished test, or None."""
    m = RESULT.match(line)
    if not m:
        return None
    done, total, name, status, secs = m.groups()
    return int(done), int(total), name, status.removeprefix("***"), secs

# GoogleTest's skip: "file:line: Skipped", the message, "[  SKIPPED ] name".
GTEST_SKIP = re.compile(r":\d+: Skipped\n(.*?)\n\[  SKIPPED \]", re.S)


def follow(pass_name, log_path):
    with open(log_path, "w", encoding="utf-8", errors="replace") as log:
        shown = 0
        failed = 0
        for line in sys.stdin:
            log.write(line)
            result = parse_result(line)
            if not result:
                continue
            done, total, name, status, secs = result
            if status not in ("Passed", "Skipped") and "(Disabled)" not in status:
                failed += 1
                print(f"{pass_name}: {status.upper()}: {short(name)} ({secs} s)", flush=True)
            tenth = done * 10 // total
            if tenth > shown:
                shown = tenth
                print(f"{pass_name}: {done}/{total} tests run, {failed} failed", flush=True)
    return 0


def kinds_from_log(log_path):
    """Test name -> ctest's word for how it ended, from ctest's own log."""
    kinds = {}
    try:
        with open(log_path, encoding="utf-8", errors="replace") as log:
            for line in log:
                result = parse_result(line)
                if result:
                    kinds[result[2]] = result[3]
    except OSError:
        pass
    return kinds


def skip_reason(output, message):
    m = GTEST_SKIP.search(output)
    if m and m.group(1).strip():
        return " ".join(m.group(1).split())
    lines = [l.strip() for l in output.splitlines() if l.strip()]
    said = [l for l in lines if "skip" in l.lower()]
    if said:
        return said[-1]
    if lines:
        return lines[-1]
    return message or "no reason given"


def read_pass(pass_name, junit_path, log_path):
    """Yields (status, name, detail) for each test of one pass; status is
    passed, failed or skipped; detail is the output or the skip reason."""
    try:
        cases = ET.parse(junit_path).getroot().iter("testcase")
    except (OSError, ET.ParseError) as e:
        why = e.strerror if isinstance(e, OSError) else str(e)
        yield "failed", "(its tests)", f"ctest left no results in {junit_path}:\n{why}"
        return
    kinds = kinds_from_log(log_path) if log_path else {}
    for case in cases:
        full_name = case.get("name", "?")
        name = short(full_name)
        status = case.get("status", "")
        out = case.findtext("system-out") or ""
        skipped = case.find("skipped")
        if status == "run":
            yield "passed", name, ""
        elif status == "disabled":
            yield "skipped", name, "disabled"
        elif status == "notrun" and skipped is not None and \
                not skipped.get("message", "").startswith("Unable to find"):
            yield "skipped", name, skip_reason(out, skipped.get("message", ""))
        else:
            # A failure, or a test program that could not be started,
            # which ctest counts as failed too.
            kind = kinds.get(full_name, "Failed" if status == "fail" else "Not Run")
            yield "failed", f"{name} ({kind})", out


def report(args):
    passes, broken = [], []
    it = iter(args)
    for a in it:
        if a == "--broken":
            broken.append(next(it))
        else:
            pass_name, _, files = a.partition("=")
            junit, log, status = (files.split(",") + ["", ""])[:3]
            passes.append((pass_name, junit, log, status))

    counts = {"passed": 0, "failed": 0, "skipped": 0}
    failed, skipped = [], []
    for pass_name, junit, log, ctest_status in passes:
        failed_before = counts["failed"]
        for status, name, detail in read_pass(pass_name, junit, log):
            counts[status] += 1
            if status == "failed":
                failed.append(f"{pass_name}: {name}")
                print(f"==== {pass_name}: FAILED: {name}, its output:")
                print(detail.rstrip("\n") if detail.strip() else "(no output)")
                print(f"==== end of {pass_name}: {name}")
            elif status == "skipped":
                skipped.append((f"{pass_name}: {name}", detail))
        if ctest_status not in ("", "0") and counts["failed"] == failed_before:
            counts["failed"] += 1
            failed.append(f"{pass_name}: ctest itself, which ended with status "
                          f"{ctest_status} (see {log or 'its output'})")
    for pass_name in broken:
        counts["failed"] += 1
        failed.append(f"{pass_name}: the build (its output is above)")

    if failed:
        print("Failed:")
        for f in failed:
            print(f"  {f}")
    if skipped:
        print("Skipped, with the reasons:")
        for name, reason in skipped:
            print(f"  {name}")
            print(f"      {reason}")
    print(f"Tests: {counts['passed']} passed, {counts['failed']} failed, "
          f"{counts['skipped']} skipped")
    return 1 if counts["failed"] else 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "follow":
        return follow(sys.argv[2], sys.argv[3])
    if len(sys.argv) >= 3 and sys.argv[1] == "report":
        return report(sys.argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
