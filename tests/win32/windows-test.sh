#!/usr/bin/env bash
# Builds the Windows variant with MinGW-w64 in build/windows and tests it
# under Wine: the host-independent unit tests, the Win32 layer's own unit
# tests, and sweeps of throwaway drives, with the report read back from
# files and from a terminal.
#
# zunt.exe only ever starts on drive T: of a private Wine prefix (under
# the build directory), mapped to a fresh temporary directory. That
# prefix has no Z: (Wine maps Z: to the host's root) and no other drive
# but its own C:, the tools drive X: and the unit tests' U:. Before each
# run the script checks that T: leads to the fresh directory, and the
# batch file that starts zunt.exe makes T: current and checks that its
# root holds a marker made for this run.
#
# Exits with 77 (skipped, for CTest) when the cross compiler, Wine or
# utf8proc's sources are missing. ZUNT_WINDOWS_BUILD_DIR overrides the
# build directory; ZUNT_WINDOWS_KEEP=1 keeps the throwaway drives for a
# look afterwards.
set -euo pipefail

src=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZUNT_WINDOWS_BUILD_DIR:-$src/build/windows}

for tool in x86_64-w64-mingw32-g++ wine script timeout flock tmux; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "windows-test: $tool is missing: skipped"
        exit 77
    fi
done

mkdir -p "$build"
build=$(cd "$build" && pwd)
# One run at a time per build directory: the CTest runs of two native
# builds share it.
exec 9>"$build/.windows-test.lock"
flock 9

step() { printf '\n== %s\n' "$*"; }
fail() { printf 'windows-test: FAILED: %s\n' "$*" >&2; failures=$((failures + 1)); }
failures=0

# --- utf8proc, from Debian's source package, fetched once -------------
# No packaged utf8proc exists for Windows: its one source file is built
# along. ZUNT_UTF8PROC_SOURCE may name a directory holding utf8proc.c;
# otherwise the source package of this machine's release is fetched from
# the archive its apt already uses, with a sources list and package lists
# of its own here, so the system's apt configuration is left alone. When
# the sources cannot be had (no network, no such archive), the test is
# skipped.
skip() { echo "windows-test: $*: skipped"; exit 77; }
deps=$build/deps
mkdir -p "$deps"
utf8proc=${ZUNT_UTF8PROC_SOURCE:-}
if [ -z "$utf8proc" ]; then
    utf8proc=$(find "$deps" -mindepth 2 -maxdepth 2 -name utf8proc.c -printf '%h\n' | sort | tail -n 1)
fi
if [ -z "$utf8proc" ]; then
    step "fetching utf8proc's Debian source package"
    release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$release" ] || skip "no release name in /etc/os-release to fetch utf8proc's sources for"
    archive=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
              awk -v r="$release" '$2 == r && $3 == "main" { print $1; exit }')
    [ -n "$archive" ] || skip "apt has no archive for $release main to fetch utf8proc's sources from"
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    [ -f "$keyring" ] || skip "$keyring is missing (Debian package debian-archive-keyring)"
    apt_dir=$deps/apt
    rm -rf "$apt_dir" "$deps"/utf8proc_*
    mkdir -p "$apt_dir/lists/partial"
    echo "deb-src [signed-by=$keyring] $archive $release main" >"$apt_dir/sources.list"
    apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
              -o "Dir::State::Lists=$apt_dir/lists")
    if ! timeout 300 apt-get "${apt_opts[@]}" -q update >"$apt_dir/log" 2>&1 ||
       ! (cd "$deps" && timeout 300 apt-get "${apt_opts[@]}" -q source --download-only utf8proc) \
            >>"$apt_dir/log" 2>&1; then
        sed 's/^/  /' "$apt_dir/log"
        skip "utf8proc's source package could not be fetched from $archive"
    fi
    orig=$(find "$deps" -maxdepth 1 -name 'utf8proc_*.orig.tar.*' | head -n 1)
    [ -n "$orig" ] || skip "utf8proc's source package holds no upstream tarball"
    tar -xf "$orig" -C "$deps"
    rm -rf "$apt_dir"
    utf8proc=$(find "$deps" -mindepth 2 -maxdepth 2 -name utf8proc.c -printf '%h\n' | sort | tail -n 1)
    [ -n "$utf8proc" ] || { echo "windows-test: utf8proc.c not found in $orig" >&2; exit 1; }
