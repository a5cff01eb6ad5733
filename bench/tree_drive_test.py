#!/usr/bin/env python3
"""Checks of tree_drive.py on a small tree made for them: what is copied,
what is planted, what is never touched. Exits 0 when all hold."""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "tree_drive.py")


def make(root, layout):
    """layout: {relative path: "dir" | "file" | ("link", target) | "fifo"}"""
    for rel, kind in sorted(layout.items()):
        path = os.path.join(root, rel)
        if kind == "dir":
            os.makedirs(path, exist_ok=True)
        elif kind == "file":
            with open(path, "wb") as f:
                f.write(b"contents that must never be copied")
        elif kind == "fifo":
            os.mkfifo(path)
        else:
            os.symlink(kind[1], path)


def snapshot(root):
    """Every entry below root with its kind, size and modification time."""
    seen = {}
    for top, dirs, files in os.walk(root):
        for name in dirs + files:
            st = os.lstat(os.path.join(top, name))
            seen[os.path.relpath(os.path.join(top, name), root)] = (st.st_mode, st.st_size,
                                                                    st.st_mtime_ns)
    return seen


def lines(path):
    with open(path, "rb") as f:
        return f.read().splitlines()


class TreeDrive(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.src = os.path.join(self.tmp.name, "src")
        self.outside = os.path.join(self.tmp.name, "outside")
        make(self.tmp.name, {
            "outside": "dir", "outside/secret.txt": "file", "outside/deep": "dir",
            "outside/deep/more.bak": "file",
        })
        layout = {"src": "dir", "src/a": "dir", "src/a/b": "dir", "src/empty": "dir",
                  "src/a/OLD.BAK": "dir", "src/already.OLD": "file", "src/a/b/leaf.c": "file",
                  "src/to-outside": ("link", self.outside), "src/dangling.tmp": ("link", "nowhere"),
                  "src/pipe": "fifo", "src/line\nfeed.bak": "file"}
        layout.update({f"src/a/file{i:03}.h": "file" for i in range(300)})
        make(self.tmp.name, layout)

    def tearDown(self):
        self.tmp.cleanup()

    def generate(self, out, *extra):
        return subprocess.run([sys.executable, GENERATOR, "--tree", self.src, "--out", out,
                               "--quiet", *extra], capture_output=True, text=True)

    def test_copies_shape_and_names_without_reading_or_following(self):
        before = snapshot(self.tmp.name)
        out = os.path.join(self.tmp.name, "out")
        done = self.generate(out)
        self.assertEqual(done.returncode, 0, done.stderr)
        drive = os.path.join(out, "drive")
        made = snapshot(drive)
        # The source and what lies beyond its links are as they were.
        self.assertEqual(before, {k: v for k, v in snapshot(self.tmp.name).items()
                                  if k != "out" and not k.startswith("out/")})
        for rel, kind in [("a", "dir"), ("a/b", "dir"), ("empty", "dir"), ("a/OLD.BAK", "dir"),
                          ("already.OLD", "file"), ("a/b/leaf.c", "file"),
                          ("to-outside", "file"), ("dangling.tmp", "file"), ("pipe", "file")]:
            with self.subTest(rel=rel):
                mode = made[rel][0]
                self.assertTrue(stat.S_ISDIR(mode) if kind == "dir"
                                else stat.S_ISREG(mode) and made[rel][1] == 0)
        self.assertNotIn("to-outside/secret.txt", made)  # the link was not followed
        self.assertFalse(any("\n" in rel for rel in made))
        remove, keep = lines(os.path.join(out, "remove.txt")), lines(os.path.join(out, "keep.txt"))
        self.assertEqual(sorted(remove + keep),
                         sorted(os.fsencode(rel) for rel in made))
        self.assertEqual(remove, sorted(remove))
        self.assertEqual(keep, sorted(keep))
        self.assertIn(b"already.OLD", remove)
        self.assertIn(b"dangling.tmp", remove)   # a matching name, now a file
        self.assertIn(b"a/OLD.BAK", keep)        # a directory is never removed
        planted = [p for p in remove if p.startswith(b"a/") and b"file" in p]
        self.assertTrue(planted, "a 300-file directory gets some matches planted")
        for p in remove:
            ext = p.rsplit(b".", 1)[1].lower()
            self.assertIn(ext, [b"bak", b"cps", b"tmp", b"$$$", b"old"])
        for p in keep:
            if b"." in os.path.basename(p) and not os.path.isdir(os.path.join(drive, os.fsdecode(p))):
                self.assertNotIn(p.rsplit(b".", 1)[1].lower(),
                                 [b"bak", b"cps", b"tmp", b"$$$", b"old"])

    def test_same_tree_and_seed_give_the_same_drive(self):
        runs = []
        for n, seed in [(1, "7"), (2, "7"), (3, "8")]:
            out = os.path.join(self.tmp.name, f"out{n}")
            done = self.generate(out, "--seed", seed)
            self.assertEqual(done.returncode, 0, done.stderr)
            runs.append(lines(os.path.join(out, "remove.txt")))
        self.assertEqual(runs[0], runs[1])
        self.assertNotEqual(runs[0], runs[2])

    def test_refuses_to_write_inside_the_tree(self):
        for out in [os.path.join(self.src, "drive-here"), self.src,
                    os.path.join(self.src, "a", "..", "empty")]:
            with self.subTest(out=out):
                before = snapshot(self.tmp.name)
                done = self.generate(out)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn("only ever read", done.stderr)
                self.assertEqual(before, snapshot(self.tmp.name))


if __name__ == "__main__":
    unittest.main()
