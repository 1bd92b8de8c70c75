#!/usr/bin/env python3
"""Pictures of the door as a caller sees it, made from the caller's bytes.

A demo BBS is built in a scratch directory (build/mkdemo, as `make demo`
does), the real door is started on it for a remote ANSI caller on a pty,
keys are typed on the caller's side, and everything the door sends to the
caller is recorded. At chosen moments the bytes so far are written out as
an .ans file and rendered to PNG by ansilove, an independent ANSI renderer:

    backdrop.png    the start screen alone
    file-list.png   the file list with four files tagged and the bar on a
                    description longer than the pane
    tag-list.png    the tag list opened with E

    tools/pictures.py [--build DIR] [--tag-ans FILE] [--out DIR]

`make pictures` writes them to docs/images/ for the README; `make art
TAG_ANS=FILE` writes them to build/art/ for another start screen.
"""

import argparse
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_quiet(fd, quiet=0.4, limit=8.0):
    """What the door sends until it has been quiet for `quiet` seconds."""
    out = b""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            break
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        out += data
    return out


def render(ans_bytes, png, workdir):
    src = os.path.join(workdir, os.path.basename(png)[:-4] + ".ans")
    with open(src, "wb") as f:
        f.write(ans_bytes)
    # 9-pixel-wide cells, as a VGA text screen shows them.
    subprocess.run(["ansilove", "-q", "-b", "9", "-o", png, src], check=True)
    print("wrote", os.path.relpath(png, ROOT))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--tag-ans", default=os.path.join(ROOT, "demo", "tag.ans"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "images"))
    args = ap.parse_args()
    if not shutil.which("ansilove"):
        sys.exit("pictures: ansilove is missing (Debian package ansilove)")
    os.makedirs(args.out, exist_ok=True)

    with tempfile.TemporaryDirectory(prefix="qrix-pictures-") as bbs:
        subprocess.run([os.path.join(args.build, "mkdemo"), os.path.join(ROOT, "demo"), bbs,
                        os.path.join(args.build, "qrix")], check=True, stdout=subprocess.DEVNULL)
        shutil.copyfile(args.tag_ans, os.path.join(bbs, "door", "tag.ans"))
        node = os.path.join(bbs, "node1")
        shutil.copyfile(os.path.join(bbs, "exitinfo.remote"), os.path.join(node, "exitinfo.bbs"))

        with open(args.tag_ans, "rb") as f:
            render(f.read(), os.path.join(args.out, "backdrop.png"), bbs)

        master, slave = pty.openpty()
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "RA": "C:\\RA",
               "QRIX_DRIVE_C": bbs, "QRIX_PORT1": os.ttyname(slave)}
        # No operator's terminal: standard input and output are /dev/null.
        door = subprocess.Popen([os.path.join(bbs, "door", "qrix"), "1"], cwd=node, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        sent = b""
        try:
            sent += read_quiet(master)

            def keys(text):
                nonlocal sent
                for k in text:
                    os.write(master, k.encode())
                    sent += read_quiet(master)

            # Tag QRIXDOOR.ZIP and TELIX351.ZIP, PKZ204G.EXE, DOOM19S.ZIP;
            # then back up onto DOOM19S.ZIP, whose description is cut.
            keys("  22 2222 8")
            render(sent, os.path.join(args.out, "file-list.png"), bbs)
            # The tag list, the bar on the third tag.
            keys("E22")
            render(sent, os.path.join(args.out, "tag-list.png"), bbs)
            keys("qQ")
            door.wait(timeout=10)
        finally:
            if door.poll() is None:
                door.kill()
                door.wait()
            os.close(master)
            os.close(slave)


if __name__ == "__main__":
    main()