fi
[ -f "$utf8proc/utf8proc.c" ] || skip "no utf8proc.c in $utf8proc"

# --- the build ---------------------------------------------------------
step "building for Windows in $build"
cmake -S "$src" -B "$build" -G Ninja --toolchain "$src/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUNT_UTF8PROC_SOURCE="$utf8proc" >/dev/null
cmake --build "$build"

# --- a private Wine prefix without the host's drives -------------------
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="   # no Mono or Gecko installer
export WINEARCH=win64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    step "making the Wine prefix"
    timeout 180 wine wineboot --init >/dev/null 2>&1
fi
timeout 60 wineserver -w 2>/dev/null || true

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zunt-windows.XXXXXX")
socket=zunt-windows-$$   # the tmux server of the terminal sweep
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    timeout 30 wineserver -k 2>/dev/null || true
    if [ -n "${ZUNT_WINDOWS_KEEP:-}" ]; then
        echo "windows-test: kept $scratch"
        return
    fi
    chmod -R u+w "$scratch" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

tools=$scratch/tools       # drive X:, with zunt.exe and its batch file
unit_drive=$scratch/unit   # drive U:, for the unit tests
mkdir -p "$tools" "$unit_drive"
cp "$build/zunt.exe" "$tools/zunt.exe"

# Only our own drives: C: (the prefix's), T:, U: and X:. Wine may bring
# back its defaults when it updates the prefix, so this is done again
# before every run.
map_drives() {
    local link
    for link in "$WINEPREFIX"/dosdevices/?: "$WINEPREFIX"/dosdevices/?::; do
        [ -e "$link" ] || [ -L "$link" ] || continue
        case "$(basename "$link")" in c:) ;; *) rm -f "$link" ;; esac
    done
    ln -s "$tools" "$WINEPREFIX/dosdevices/x:"
    ln -s "$unit_drive" "$WINEPREFIX/dosdevices/u:"
    if [ -n "${1:-}" ]; then
        ln -s "$1" "$WINEPREFIX/dosdevices/t:"
    fi
}

# --- unit tests --------------------------------------------------------
run_unit() {
    local name=$1 exe=$2 log=$scratch/$1.log
    map_drives
    # From the tools drive: Wine starts no process from a path outside
    # every drive letter, and the tests start themselves again there.
    cp "$exe" "$tools/"
    # A terminal as standard input gives the process a console (Wine's
    # own, drawn on that terminal), which the console tests need.
    if (cd "$WINEPREFIX/drive_c" &&
        ZUNT_TEST_DRIVE=U timeout 200 script -qec \
            "stty cols 80 rows 25; timeout 180 wine 'X:\\$(basename "$exe")' >'$log' 2>&1" /dev/null </dev/null >/dev/null); then
        grep -E '^\[  (PASSED|SKIPPED) ' "$log" | sed "s/^/$name: /"
    else
        cat "$log"
        fail "$name"
    fi
}
step "unit tests under Wine"
run_unit common "$build/tests/common/zunt_common.exe"
run_unit win32 "$build/tests/win32/zunt_win32_unit.exe"

