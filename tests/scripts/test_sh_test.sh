#!/usr/bin/env bash
# scripts/test.sh, in a copy of its own with cmake and ctest stood in for:
# a pass whose build fails does not stop the next one, the end names the
# failures and gives one count over all the passes, and the exit status
# says that something failed. Skipped (77) when this machine lacks the
# packages the script itself insists on.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$here/../..
fixtures=$here/fixtures
if "$source_dir/scripts/install-deps.sh" --report program tests | grep -q .; then
    echo "scripts/test.sh would stop for missing packages here: skipped"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/top/scripts" "$work/bin"
cp "$source_dir/scripts/test.sh" "$source_dir/scripts/test-summary.py" \
   "$source_dir/scripts/install-deps.sh" "$work/top/scripts/"

# As anyone but root, so that nothing is installed.
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo 1000
STUB
# The sanitized build fails; every other step works.
cat >"$work/bin/cmake" <<'STUB'
#!/bin/sh
if [ "$1 $2 $3" = "--build --preset sanitize" ]; then
    echo "[1/2] Building CXX object a.o"
    echo "a.cpp:1: error: the compiler stood in for fails here"
    exit 1
fi
exit 0
STUB
# Each pass's tests: default all pass, tsan has failures and skips.
cat >"$work/bin/ctest" <<STUB
#!/bin/sh
preset= junit=
while [ \$# -gt 0 ]; do
    case \$1 in
    --preset) preset=\$2; shift ;;
    --output-junit) junit=\$2; shift ;;
    esac
    shift
done
case \$preset in
default) cp "$fixtures/passing.xml" "\$junit"; echo "100% tests passed"; exit 0 ;;
tsan) cp "$fixtures/results.xml" "\$junit"; cat "$fixtures/ctest.log"; exit 8 ;;
*) echo "ctest stood in for: no preset \$preset"; exit 1 ;;
esac
STUB
chmod +x "$work/bin/"*

out=$(cd / && PATH=$work/bin:$PATH bash "$work/top/scripts/test.sh" 2>&1)
status=$?
bad=()
[ "$status" = 1 ] || bad+=("exit status $status, not 1")
[ "$(tail -n 1 <<<"$out")" = "Tests: 4 passed, 5 failed, 3 skipped" ] ||
    bad+=("the last line is not the count over every pass")
for needle in "a.cpp:1: error: the compiler stood in for fails here" \
              "sanitize: the build failed" "tsan: testing" \
              "  sanitize: the build (its output is above)" \
              "  tsan: slow.one (Timeout)" \
              "      needs a second user to own a directory"; do
    grep -qF -- "$needle" <<<"$out" || bad+=("no '$needle'")
done
grep -q '^\[1/2\]' <<<"$out" && bad+=("ninja's progress lines are shown")
if [ ${#bad[@]} -gt 0 ]; then
    printf 'FAIL: %s\n' "${bad[@]}"
    printf '%s\n' "$out" | sed 's/^/  | /'
    exit 1
fi
echo "ok: every pass ran, one count at the end, status 1"
