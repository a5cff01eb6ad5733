#!/usr/bin/env bash
# Benchmark ZUNT against GNU find, fd and the floor (bench/walk.c) on
# generated drives.
#
# For each drive (a synthetic one from bench/gen_drive.py, or one shaped
# like an existing tree, from bench/tree_drive.py), made once in a fresh
# temporary directory, and for each configuration (warm or cold caches,
# all CPUs or a set of them), runs every tool in turn (the order rotates
# from run to run), times it with GNU time and checks that exactly the
# manifest's files are gone and everything else is left; then puts the
# removed files back (empty, or with the generator's bytes) for the next
# tool. Prints a markdown table of medians per configuration. A wrong
# result fails the runner with a diff.
#
# With --cold the kernel's caches are dropped before each run, so every
# tool starts from the disk; --record appends the medians to a file, and
# --chart draws every result recorded there as an SVG with gnuplot;
# --report runs one build on the report's drives and configurations and
# writes its table and chart together (bench/speed.md, bench/speed.svg).
#
# ZUNT is only ever started with ZUNT_DRIVE_C set to the drive and its
# working directory inside it, with every other ZUNT_DRIVE_<L> removed
# from its environment.

set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command_line="bench/run.sh${*:+ $*}"

usage() {
    cat <<'EOF'
usage: bench/run.sh [--size small|100k|1m]... [--tree DIR]... [options]

  --size S        drive preset of gen_drive.py (repeatable; default small)
  --tree DIR      a drive with the shape and names of DIR (tree_drive.py;
                  repeatable); DIR is only read, never written
  --runs N        timed runs per tool and configuration (default 5; 3 for 1m)
  --zunt PATH     the zunt binary (default: the most recently built of
                  build/release/zunt, build/demo/zunt, build/default/zunt,
                  build/bench/zunt/zunt)
  --zunt-before PATH
                  another zunt binary (an earlier build, say), timed as the
                  tool zunt-before beside zunt
  --seed N        generator seed (default 1)
  --tools LIST    comma-separated, from zunt,zunt-before,find,fd,fd-j1,walk
                  (default zunt,find,fd,fd-j1; fd and fd-j1 are skipped
                  when fd is missing; walk is the floor, bench/walk.c)
  --walk-threads N
                  threads of the walk (default 64, at most 64)
  --cold          drop the kernel's caches before each timed run (root);
                  the same as --caches cold
  --caches LIST   warm, cold or warm,cold: one configuration each
  --cpus LIST     run every tool under `taskset -c LIST` (repeatable, one
                  configuration each; `all` for no pinning)
  --record FILE   append the medians to FILE (tab-separated)
  --chart SVG     draw every result in the --record FILE into SVG (gnuplot)
  --chart-only    draw the chart and run nothing
  --report        run the report: drives 100k, 1m and the shape of /usr
                  (unless --size or --tree say otherwise), cold and warm,
                  all CPUs and `taskset -c 0,1`, tools zunt,fd,find,walk,
                  3 runs; writes speed.md (the table, the chart, the
                  command, machine and date), speed.svg and speed.tsv
  --report-dir DIR
                  where --report writes (default: bench/)
  --profile       also run each zunt once more per configuration under
                  perf and print where its threads waited, by phase
  --instructions  also run each zunt once per configuration under
                  valgrind (cachegrind) and print its instruction count
  --fd PATH       the fd binary (default fdfind, else fd, from PATH)
  --python PATH   Python 3 for the generators (default python3)
  --gen-arg ARG   pass ARG on to the generator (repeatable), e.g.
                  --gen-arg=--file-bytes=512
  --strace        also run each tool once under `strace -f -c` and report
                  system calls per directory
  --keep          keep the work directory (its path is printed)
  --workdir DIR   make the work directory under DIR (default $TMPDIR or /tmp)
EOF
}

die() { echo "run.sh: $*" >&2; exit 1; }

sizes=()
trees=()
runs=
zunt=
zunt_before=
seed=1
tools_arg=
walk_threads=64
fd_bin=
python=python3
gen_args=()
do_strace=0
do_profile=0
do_instructions=0
keep=0
caches_arg=
cpu_sets=()
record=
chart=
chart_only=0
report=0
report_dir=$here
workbase=${TMPDIR:-/tmp}