# --- sweeps of a throwaway drive ---------------------------------------
# A tree with something for every promise; zunt starts in T:\sub. With
# "deep", also the trees that take a while under Wine, whose calls on
# long paths cost in proportion to their length.
n100=$(printf 'n%.0s' $(seq 100))
far_dirs=$(printf "/$n100%.0s" $(seq 20))    # T:\far and 20 names of 100: 2026 characters
deep_dirs=$(printf '/d%.0s' $(seq 760))      # at 2960 bytes a level, past a 2 MB stack
make_drive() {
    local d=$1 outside=$2 trees=${3:-}
    mkdir -p "$d/sub/deep" "$d/OLD.BAK" "$d/hdir" "$outside"
    (
        cd "$d"
        touch a.bak X.TMP a.tar.bak n.cps x.\$\$\$ 'sp ace.old' .dot.tmp page.tmpl notes.older a.bakup \
              cake.bakery a.bak.txt keep.txt hid.bak sys.tmp ro.bak 'caf'$'\xc3\xa9''.bak' \
              sub/s.tmp sub/deep/d.old OLD.BAK/in.bak hdir/h.bak
        chmod 444 ro.bak
        ln -s keep.txt link.bak            # Wine would remove keep.txt through it
        ln -s "$outside" dirlink           # leads out of the drive
        touch "$outside/out.bak"
        if [ "$trees" = deep ]; then
            # Directory texts have room for 2047 characters: one more
            # name of 100 does not fit.
            mkdir -p "far$far_dirs/$n100" "deep$deep_dirs"
            touch "far/$n100/1.bak" "far$far_dirs/z.bak" "far$far_dirs/$n100/beyond.bak" \
                  "deep$deep_dirs/bottom.bak"
        fi
    )
    printf '%s' "$marker" >"$d/zunt-drive-$marker.marker"
}

marker=$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')
cat >"$tools/run.bat" <<EOF
@echo off
T:
cd \\sub
if not exist \\zunt-drive-$marker.marker exit /b 99
X:\\zunt.exe %*
set status=%errorlevel%
cd >X:\\after.txt
exit /b %status%
EOF
sed -i 's/$/\r/' "$tools/run.bat"

