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
# With --cold the kernel's caches are dropped after each copy, so every
# tool starts from the disk; --record appends the medians to a file, and
# --chart draws every result recorded there as an SVG with gnuplot.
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
  --zunt-before PATH
                  another zunt binary (an earlier build, say), timed as the
                  tool zunt-before beside zunt
  --seed N        generator seed (default 1)
  --tools LIST    comma-separated, from zunt,zunt-before,find,fd,fd-j1,walk
                  (default zunt,find,fd,fd-j1; fd and fd-j1 are skipped
                  when fd is missing; walk is the read-only parallel walk
                  of bench/walk.c, the floor of a cold sweep)
  --cold          drop the kernel's caches before each timed run (root)
  --cpus LIST     run every tool under `taskset -c LIST`
  --record FILE   append this run's medians to FILE (tab-separated)
  --chart SVG     draw every result in the --record FILE into SVG (gnuplot)
  --chart-only    draw the chart and run nothing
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
zunt_before=
seed=1
tools_arg=zunt,find,fd,fd-j1
fd_bin=
python=python3
gen_args=()
do_strace=0
keep=0
cold=0
cpus=
record=
chart=
chart_only=0
workbase=${TMPDIR:-/tmp}

while [ $# -gt 0 ]; do
    case $1 in
        --size) size=${2:?}; shift 2 ;;
        --size=*) size=${1#*=}; shift ;;
        --runs) runs=${2:?}; shift 2 ;;
        --runs=*) runs=${1#*=}; shift ;;
        --zunt) zunt=${2:?}; shift 2 ;;
        --zunt=*) zunt=${1#*=}; shift ;;
        --zunt-before) zunt_before=${2:?}; shift 2 ;;
        --zunt-before=*) zunt_before=${1#*=}; shift ;;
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
        --cold) cold=1; shift ;;
        --cpus) cpus=${2:?}; shift 2 ;;
        --cpus=*) cpus=${1#*=}; shift ;;
        --record) record=${2:?}; shift 2 ;;
        --record=*) record=${1#*=}; shift ;;
        --chart) chart=${2:?}; shift 2 ;;
        --chart=*) chart=${1#*=}; shift ;;
        --chart-only) chart_only=1; shift ;;
        --keep) keep=1; shift ;;
        --workdir) workbase=${2:?}; shift 2 ;;
        --workdir=*) workbase=${1#*=}; shift ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; die "unknown argument: $1" ;;
    esac
done

case $size in small|100k|1m) ;; *) die "unknown size: $size" ;; esac

