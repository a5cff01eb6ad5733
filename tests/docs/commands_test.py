#!/usr/bin/env python3
"""The commands the README and docs/ show work as written, from a fresh clone.

  commands_test.py SOURCE_DIR LIST

LIST (tests/docs/commands.txt) marks every line of every code block in
README.md, docs/*.md and the manual page's literal displays:

  @ FILE              the document the entries below come from
  group NAME          the entries below run in order, in one group; the
                      groups run side by side
  run COMMAND         shown in FILE; run, and must exit with 0
  as COMMAND          run instead of the run line above it, which it
                      stands for (a placeholder filled in, say)
  status N            the run line above must exit with N instead
  shell COMMAND       the test's own step or check, not shown anywhere
  need COMMAND        the rest of the group is skipped, with this as the
                      reason, unless COMMAND succeeds
  hand [WHY] COMMAND  shown in FILE and checked by hand, for the reason WHY
  hand-block [WHY] LINE
                      the whole code block of FILE that begins with LINE
                      (a configuration file, say) is checked by hand
  text LINE           shown in FILE and no command (sample output)
  text-file           nothing in FILE's code blocks is a command

First every document's code lines are matched against the list both
ways: a command added to a document, or changed there, has to be marked.
Then the groups run in a temporary clone of SOURCE_DIR (its committed
history, with the working tree's files laid over it), with a temporary
HOME whose .local/bin leads PATH, without a controlling terminal (as
under setsid), and with no ZUNT_DRIVE_ setting but those the commands
make. Each command's output is in the file $OUT for the checks after it.
"""

import concurrent.futures
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

TIMEOUT = 900  # seconds for one command, a build among them


def code_blocks_markdown(text):
    blocks, block, in_fence, prev_code_or_blank = [], None, False, True
    for line in text.splitlines():
        if line.startswith("```"):
            in_fence = not in_fence
            block = [] if in_fence else None
            if in_fence:
                blocks.append(block)
            continue
        if in_fence:
            block.append(line.strip())
            continue
        if line.startswith("    ") and line.strip() and prev_code_or_blank:
            if block is None:
                block = []
                blocks.append(block)
            block.append(line[4:].rstrip())
            continue
        if line.strip():
            block = None
        prev_code_or_blank = not line.strip()
    return blocks


def code_blocks_mdoc(text):
    blocks, block = [], None
    for line in text.splitlines():
        if line.startswith(".Bd -literal"):
            block = []
            blocks.append(block)
        elif line.startswith(".Ed"):
            block = None
        elif block is not None:
            block.append(line.replace("\\e", "\\").replace("\\&", "").strip())
    return blocks


def joined(lines):
    """Lines ending in a backslash joined to the next, as the shell would."""
    out, pending = [], ""
    for line in lines:
        if line.endswith("\\") and not line.endswith("\\\\"):
            pending += line[:-1].rstrip() + " "
        else:
            out.append((pending + line.strip()) if pending else line.strip())
            pending = ""
    if pending:
        out.append(pending.strip())
    return [l for l in out if l]


def doc_blocks(source, name):
    """The document's code blocks, each a list of its commands."""
    with open(os.path.join(source, name), encoding="utf-8") as f:
        text = f.read()
    blocks = code_blocks_mdoc(text) if name.endswith(".1") else code_blocks_markdown(text)
    return [joined(b) for b in blocks if joined(b)]


class Entry:
    def __init__(self, kind, doc, text, group, why=""):
        self.kind, self.doc, self.text, self.group, self.why = kind, doc, text, group, why
        self.instead = None
        self.status = 0


def parse_list(path):
    entries, doc, group, text_files = [], None, None, set()
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            kind, _, rest = line.partition(" ")
            rest = rest.strip()
            if kind == "@":
                doc = rest
            elif kind == "group":
                group = rest
            elif kind == "text-file":
                text_files.add(doc)
            elif kind == "as":
                entries[-1].instead = rest
            elif kind == "status":
                entries[-1].status = int(rest)
            elif kind in ("hand", "hand-block"):
                m = re.match(r"\[(.*?)\]\s+(.*)", rest)
                if not m:
                    sys.exit(f"{path}:{number}: {kind} needs [WHY] COMMAND")
                entries.append(Entry(kind, doc, m.group(2), group, m.group(1)))
            elif kind in ("run", "shell", "need", "text"):
                entries.append(Entry(kind, doc, rest, group))
            else:
                sys.exit(f"{path}:{number}: unknown mark '{kind}'")
    return entries, text_files


