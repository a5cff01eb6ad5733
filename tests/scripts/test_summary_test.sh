#!/usr/bin/env bash
# scripts/test-summary.py, which gives scripts/test.sh its short output:
# on recorded ctest results, what is counted, shown and returned.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
summary=$here/../../scripts/test-summary.py
fixtures=$here/fixtures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME STATUS LAST-LINE NEEDLE... -- ARGS...: runs the report with
# ARGS; checks its exit status, its last line, and that each NEEDLE
# (a fixed string) is in its output.
expect() {
    local name=$1 want_status=$2 want_last=$3
    shift 3
    local needles=()
    while [ "$1" != -- ]; do needles+=("$1"); shift; done
    shift
    local out status
    out=$(python3 "$summary" report "$@" 2>&1)
    status=$?
    local bad=()
    [ "$status" = "$want_status" ] || bad+=("exit status $status, not $want_status")
    [ "$(printf '%s\n' "$out" | tail -n 1)" = "$want_last" ] ||
        bad+=("last line is not '$want_last'")
    for n in "${needles[@]}"; do
        grep -qF -- "$n" <<<"$out" || bad+=("no '$n'")
    done
    local long
    long=$(awk 'length($0) > 100' <<<"$out")
    [ -z "$long" ] || bad+=("lines over 100 columns: $long")
    if [ ${#bad[@]} -gt 0 ]; then
        printf 'FAIL: %s:\n' "$name"
        printf '  %s\n' "${bad[@]}"
        printf '%s\n' "$out" | sed 's/^/  | /'
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

mixed="default=$fixtures/results.xml,$fixtures/ctest.log,8"
passing="tsan=$fixtures/passing.xml,,0"

expect "a failed test's whole output is shown, first line to last" 1 \
    "Tests: 2 passed, 4 failed, 3 skipped" \
    "==== default: FAILED: Suite.Fails (Failed), its output:" \
    "  first line of the failure" " last line of the failure" -- "$mixed"
expect "a parametrised test goes by its own name, with how it failed" 1 \
    "Tests: 2 passed, 4 failed, 3 skipped" \
    "==== default: FAILED: Sizes/Flow.Screen/Narrow_60x20 (Exception: SegFault), its output:" \
    "the screen differs at row 3" -- "$mixed"
expect "a timeout is named as one, even with no output" 1 \
    "Tests: 2 passed, 4 failed, 3 skipped" \
    "  default: slow.one (Timeout)" "(no output)" -- "$mixed"
expect "a test program that cannot be found is a failure, not a skip" 1 \
    "Tests: 2 passed, 4 failed, 3 skipped" \
    "  default: program.gone (Not Run)" "Unable to find executable" -- "$mixed"
expect "skipped tests come with their reasons: GoogleTest's message, a script's line" 1 \
    "Tests: 2 passed, 4 failed, 3 skipped" \
    "Skipped, with the reasons:" "      needs a second user to own a directory" \
    "      lintian is not installed (Debian package lintian): skipped" \
    "  default: off.one" "      disabled" -- "$mixed"
expect "the passes are counted together" 1 \
    "Tests: 4 passed, 4 failed, 3 skipped" -- "$mixed" "$passing"
expect "all passed: status 0" 0 \
    "Tests: 2 passed, 0 failed, 0 skipped" -- "$passing"
expect "a pass without results is a failure" 1 \
    "Tests: 2 passed, 1 failed, 0 skipped" "  sanitize: (its tests)" \
    -- "$passing" "sanitize=$work/none.xml,,2"
expect "a pass whose build failed is a failure" 1 \
    "Tests: 2 passed, 1 failed, 0 skipped" "  sanitize: the build" \
    -- "$passing" --broken sanitize
expect "ctest failing with every test passed is a failure" 1 \
    "Tests: 2 passed, 1 failed, 0 skipped" "ctest itself, which ended with status 8" \
    -- "tsan=$fixtures/passing.xml,,8"

# follow: the screen gets each failure as it ends and the progress; the
# log gets all of ctest's output.
screen=$(python3 "$summary" follow default "$work/log" <"$fixtures/ctest.log")
if cmp -s "$work/log" "$fixtures/ctest.log" &&
   grep -qxF "default: FAILED: Suite.Fails (0.01 s)" <<<"$screen" &&
   grep -qxF "default: TIMEOUT: slow.one (600.10 s)" <<<"$screen" &&
   grep -qxF "default: EXCEPTION: SEGFAULT: Sizes/Flow.Screen/Narrow_60x20 (0.20 s)" <<<"$screen" &&
   grep -qxF "default: 9/9 tests run, 4 failed" <<<"$screen" &&
   ! grep -q "Passes\|Skips\|Wide\|off.one" <<<"$screen"; then
    echo "ok: follow keeps the whole log and shows only failures and progress"
else
    echo "FAIL: follow: the screen was:"
    printf '%s\n' "$screen" | sed 's/^/  | /'
    failures=$((failures + 1))
fi

[ "$failures" = 0 ]
