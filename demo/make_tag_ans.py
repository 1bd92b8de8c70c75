#!/usr/bin/env python3
"""Writes tag.ans, the door's start screen: ANSI codes and CP437 text.

Run once from this directory; the .ans file is what the door plays.
Every line ends with the colours reset, so that no background colour is
carried into a scroll, and no line reaches the 80th column.
"""

ESC = "\x1b"


def sgr(*codes):
    return ESC + "[" + ";".join(str(c) for c in codes) + "m"


def right(n):
    return ESC + "[" + str(n) + "C"


def at(line, col):
    return ESC + "[" + str(line) + ";" + str(col) + "H"


RESET = sgr(0)
lines = []


def line(*parts):
    lines.append("".join(parts) + RESET)


# The big letters, five rows each, drawn with the PC's half and full blocks.
LETTERS = {
    "Q": [" ▄█████▄ ", " ██   ██ ", " ██   ██ ", " ██ ▀▄██ ", "  ▀███▀▄ "],
    "R": [" ██████▄ ", " ██   ██ ", " ██████▀ ", " ██  ▀█▄ ", " ██   ██ "],
    "I": [" ██████ ", "   ██   ", "   ██   ", "   ██   ", " ██████ "],
    "X": [" ██   ██ ", "  ▀█▄█▀  ", "   ███   ", "  ▄█▀█▄  ", " ██   ██ "],
}
COLOURS = {"Q": (1, 36), "R": (1, 35), "I": (1, 33), "X": (1, 32)}

band = "░▒▓█" + "█" * 64 + "█▓▒░"

# 1-2: the top band.
line(ESC + "[2J", at(1, 5), sgr(0, 34), band)
line()
# 3-7: QRIX, indented with a cursor move, each letter in its colour; the
# letters' shadows in dark grey on the right of the last one.
for row in range(5):
    parts = [right(20)]
    for ch in "QRIX":
        parts.append(sgr(*COLOURS[ch]) + LETTERS[ch][row])
    parts.append(sgr(1, 30) + "▓▒░")
    line(*parts)
# 8: the letters' underline.
line(right(20), sgr(1, 30), "▀" * 34)
# 9-10: the title.
line(at(9, 25), sgr(1, 37), "F I L E", "   ", sgr(1, 33), "T A G G E R")
line(at(10, 18), sgr(0, 36), "── ", sgr(37), "for the files of your current area", sgr(36), " ──")
line()
# 12-22: the box with the keys.
W = 56
left = 12
top = 12
line(at(top, left), sgr(1, 34), "╔", "═" * 19, sgr(1, 37, 44), " The keys ", sgr(0, 1, 34), "═" * (W - 31), "╗")
KEYS = [
    ("Space / Enter", "tag or untag the file under the bar"),
    ("Up/Down, 8 2", "move the bar"),
    ("Left/Right, 4 6", "a page back or forward"),
    ("E", "edit the list of your tags"),
    ("Q", "quit, keeping your tags"),
]
row = top + 1
for key, what in KEYS:
    line(at(row, left), sgr(1, 34), "║", sgr(0), " ", sgr(1, 33), key.ljust(17), sgr(0, 37), what,
         at(row, left + W - 1), sgr(1, 34), "║")
    row += 1
line(at(row, left), sgr(1, 34), "╟", sgr(0, 34), "─" * (W - 2), sgr(1, 34), "╢")
row += 1
NOTES = [
    [sgr(0, 37), "Up to ", sgr(1, 37), "100", sgr(0, 37), " tags, from any area; the files"],
    [sgr(0, 37), "you leave tagged are offered for download."],
    [sgr(0, 32), "√", sgr(37), " marks a tagged file."],
]
for parts in NOTES:
    line(at(row, left), sgr(1, 34), "║", right(3), *parts, at(row, left + W - 1), sgr(1, 34), "║")
    row += 1
line(at(row, left), sgr(1, 34), "╚", "═" * (W - 2), "╝")
# 24 on: the bottom band, which scrolls the picture up.
line()
line(right(4), sgr(0, 34), band)
line(right(27), sgr(1, 30), "qrix ", sgr(0, 37), "file tagger ", sgr(1, 30), "for RemoteAccess")
line()
line(right(30), sgr(1, 36), "Have a nice download!")

data = ("\n".join(lines) + "\n").encode("cp437")
for n, l in enumerate(data.split(b"\n")[:-1], 1):
    assert len(l) < 400, n
with open("tag.ans", "wb") as f:
    f.write(data)
print(len(lines), "lines,", len(data), "bytes")
