#!/usr/bin/env python3
"""Writes tag.ans, the door's start screen: ANSI codes and PC (CP437) text.

The picture is the backdrop the file list is drawn on: its frames sit
around the places the door writes, and every cell inside those places is
left alone, so that what the door draws there is all the caller sees.

    the tag column, and the tag list    columns  2-13, lines 3-19
    the tag marks                       column  16,    lines 3-20
    the file list                       columns 17-28, lines 3-20
    the description pane                columns 33-77, lines 2-18
    the size ("... bytes      ")        line 20, columns 32-54
    the "(Free)" mark                   line 20, columns 66-71
    the download counter ("[0312]")     line 21, columns 32-39

Line 25 is the operator's status line, so the picture has 24 lines, and the
24th ends without a line break: nothing scrolls, nothing pauses. No line
reaches column 80 (a character there wraps to the next line), and blank
cells are skipped with a cursor move instead of being written, so that the
screen under the windows stays as the door cleared it. Only cursor
positioning, cursor forward and colours are used.

Run from this directory:  python3 make_tag_ans.py   (writes tag.ans here)
or with a path:           python3 make_tag_ans.py OUT.ans
"""

import sys

ESC = "\x1b"
W, H = 80, 24

# PC colour numbers: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
# 6 brown, 7 grey; 8-15 the bright ones.
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DARKGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]

# The places the door writes, 1-based and inclusive: (left, top, right,
# bottom). The picture must leave every one of these cells unwritten.
WINDOWS = [
    (2, 3, 13, 19),    # tag column / tag list
    (16, 3, 28, 20),   # tag marks and file list
    (33, 2, 77, 18),   # description pane
    (32, 20, 54, 20),  # size
    (66, 20, 71, 20),  # (Free)
    (32, 21, 39, 21),  # downloads
]

# The cells: None is a cell the picture does not write.
cells = [[None] * (W + 1) for _ in range(H + 1)]  # 1-based, [line][column]


def put(col, line, text, fg, bg=BLACK):
    for i, ch in enumerate(text):
        cells[line][col + i] = (ch, fg, bg)


def hline(col, line, n, ch, fg, bg=BLACK):
    put(col, line, ch * n, fg, bg)


def vline(col, top, bottom, ch, fg, bg=BLACK):
    for line in range(top, bottom + 1):
        put(col, line, ch, fg, bg)


FRAME = LBLUE          # the frames' double lines
FRAME_DIM = BLUE       # shading
TITLE = (WHITE, BLUE)  # a title set into a frame
LABEL = LCYAN          # labels of the status fields


def title(col, line, text):
    put(col, line, "\u2561", FRAME)                 # ╡
    put(col + 1, line, " " + text + " ", *TITLE)
    put(col + len(text) + 3, line, "\u255e", FRAME)  # ╞


def label(col, line, text):
    put(col, line, "\u2561", FRAME)
    put(col + 1, line, " " + text + " ", LABEL)
    put(col + len(text) + 3, line, "\u255e", FRAME)


# Line 1: the name of the door on a shaded band, and the top of the pane.
put(1, 1, "\u2591\u2592\u2593\u2588", LBLUE)
put(5, 1, " QRIX ", YELLOW, BLUE)
put(11, 1, "\u2588\u2593\u2592\u2591", LBLUE)
put(16, 1, "file tagger", LCYAN)

# The pane and the status fields: one frame, columns 31-79, lines 1-22,
# with a divider on line 19 between the description and the fields.
put(31, 1, "\u2554", FRAME)                    # ╔
hline(32, 1, 47, "\u2550", FRAME)              # ═
put(79, 1, "\u2557", FRAME)                    # ╗
title(34, 1, "Description")
vline(31, 2, 21, "\u2551", FRAME)              # ║
vline(79, 2, 21, "\u2551", FRAME)
put(31, 19, "\u2560", FRAME)                   # ╠
hline(32, 19, 47, "\u2550", FRAME)
put(79, 19, "\u2563", FRAME)                   # ╣
label(33, 19, "Size")
label(63, 19, "Ratio")
put(31, 22, "\u255a", FRAME)                   # ╚
hline(32, 22, 47, "\u2550", FRAME)
put(79, 22, "\u255d", FRAME)                   # ╝
label(33, 22, "Downloads")