# draw_chart: the wall times recorded in $record as bars, one panel per
# drive size, in it one group per cache state (and CPU set, when pinned)
# with one bar per tool. Of several records of the same group and tool
# the last counts.
draw_chart() {
    [ -n "$record" ] || die "--chart needs --record FILE (the results to draw)"
    [ -s "$record" ] || die "nothing recorded in $record"
    command -v gnuplot >/dev/null || die "--chart needs gnuplot (Debian package gnuplot-nox)"
    local tools_seen sizes size n ntools width=0 plots=
    # Columns: size, caches, cpus, tool, wall, user, sys, rss.
    tools_seen=$(awk -F'\t' '{ if (!($4 in s)) { s[$4]; printf "%s ", $4 } }' "$record")
    sizes=$(awk -F'\t' '{ if (!($1 in s)) { s[$1]; printf "%s ", $1 } }' "$record")
    ntools=$(echo $tools_seen | wc -w)
    n=0
    for size in $sizes; do
        n=$((n + 1))
        awk -F'\t' -v tools="$tools_seen" -v size="$size" '
            BEGIN { nt = split(tools, t, " ") }
            $1 == size {
                g = $2 ($3 == "all" ? "" : ", CPUs " $3)
                if (!(g in seen)) { seen[g]; order[++ng] = g }
                w[g, $4] = $5
            }
            END {
                printf "group"; for (i = 1; i <= nt; i++) printf "\t%s", t[i]; printf "\n"
                for (j = 1; j <= ng; j++) {
                    printf "%s", order[j]
                    for (i = 1; i <= nt; i++) printf "\t%s", ((order[j], t[i]) in w ? w[order[j], t[i]] : "-")
                    printf "\n"
                }
            }' "$record" >"$work_chart/chart.$n.dat"
        local groups=$(($(wc -l <"$work_chart/chart.$n.dat") - 1))
        width=$((width + 80 + groups * (30 + ntools * 22)))
        plots+="set title \"drive $size\"
plot for [i=2:$((ntools + 1))] \"$work_chart/chart.$n.dat\" using i:xtic(1) title columnheader(i)
"
    done
    # A tool with no run in a panel leaves gnuplot nothing to draw there.
    gnuplot 2> >(grep -v 'Skipping data file with no valid points' >&2) <<PLOT
set terminal svg size $((width + 40)),460 dynamic font "sans,12" background rgb "white"
set output "$chart"
set multiplot layout 1,$n title "Wall time in seconds, median of the runs (lower is better)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set datafile missing "-"
set datafile separator "\t"
set key below horizontal
set yrange [0:*]
set grid ytics
set xtics nomirror
$plots
unset multiplot
PLOT
    echo "run.sh: chart of $record written to $chart"
}

if [ $chart_only = 1 ]; then
    [ -n "$chart" ] || die "--chart-only needs --chart SVG"
    work_chart=$(mktemp -d)
    draw_chart
    rm -rf -- "$work_chart"
    exit 0
fi

if [ $cold = 1 ]; then
    if [ "$(id -u)" != 0 ] || [ ! -w /proc/sys/vm/drop_caches ]; then
        die "--cold drops the kernel's caches before each run, which needs root; nothing was run"
    fi
fi
if [ -n "$cpus" ]; then
    command -v taskset >/dev/null || die "--cpus needs taskset (util-linux)"
    taskset -c "$cpus" true 2>/dev/null || die "--cpus $cpus: not a CPU list taskset accepts"
fi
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
        zunt-before)
            [ -n "$zunt_before" ] && [ -x "$zunt_before" ] ||
                die "zunt-before needs --zunt-before PATH, an executable"
            zunt_before=$(cd "$(dirname "$zunt_before")" && pwd -P)/$(basename "$zunt_before")
            tools+=("$t") ;;
        walk)
            command -v cc >/dev/null || die "walk needs a C compiler (cc)"
            tools+=("$t") ;;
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
work_chart=$work

case " ${tools[*]} " in
    *" walk "*)
        cc -O2 -pthread -o "$work/walk" "$here/walk.c" || die "could not build bench/walk.c" ;;
esac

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
        zunt|zunt-before)
            local binary=$zunt
            [ "$tool" = zunt ] || binary=$zunt_before
            # setsid: no controlling terminal, so the report goes to stderr.
            (cd "$dir/drive" && ZUNT_DRIVE_C="$dir/drive" \
                setsid -w "$@" "$binary" </dev/null >/dev/null 2>"$dir/tool.err") ;;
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
        walk)
            (cd "$dir" && "$@" "$work/walk" drive \
                </dev/null >/dev/null 2>"$dir/tool.err") ;;
    esac
}

# The prefix every tool runs under: taskset for --cpus.
pin=()
if [ -n "$cpus" ]; then pin=(taskset -c "$cpus"); fi

