#!/usr/bin/env bash
# Builds everything and runs every test, plainly and then under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the read-ahead's
# tests under ThreadSanitizer. Works from any
# directory.
#
# As root it first installs every package the build, the tests and the
# further checks need (see scripts/install-deps.sh). As anyone else it
# stops when the build or the tests lack a package, naming it; a further
# check that lacks one (packaging, Windows, DOS, fuzzing, valgrind, benchmark)
# is named and skipped.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
if [ "$(id -u)" -eq 0 ]; then
    scripts/install-deps.sh all
else
    scripts/install-deps.sh program tests
    scripts/install-deps.sh --report packaging windows dos fuzz valgrind bench
fi
cmake --workflow --preset default
cmake --workflow --preset sanitize
cmake --workflow --preset tsan
