#!/usr/bin/env python3
"""Draws the program's two bitmaps and writes them as PNG files:

  resources/images/splash.png  460 x 445, the about panel (grey with alpha)
  resources/images/noise.png   60 x 60, the faint speckle tile laid over the editor panel

    python3 tools/make-images.py            (writes into resources/images/)
    python3 tools/make-images.py OUTDIR

Only the standard library is used (zlib for the PNG stream). The output is deterministic, so
running it again gives the same files; commit them after looking at them.
"""

import os
import random
import struct
import sys
import zlib


def write_png(path, width, height, rgba):
    """rgba: bytearray of width * height * 4 bytes, non-premultiplied."""
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)
        raw.extend(rgba[y * stride:(y + 1) * stride])

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


class Canvas:
    """A grey-level canvas with alpha, drawn at `ss` times the size and box-filtered down, so that
    edges come out smooth. Pixels hold (grey, alpha) as floats 0..1, composited source-over."""

    def __init__(self, width, height, ss=3):
        self.w, self.h, self.ss = width, height, ss
        self.W, self.H = width * ss, height * ss
        self.grey = [0.0] * (self.W * self.H)
        self.alpha = [0.0] * (self.W * self.H)

    def _put(self, i, grey, alpha):
        a0 = self.alpha[i]
        a = alpha + a0 * (1.0 - alpha)
        if a > 0.0:
            self.grey[i] = (grey * alpha + self.grey[i] * a0 * (1.0 - alpha)) / a
        self.alpha[i] = a

    def fill(self, inside, shade, alpha=1.0, box=None):
        """inside(x, y) in output pixels; shade(x, y) gives the grey level 0..1."""
        s = self.ss
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        for Y in range(max(0, int(y0 * s)), min(self.H, int(y1 * s) + 1)):
            y = (Y + 0.5) / s
            row = Y * self.W
            for X in range(max(0, int(x0 * s)), min(self.W, int(x1 * s) + 1)):
                x = (X + 0.5) / s
                if inside(x, y):
                    self._put(row + X, shade(x, y), alpha)

    def rgba(self):
        s = self.ss
        out = bytearray(self.w * self.h * 4)
        n = s * s
        for y in range(self.h):
            for x in range(self.w):
                ga = a = 0.0
                for dy in range(s):
                    row = (y * s + dy) * self.W + x * s
                    for dx in range(s):
                        al = self.alpha[row + dx]
                        a += al
                        ga += self.grey[row + dx] * al
                grey = ga / a if a > 0 else 0.0
                alpha = a / n
                o = (y * self.w + x) * 4
                g = max(0, min(255, int(round(grey * 255))))
                out[o:o + 4] = bytes((g, g, g, max(0, min(255, int(round(alpha * 255))))))
        return out


def rounded_rect(x, y, w, h, r):
    def inside(px, py):
        if px < x or py < y or px > x + w or py > y + h:
            return False
        cx = min(max(px, x + r), x + w - r)
        cy = min(max(py, y + r), y + h - r)
        return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
    return inside


# A small block font (5 x 7 cells) for the splash texts, our own letter shapes.
GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "6": ["01110", "10000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    ".": ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    "-": ["00000", "00000", "00000", "01110", "00000", "00000", "00000"],
    " ": ["00000"] * 7,
}


def text_width(text, cell):
    return len(text) * 6 * cell - cell


def draw_text(canvas, text, cx, top, cell, grey, alpha=1.0):
    x0 = cx - text_width(text, cell) / 2.0
    for i, ch in enumerate(text):
        rows = GLYPHS[ch]
        gx = x0 + i * 6 * cell
        for r, bits in enumerate(rows):
            for c, bit in enumerate(bits):
                if bit == "1":
                    bx, by = gx + c * cell, top + r * cell
                    canvas.fill(rounded_rect(bx, by, cell, cell, cell * 0.2), lambda x, y: grey, alpha,
                                (bx - 1, by - 1, bx + cell + 1, by + cell + 1))


def make_splash(path):
    w, h = 460, 445
    c = Canvas(w, h)

    # Drop shadow, body with a vertical grey gradient, and a thin light rim.
    for i in range(8, 0, -1):
        c.fill(rounded_rect(10 - i + 4, 10 - i + 6, w - 20 + 2 * i - 8, h - 20 + 2 * i - 8, 18 + i),
               lambda x, y: 0.0, 0.035)
    c.fill(rounded_rect(10, 10, w - 20, h - 20, 18), lambda x, y: 0.62)
    c.fill(rounded_rect(12, 12, w - 24, h - 24, 16), lambda x, y: 0.30 - 0.12 * (y / h))

    # Title block.
    draw_text(c, "ZARN", w / 2, 46, 7, 0.88)
    draw_text(c, "QUENDEL 7", w / 2, 112, 5, 0.80)
    c.fill(lambda x, y: 60 <= x <= w - 60 and 160 <= y <= 162, lambda x, y: 0.55)

    # One period each of the shapes the oscillator section plays: pulse, saw and triangle.
    def line_band(points, thickness):
        def inside(x, y):
            for (xa, ya), (xb, yb) in zip(points, points[1:]):
                dx, dy = xb - xa, yb - ya
                length2 = dx * dx + dy * dy
                t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / length2))
                px, py = xa + t * dx, ya + t * dy
                if (x - px) ** 2 + (y - py) ** 2 <= thickness * thickness / 4:
                    return True
            return False
        return inside

    top, bottom = 188, 238
    pulse = [(70, bottom), (70, top), (105, top), (105, bottom), (150, bottom), (150, top)]
    saw = [(190, bottom), (250, top), (250, bottom), (270, top * 0.4 + bottom * 0.6)]
    tri = [(310, (top + bottom) / 2), (335, top), (365, bottom), (390, (top + bottom) / 2)]
    for shape in (pulse, saw, tri):
        xs = [p[0] for p in shape]
        c.fill(line_band(shape, 4.0), lambda x, y: 0.72, 1.0, (min(xs) - 4, top - 4, max(xs) + 4, bottom + 4))

    draw_text(c, "VIRTUAL ANALOG SYNTHESIZER", w / 2, 272, 2, 0.78)
    draw_text(c, "MONO AND SIX VOICE POLY", w / 2, 300, 2, 0.66)
    draw_text(c, "ARPEGGIATOR - STEP SEQUENCER - MPE", w / 2, 322, 2, 0.66)
    draw_text(c, "VERSION 4.0.1", w / 2, 356, 2, 0.55)
    draw_text(c, "CLICK TO CLOSE", w / 2, 398, 2, 0.45)

    write_png(path, w, h, c.rgba())


def make_noise(path):
    # Sparse light specks with alpha 0..22: more than half the tile fully transparent.
    rng = random.Random(7)
    size = 60
    out = bytearray(size * size * 4)
    for i in range(size * size):
        if rng.random() < 0.46:
            a = rng.randint(1, 22) if rng.random() < 0.25 else rng.randint(1, 6)
            r, g, b = (rng.randint(180, 255) for _ in range(3))
            out[i * 4:i * 4 + 4] = bytes((r, g, b, a))
    write_png(path, size, size, out)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "images")
    os.makedirs(outdir, exist_ok=True)
    make_splash(os.path.join(outdir, "splash.png"))
    make_noise(os.path.join(outdir, "noise.png"))


if __name__ == "__main__":
    main()
