#!/usr/bin/env python3
"""Seeded generator of synthetic drives for the ZUNT benchmark.

Makes OUT/drive/ (the tree), OUT/remove.txt (relative paths of the files a
correct sweep removes), OUT/keep.txt (relative paths of every entry that must
remain, directories included) and OUT/params.txt. Both lists are sorted by
bytes (as `LC_ALL=C sort` sorts) and hold one path per line; no generated
name contains a newline.

The same parameters and seed give the same tree, byte for byte: only
random.Random.random() is used, whose sequence for a given integer seed is
kept stable across Python versions.

What a sweep must remove: regular files whose name, after its LAST full stop,
is bak, cps, tmp, $$$ or old in any ASCII case. The tree holds such files in
many shapes (mixed case, several dots, spaces, hidden names, `.bak` alone,
non-ASCII, control and non-UTF-8 bytes), look-alikes that must stay
(`a.bakup`, `a.tmp.txt`, `a.bak~`, `cake.bakery`, `x.olds`, Unicode letters
that fold to ASCII ones, ...), and directories named like the patterns
(`OLD.BAK/`, `cache.tmp/`) that must stay, some empty, some holding matches.
It holds no symbolic links, no read-only files and no other filesystems, so
that every tool measured agrees on what to remove. Some directories hold
`.ignore`, `.fdignore` or `.gitignore` files that say `*`: a tool that heeds
them misses files.
"""

import argparse
import os
import random
import sys

PRESETS = {
    "small": dict(dirs=200, fanout=6, depth=5, files_per_dir=9.0, match_fraction=0.10,
                  pattern_dir_fraction=0.10),
    "100k": dict(dirs=10_000, fanout=12, depth=6, files_per_dir=9.0, match_fraction=0.02,
                 pattern_dir_fraction=0.02),
    "1m": dict(dirs=100_000, fanout=16, depth=7, files_per_dir=9.0, match_fraction=0.02,
               pattern_dir_fraction=0.02),
}

WORDS = [
    "report", "notes", "draft", "main", "data", "image", "setup", "readme",
    "config", "index", "backup", "letter", "budget", "photo", "invoice",
    "thesis", "build", "cache", "module", "archive", "old", "temp", "bak",
]
PATTERN_EXTS = ["bak", "cps", "tmp", "$$$", "old"]
NORMAL_EXTS = [
    "txt", "c", "h", "cpp", "md", "json", "png", "JPG", "log", "py", "o",
    "so", "tar.gz", "docx", "csv", "html", "swp", "orig", "bk", "ba",
]


