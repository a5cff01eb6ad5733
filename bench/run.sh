#!/usr/bin/env bash
# Benchmark ZUNT against GNU find and fd on a synthetic drive.
#
# Generates one drive (bench/gen_drive.py) in a fresh temporary directory,
# then, for each run and each tool in turn (the order rotates from run to
# run), makes a fresh copy of it with `cp -a`, lets the tool remove the
# matching files, times it with GNU time and checks that exactly the
# manifest's files are gone and everything else is left. Prints a markdown
# table of medians. A wrong result fails the runner with a diff.
#
# ZUNT is only ever started with ZUNT_DRIVE_C set to the copy and its
# working directory inside the copy, with every other ZUNT_DRIVE_<L>
# removed from its environment.

set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

usage() {
    cat <<'EOF'
usage: bench/run.sh [--size small|100k|1m] [--runs N] [--zunt PATH] [options]

  --size S        drive preset of gen_drive.py (default small)
  --runs N        timed runs per tool (default 5; 3 for 1m)
  --zunt PATH     the zunt binary (default: the first of build/default/zunt,
                  build/bench/zunt/zunt, build/dev/zunt)
  --seed N        generator seed (default 1)
  --tools LIST    comma-separated, from zunt,find,fd,fd-j1
                  (default all; fd and fd-j1 are skipped when fd is missing)
  --fd PATH       the fd binary (default fdfind, else fd, from PATH)
  --python PATH   Python 3 for the generator (default python3)
  --gen-arg ARG   pass ARG on to gen_drive.py (repeatable), e.g.
                  --gen-arg=--file-bytes=512
  --strace        also run each tool once under `strace -f -c` and report
                  system calls per directory
  --keep          keep the work directory (its path is printed)
  --workdir DIR   make the work directory under DIR (default $TMPDIR or /tmp)
EOF
}

die() { echo "run.sh: $*" >&2; exit 1; }

size=small
runs=
zunt=
seed=1
tools_arg=zunt,find,fd,fd-j1
fd_bin=
python=python3
gen_args=()
do_strace=0
keep=0
workbase=${TMPDIR:-/tmp}

while [ $# -gt 0 ]; do
    case $1 in
        --size) size=${2:?}; shift 2 ;;
        --size=*) size=${1#*=}; shift ;;
        --runs) runs=${2:?}; shift 2 ;;
        --runs=*) runs=${1#*=}; shift ;;
        --zunt) zunt=${2:?}; shift 2 ;;
        --zunt=*) zunt=${1#*=}; shift ;;
        --seed) seed=${2:?}; shift 2 ;;
        --seed=*) seed=${1#*=}; shift ;;
        --tools) tools_arg=${2:?}; shift 2 ;;
        --tools=*) tools_arg=${1#*=}; shift ;;
        --fd) fd_bin=${2:?}; shift 2 ;;
        --fd=*) fd_bin=${1#*=}; shift ;;
        --python) python=${2:?}; shift 2 ;;
        --python=*) python=${1#*=}; shift ;;
        --gen-arg) gen_args+=("${2:?}"); shift 2 ;;
        --gen-arg=*) gen_args+=("${1#*=}"); shift ;;
        --strace) do_strace=1; shift ;;
        --keep) keep=1; shift ;;
        --workdir) workbase=${2:?}; shift 2 ;;
        --workdir=*) workbase=${1#*=}; shift ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; die "unknown argument: $1" ;;
    esac
done

case $size in small|100k|1m) ;; *) die "unknown size: $size" ;; esac
if [ -z "$runs" ]; then
    if [ "$size" = 1m ]; then runs=3; else runs=5; fi
fi
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs needs a positive number"

# No drive but the copy may reach zunt.
while read -r v; do unset "$v"; done < <(compgen -e | grep '^ZUNT_DRIVE_' || true)

case " ${tools_arg//,/ } " in
    *" zunt "*)
        if [ -z "$zunt" ]; then
            for z in build/default/zunt build/bench/zunt/zunt build/dev/zunt; do
                if [ -x "$here/../$z" ]; then zunt=$here/../$z; break; fi
            done
            [ -n "$zunt" ] || die "no zunt binary found under build/: give --zunt PATH"
        fi
        if [ ! -f "$zunt" ] || [ ! -x "$zunt" ]; then
            die "no zunt binary at $zunt (give --zunt PATH)"
        fi
        zunt=$(cd "$(dirname "$zunt")" && pwd -P)/$(basename "$zunt") ;;
esac

if [ -z "$fd_bin" ]; then
    fd_bin=$(command -v fdfind || command -v fd || true)
fi
tools=()
for t in ${tools_arg//,/ }; do
    case $t in
        zunt|find) tools+=("$t") ;;
        fd|fd-j1)
            if [ -n "$fd_bin" ] && "$fd_bin" --version >/dev/null 2>&1; then
                tools+=("$t")
            else
                echo "run.sh: $t skipped: fd is not installed (Debian package fd-find)"
            fi ;;
        *) die "unknown tool: $t" ;;
    esac
