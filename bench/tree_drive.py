#!/usr/bin/env python3
"""Makes a benchmark drive with the shape and names of an existing tree.

    tree_drive.py --tree SRC --out OUT [--seed N] [--match-fraction F]
                  [--lookalike-fraction F] [--quiet]

Makes OUT/drive/ holding every directory of SRC under the same name and
relative path, and for every other entry (regular file, link, anything)
an empty regular file of the same name; then plants, beside some of the
names copied, files that a sweep must remove (`name.bak`, `stem.OLD`)
and look-alikes that must stay (`name.bak~`, `name.tmp.txt`). Writes,
like gen_drive.py, OUT/remove.txt, OUT/keep.txt (sorted by bytes, one
relative path a line) and OUT/params.txt.

SRC is only read, and only its directories: no file's contents are read,
no link is followed, and no other filesystem mounted inside it is entered
(its mount point is copied as an empty directory). Directories that
cannot be read are copied empty. Names holding a line feed are left out
(the lists hold one path a line). The drive holds no links, special or
read-only files, so that every tool measured agrees on what to remove;
names of SRC that already match are removed like the planted ones.

The same tree, seed and fractions give the same drive: names are taken
in byte order and only random.Random.random() is drawn.
"""

import argparse
import os
import random
import sys

from gen_drive import PATTERN_EXTS, write_expectations


def matches(name):
    """What ZUNT removes: the part after the last full stop is one of the
    five extensions, in any ASCII case."""
    dot = name.rfind(b".")
    return dot >= 0 and name[dot + 1:].decode("latin-1").lower() in PATTERN_EXTS


class Planter:
    def __init__(self, seed, match_fraction, lookalike_fraction):
        self.rng = random.Random(seed)
        self.match_fraction = match_fraction
        self.lookalike_fraction = lookalike_fraction

    def below(self, n):
        return int(self.rng.random() * n)

    def ext(self):
        e = PATTERN_EXTS[self.below(len(PATTERN_EXTS))]
        r = self.below(3)
        return e.upper() if r == 0 else e.capitalize() if r == 1 else e

    def match_beside(self, name):
        e = self.ext().encode()
        r = self.below(4)
        if r == 0:
            dot = name.rfind(b".")
            stem = name[:dot] if dot > 0 else name
            return stem + b"." + e           # what an editor leaves: notes.bak
        if r == 1:
            return b"." + name + b"." + e    # hidden: .notes.txt.tmp
        return name + b"." + e               # notes.txt.old

    def lookalike_beside(self, name):
        e = self.ext().encode()
        return [name + b"." + e + b"~", name + b"." + e + b".txt", name + b"." + e + b"up",
                name + b"_" + e, name + b"." + e + b"."][self.below(5)]

    def plant(self, names, taken):
        """Names to add beside `names` (files) in a directory holding `taken`."""
        taken = set(taken)
        add = []
        for name in names:
            x = self.rng.random()
            if x < self.match_fraction:
                new, remove = self.match_beside(name), True
            elif x < self.match_fraction + self.lookalike_fraction:
                new, remove = self.lookalike_beside(name), False
            else:
                continue
            if len(new) <= 255 and new not in taken:
                taken.add(new)
                add.append((new, remove))
        return add


def inside(path, tree):
    path, tree = os.path.realpath(path), os.path.realpath(tree)
    return path == tree or path.startswith(tree.rstrip(b"/") + b"/")


def copy_shape(args):
    src = os.fsencode(args.tree)
    out = os.fsencode(args.out)
    drive = os.path.join(out, b"drive")
    if not os.path.isdir(src):
        sys.exit(f"tree_drive: {args.tree}: not a directory")
    if inside(out, src):
        sys.exit(f"tree_drive: {args.out} lies inside {args.tree}, which is only ever read:"
                 " make the drive elsewhere")
    os.makedirs(out, exist_ok=True)
    if os.path.lexists(drive):
        sys.exit(f"tree_drive: {os.fsdecode(drive)} exists already")
    os.umask(0o022)
    os.mkdir(drive, 0o755)
    planter = Planter(args.seed, args.match_fraction, args.lookalike_fraction)
    device = os.stat(src).st_dev
    remove, keep = [], []
    counts = dict(dirs=0, files=0, already_matching=0, planted=0, lookalikes=0,
                  other_filesystems=0, unreadable=0, names_with_line_feed=0)
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC
    stack = [b""]
    while stack:
        rel = stack.pop()
        where = os.path.join(src, rel) if rel else src
        try:
            with os.scandir(where) as it:
                entries = sorted(((e.name, e.is_dir(follow_symlinks=False)) for e in it))
        except OSError:
            counts["unreadable"] += 1
            continue
        target = os.open(os.path.join(drive, rel) if rel else drive,
                         os.O_RDONLY | os.O_DIRECTORY)
        files = []
        subdirs = []
        for name, is_dir in entries:
            if b"\n" in name:
                counts["names_with_line_feed"] += 1
                continue
            path = os.path.join(rel, name) if rel else name
            if is_dir:
                os.mkdir(name, 0o755, dir_fd=target)
                keep.append(path)
                counts["dirs"] += 1
                if os.lstat(os.path.join(src, path)).st_dev == device:
                    subdirs.append(path)
                else:
                    counts["other_filesystems"] += 1
            else:
                files.append(name)
        made = [(name, matches(name)) for name in files]
        counts["already_matching"] += sum(m for _, m in made)
        counts["files"] += len(files)
        for name, remove_it in planter.plant(files, (name for name, _ in entries)):
            made.append((name, remove_it))
            counts["planted" if remove_it else "lookalikes"] += 1
        for name, remove_it in made:
            os.close(os.open(name, flags, 0o644, dir_fd=target))
            (remove if remove_it else keep).append(os.path.join(rel, name) if rel else name)
        os.close(target)
        stack.extend(reversed(subdirs))

    remove.sort()
    keep.sort()
    summary = (f"tree={args.tree}\nseed={args.seed}\nmatch_fraction={args.match_fraction}\n"
               f"lookalike_fraction={args.lookalike_fraction}\nfile_bytes=0\n"
               + "".join(f"{k}={v}\n" for k, v in counts.items())
               + f"entries={len(remove) + len(keep)}\nremove={len(remove)}\nkeep={len(keep)}\n")
    write_expectations(out, remove, keep, summary, args.quiet)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--tree", required=True, help="the tree whose shape and names are copied")
    ap.add_argument("--out", required=True, help="output directory (OUT/drive must not exist)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--match-fraction", type=float, default=0.02,
                    help="share of the files copied beside which a match is planted")
    ap.add_argument("--lookalike-fraction", type=float, default=0.01,
                    help="share of the files copied beside which a look-alike is planted")
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args()
    if not (0 <= args.match_fraction and 0 <= args.lookalike_fraction
            and args.match_fraction + args.lookalike_fraction <= 1):
        ap.error("the fractions lie between 0 and 1, and so does their sum")
    copy_shape(args)


if __name__ == "__main__":
    main()