class Gen:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.serial = 0

    def below(self, n):
        return int(self.rng.random() * n)

    def pick(self, seq):
        return seq[self.below(len(seq))]

    def chance(self, p):
        return self.rng.random() < p

    def next_id(self):
        self.serial += 1
        return self.serial

    def mixed_case(self, text):
        """Random ASCII case for each letter of text."""
        r = self.below(4)
        if r == 0:
            return text.lower()
        if r == 1:
            return text.upper()
        if r == 2:
            return text.capitalize()
        return "".join(c.upper() if self.chance(0.5) else c.lower() for c in text)

    def pattern_ext(self):
        return self.mixed_case(self.pick(PATTERN_EXTS))

    # Each name maker returns (bytes name, fixed) where fixed means the name
    # does not carry a serial number and may already be taken in its directory.

    def match_name(self):
        n = self.next_id()
        w = self.pick(WORDS)
        e = self.pattern_ext()
        r = self.below(100)
        if r < 30:
            s = f"{w}{n}.{e}"
        elif r < 40:
            s = f"my file {n}.tar.{e}"
        elif r < 45:
            s = f"a b c {n}.{e}"
        elif r < 50:
            s = f"{w}.{n}.backup.{e}"
        elif r < 55:
            s = f".{w}{n}.{e}"
        elif r < 58:
            return (f".{e}".encode(), True)
        elif r < 61:
            s = f"~${w}{n}.{e}"
        elif r < 63:
            s = f"café {n}.{e}"
        elif r < 65:
            s = f"データ{n}.{e}"
        elif r < 66:
            s = f"back\\slash {n}.{e}"
        elif r < 67:
            s = f"-{w}{n}.{e}"
        elif r < 68:
            s = f"tab\there{n}.{e}"
        elif r < 69:
            s = f"\x1b[31mred{n}.{e}"
        elif r < 70:
            return (b"bad\xff\xfe" + str(n).encode() + b"." + e.encode(), False)
        elif r < 72:
            s = f"{w}{n}..{e}"
        elif r < 75:
            s = f"{n}.{e}"
        elif r < 78:
            s = f"{w}{n}.{self.mixed_case(self.pick(PATTERN_EXTS))}.{e}"
        elif r < 80:
            s = f"{w}{n}.bakup.{e}"
        elif r < 81:
            s = "long" * 58 + f"{n}.{e}"
        elif r < 83:
            s = f"{w} {n} .{e}"
        else:
            s = f"{self.mixed_case(w)}_{n}.{e}"
        return (s.encode(), False)

    def lookalike_name(self):
        n = self.next_id()
        w = self.pick(WORDS)
        e = self.pattern_ext()
        r = self.below(27)
        s = [
            f"{w}{n}.bakup",
            f"{w}{n}.{e}.txt",
            f"{w}{n}.{e}~",
            f"cake{n}.bakery",
            f"{w}{n}.olds",
            f"{w}{n}.{e}.",            # last full stop ends the name
            f"{w}{n}. {e}",            # extension is " bak"
            f"{w}{n}.{e} ",            # trailing space
            f"{w}{n}_{e}",
            f"{w}{n}{e}",
            f"{w}{n}.ba",
            f"{w}{n}.$$",
            f"{w}{n}.$$$$",
            f"{w}{n}.tm",
            f"{w}{n}.BAK.gz",
            f"{w}{n}.old.1",
            f"{w}{n}.cps2",
            f"{w}{n}.BA\u212a",        # KELVIN SIGN folds to k in Unicode
            f"{w}{n}.cp\u017f",        # LATIN SMALL LETTER LONG S folds to s
            f"{w}{n}.\uff54\uff4d\uff50",  # fullwidth tmp
            f"{w}{n}.\u041eLD",        # CYRILLIC CAPITAL O
            f"{w}{n}.swp",
            f"#{w}{n}.bak#",
            f"{w}{n}.bak,v",
            f".{e}.txt",
            f"{w}{n}.bakx",
            f"{w}{n}.tmp\u200b",       # ZERO WIDTH SPACE after the extension
        ][r]
        return (s.encode(), r == 24)

    def normal_name(self):
        r = self.below(100)
        if r < 1:
            return (self.pick([b".ignore", b".fdignore", b".gitignore"]), True)
        n = self.next_id()
        w = self.pick(WORDS)
        if r < 70:
            s = f"{w}{n}.{self.pick(NORMAL_EXTS)}"
        elif r < 78:
            s = f"My Document {n}.{self.pick(NORMAL_EXTS)}"
        elif r < 85:
            s = f"Makefile{n}"
        elif r < 90:
            s = f".{w}rc{n}"
        elif r < 95:
            s = f"{w}{n}.{self.pick(NORMAL_EXTS)}.{self.pick(NORMAL_EXTS)}"
        else:
            s = f"{w} {n}"
        return (s.encode(), False)

    def dir_name(self, pattern_like):
        n = self.next_id()
        w = self.pick(WORDS)
        if pattern_like:
            r = self.below(8)
            if r == 0:
                return (b"OLD.BAK", True)
            if r == 1:
                return (b".tmp", True)
            s = [
                f"cache{n}.tmp",
                f"Backup {n}.Old",
                f"{w}{n}.$$$",
                f".{w}{n}.bak",
                f"stuff{n}.CPS",
                f"{w}{n}.{self.pattern_ext()}",
            ][r - 2]
            return (s.encode(), False)
        r = self.below(100)
        if r < 60:
            s = f"{w}{n}"
        elif r < 80:
            s = f"{w.capitalize()} {n}"
        elif r < 88:
            s = f".{w}{n}"
        elif r < 95:
            s = f"{w}{n}.d"
        else:
            s = f"{w}{n}.{self.pick(NORMAL_EXTS)}"
        return (s.encode(), False)