# Before a cold run: the copy written out, then every clean page, dentry
# and inode dropped, so the tool reads the drive from the disk.
drop_caches() {
    sync
    echo 3 >/proc/sys/vm/drop_caches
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
    local want=$expected
    [ "$tool" != walk ] || want=$work/all.txt  # the walk only reads
    if ! cmp -s "$want" "$dir/left.txt"; then
        comm -23 "$want" "$dir/left.txt" >"$dir/lost.txt"
        comm -13 "$want" "$dir/left.txt" >"$dir/extra.txt"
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
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
ntools=${#tools[@]}
for ((r = 0; r < runs; r++)); do
    for ((i = 0; i < ntools; i++)); do
        tool=${tools[(i + r) % ntools]}
        dir=$work/run
        fresh_copy "$dir"
        [ $cold = 0 ] || drop_caches
        status=0
        if [ -n "$gnu_time" ]; then
            run_tool "$tool" "$dir" "$gnu_time" -o "$dir/time" -f '%e %U %S %M' \
                ${pin[@]+"${pin[@]}"} || status=$?
            measured=$(tail -n 1 "$dir/time")
        else
            t0=$EPOCHREALTIME
            run_tool "$tool" "$dir" ${pin[@]+"${pin[@]}"} || status=$?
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
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
caches=warm
[ $cold = 0 ] || caches=cold
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
fstype=$(df --output=fstype "$work" 2>/dev/null | tail -n 1 || stat -f -c %T "$work")
echo
echo "Drive \`$size\` (seed $seed): $n_dirs directories, $((n_keep + n_remove)) entries," \
     "$n_remove to remove; $runs run(s) per tool, medians and ranges."
if [ $cold = 1 ]; then
    echo "Caches: cold (sync and drop_caches before each run)."
else
    echo "Caches: warm (the fresh copy is in memory)."
fi
echo "Machine: $(nproc) CPUs, ${cpu:-unknown CPU}; $fstype filesystem; Linux $(uname -r);" \
     "load average $load_before before, $load_after after; $(date -u '+%Y-%m-%d %H:%M UTC')."
[ -z "$cpus" ] || echo "Every tool ran under \`taskset -c $cpus\`."
versions=$(find --version | sed -n 1p)
case " ${tools[*]} " in *" zunt "*) versions="zunt at $zunt; $versions" ;; esac
case " ${tools[*]} " in
    *" zunt-before "*) versions="zunt-before at $zunt_before; $versions" ;;
esac
case " ${tools[*]} " in *" fd"*) versions="$versions; $("$fd_bin" --version | sed -n 1p)" ;; esac
echo "Tools: $versions."
echo
range() {  # range COLUMN TOOL: lowest-highest
    awk -F'\t' -v c="$1" -v t="$2" '$1 == t && $c != "-" { print $c }' "$results" |
        sort -g |
        awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf "%.2f-%.2f", lo, hi; else print "-" }'
}
echo "| tool | wall s | wall range s | user s | sys s | peak RSS MiB | wall / find |"
echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: |"
for tool in "${tools[@]}"; do
    wall=$(median 3 "$tool")
    user=$(median 4 "$tool")
    sys=$(median 5 "$tool")
    rss=$(median 6 "$tool")
    awk -v t="$tool" -v w="$wall" -v r="$(range 3 "$tool")" -v u="$user" -v s="$sys" -v m="$rss" \
        -v f="$find_wall" '
        function num(x, fmt) { return x == "-" ? "-" : sprintf(fmt, x) }
        BEGIN {
            ratio = (f == "-" || f + 0 == 0 || w == "-") ? "-" : sprintf("%.2f", w / f)
            printf "| %s | %s | %s | %s | %s | %s | %s |\n", t, num(w, "%.2f"), r, num(u, "%.2f"),
                   num(s, "%.2f"), (m == "-" ? "-" : sprintf("%.1f", m / 1024)), ratio
        }'
    if [ -n "$record" ]; then
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$size" "$caches" "${cpus:-all}" "$tool" \
            "$wall" "$user" "$sys" "$rss" >>"$record"
    fi
done
echo
echo "Every run removed exactly the $n_remove expected files and left the other $n_keep entries" \
     "(the walk removed nothing)."
[ -z "$chart" ] || draw_chart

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