done
[ ${#tools[@]} -gt 0 ] || die "no tool to run"

gnu_time=/usr/bin/time
if ! { [ -x "$gnu_time" ] && "$gnu_time" --version 2>&1 | grep -q GNU; }; then
    gnu_time=
    echo "run.sh: GNU time (/usr/bin/time, Debian package time) is not installed:" \
         "wall time only, measured by the shell"
fi
command -v setsid >/dev/null || die "setsid (util-linux) is needed"
if [ $do_strace = 1 ]; then
    command -v strace >/dev/null || die "--strace needs strace (Debian package strace)"
fi

mkdir -p "$workbase"
work=$(mktemp -d "$workbase/zunt-bench.XXXXXXXX")
work=$(cd "$work" && pwd -P)
cleanup() {
    if [ $keep = 1 ]; then
        echo "run.sh: work directory kept: $work"
    else
        rm -rf -- "$work"
    fi
}
trap cleanup EXIT

# ---------------------------------------------------------------------------
# The drive and its expected listing

master=$work/master
"$python" "$here/gen_drive.py" --out "$master" --preset "$size" --seed "$seed" \
    --quiet ${gen_args[@]+"${gen_args[@]}"}
expected=$master/keep.txt
n_remove=$(wc -l <"$master/remove.txt")
n_keep=$(wc -l <"$expected")
n_dirs=$(sed -n 's/^dirs=//p' "$master/params.txt")

listing() {  # listing DIR: every entry below DIR, relative, sorted by bytes
    (cd "$1" && find . -mindepth 1 -printf '%P\n') | sort
}

# The generator's own account must match what it made.
listing "$master/drive" >"$work/all.txt"
if ! sort "$master/remove.txt" "$expected" | cmp -s - "$work/all.txt"; then
    die "generator fault: remove.txt + keep.txt differ from the drive made"
fi

# ---------------------------------------------------------------------------
# The tools. Each runs from DIR on DIR/drive, with stdin from /dev/null,
# stdout discarded and stderr in DIR/tool.err. "$@" is a prefix (time or
# strace) put in front of the tool itself.

fd_pattern='(?-u)\.(bak|cps|tmp|\$\$\$|old)$'

run_tool() {  # run_tool TOOL DIR PREFIX...
    local tool=$1 dir=$2
    shift 2
    case $dir in "$work"/*) ;; *) die "internal: $dir is not in $work" ;; esac
    [ -d "$dir/drive" ] || die "internal: no copy at $dir/drive"
    case $tool in
        zunt)
            # setsid: no controlling terminal, so the report goes to stderr.
            (cd "$dir/drive" && ZUNT_DRIVE_C="$dir/drive" \
                setsid -w "$@" "$zunt" </dev/null >/dev/null 2>"$dir/tool.err") ;;
        find)
            (cd "$dir" && "$@" find drive -xdev -type f \
                \( -iname '*.bak' -o -iname '*.cps' -o -iname '*.tmp' \
                   -o -iname '*.$$$' -o -iname '*.old' \) -delete \
                </dev/null >/dev/null 2>"$dir/tool.err") ;;
        fd)
            (cd "$dir" && "$@" "$fd_bin" -H -I -t f --no-follow --one-file-system \
                -i "$fd_pattern" drive -X rm \
                </dev/null >/dev/null 2>"$dir/tool.err") ;;
        fd-j1)
            (cd "$dir" && "$@" "$fd_bin" -j 1 -H -I -t f --no-follow --one-file-system \
                -i "$fd_pattern" drive -X rm \
                </dev/null >/dev/null 2>"$dir/tool.err") ;;
    esac
}

fresh_copy() {  # fresh_copy DIR: DIR/drive becomes a new copy of the drive
    rm -rf -- "$1"
    mkdir -p "$1"
    cp -a "$master/drive" "$1/drive"
}

check_result() {  # check_result TOOL DIR STATUS
    local tool=$1 dir=$2 status=$3
    if [ "$status" != 0 ]; then
        echo "run.sh: $tool exited with status $status; its stderr ends:" >&2
        tail -c 2000 "$dir/tool.err" | cat -v >&2
        echo >&2
        keep=1
        exit 1
    fi
    listing "$dir/drive" >"$dir/left.txt"
    if ! cmp -s "$expected" "$dir/left.txt"; then
        comm -23 "$expected" "$dir/left.txt" >"$dir/lost.txt"
        comm -13 "$expected" "$dir/left.txt" >"$dir/extra.txt"
        {
            echo "run.sh: $tool left the wrong entries on the drive (first 40 of each shown)"
            echo "  removed but should stay: $(wc -l <"$dir/lost.txt")"
            sed -n '1,40s/^/  - /p' "$dir/lost.txt" | cat -v
            echo "  left but should be removed (or made by the tool): $(wc -l <"$dir/extra.txt")"
            sed -n '1,40s/^/  + /p' "$dir/extra.txt" | cat -v
            echo "  full lists: $dir/lost.txt and $dir/extra.txt"
        } >&2
        keep=1
        exit 1
    fi
}

# ---------------------------------------------------------------------------
# Timed runs

results=$work/results.tsv
: >"$results"
ntools=${#tools[@]}
for ((r = 0; r < runs; r++)); do
    for ((i = 0; i < ntools; i++)); do
        tool=${tools[(i + r) % ntools]}
        dir=$work/run
        fresh_copy "$dir"
        status=0
        if [ -n "$gnu_time" ]; then
            run_tool "$tool" "$dir" "$gnu_time" -o "$dir/time" -f '%e %U %S %M' || status=$?
            measured=$(tail -n 1 "$dir/time")
        else
            t0=$EPOCHREALTIME
            run_tool "$tool" "$dir" || status=$?
            t1=$EPOCHREALTIME
            measured="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }') - - -"
        fi
        check_result "$tool" "$dir" "$status"
        printf '%s\t%s\t%s\n' "$tool" "$((r + 1))" "${measured// /$'\t'}" >>"$results"
        rm -rf -- "$dir"
    done
done

median() {  # median COLUMN TOOL
    awk -F'\t' -v c="$1" -v t="$2" '$1 == t && $c != "-" { print $c }' "$results" |
        sort -g |
        awk '{ a[NR] = $1 }
             END { if (NR == 0) print "-";
                   else if (NR % 2) print a[(NR + 1) / 2];
                   else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

find_wall=$(median 3 find)
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
fstype=$(df --output=fstype "$work" 2>/dev/null | tail -n 1 || stat -f -c %T "$work")
echo
echo "Drive \`$size\` (seed $seed): $n_dirs directories, $((n_keep + n_remove)) entries," \
     "$n_remove to remove; $runs run(s) per tool, medians."
echo "Machine: $(nproc) CPUs, ${cpu:-unknown CPU}; $fstype filesystem; Linux $(uname -r)."
versions=$(find --version | sed -n 1p)
case " ${tools[*]} " in *" zunt "*) versions="zunt at $zunt; $versions" ;; esac
case " ${tools[*]} " in *" fd"*) versions="$versions; $("$fd_bin" --version | sed -n 1p)" ;; esac
echo "Tools: $versions."
echo
echo "| tool | wall s | user s | sys s | peak RSS MiB | wall / find |"
echo "| --- | ---: | ---: | ---: | ---: | ---: |"
for tool in "${tools[@]}"; do
    wall=$(median 3 "$tool")
    user=$(median 4 "$tool")
    sys=$(median 5 "$tool")
    rss=$(median 6 "$tool")
    awk -v t="$tool" -v w="$wall" -v u="$user" -v s="$sys" -v m="$rss" -v f="$find_wall" '
        function num(x, fmt) { return x == "-" ? "-" : sprintf(fmt, x) }
        BEGIN {
            ratio = (f == "-" || f + 0 == 0 || w == "-") ? "-" : sprintf("%.2f", w / f)
            printf "| %s | %s | %s | %s | %s | %s |\n", t, num(w, "%.2f"), num(u, "%.2f"),
                   num(s, "%.2f"), (m == "-" ? "-" : sprintf("%.1f", m / 1024)), ratio
        }'
done
echo
echo "Every run removed exactly the $n_remove expected files and left the other $n_keep entries."

# ---------------------------------------------------------------------------
# System calls

if [ $do_strace = 1 ]; then
    echo
    echo "System calls, one run of each under \`strace -f -c\` ($((n_dirs + 1)) directories, root included):"
    echo
    echo "| tool | system calls | per directory | unlink calls | most frequent |"
    echo "| --- | ---: | ---: | ---: | --- |"
    for tool in "${tools[@]}"; do
        dir=$work/run
        fresh_copy "$dir"
        status=0
        run_tool "$tool" "$dir" strace -f -c -o "$dir/strace.txt" || status=$?
        check_result "$tool" "$dir" "$status"
        # Rows: % time, seconds, usecs/call, calls, [errors,] syscall.
        awk -v t="$tool" -v d="$((n_dirs + 1))" '
            /^-----/ { body = !body; next }
            body && NF >= 5 && $NF != "total" {
                n[$NF] = $4; total += $4
                if ($NF ~ /^unlink/) unl += $4
            }
            END {
                top = ""
                for (k = 0; k < 4; k++) {
                    best = ""
                    for (s in n) if (best == "" || n[s] > n[best]) best = s
                    if (best == "") break
                    top = top (top == "" ? "" : ", ") best " " n[best]
                    delete n[best]
                }
                printf "| %s | %d | %.1f | %d | %s |\n", t, total, total / d, unl, top
            }' "$dir/strace.txt"
        rm -rf -- "$dir"
    done
fi