while [ $# -gt 0 ]; do
    case $1 in
        --size) sizes+=("${2:?}"); shift 2 ;;
        --size=*) sizes+=("${1#*=}"); shift ;;
        --tree) trees+=("${2:?}"); shift 2 ;;
        --tree=*) trees+=("${1#*=}"); shift ;;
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
        --walk-threads) walk_threads=${2:?}; shift 2 ;;
        --walk-threads=*) walk_threads=${1#*=}; shift ;;
        --fd) fd_bin=${2:?}; shift 2 ;;
        --fd=*) fd_bin=${1#*=}; shift ;;
        --python) python=${2:?}; shift 2 ;;
        --python=*) python=${1#*=}; shift ;;
        --gen-arg) gen_args+=("${2:?}"); shift 2 ;;
        --gen-arg=*) gen_args+=("${1#*=}"); shift ;;
        --strace) do_strace=1; shift ;;
        --profile) do_profile=1; shift ;;
        --instructions) do_instructions=1; shift ;;
        --cold) caches_arg=cold; shift ;;
        --caches) caches_arg=${2:?}; shift 2 ;;
        --caches=*) caches_arg=${1#*=}; shift ;;
        --cpus) cpu_sets+=("${2:?}"); shift 2 ;;
        --cpus=*) cpu_sets+=("${1#*=}"); shift ;;
        --record) record=${2:?}; shift 2 ;;
        --record=*) record=${1#*=}; shift ;;
        --chart) chart=${2:?}; shift 2 ;;
        --chart=*) chart=${1#*=}; shift ;;
        --chart-only) chart_only=1; shift ;;
        --report) report=1; shift ;;
        --report-dir) report_dir=${2:?}; shift 2 ;;
        --report-dir=*) report_dir=${1#*=}; shift ;;
        --keep) keep=1; shift ;;
        --workdir) workbase=${2:?}; shift 2 ;;
        --workdir=*) workbase=${1#*=}; shift ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; die "unknown argument: $1" ;;
    esac
done

if [ $report = 1 ]; then
    if [ ${#sizes[@]} -eq 0 ] && [ ${#trees[@]} -eq 0 ]; then
        sizes=(100k 1m)
        trees=(/usr)
    fi
    [ -n "$caches_arg" ] || caches_arg=cold,warm
    [ ${#cpu_sets[@]} -gt 0 ] || cpu_sets=(all 0,1)
    [ -n "$tools_arg" ] || tools_arg=zunt,fd,find,walk
    [ -n "$runs" ] || runs=3
    mkdir -p "$report_dir"
    report_dir=$(cd "$report_dir" && pwd -P)
    record=$report_dir/speed.tsv
    chart=$report_dir/speed.svg
    : >"$record"
fi
[ ${#sizes[@]} -gt 0 ] || [ ${#trees[@]} -gt 0 ] || sizes=(small)
[ -n "$caches_arg" ] || caches_arg=warm
[ ${#cpu_sets[@]} -gt 0 ] || cpu_sets=(all)
[ -n "$tools_arg" ] || tools_arg=zunt,find,fd,fd-j1

for s in ${sizes[@]+"${sizes[@]}"}; do
    case $s in small|100k|1m) ;; *) die "unknown size: $s" ;; esac
done
for t in ${trees[@]+"${trees[@]}"}; do
    [ -d "$t" ] || die "--tree $t: not a directory"
done
caches_list=()
for c in ${caches_arg//,/ }; do
    case $c in warm|cold) caches_list+=("$c") ;; *) die "--caches: warm or cold, not $c" ;; esac
done
[[ $walk_threads =~ ^[1-9][0-9]*$ ]] && [ "$walk_threads" -le 64 ] ||
    die "--walk-threads needs a number from 1 to 64"

# Names used alike in the tables and the chart.
cpus_label() {  # cpus_label LIST: "15 CPUs", "2 CPUs (0,1)"
    if [ "$1" = all ]; then
        echo "$(nproc) CPUs"
    else
        local n
        n=$(awk -v l="$1" 'BEGIN { n = split(l, p, ","); c = 0
                for (i = 1; i <= n; i++) { if (split(p[i], r, "-") == 2) c += r[2] - r[1] + 1; else c++ }
                print c }')
        if [ "$n" = 1 ]; then echo "1 CPU ($1)"; else echo "$n CPUs ($1)"; fi
    fi
}

# draw_chart: the wall times recorded in $record as bars, one panel per
# drive, in it one group per configuration ("cold, 15 CPUs") with one bar
# per tool, each bar labelled with its value. Of several records of the
# same drive, configuration and tool the last counts.
draw_chart() {
    [ -n "$record" ] || die "--chart needs --record FILE (the results to draw)"
    [ -s "$record" ] || die "nothing recorded in $record"
    command -v gnuplot >/dev/null || die "--chart needs gnuplot (Debian package gnuplot-nox)"
    local ntools n=0 width=0 plots= drive groups
    local -a tools_seen drives
    # Columns: drive, caches, cpus, tool, wall, user, sys, rss.
    mapfile -t tools_seen < <(awk -F'\t' '!($4 in s) { s[$4]; print $4 }' "$record")
    mapfile -t drives < <(awk -F'\t' '!($1 in s) { s[$1]; print $1 }' "$record")
    ntools=${#tools_seen[@]}
    local labels=$work_chart/cpus.tsv
    awk -F'\t' '!($3 in s) { s[$3]; print $3 }' "$record" | while IFS= read -r c; do
        printf '%s\t%s\n' "$c" "$(cpus_label "$c")"
    done >"$labels"
    for drive in "${drives[@]}"; do
        n=$((n + 1))
        awk -F'\t' -v tools="$(printf '%s\t' "${tools_seen[@]}")" -v drive="$drive" '
            BEGIN { nt = split(tools, t, "\t") - 1 }
            FILENAME == ARGV[1] { label[$1] = $2; next }
            $1 == drive {
                g = $2 ", " label[$3]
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
            }' "$labels" "$record" >"$work_chart/chart.$n.dat"
        groups=$(($(wc -l <"$work_chart/chart.$n.dat") - 1))
        width=$((width + 100 + groups * (40 + ntools * 34)))
        # Bar k of N in a cluster stands at x + (k - (N - 1) / 2) / (N + gap).
        plots+="set title \"${drive//\"/}\"
plot for [i=2:$((ntools + 1))] \"$work_chart/chart.$n.dat\" using i:xtic(1) title columnheader(i), \\
     for [i=2:$((ntools + 1))] \"$work_chart/chart.$n.dat\" skip 1 using (\$0 + (i - 2 - ($ntools - 1) / 2.0) / ($ntools + 1.0)):i:(sprintf(\"%.2f\", column(i))) with labels font \",9\" offset 0,0.6 notitle
"
    done
    # A tool with no run in a panel leaves gnuplot nothing to draw there.
    gnuplot 2> >(grep -v -e 'Skipping data file with no valid points' -e 'No valid data points' >&2) <<PLOT
set terminal svg size $((width + 40)),480 dynamic font "sans,12" background rgb "white"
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
set offsets 0, 0, graph 0.08, 0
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

for c in "${caches_list[@]}"; do
    if [ "$c" = cold ] && { [ "$(id -u)" != 0 ] || [ ! -w /proc/sys/vm/drop_caches ]; }; then
        die "--cold drops the kernel's caches before each run, which needs root; nothing was run"
    fi
done
for c in "${cpu_sets[@]}"; do
    [ "$c" = all ] && continue
    command -v taskset >/dev/null || die "--cpus needs taskset (util-linux)"
    taskset -c "$c" true 2>/dev/null || die "--cpus $c: not a CPU list taskset accepts"
done
if [ -n "$runs" ]; then
    [[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs needs a positive number"
fi

# No drive but the one measured may reach zunt.
while read -r v; do unset "$v"; done < <(compgen -e | grep '^ZUNT_DRIVE_' || true)

# The builds the README makes, the newest first.
find_zunt() {
    local z best= best_time=0 t
    for z in build/release/zunt build/demo/zunt build/default/zunt build/bench/zunt/zunt; do
        [ -x "$here/../$z" ] || continue
        t=$(stat -c %Y "$here/../$z")
        if [ "$t" -gt "$best_time" ]; then best=$here/../$z; best_time=$t; fi
    done
    [ -n "$best" ] || die "no zunt binary found in build/release, build/demo or build/default: give --zunt PATH"
    echo "$best"
}

case " ${tools_arg//,/ } " in
    *" zunt "*)
        if [ -z "$zunt" ]; then
            zunt=$(find_zunt)
            echo "run.sh: zunt is $(cd "$(dirname "$zunt")" && pwd -P)/zunt," \
                 "built $(date -u -r "$zunt" '+%Y-%m-%d %H:%M UTC') (the newest of the builds found)"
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
ran() { case " ${tools[*]} " in *" $1 "*) return 0 ;; esac; return 1; }
zunts=()
for t in zunt zunt-before; do ! ran "$t" || zunts+=("$t"); done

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
if [ $do_profile = 1 ]; then
    [ ${#zunts[@]} -gt 0 ] || die "--profile profiles zunt: name it in --tools"
    command -v perf >/dev/null || die "--profile needs perf (Debian package linux-perf)"
    [ "$(uname -m)" = x86_64 ] || die "--profile reads x86-64 system call numbers"
    [ "$(id -u)" = 0 ] || die "--profile traces the scheduler, which needs root"
fi
if [ $do_instructions = 1 ]; then
    [ ${#zunts[@]} -gt 0 ] || die "--instructions counts zunt's: name it in --tools"
    command -v valgrind >/dev/null || die "--instructions needs valgrind (Debian package valgrind)"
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

if ran walk; then
    cc -O2 -pthread -o "$work/walk" "$here/walk.c" || die "could not build bench/walk.c"
fi

fd_pattern='(?-u)\.(bak|cps|tmp|\$\$\$|old)$'

# The tools. Each runs from $master on $master/drive, with stdin from
# /dev/null, stdout in $work/tool.out (discarded but the walk's counts)
# and stderr in $work/tool.err. "$@" is a prefix (time, taskset, strace,
# perf) put in front of the tool itself.
run_tool() {  # run_tool TOOL PREFIX...
    local tool=$1
    shift
    local dir=$master
    case $dir in "$work"/*) ;; *) die "internal: $dir is not in $work" ;; esac
    [ -d "$dir/drive" ] || die "internal: no drive at $dir/drive"
    case $tool in
        zunt|zunt-before)
            local binary=$zunt
            [ "$tool" = zunt ] || binary=$zunt_before
            # setsid: no controlling terminal, so the report goes to stderr.
            (cd "$dir/drive" && ZUNT_DRIVE_C="$dir/drive" \
                setsid -w "$@" "$binary" </dev/null >/dev/null 2>"$work/tool.err") ;;
        find)
            (cd "$dir" && "$@" find drive -xdev -type f \
                \( -iname '*.bak' -o -iname '*.cps' -o -iname '*.tmp' \
                   -o -iname '*.$$$' -o -iname '*.old' \) -delete \
                </dev/null >/dev/null 2>"$work/tool.err") ;;
        fd)
            (cd "$dir" && "$@" "$fd_bin" -H -I -t f --no-follow --one-file-system \
                -i "$fd_pattern" drive -X rm \
                </dev/null >/dev/null 2>"$work/tool.err") ;;
        fd-j1)
            (cd "$dir" && "$@" "$fd_bin" -j 1 -H -I -t f --no-follow --one-file-system \
                -i "$fd_pattern" drive -X rm \
                </dev/null >/dev/null 2>"$work/tool.err") ;;
        walk)
            (cd "$dir" && "$@" "$work/walk" drive "$walk_threads" \
                </dev/null >"$work/tool.out" 2>"$work/tool.err") ;;
    esac
}

listing() {  # listing DIR: every entry below DIR, relative, sorted by bytes
    (cd "$1" && find . -mindepth 1 -printf '%P\n') | sort
}

# Before a cold run: the drive written out, then every clean page, dentry
# and inode dropped, so the tool reads the drive from the disk.
drop_caches() {
    sync
    echo 3 >/proc/sys/vm/drop_caches
}

# After a tool removed exactly the files of remove.txt: make them again,
# as the generator made them, so that the next tool meets the same drive
# without a copy of it (a copy of the 1m drive takes a minute).
restore_drive() {
    "$python" - "$master" <<'PY'
import os, sys
out = os.fsencode(sys.argv[1])
size = 0
with open(os.path.join(out, b"params.txt")) as f:
    for line in f:
        if line.startswith("file_bytes="):
            size = int(line.split("=", 1)[1])
payload = b"x" * size
drive = os.path.join(out, b"drive")
os.umask(0o022)
with open(os.path.join(out, b"remove.txt"), "rb") as f:
    for path in f.read().splitlines():
        fd = os.open(os.path.join(drive, path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        if payload:
            os.write(fd, payload)
        os.close(fd)
PY
}

check_result() {  # check_result TOOL STATUS
    local tool=$1 status=$2
    if [ "$status" != 0 ]; then
        echo "run.sh: $tool exited with status $status; its stderr ends:" >&2
        tail -c 2000 "$work/tool.err" | cat -v >&2
        echo >&2
        keep=1
        exit 1
    fi
    listing "$master/drive" >"$work/left.txt"
    local want=$expected
    if [ "$tool" = walk ]; then
        want=$work/all.txt  # the walk only reads
        local counts="directories $((n_dirs + 1)) entries $((n_keep + n_remove)) matches $n_remove"
        if [ "$(cat "$work/tool.out")" != "$counts" ]; then
            echo "run.sh: the walk counted \"$(cat "$work/tool.out")\", not \"$counts\"" >&2
            keep=1
            exit 1
        fi
    fi
    if ! cmp -s "$want" "$work/left.txt"; then
        comm -23 "$want" "$work/left.txt" >"$work/lost.txt"
        comm -13 "$want" "$work/left.txt" >"$work/extra.txt"
        {
            echo "run.sh: $tool left the wrong entries on the drive (first 40 of each shown)"
            echo "  removed but should stay: $(wc -l <"$work/lost.txt")"
            sed -n '1,40s/^/  - /p' "$work/lost.txt" | cat -v
            echo "  left but should be removed (or made by the tool): $(wc -l <"$work/extra.txt")"
            sed -n '1,40s/^/  + /p' "$work/extra.txt" | cat -v
            echo "  full lists: $work/lost.txt and $work/extra.txt"
        } >&2
        keep=1
        exit 1
    fi
    [ "$tool" = walk ] || restore_drive
}

median() {  # median COLUMN TOOL
    awk -F'\t' -v c="$1" -v t="$2" '$1 == t && $c != "-" { print $c }' "$results" |
        sort -g |
        awk '{ a[NR] = $1 }
             END { if (NR == 0) print "-";
                   else if (NR % 2) print a[(NR + 1) / 2];
                   else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
range() {  # range COLUMN TOOL: lowest-highest
    awk -F'\t' -v c="$1" -v t="$2" '$1 == t && $c != "-" { print $c }' "$results" |
        sort -g |
        awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf "%.2f-%.2f", lo, hi; else print "-" }'
}

# ---------------------------------------------------------------------------
# One configuration of one drive: timed runs of every tool, the table.

loads=()
run_config() {  # run_config CACHES CPUS
    local caches=$1 cpus=$2 pin=() r i tool status measured t0 t1 load_before load_after
    [ "$cpus" = all ] || pin=(taskset -c "$cpus")
    results=$work/results.tsv
    : >"$results"
    load_before=$(cut -d' ' -f1-3 /proc/loadavg)
    loads+=("${load_before%% *}")
    local ntools=${#tools[@]}
    for ((r = 0; r < drive_runs; r++)); do
        for ((i = 0; i < ntools; i++)); do
            tool=${tools[(i + r) % ntools]}
            [ "$caches" = warm ] || drop_caches
            status=0
            if [ -n "$gnu_time" ]; then
                run_tool "$tool" "$gnu_time" -o "$work/time" -f '%e %U %S %M' \
                    ${pin[@]+"${pin[@]}"} || status=$?
                measured=$(tail -n 1 "$work/time")
            else
                t0=$EPOCHREALTIME
                run_tool "$tool" ${pin[@]+"${pin[@]}"} || status=$?
                t1=$EPOCHREALTIME
                measured="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }') - - -"
            fi
            check_result "$tool" "$status"
            printf '%s\t%s\t%s\n' "$tool" "$((r + 1))" "${measured// /$'\t'}" >>"$results"
        done
    done
    load_after=$(cut -d' ' -f1-3 /proc/loadavg)
    loads+=("${load_after%% *}")

    echo
    echo "### Drive $drive_label: $caches, $(cpus_label "$cpus")"
    echo
    echo "$drive_summary; $drive_runs run(s) per tool, medians and ranges."
    if [ "$caches" = cold ]; then
        echo "Caches: cold (sync and drop_caches before each run)."
    else
        echo "Caches: warm (the drive was just listed, so it is in memory)."
    fi
    [ "$cpus" = all ] || echo "Every tool ran under \`taskset -c $cpus\`."
    echo "Load average $load_before before, $load_after after; $(date -u '+%Y-%m-%d %H:%M UTC')."
    echo
    local ref head="| tool | wall s | wall range s | user s | sys s | peak RSS MiB |"
    local rule="| --- | ---: | ---: | ---: | ---: | ---: |"
    local refs=()
    for ref in find fd walk; do
        if ran "$ref"; then refs+=("$ref"); head+=" wall / $ref |"; rule+=" ---: |"; fi
    done
    echo "$head"
    echo "$rule"
    for tool in "${tools[@]}"; do
        local wall user sys rss ratios=
        wall=$(median 3 "$tool")
        user=$(median 4 "$tool")
        sys=$(median 5 "$tool")
        rss=$(median 6 "$tool")
        for ref in ${refs[@]+"${refs[@]}"}; do
            ratios+=$(awk -v w="$wall" -v f="$(median 3 "$ref")" 'BEGIN {
                printf " %s |", (f == "-" || f + 0 == 0 || w == "-") ? "-" : sprintf("%.2f", w / f) }')
        done
        awk -v t="$tool" -v w="$wall" -v r="$(range 3 "$tool")" -v u="$user" -v s="$sys" -v m="$rss" \
            -v ratios="$ratios" '
            function num(x, fmt) { return x == "-" ? "-" : sprintf(fmt, x) }
            BEGIN {
                printf "| %s | %s | %s | %s | %s | %s |%s\n", t, num(w, "%.2f"), r, num(u, "%.2f"),
                       num(s, "%.2f"), (m == "-" ? "-" : sprintf("%.1f", m / 1024)), ratios
            }'
        if [ -n "$record" ]; then
            printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$drive_label" "$caches" "$cpus" "$tool" \
                "$wall" "$user" "$sys" "$rss" >>"$record"
        fi
    done
    echo
    if ran walk; then
        echo "Every run removed exactly the $n_remove expected files and left the other $n_keep" \
             "entries; the walk removed nothing and counted every directory, entry and match."
    else
        echo "Every run removed exactly the $n_remove expected files and left the other $n_keep entries."
    fi

    [ $do_profile = 0 ] || profile_config "$caches" "$cpus"
    [ $do_instructions = 0 ] || count_instructions "$cpus"
}

# Off-CPU and on-CPU time of zunt's threads by phase: one more run of
# each zunt, traced by perf (the scheduler's switches, every system call,
# and the CPU clock sampled).
profile_config() {  # profile_config CACHES CPUS
    local caches=$1 cpus=$2 pin=() tool status header=--header
    [ "$cpus" = all ] || pin=(taskset -c "$cpus")
    echo
    echo "Where zunt's threads spent their time, by phase: off the CPU (switched out) and on it" \
         "(sampled every 250 microseconds); one run each under perf, which slows every system" \
         "call (compare phases, not totals with the table), seconds:"
    echo
    for tool in "${zunts[@]}"; do
        [ "$caches" = warm ] || drop_caches
        status=0
        run_tool "$tool" perf record -q -o "$work/perf.data" -e sched:sched_switch \
            -e raw_syscalls:sys_enter -e raw_syscalls:sys_exit -e cpu-clock/period=250000/ \
            -- ${pin[@]+"${pin[@]}"} ||
            status=$?
        check_result "$tool" "$status"
        perf script -i "$work/perf.data" -F pid,tid,time,event,trace 2>/dev/null |
            "$python" "$here/offcpu.py" --label "$tool" $header
        header=
        rm -f -- "$work/perf.data"
    done
}

# User-space instructions of each zunt, counted by valgrind: steady where
# wall time on a shared machine is not. (A virtual machine often offers no
# hardware counter to perf.)
count_instructions() {  # count_instructions CPUS
    local cpus=$1 pin=() tool status
    [ "$cpus" = all ] || pin=(taskset -c "$cpus")
    echo
    for tool in "${zunts[@]}"; do
        status=0
        run_tool "$tool" ${pin[@]+"${pin[@]}"} valgrind --tool=cachegrind --cache-sim=no \
            --cachegrind-out-file=/dev/null --log-file="$work/valgrind.txt" || status=$?
        check_result "$tool" "$status"
        echo "Instructions of $tool (user space, one run under valgrind):" \
             "$(sed -n 's/.*I *refs: *//p' "$work/valgrind.txt")"
    done
}

# ---------------------------------------------------------------------------
# The drives

grouped() {  # grouped N: 1000000 as 1,000,000
    echo "$1" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta'
}

drive_specs=()
for s in ${sizes[@]+"${sizes[@]}"}; do drive_specs+=("size:$s"); done
for t in ${trees[@]+"${trees[@]}"}; do drive_specs+=("tree:$t"); done
versions=
! ran find || versions="$(find --version | sed -n 1p)"
! ran fd && ! ran fd-j1 || versions="${versions:+$versions; }$("$fd_bin" --version | sed -n 1p)"
drive_summaries=()
started=$(date -u '+%Y-%m-%d %H:%M')

for spec in "${drive_specs[@]}"; do
    master=$work/drive.$((${#drive_summaries[@]} + 1))
    case $spec in
        size:*)
            drive_label=${spec#size:}
            drive_runs=${runs:-5}
            [ -n "$runs" ] || [ "$drive_label" != 1m ] || drive_runs=3
            "$python" "$here/gen_drive.py" --out "$master" --preset "$drive_label" --seed "$seed" \
                --quiet ${gen_args[@]+"${gen_args[@]}"} ;;
        tree:*)
            tree=$(cd "${spec#tree:}" && pwd -P)
            drive_label="shape of $tree"
            drive_runs=${runs:-5}
            "$python" "$here/tree_drive.py" --tree "$tree" --out "$master" --seed "$seed" \
                --quiet ${gen_args[@]+"${gen_args[@]}"} ;;
    esac
    expected=$master/keep.txt
    n_remove=$(wc -l <"$master/remove.txt")
    n_keep=$(wc -l <"$expected")
    n_dirs=$(sed -n 's/^dirs=//p' "$master/params.txt")
    drive_summary=$(printf "Drive \`%s\` (seed %s): %s directories, %s entries, %s to remove" \
        "$drive_label" "$seed" "$(grouped "$n_dirs")" "$(grouped $((n_keep + n_remove)))" \
        "$(grouped "$n_remove")")
    drive_summaries+=("$drive_summary")

    # The generator's own account must match what it made.
    listing "$master/drive" >"$work/all.txt"
    if ! sort "$master/remove.txt" "$expected" | cmp -s - "$work/all.txt"; then
        die "generator fault: remove.txt + keep.txt differ from the drive made"
    fi

    for caches in "${caches_list[@]}"; do
        for cpus in "${cpu_sets[@]}"; do
            run_config "$caches" "$cpus"
        done
    done

    # -----------------------------------------------------------------------
    # System calls
    if [ $do_strace = 1 ]; then
        echo
        echo "System calls, one run of each under \`strace -f -c\` ($((n_dirs + 1)) directories, root included):"
        echo
        echo "| tool | system calls | per directory | unlink calls | most frequent |"
        echo "| --- | ---: | ---: | ---: | --- |"
        for tool in "${tools[@]}"; do
            status=0
            run_tool "$tool" strace -f -c -o "$work/strace.txt" || status=$?
            check_result "$tool" "$status"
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
                }' "$work/strace.txt"
        done
    fi
    rm -rf -- "$master"
done

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
fstype=$(df --output=fstype "$work" 2>/dev/null | tail -n 1 || stat -f -c %T "$work")
machine="$(nproc) CPUs, ${cpu:-unknown CPU}; $fstype filesystem; Linux $(uname -r)"
! ran zunt-before || versions="zunt-before at $zunt_before${versions:+; $versions}"
! ran zunt || versions="zunt at $zunt${versions:+; $versions}"
echo
echo "Machine: $machine. Tools: $versions."
[ -z "$chart" ] || draw_chart

# ---------------------------------------------------------------------------
# The report: every configuration of every drive in one table, the chart
# beside it, and how, where and when it was made.

if [ $report = 1 ]; then
    # The commit of the tree the build lies in (its source, as the README builds).
    src_tree=$(dirname "$zunt")
    if commit=$(git -C "$src_tree" rev-parse --short HEAD 2>/dev/null); then
        git -C "$src_tree" diff --quiet HEAD || commit="$commit with changes not committed"
    else
        commit="unknown (not in a git checkout)"
    fi
    loads_sorted=$(printf '%s\n' "${loads[@]}" | sort -g)
    {
        echo "| drive | run | $(printf '%s | ' "${tools[@]}")$(ran fd && echo 'zunt / fd | ')$(ran walk && echo 'zunt / walk | ')zunt peak RSS MiB |"
        printf '| --- | --- |'
        for _ in "${tools[@]}"; do printf ' ---: |'; done
        ! ran fd || printf ' ---: |'
        ! ran walk || printf ' ---: |'
        echo ' ---: |'
        awk -F'\t' -v tools="$(printf '%s\t' "${tools[@]}")" -v fd="$(ran fd && echo 1)" \
            -v walk="$(ran walk && echo 1)" -v labels="$(for c in "${cpu_sets[@]}"; do printf '%s\t%s\t' "$c" "$(cpus_label "$c")"; done)" '
            BEGIN {
                nt = split(tools, t, "\t") - 1
                nl = split(labels, l, "\t") - 1
                for (i = 1; i < nl; i += 2) label[l[i]] = l[i + 1]
            }
            {
                key = $1 "\t" $2 ", " label[$3]
                if (!(key in seen)) { seen[key]; order[++n] = key }
                w[key, $4] = $5; m[key, $4] = $8
            }
            function cell(x) { return x == "" || x == "-" ? "-" : sprintf("%.2f", x) }
            function ratio(a, b) { return a == "" || b == "" || a == "-" || b == "-" || b + 0 == 0 ? "-" : sprintf("%.2f", a / b) }
            END {
                for (j = 1; j <= n; j++) {
                    split(order[j], k, "\t")
                    printf "| %s | %s |", k[1], k[2]
                    for (i = 1; i <= nt; i++) printf " %s |", cell(w[order[j], t[i]])
                    if (fd) printf " %s |", ratio(w[order[j], "zunt"], w[order[j], "fd"])
                    if (walk) printf " %s |", ratio(w[order[j], "zunt"], w[order[j], "walk"])
                    rss = m[order[j], "zunt"]
                    printf " %s |\n", rss == "" || rss == "-" ? "-" : sprintf("%.1f", rss / 1024)
                }
            }' "$record"
        echo
        echo "![Wall time of each tool on each drive, cold and warm, on all CPUs and on two](speed.svg)"
        echo
        echo "Median wall seconds of $runs runs; cold: the kernel's caches dropped before every run;"
        echo "warm: the drive just listed, in memory."
        ! ran walk || echo "walk: the floor, \`bench/walk.c\` with $walk_threads threads (it reads every directory and looks at every file to be removed)."
        for s in "${drive_summaries[@]}"; do echo "${s/Drive/- Drive}."; done
        echo
        root=$(cd "$here/.." && pwd -P)
        echo "Command: \`$command_line\`; zunt: \`${zunt#"$root"/}\`, built in the tree at commit $commit."
        echo "Machine: $machine; load average (1 minute) $(echo "$loads_sorted" | head -n 1) to $(echo "$loads_sorted" | tail -n 1) during the runs."
        echo "Tools: $versions."
        echo "Date: $started to $(date -u '+%H:%M UTC')."
    } >"$report_dir/speed.md"
    echo "run.sh: report written to $report_dir/speed.md (chart: speed.svg, medians: speed.tsv)"
fi