# Maps T: to `drive` and makes sure it leads there and nowhere else.
guard_drive() {
    local drive=$1
    map_drives "$drive"
    [ ! -e "$WINEPREFIX/dosdevices/z:" ] || { echo "windows-test: Z: is mapped" >&2; exit 1; }
    [ "$(readlink -f "$WINEPREFIX/dosdevices/t:")" = "$(readlink -f "$drive")" ] ||
        { echo "windows-test: T: does not lead to $drive" >&2; exit 1; }
    local seen
    seen=$(cd "$WINEPREFIX/drive_c" && timeout 60 wine cmd /c "type T:\\zunt-drive-$marker.marker" 2>/dev/null | tr -d '\r\n')
    [ "$seen" = "$marker" ] || { echo "windows-test: T:\\ is not the throwaway drive" >&2; exit 1; }
    # Hidden and system as Windows keeps them (Wine: in extended
    # attributes); names beginning with a full stop are hidden too.
    local listed
    listed=$(cd "$WINEPREFIX/drive_c" && timeout 60 wine cmd /c \
        'attrib +h T:\hid.bak & attrib +h T:\hdir & attrib +s T:\sys.tmp & dir /a:h /b T:\ & dir /a:s /b T:\' \
        2>/dev/null | tr -d '\r' | LC_ALL=C sort | tr '\n' ' ')
    [ "$listed" = ".dot.tmp hdir hid.bak sys.tmp " ] || fail "hidden and system entries are: $listed"
}

# Runs zunt on the throwaway drive `drive`, with standard output and
# standard error into files, and no console.
sweep_to_files() {
    local drive=$1
    guard_drive "$drive"
    rm -f "$tools/after.txt"
    set +e
    (cd "$WINEPREFIX/drive_c" && timeout 120 wine cmd /c 'X:\run.bat' --help \
        </dev/null >"$scratch/stdout.bin" 2>"$scratch/stderr.bin")
    status=$?
    set -e
}

expect_gone() { local f; for f; do [ ! -e "$drive/$f" ] && [ ! -L "$drive/$f" ] || fail "$f was not removed"; done; }
expect_kept() { local f; for f; do [ -e "$drive/$f" ] || [ -L "$drive/$f" ] || fail "$f was removed"; done; }
# `joined` (the report with its row breaks taken out) holds each line.
expect_report() {
    local line
    for line; do
        grep -qF -- "$line" <<<"$joined" || fail "the report lacks: $line"
    done
}

step "sweep with standard output and standard error in files"
drive=$scratch/drive1
outside=$scratch/outside1
make_drive "$drive" "$outside" deep
started=$SECONDS
sweep_to_files "$drive"
echo "swept in $((SECONDS - started)) s, status $status"
[ "$status" = 1 ] || fail "exit status $status, not 1"
[ "$(tr -d '\r' <"$tools/after.txt")" = 'T:\sub' ] || fail "the user was left in $(cat "$tools/after.txt")"

expect_gone a.bak X.TMP a.tar.bak n.cps 'x.$$$' 'sp ace.old' .dot.tmp hid.bak sys.tmp 'caf'$'\xc3\xa9''.bak' \
    sub/s.tmp sub/deep/d.old OLD.BAK/in.bak hdir/h.bak "far/$n100/1.bak" "far$far_dirs/z.bak" \
    "deep$deep_dirs/bottom.bak"
expect_kept page.tmpl notes.older a.bakup cake.bakery a.bak.txt keep.txt ro.bak link.bak dirlink OLD.BAK \
    "far$far_dirs/$n100/beyond.bak"
[ -e "$outside/out.bak" ] || fail "the sweep went through dirlink, out of the drive"

# Standard output holds line breaks only, each CR LF.
reports=$(tr -d '\r\n' <"$scratch/stderr.bin" | grep -o 'DELETED ===> ' | wc -l)
expected_stdout=$(for _ in $(seq $((3 + reports))); do printf '\r\n'; done | od -An -tx1)
[ "$(od -An -tx1 <"$scratch/stdout.bin")" = "$expected_stdout" ] ||
    fail "standard output is not $((3 + reports)) CR LF pairs: $(od -c <"$scratch/stdout.bin" | head -3)"

# The console text went to standard error as plain text, running on
# (its line breaks went to standard output), in rows of 80 columns.
if LC_ALL=C grep -q $'\x1b' "$scratch/stderr.bin"; then fail "escape sequences on standard error"; fi
# (Diagnostic lines are written whole; bytes 0x80-0xBF continue a character.)
if LC_ALL=C awk 'BEGIN { RS = "\r\n" }
        !/^zunt: / { s = $0; gsub(/[\200-\277]/, "", s); if (length(s) > 80) bad = 1 }
        END { exit !bad }' "$scratch/stderr.bin"; then
    fail "a row of standard error is wider than 80 columns"
fi
joined=$(awk 'BEGIN { RS = "\r\n"; ORS = "" } { print }' "$scratch/stderr.bin")
expect_report \
    '<> ZUNT ver 1.0 <> : .BAK, .TMP, .$$$, .CPS, .OLD, .SWP File Remover...' \
    'DELETED ===> T:\\a.bak       ' \
    'DELETED ===> T:\\X.TMP       ' \
    'DELETED ===> T:\\.dot.tmp    ' \
    'DELETED ===> T:\\hid.bak     ' \
    'DELETED ===> T:\\x.$$$       ' \
    'NOT DELETED ===> T:\\ro.bak       (read-only)' \
    'NOT DELETED ===> T:\\link.bak     (symbolic link)' \
    'DELETED ===> T:\OLD.BAK\in.bak      ' \
    'DELETED ===> T:\sub\deep\d.old      ' \
    "zunt: T:\\far\\$n100\\$n100" \
    ': path too long, passed over'
for name in page.tmpl notes.older a.bakup dirlink out.bak; do
    if grep -qF "$name" <<<"$joined"; then fail "the report names $name"; fi
done
# The passes come in their order in each directory: .bak before .tmp.
before_tmp=${joined%%'T:\\sys.tmp'*}
[[ "$before_tmp" != "$joined" && "$before_tmp" == *'T:\\hid.bak'* ]] || fail "the passes are out of order"

step "a small stack: the sweep goes no deeper than it has room for"
drive=$scratch/drive6
outside=$scratch/outside6
make_drive "$drive" "$outside" deep
cp "$build/tests/win32/zunt_small_stack.exe" "$tools/zunt.exe"
sweep_to_files "$drive"
cp "$build/zunt.exe" "$tools/zunt.exe"
[ "$status" = 1 ] || fail "exit status $status with a small stack, not 1"
told=$(tr -d '\r' <"$scratch/stderr.bin" | grep -c '^zunt: T:\\deep\\d.*: passed over: too deep for the stack$' || true)
[ "$told" = 1 ] || fail "the deep chain was passed over $told times with a small stack"
expect_gone a.bak sub/deep/d.old
expect_kept "deep$deep_dirs/bottom.bak"

step "a drive setting, which does not apply on Windows, stops the program"
drive=$scratch/drive3
outside=$scratch/outside3
make_drive "$drive" "$outside"
ZUNT_DRIVE_T='T:\sub' sweep_to_files "$drive"
[ "$status" = 2 ] || fail "exit status $status with a drive setting, not 2"
[ ! -s "$scratch/stdout.bin" ] || fail "standard output got something with a drive setting"
refusal=$(tr -d '\r' <"$scratch/stderr.bin")
[ "$refusal" = 'zunt: ZUNT_DRIVE_T: drive settings do not apply on Windows, whose drives are its own' ] ||
    fail "with a drive setting, standard error holds: $refusal"
expect_kept a.bak X.TMP sub/s.tmp sub/deep/d.old

step "started on no drive letter: refused before anything is written"
# The working directory is a path of Wine's own, \\?\unix\..., onto a
# fresh directory of the host that is no drive. No process starts there
# under Wine, so the program runs within one that moves there first (and
# runs nothing if it lands on a drive letter after all).
nodrive=$scratch/nodrive
mkdir -p "$nodrive"
touch "$nodrive/bait.bak"
cp "$build/tests/win32/zunt_elsewhere.exe" "$tools/zunt_elsewhere.exe"
map_drives
set +e
(cd "$WINEPREFIX/drive_c" &&
    timeout 120 wine 'X:\zunt_elsewhere.exe' "\\\\?\\unix$(printf '%s' "$nodrive" | tr '/' '\\')" \
    </dev/null >"$scratch/stdout.bin" 2>"$scratch/stderr.bin")
status=$?
set -e
[ "$status" = 2 ] || fail "exit status $status on no drive letter, not 2"
[ ! -s "$scratch/stdout.bin" ] || fail "standard output got something on no drive letter"
refusal=$(tr -d '\r' <"$scratch/stderr.bin")
[[ "$refusal" == 'zunt: '*'nodrive: the working directory is on no drive letter' &&
   "$refusal" != *$'\n'* ]] || fail "on no drive letter, standard error holds: $refusal"
[ -e "$nodrive/bait.bak" ] || fail "a file was removed on no drive letter"

# Runs zunt on `drive` with no console, standard output to `out` and
# standard error to `err`.
sweep_with_streams() {
    local drive=$1 out=$2 err=$3
    guard_drive "$drive"
    set +e
    (cd "$WINEPREFIX/drive_c" && timeout 120 wine cmd /c 'X:\run.bat' </dev/null >"$out" 2>"$err")
    status=$?
    set -e
}

step "standard output full: reported once, and the sweep goes on"
drive=$scratch/drive4
outside=$scratch/outside4
make_drive "$drive" "$outside"
sweep_with_streams "$drive" /dev/full "$scratch/stderr.bin"
[ "$status" = 1 ] || fail "exit status $status with standard output full, not 1"
told=$(tr -d '\r' <"$scratch/stderr.bin" | grep -c '^zunt: standard output: no space left on device$' || true)
[ "$told" = 1 ] || fail "standard output's failure was told $told times"
expect_gone a.bak X.TMP sub/s.tmp sub/deep/d.old

step "the report's channel full: nothing is removed"
drive=$scratch/drive5
outside=$scratch/outside5
make_drive "$drive" "$outside"
sweep_with_streams "$drive" "$scratch/stdout.bin" /dev/full
[ "$status" = 1 ] || fail "exit status $status with standard error full, not 1"
expect_kept a.bak X.TMP sub/s.tmp sub/deep/d.old

step "sweep in a terminal, on Wine's console"
drive=$scratch/drive2
outside=$scratch/outside2
make_drive "$drive" "$outside"
guard_drive "$drive"
rm -f "$tools/after.txt" "$scratch/status"
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 40 \
    "cd '$WINEPREFIX/drive_c' && timeout 120 wine cmd /c 'X:\\run.bat'; echo \$? >'$scratch/status'; sleep 600"
for _ in $(seq 240); do [ -s "$scratch/status" ] && break; sleep 0.5; done
screen=$(tmux -L "$socket" capture-pane -p -J -t 0 -S - || true)
coloured=$(tmux -L "$socket" capture-pane -p -e -t 0 -S - || true)
tmux -L "$socket" kill-server 2>/dev/null || true
printf '%s\n' "$screen" >"$scratch/screen.txt"
printf '%s\n' "$coloured" >"$scratch/screen-colours.txt"
status=$(cat "$scratch/status" 2>/dev/null || echo none)
[ "$status" = 1 ] || fail "exit status $status in the terminal, not 1"
expect_gone a.bak X.TMP hid.bak
expect_kept page.tmpl notes.older ro.bak keep.txt
# The screen a person sees: the banner, a blank row, then one report
# line per row, pass by pass in each directory, directories in the
# order of their names' bytes, no link followed.
want_screen=$(cat <<'EOF'

<> ZUNT ver 1.0 <> : .BAK, .TMP, .$$$, .CPS, .OLD, .SWP File Remover...
Sweeps the whole current drive, from its root.

DELETED ===> T:\\a.bak
DELETED ===> T:\\a.tar.bak
DELETED ===> T:\\café.bak
DELETED ===> T:\\hid.bak
NOT DELETED ===> T:\\link.bak     (symbolic link)
NOT DELETED ===> T:\\ro.bak       (read-only)
DELETED ===> T:\\n.cps
DELETED ===> T:\\.dot.tmp
DELETED ===> T:\\X.TMP
DELETED ===> T:\\sys.tmp
DELETED ===> T:\\x.$$$
DELETED ===> T:\\sp ace.old
DELETED ===> T:\OLD.BAK\in.bak
DELETED ===> T:\hdir\h.bak
DELETED ===> T:\sub\s.tmp
DELETED ===> T:\sub\deep\d.old
EOF
)
# tmux leaves out the blanks that end a row; the empty rows below the
# report are no part of it.
got_screen=$(printf '%s\n' "$screen" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')
[ "$got_screen" = "$want_screen" ] ||
    fail "the screen reads:"$'\n'"$got_screen"$'\n'"instead of:"$'\n'"$want_screen"
# Colours are the console's own attributes: light magenta, white, light
# green, yellow; the report in the terminal's own colours.
for sgr in '95m<> ZUNT ver 1.0 <>' '97m : ' '92m.BAK, .TMP' '93mSweeps'; do
    grep -qF -- "$sgr" <<<"$coloured" || fail "no colour $sgr on the screen"
done

timeout 60 wineserver -w 2>/dev/null || true
if [ "$failures" -gt 0 ]; then
    echo "windows-test: $failures failed"
    exit 1
fi
echo "windows-test: all passed"
