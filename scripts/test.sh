#!/usr/bin/env bash
# Builds everything and runs every test, plainly and then under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the read-ahead's
# tests under ThreadSanitizer. Works from any directory.
#
# As root it first installs every package the build, the tests and the
# further checks need (see scripts/install-deps.sh). As anyone else it
# stops when the build or the tests lack a package, naming it; a further
# check that lacks one (packaging, Windows, DOS, fuzzing, valgrind, benchmark)
# is named and skipped.
#
# Every pass runs, even when an earlier one fails. The screen gets a line
# for each test that fails, as it fails, and how far each pass has come;
# at the end, each failed test's whole output, the skipped tests with
# their reasons, and last one line over all the passes:
#   Tests: N passed, N failed, N skipped
# The exit status is 1 when anything failed. Each pass's whole ctest
# output is kept in build/<pass>/ctest.log, its results in
# build/<pass>/results.xml.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
if [ "$(id -u)" -eq 0 ]; then
    scripts/install-deps.sh all || exit 1
else
    scripts/install-deps.sh program tests || exit 1
    scripts/install-deps.sh --report packaging windows dos fuzz valgrind bench
fi

start=$SECONDS
results=() broken=()
for pass in default sanitize tsan; do
    pass_start=$SECONDS
    dir=build/$pass
    mkdir -p "$dir"
    echo "$pass: building $dir"
    if ! { cmake --preset "$pass" && cmake --build --preset "$pass"; } >"$dir/build.log" 2>&1; then
        # Ninja's progress lines say nothing a failed build needs.
        grep -Ev '^\[[0-9]+/[0-9]+\] ' "$dir/build.log"
        echo "$pass: the build failed (above; all of it in $dir/build.log)"
        broken+=(--broken "$pass")
        continue
    fi
    echo "$pass: testing"
    rm -f "$dir/results.xml"
    ctest --preset "$pass" --output-junit "$top/$dir/results.xml" \
          --test-output-size-passed 65536 --test-output-size-failed 16777216 2>&1 |
        python3 scripts/test-summary.py follow "$pass" "$dir/ctest.log"
    ctest_status=${PIPESTATUS[0]}
    echo "$pass: done in $((SECONDS - pass_start)) s"
    results+=("$pass=$dir/results.xml,$dir/ctest.log,$ctest_status")
done
echo "All passes done in $((SECONDS - start)) s."
python3 scripts/test-summary.py report "${results[@]}" "${broken[@]}"
