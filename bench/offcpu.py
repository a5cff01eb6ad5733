#!/usr/bin/env python3
"""Where a traced sweep waited: off-CPU time of each thread, by phase.

    perf record -e sched:sched_switch -e raw_syscalls:sys_enter \\
                -e raw_syscalls:sys_exit -o perf.data -- COMMAND
    perf script -i perf.data -F pid,tid,time,event,trace | offcpu.py --label zunt

A thread is off the CPU from the moment it is switched out until its next
event (the end of the system call it slept in, mostly). Each such span is
put down to the system call the thread was in, and that call to a phase:
listing (opening and reading directories), checking (looking at a file
before removing it), removing, reporting, waiting for a reader (futex),
or other. A thread switched out while still runnable waited for a CPU,
whatever it was doing. The sweep's thread is the process's first (its
thread id is its process id); the others are summed as the readers.

Prints one markdown table row per thread group:
| label | thread | wall s | off-CPU s | listing | checking | removing | reporting |
  waiting for a reader | waiting for a CPU | other |
System call numbers are those of x86-64.
"""

import argparse
import collections
import re
import sys

PHASES = {
    "listing": {2, 3, 5, 72, 78, 217, 257, 437, 32, 33, 292, 138},
    #   open close fstat fcntl getdents getdents64 openat openat2 dup dup2 dup3 fstatfs
    "checking": {4, 6, 262, 332, 21, 269, 439, 89, 267},
    #   stat lstat newfstatat statx access faccessat faccessat2 readlink readlinkat
    "removing": {87, 263},          # unlink unlinkat
    "reporting": {1, 20, 16},       # write writev ioctl
    "waiting for a reader": {202},  # futex
}
COLUMNS = ["listing", "checking", "removing", "reporting", "waiting for a reader",
           "waiting for a CPU", "other"]
PHASE_OF = {nr: phase for phase, nrs in PHASES.items() for nr in nrs}

LINE = re.compile(r"^\s*(\d+)/(\d+)\s+([\d.]+):\s+(\S+):\s*(.*)$")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--label", default="", help="first column of the rows")
    ap.add_argument("--header", action="store_true", help="print the table's head first")
    args = ap.parse_args()

    first = last = None
    pid = None
    in_call = {}      # tid -> system call number it is in, or None
    off_since = {}    # tid -> (time switched out, phase)
    spent = collections.defaultdict(lambda: collections.defaultdict(float))
    threads = set()
    for line in sys.stdin:
        m = LINE.match(line)
        if not m:
            continue
        p, tid, t, event, rest = int(m[1]), int(m[2]), float(m[3]), m[4], m[5]
        if pid is None:
            pid = p
        if p != pid:
            continue
        first = t if first is None else first
        threads.add(tid)
        last = t
        if tid in off_since:
            since, phase = off_since.pop(tid)
            spent[tid][phase] += t - since
        if event == "raw_syscalls:sys_enter":
            in_call[tid] = int(rest.split()[1])
        elif event == "raw_syscalls:sys_exit":
            in_call[tid] = None
        elif event == "sched:sched_switch":
            state = re.search(r"prev_state=(\S+)", rest)
            if state and state[1].startswith("R"):
                phase = "waiting for a CPU"
            else:
                nr = in_call.get(tid)
                phase = PHASE_OF.get(nr, "other") if nr is not None else "other"
            off_since[tid] = (t, phase)

    if args.header:
        print("| tool | thread | wall s | off-CPU s | " + " | ".join(COLUMNS) + " |")
        print("| --- | --- | ---: | ---: | " + " | ".join("---:" for _ in COLUMNS) + " |")
    if pid is None:
        print(f"| {args.label} | (no events) | - | - | " + " | ".join("-" for _ in COLUMNS) + " |")
        return
    wall = last - first

    def row(name, tids, threads):
        total = collections.defaultdict(float)
        for tid in tids:
            for phase, s in spent[tid].items():
                total[phase] += s
        off = sum(total.values())
        cells = " | ".join(f"{total[c]:.2f}" for c in COLUMNS)
        print(f"| {args.label} | {name}{threads} | {wall:.2f} | {off:.2f} | {cells} |")

    row("sweep", [pid], "")
    readers = [tid for tid in threads if tid != pid]
    if readers:
        row("readers", readers, f" ({len(readers)}, summed)")


if __name__ == "__main__":
    main()
