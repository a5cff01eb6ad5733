#!/usr/bin/env python3
"""Where a traced sweep spent its time: each thread's time off the CPU and
on it, by phase.

    perf record -e sched:sched_switch -e raw_syscalls:sys_enter \\
                -e raw_syscalls:sys_exit -e cpu-clock/period=250000/ \\
                -o perf.data -- COMMAND
    perf script -i perf.data -F pid,tid,time,event,trace | offcpu.py --label zunt

A thread is off the CPU from the moment it is switched out until its next
event (the end of the system call it slept in, mostly); on it, each
cpu-clock sample stands for one period (250 microseconds) of it. Both are
put down to the system call the thread was in, and that call to a phase:
listing (opening and reading directories), checking (looking at a file
before removing it), removing, reporting, waiting for a reader (futex),
other calls; or to user space, when it was in none (off the CPU there: a
page fault). A thread switched out while still runnable waited for a CPU,
whatever it was doing. The sweep's thread is the process's first (its
thread id is its process id); the others are summed as the readers.

Prints markdown table rows: the most descriptors the process opened and
held at once (opened by open, openat, openat2, dup, dup3 or a duplicating
fcntl, less those closed: the standard three and the ones it was started
with not counted); off-CPU and on-CPU seconds of the sweep's thread and
of the readers. System call numbers are those of x86-64.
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
           "other calls", "user space", "waiting for a CPU"]
PHASE_OF = {nr: phase for phase, nrs in PHASES.items() for nr in nrs}
SAMPLE_SECONDS = 250e-6
OPENS = {2, 257, 437, 32, 292}   # open openat openat2 dup dup3: a new descriptor
FCNTL, F_DUPFD, F_DUPFD_CLOEXEC, CLOSE = 72, 0, 1030, 3

LINE = re.compile(r"^\s*(\d+)/(\d+)\s+([\d.]+):\s+(\S+):\s*(.*)$")


def phase_of(nr):
    return "user space" if nr is None else PHASE_OF.get(nr, "other calls")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--label", default="", help="first column of the rows")
    ap.add_argument("--header", action="store_true", help="print the table's head first")
    args = ap.parse_args()

    first = last = None
    pid = None
    threads = set()
    in_call = {}      # tid -> system call number it is in, or None
    fcntl_dup = {}    # tid -> whether its fcntl call duplicates a descriptor
    open_now = peak = 0  # descriptors the process opened and still holds
    off_since = {}    # tid -> (time switched out, phase)
    off = collections.defaultdict(lambda: collections.defaultdict(float))
    on = collections.defaultdict(lambda: collections.defaultdict(float))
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
        last = t
        threads.add(tid)
        if tid in off_since:
            since, phase = off_since.pop(tid)
            off[tid][phase] += t - since
        if event == "raw_syscalls:sys_enter":
            nr = in_call[tid] = int(rest.split()[1])
            if nr == FCNTL:
                cmd = int(rest.split("(")[1].split(",")[1], 16)
                fcntl_dup[tid] = cmd in (F_DUPFD, F_DUPFD_CLOEXEC)
        elif event == "raw_syscalls:sys_exit":
            nr = in_call.get(tid)
            ret = int(rest.rsplit("=", 1)[1])
            if ret >= 0 and (nr in OPENS or (nr == FCNTL and fcntl_dup.get(tid))):
                open_now += 1
                peak = max(peak, open_now)
            elif ret == 0 and nr == CLOSE:
                open_now -= 1
            in_call[tid] = None
        elif event == "sched:sched_switch":
            state = re.search(r"prev_state=(\S+)", rest)
            if state and state[1].startswith("R"):
                phase = "waiting for a CPU"
            else:
                phase = phase_of(in_call.get(tid))
            off_since[tid] = (t, phase)
        elif event.startswith("cpu-clock"):
            on[tid][phase_of(in_call.get(tid))] += SAMPLE_SECONDS

    if args.header:
        print("| tool | thread | time | total s | " + " | ".join(COLUMNS) + " |")
        print("| --- | --- | --- | ---: | " + " | ".join("---:" for _ in COLUMNS) + " |")
    if pid is None:
        print(f"| {args.label} | (no events) | - | - | " + " | ".join("-" for _ in COLUMNS) + " |")
        return

    def row(name, what, spent, tids):
        total = collections.defaultdict(float)
        for tid in tids:
            for phase, s in spent[tid].items():
                total[phase] += s
        cells = " | ".join("-" if what == "on-CPU" and c == "waiting for a CPU"
                           else f"{total[c]:.2f}" for c in COLUMNS)
        print(f"| {args.label} | {name} | {what} | {sum(total.values()):.2f} | {cells} |")

    readers = sorted(tid for tid in threads if tid != pid)
    print(f"| {args.label} | sweep | wall | {last - first:.2f} |" + " |" * len(COLUMNS))
    print(f"| {args.label} | all | most descriptors open at once | {peak} |" + " |" * len(COLUMNS))
    row("sweep", "off-CPU", off, [pid])
    row("sweep", "on-CPU", on, [pid])
    if readers:
        row(f"readers ({len(readers)}, summed)", "off-CPU", off, readers)
        row(f"readers ({len(readers)}, summed)", "on-CPU", on, readers)


if __name__ == "__main__":
    main()