# The tag column (columns 1-14) and the file list (14-29) share a border.
put(1, 2, "\u2554", FRAME)
hline(2, 2, 12, "\u2550", FRAME)
put(14, 2, "\u2566", FRAME)                    # ╦
hline(15, 2, 14, "\u2550", FRAME)
put(29, 2, "\u2557", FRAME)
put(2, 2, " Your tags ", *TITLE)
title(16, 2, "Files")
for col in (1, 14, 29):
    vline(col, 3, 21, "\u2551", FRAME)
put(1, 22, "\u255a", FRAME)
hline(2, 22, 12, "\u2550", FRAME)
put(14, 22, "\u2569", FRAME)                   # ╩
hline(15, 22, 14, "\u2550", FRAME)
put(29, 22, "\u255d", FRAME)
# Below the windows, inside the frames: what the marks mean.
put(3, 21, "up to 100", DARKGREY)
put(16, 21, "\u221a", YELLOW)                  # √, the door's tag mark
put(18, 21, "tagged", GREY)
# What becomes of the tags, where the status fields leave line 21 free.
put(42, 21, "Your tags are offered when you leave", GREY)

# Line 23: the caller's keys in the file list, on a line nothing
# overwrites.
KEYS = [("Space", "tag"), ("Up/Dn", "move"), ("Lt/Rt", "page"), ("Home/End", "first/last"),
        ("E", "your tags"), ("Q", "quit")]
col = 3
for key, what in KEYS:
    put(col, 23, key, YELLOW)
    put(col + len(key) + 1, 23, what, GREY)
    col += len(key) + len(what) + 3
assert col - 3 <= 79, col

# Line 24: the closing band, with the tag list's keys and the operator's
# one key (the operator's Q is no quit: it pages down).
band = " In your tags: Space removes, Q goes back \u2502 At the console: Esc quits "
assert len(band) <= 70, len(band)
put(1, 24, "\u2591\u2592\u2593\u2588", FRAME_DIM)
put(5, 24, "\u2588" * (75 - 5), FRAME_DIM)
start = 5 + (70 - len(band)) // 2
put(start, 24, band, LCYAN, BLUE)
put(75, 24, "\u2588\u2593\u2592\u2591", FRAME_DIM)


def check():
    for left, top, right, bottom in WINDOWS:
        for line in range(top, bottom + 1):
            for col in range(left, right + 1):
                assert cells[line][col] is None, ("inside a window", col, line)
    for line in range(1, H + 1):
        assert cells[line][W] is None, ("column 80", line)


def sgr(fg, bg):
    codes = ["0"]
    if fg >= 8:
        codes.append("1")
    codes.append(str(30 + PC_TO_ANSI[fg & 7]))
    codes.append(str(40 + PC_TO_ANSI[bg & 7]))
    return ESC + "[" + ";".join(codes) + "m"


def encode():
    out = [ESC + "[0m" + ESC + "[2J" + ESC + "[H"]
    for line in range(1, H + 1):
        row = cells[line]
        last = max((c for c in range(1, W + 1) if row[c] is not None), default=0)
        text, attr, skip = [], None, 0
        for col in range(1, last + 1):
            cell = row[col]
            if cell is None:
                skip += 1
                continue
            if skip:
                text.append(ESC + "[" + str(skip) + "C")
                skip = 0
            ch, fg, bg = cell
            if (fg, bg) != attr:
                text.append(sgr(fg, bg))
                attr = (fg, bg)
            text.append(ch)
        text.append(ESC + "[0m")
        if line < H:
            text.append("\n")
        out.append("".join(text))
    return "".join(out).encode("cp437")


check()
data = encode()
assert data.count(b"\n") == H - 1
assert b"\t" not in data and b"\x1b[K" not in data
path = sys.argv[1] if len(sys.argv) > 1 else "tag.ans"
with open(path, "wb") as f:
    f.write(data)
print(path + ":", H, "lines,", len(data), "bytes")