def capacity(fanout, depth):
    return sum(fanout ** d for d in range(1, depth + 1))


def generate(args):
    g = Gen(args.seed)
    ndirs = args.dirs
    nfiles = int(round(args.files_per_dir * ndirs))
    entries = ndirs + nfiles
    nmatch = int(round(args.match_fraction * entries))
    nlook = int(round(args.lookalike_fraction * entries))
    if nmatch + nlook > nfiles:
        sys.exit("gen_drive: match and look-alike fractions exceed the number of files")
    if capacity(args.fanout, args.depth) < ndirs:
        sys.exit(f"gen_drive: fan-out {args.fanout} and depth {args.depth} hold at most "
                 f"{capacity(args.fanout, args.depth)} directories, fewer than {ndirs}")

    # Directory tree: dir 0 is the root. Each new directory goes under a
    # parent drawn uniformly from those still below the depth limit and the
    # fan-out; pattern-named directories are created too, some left empty.
    paths = [b""]
    depth = [0]
    children = [0]
    names_used = [set()]   # fixed names taken in each directory
    empty = [False]        # kept empty: no files, no subdirectories
    open_ = [0]            # directories that may still get children
    open_pos = {0: 0}

    def close(d):
        i = open_pos.pop(d)
        last = open_.pop()
        if last != d:
            open_[i] = last
            open_pos[last] = i

    n_pattern_dirs = n_empty_dirs = 0
    for _ in range(ndirs):
        parent = open_[g.below(len(open_))]
        pattern_like = g.chance(args.pattern_dir_fraction)
        name, fixed = g.dir_name(pattern_like)
        if fixed:
            if name in names_used[parent]:
                pattern_like = False
                name, fixed = g.dir_name(False)
            else:
                names_used[parent].add(name)
        d = len(paths)
        paths.append(paths[parent] + b"/" + name if paths[parent] else name)
        depth.append(depth[parent] + 1)
        children.append(0)
        names_used.append(set())
        is_empty = pattern_like and g.chance(0.3)
        empty.append(is_empty)
        n_pattern_dirs += pattern_like
        n_empty_dirs += is_empty
        children[parent] += 1
        if children[parent] >= args.fanout:
            close(parent)
        if depth[d] < args.depth and not is_empty:
            open_pos[d] = len(open_)
            open_.append(d)

    # Files: each goes to a directory drawn uniformly among the non-empty ones.
    holders = [d for d in range(len(paths)) if not empty[d]]
    counts = [0] * len(paths)
    for _ in range(nfiles):
        counts[holders[g.below(len(holders))]] += 1

    out = args.out
    drive = os.path.join(out, b"drive")
    os.makedirs(out, exist_ok=True)
    if os.path.lexists(drive):
        sys.exit(f"gen_drive: {os.fsdecode(drive)} exists already")
    os.umask(0o022)
    os.mkdir(drive, 0o755)
    root_fd = os.open(drive, os.O_RDONLY | os.O_DIRECTORY)
    for p in paths[1:]:
        os.mkdir(p, 0o755, dir_fd=root_fd)

    remove = []
    keep = list(paths[1:])
    remaining = nfiles
    want_match = nmatch
    want_look = nlook
    payload = b"x" * args.file_bytes
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC
    n_ignore_files = 0
    for d, count in enumerate(counts):
        if count == 0:
            continue
        dfd = os.open(paths[d], os.O_RDONLY | os.O_DIRECTORY, dir_fd=root_fd) if d else root_fd
        prefix = paths[d] + b"/" if d else b""
        for _ in range(count):
            # Exact counts: selection sampling over the files still to make.
            x = g.below(remaining)
            if x < want_match:
                kind = 0
                want_match -= 1
            elif x < want_match + want_look:
                kind = 1
                want_look -= 1
            else:
                kind = 2
            remaining -= 1
            while True:
                name, fixed = (g.match_name, g.lookalike_name, g.normal_name)[kind]()
                if not fixed:
                    break
                if name not in names_used[d]:
                    names_used[d].add(name)
                    break
            fd = os.open(name, flags, 0o644, dir_fd=dfd)
            if name in (b".ignore", b".fdignore", b".gitignore"):
                os.write(fd, b"*\n")
                n_ignore_files += 1
            elif payload:
                os.write(fd, payload)
            os.close(fd)
            (remove if kind == 0 else keep).append(prefix + name)
        if d:
            os.close(dfd)
    os.close(root_fd)

    remove.sort()
    keep.sort()
    summary = (
        f"seed={args.seed}\ndirs={ndirs}\nfanout={args.fanout}\ndepth={args.depth}\n"
        f"files_per_dir={args.files_per_dir}\nmatch_fraction={args.match_fraction}\n"
        f"lookalike_fraction={args.lookalike_fraction}\n"
        f"pattern_dir_fraction={args.pattern_dir_fraction}\nfile_bytes={args.file_bytes}\n"
        f"entries={entries}\nfiles={nfiles}\nremove={len(remove)}\nkeep={len(keep)}\n"
        f"pattern_named_dirs={n_pattern_dirs}\nempty_pattern_named_dirs={n_empty_dirs}\n"
        f"ignore_files={n_ignore_files}\nmax_depth_used={max(depth)}\n"
    )
    write_expectations(out, remove, keep, summary, args.quiet)


