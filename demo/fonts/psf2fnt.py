#!/usr/bin/env python3
"""Converts a Linux console font (PSF1 or PSF2, 8x16, with a Unicode table)
into the door's 4096-byte screen font: 256 patterns of 16 bytes in CP437
order. A character the source font lacks gets an empty pattern.

    psf2fnt.py SOURCE.psf[.gz] OUTPUT.fnt
"""
import gzip
import struct
import sys


def load_psf(path):
    data = open(path, "rb").read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:2] == b"\x36\x04":  # PSF1
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        glyphs = [data[4 + i * height: 4 + (i + 1) * height] for i in range(count)]
        table = data[4 + count * height:]
        uni = {}
        pos, g = 0, 0
        while pos + 1 < len(table) and g < count:
            (u,) = struct.unpack_from("<H", table, pos)
            pos += 2
            if u == 0xFFFF:
                g += 1
            elif u != 0xFFFE:
                uni.setdefault(u, g)
        return height, 8, glyphs, uni
    if data[:4] == b"\x72\xb5\x4a\x86":  # PSF2
        _, _, hdr, flags, count, size, height, width = struct.unpack_from("<8I", data, 0)
        glyphs = [data[hdr + i * size: hdr + (i + 1) * size] for i in range(count)]
        uni = {}
        if flags & 1:
            table = data[hdr + count * size:]
            g, pos = 0, 0
            while pos < len(table) and g < count:
                b = table[pos]
                if b == 0xFF:
                    g += 1
                    pos += 1
                    continue
                if b == 0xFE:  # sequences: skip to the glyph's end
                    while pos < len(table) and table[pos] != 0xFF:
                        pos += 1
                    continue
                n = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                uni.setdefault(ord(table[pos:pos + n].decode("utf-8")), g)
                pos += n
        return height, width, glyphs, uni
    raise SystemExit("not a PSF font: " + path)


def cp437_unicode(c):
    if c == 0:
        return 0x20
    if c < 32 or c == 127:
        lows = ("\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640"
                "\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191"
                "\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")
        return 0x2302 if c == 127 else ord(lows[c - 1])
    return ord(bytes([c]).decode("cp437"))


def main():
    src, out = sys.argv[1], sys.argv[2]
    height, width, glyphs, uni = load_psf(src)
    if height != 16 or width != 8:
        raise SystemExit("need an 8x16 font, got %dx%d" % (width, height))
    font = bytearray()
    missing = 0
    for c in range(256):
        g = uni.get(cp437_unicode(c))
        if g is None:
            missing += 1
            font += bytes(16)
        else:
            font += glyphs[g][:16]
    open(out, "wb").write(bytes(font))
    print("%s: 256 patterns, %d not in the source" % (out, missing))


if __name__ == "__main__":
    main()