def check_marks(source, entries, text_files):
    """Every code line is marked, and every mark is still in its document."""
    problems = []
    docs = ["README.md"] + sorted(
        os.path.relpath(p, source) for p in glob.glob(os.path.join(source, "docs", "*.md")))
    docs.append("docs/zunt.1")
    marked, block_marks = {}, {}
    for e in entries:
        if e.kind in ("run", "hand", "text"):
            marked.setdefault(e.doc, set()).add(e.text)
        elif e.kind == "hand-block":
            block_marks.setdefault(e.doc, set()).add(e.text)
    for doc in docs:
        if doc in text_files:
            continue
        shown = set()
        first_lines = set()
        for block in doc_blocks(source, doc):
            first_lines.add(block[0])
            if block[0] not in block_marks.get(doc, set()):
                shown.update(block)
        for line in sorted(block_marks.get(doc, set()) - first_lines):
            problems.append(f"{doc}: marked in the list but no longer a block's first line: {line}")
        for line in sorted(shown - marked.get(doc, set())):
            problems.append(f"{doc}: not marked in the list: {line}")
        for line in sorted(marked.get(doc, set()) - shown):
            problems.append(f"{doc}: marked in the list but no longer shown: {line}")
    for doc in marked:
        if doc not in docs:
            problems.append(f"{doc}: in the list, but not a document this test reads")
    return problems


def runs_zunt_bare(command):
    """A command that starts zunt with no drive set would sweep the machine."""
    starts = re.search(r"(^|[\s;&|(/])zunt(\s|$|[;&|)>])", command)
    return bool(starts) and "ZUNT_DRIVE_C=" not in command and "demo.sh" not in command


def make_clone(source, work):
    clone = os.path.join(work, "zunt")
    subprocess.run(["git", "clone", "-q", "--no-hardlinks", source, clone], check=True)
    # The working tree's files over the clone: what a clone of the next
    # commit would hold.
    listed = subprocess.run(
        ["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        check=True, capture_output=True).stdout.split(b"\0")
    for rel in filter(None, listed):
        rel = rel.decode()
        src, dst = os.path.join(source, rel), os.path.join(clone, rel)
        if os.path.isfile(src) and not os.path.islink(src):
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copy2(src, dst)
    return clone


def run_group(name, entries, clone, env, work):
    """Runs one group's entries in order; returns (name, lines, failed, skipped)."""
    report, out_file = [], os.path.join(work, f"out-{name}")
    env = dict(env, OUT=out_file)
    open(out_file, "w").close()
    for e in entries:
        if e.kind not in ("run", "shell", "need"):
            continue
        command = e.instead if (e.kind == "run" and e.instead) else e.text
        if e.kind == "run" and runs_zunt_bare(command):
            report.append(f"REFUSED (zunt with no ZUNT_DRIVE_C): {command}")
            return name, report, True, False
        try:
            result = subprocess.run(
                ["setsid", "-w", "bash", "-c", command], cwd=clone, env=env,
                stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
            output = result.stdout + result.stderr
            status = result.returncode
        except subprocess.TimeoutExpired as t:
            output = (t.stdout or b"") + (t.stderr or b"")
            status = f"timeout after {TIMEOUT} s"
        if e.kind == "need":
            if status != 0:
                report.append(f"skipped from here: needs {command}")
                return name, report, False, True
            continue
        if e.kind == "run":
            with open(out_file, "wb") as keep:
                keep.write(output)
        shown = f"{e.doc}: {e.text}" if e.kind == "run" else f"(check) {command}"
        if status != (e.status if e.kind == "run" else 0):
            report.append(f"FAILED, status {status}: {shown}")
            report.append(output.decode(errors="replace").rstrip())
            if e.kind == "shell":
                report.append(f"(the output checked, of the command before it, is in {out_file})")
            return name, report, True, False
        report.append(f"ok: {shown}")
    return name, report, False, False


def main():
    source, list_path = sys.argv[1], sys.argv[2]
    entries, text_files = parse_list(list_path)
    problems = check_marks(source, entries, text_files)
    for p in problems:
        print(p)
    if problems:
        print("Mark each command in tests/docs/commands.txt: run (with its check), hand [why] or text.")
        return 1

    for e in entries:
        if e.kind == "hand":
            print(f"by hand ({e.why}): {e.doc}: {e.text}")
        elif e.kind == "hand-block":
            print(f"by hand ({e.why}): {e.doc}: the block that begins {e.text}")

    if subprocess.run(["git", "-C", source, "rev-parse"], capture_output=True).returncode != 0:
        print(f"{source} is not a git work tree, so it cannot be cloned: skipped")
        return 77

    work = tempfile.mkdtemp(prefix="zunt-docs.")
    try:
        clone = make_clone(source, work)
        home = os.path.join(work, "home")
        os.makedirs(home)
        env = {k: v for k, v in os.environ.items() if not k.startswith("ZUNT_DRIVE_")}
        env.update(HOME=home, PATH=f"{home}/.local/bin:{env.get('PATH', '/usr/bin:/bin')}",
                   SOURCE_DIR=source)
        groups = {}
        for e in entries:
            groups.setdefault(e.group, []).append(e)
        failed = skipped = 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(groups)) as pool:
            jobs = [pool.submit(run_group, g or "main", es, clone, env, work)
                    for g, es in groups.items()]
            for job in jobs:
                name, report, group_failed, group_skipped = job.result()
                print(f"== group {name}")
                for line in report:
                    print(line)
                failed += group_failed
                skipped += group_skipped
        if failed:
            return 1
        if skipped == len(groups):
            print("every group was skipped")
            return 77
        return 0
    finally:
        subprocess.run(["chmod", "-R", "u+w", work])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