def write_expectations(out, remove, keep, summary, quiet):
    """What the runner checks a sweep against: the paths to be removed and
    kept, one a line, and the drive's parameters."""
    with open(os.path.join(out, b"remove.txt"), "wb") as f:
        f.write(b"".join(p + b"\n" for p in remove))
    with open(os.path.join(out, b"keep.txt"), "wb") as f:
        f.write(b"".join(p + b"\n" for p in keep))
    with open(os.path.join(out, b"params.txt"), "w") as f:
        f.write(summary)
    if not quiet:
        sys.stdout.write(summary)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", required=True, help="output directory (OUT/drive must not exist)")
    ap.add_argument("--preset", choices=sorted(PRESETS), default="small")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--dirs", type=int, help="number of directories, root not counted")
    ap.add_argument("--fanout", type=int, help="most subdirectories in one directory")
    ap.add_argument("--depth", type=int, help="deepest directory level (root is 0)")
    ap.add_argument("--files-per-dir", type=float, help="mean files per directory")
    ap.add_argument("--match-fraction", type=float, help="share of all entries that must be removed")
    ap.add_argument("--lookalike-fraction", type=float, default=0.03,
                    help="share of all entries that are look-alikes which must stay")
    ap.add_argument("--pattern-dir-fraction", type=float,
                    help="share of directories named like a pattern")
    ap.add_argument("--file-bytes", type=int, default=0, help="bytes written to each plain file")
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args()
    for k, v in PRESETS[args.preset].items():
        if getattr(args, k) is None:
            setattr(args, k, v)
    if args.dirs < 0 or args.fanout < 1 or args.depth < 1 or args.files_per_dir < 0:
        ap.error("dirs >= 0, fanout >= 1, depth >= 1 and files-per-dir >= 0 are needed")
    if not (0 <= args.match_fraction <= 1 and 0 <= args.lookalike_fraction <= 1):
        ap.error("fractions lie between 0 and 1")
    args.out = os.fsencode(args.out)
    generate(args)


if __name__ == "__main__":
    main()
