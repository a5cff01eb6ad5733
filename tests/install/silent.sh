#!/usr/bin/env bash
# Runs a checker and fails when it exits non-zero or says anything at all;
# skipped (77) when the checker is not installed.
#   silent.sh COMMAND [ARG...]
set -u
if ! command -v "$1" >/dev/null; then
    echo "silent.sh: $1 is not installed (scripts/install-deps.sh packaging installs it): skipped"
    exit 77
fi
out=$("$@" 2>&1)
status=$?
if [ "$status" -ne 0 ] || [ -n "$out" ]; then
    printf '%s\n' "$*: exit status $status" "$out" >&2
    exit 1
fi
