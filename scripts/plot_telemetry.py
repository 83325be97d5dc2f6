#!/usr/bin/env python3
"""Draws a driving telemetry file (slipangle --telemetry FILE) as a PNG.

    python3 scripts/plot_telemetry.py run.csv run.png [--from SECONDS] [--to SECONDS] [--hz 60]

Three panels over time: the body slip angle (with the 15 degree line a drift should pass),
the steering and pedal values, and the drift score of the run (raw points: 5 per scoring step).
Steps where the drift score runs are shaded in every panel. Python's standard library only.
"""
import argparse
import csv
import struct
import sys
import zlib

W, H = 1400, 900
MARGIN_L, MARGIN_R, MARGIN_T, GAP = 90, 30, 30, 40
BG = (250, 250, 248)
AXIS = (60, 60, 60)
GRID = (215, 215, 210)
SHADE = (255, 226, 196)
SLIP = (200, 40, 40)
STEER = (30, 90, 200)
PEDAL = (40, 150, 60)
SCORE = (120, 50, 160)

# 5x7 glyphs, rows top to bottom, '#' set.
GLYPHS = {
    '0': [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    '1': ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    '2': [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    '3': ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    '4': ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    '5': ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    '6': [".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."],
    '7': ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    '8': [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    '9': [".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."],
    '-': [".....", ".....", ".....", "#####", ".....", ".....", "....."],
    '.': [".....", ".....", ".....", ".....", ".....", ".##..", ".##.."],
    '(': ["..#..", ".#...", "#....", "#....", "#....", ".#...", "..#.."],
    ')': ["..#..", "...#.", "....#", "....#", "....#", "...#.", "..#.."],
    ',': [".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."],
    ' ': [".....", ".....", ".....", ".....", ".....", ".....", "....."],
    'A': [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'B': ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    'H': ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'K': ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    'V': ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    'X': ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    'C': [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    'D': ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    'E': ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    'F': ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    'G': [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    'I': [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    'L': ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    'M': ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    'N': ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    'O': [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'P': ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    'R': ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    'S': [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    'T': ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    'U': ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'W': ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    'Y': ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
}


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(bytes(BG) * (w * h))

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 3
            self.px[i:i + 3] = bytes(c)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, int(y0)), min(self.h, int(y1) + 1)):
            for x in range(max(0, int(x0)), min(self.w, int(x1) + 1)):
                self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c, thick=1):
        x0, y0, x1, y1 = int(round(x0)), int(round(y0)), int(round(x1)), int(round(y1))
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            for t in range(thick):
                self.set(x0, y0 + t, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def text(self, x, y, s, c, scale=2):
        for ch in s.upper():
            g = GLYPHS.get(ch, GLYPHS[' '])
            for r, row in enumerate(g):
                for k, bit in enumerate(row):
                    if bit == '#':
                        self.rect(x + k * scale, y + r * scale, x + k * scale + scale - 1, y + r * scale + scale - 1, c)
            x += 6 * scale

    def png(self, path):
        raw = b''.join(b'\x00' + bytes(self.px[y * self.w * 3:(y + 1) * self.w * 3]) for y in range(self.h))

        def chunk(kind, data):
            return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

        with open(path, 'wb') as f:
            f.write(b'\x89PNG\r\n\x1a\n')
            f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 2, 0, 0, 0)))
            f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
            f.write(chunk(b'IEND', b''))


def nice_step(span, n):
    raw = span / max(1, n)
    for m in (1, 2, 2.5, 5, 10):
        step = m * 10 ** int(f"{raw:e}".split('e')[1])
        if step >= raw:
            return step
    return raw


def fmt(v):
    return str(int(round(v))) if abs(v - round(v)) < 1e-6 else f"{v:.1f}"


def panel(cv, top, height, t, series, lo, hi, title, shade, t0, t1, hlines=()):
    left, right = MARGIN_L, W - MARGIN_R
    bottom = top + height
    X = lambda x: left + (x - t0) / max(1e-9, t1 - t0) * (right - left)
    Y = lambda v: bottom - (min(max(v, lo), hi) - lo) / max(1e-9, hi - lo) * height
    # Scoring steps shaded.
    for i, on in enumerate(shade):
        if on:
            x = X(t[i])
            cv.rect(x, top, x + max(1, (right - left) / max(1, len(t))), bottom, SHADE)
    step = nice_step(hi - lo, 5)
    v = (lo // step) * step
    while v <= hi + 1e-9:
        if v >= lo:
            cv.line(left, Y(v), right, Y(v), GRID)
            cv.text(8, int(Y(v)) - 7, fmt(v), AXIS)
        v += step
    for h, c in hlines:
        cv.line(left, Y(h), right, Y(h), c)
    for values, colour in series:
        prev = None
        for x, y in zip(t, values):
            p = (X(x), Y(y))
            if prev:
                cv.line(prev[0], prev[1], p[0], p[1], colour, 2)
            prev = p
    cv.line(left, top, left, bottom, AXIS)
    cv.line(left, bottom, right, bottom, AXIS)
    cv.text(left + 10, top + 6, title, AXIS)
    return X


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('csv')
    ap.add_argument('png')
    ap.add_argument('--from', dest='t_from', type=float, default=None, help='first second to draw')
    ap.add_argument('--to', dest='t_to', type=float, default=None, help='last second to draw')
    ap.add_argument('--hz', type=float, default=60.0, help='physics steps per second of the run')
    a = ap.parse_args()

    rows = []
    with open(a.csv, newline='') as f:
        for r in csv.DictReader(f):
            try:
                rows.append((int(r['step']), float(r['slip_deg']), float(r['steer']), float(r['pedal']), r['scoring'] == '1'))
            except (KeyError, ValueError) as e:
                sys.exit(f"plot_telemetry: {a.csv}: not a telemetry file ({e})")
    if not rows:
        sys.exit(f"plot_telemetry: {a.csv}: no rows")
    first = rows[0][0]
    t = [(r[0] - first) / a.hz for r in rows]
    score, total = [], 0
    for r in rows:
        total += 5 if r[4] else 0
        score.append(total)
    keep = [i for i, x in enumerate(t) if (a.t_from is None or x >= a.t_from) and (a.t_to is None or x <= a.t_to)]
    if not keep:
        sys.exit("plot_telemetry: nothing in that time range")
    t = [t[i] for i in keep]
    slip = [rows[i][1] for i in keep]
    steer = [rows[i][2] for i in keep]
    pedal = [rows[i][3] for i in keep]
    shade = [rows[i][4] for i in keep]
    score = [score[i] - score[keep[0]] for i in keep]

    cv = Canvas(W, H)
    ph = (H - MARGIN_T - 60 - 2 * GAP) // 3
    lim = max(50.0, min(180.0, max(abs(s) for s in slip) * 1.1))
    panel(cv, MARGIN_T, ph, t, [(slip, SLIP)], -lim, lim, "slip angle (deg)", shade, t[0], t[-1],
          hlines=[(15, (230, 150, 150)), (-15, (230, 150, 150)), (0, AXIS)])
    panel(cv, MARGIN_T + ph + GAP, ph, t, [(pedal, PEDAL), (steer, STEER)], -1.25, 1.25, "steering (blue), pedal (green)",
          shade, t[0], t[-1], hlines=[(0.5, (160, 180, 230)), (-0.5, (160, 180, 230))])
    X = panel(cv, MARGIN_T + 2 * (ph + GAP), ph, t, [(score, SCORE)], 0, max(10, score[-1] * 1.05), "drift score (raw points)",
              shade, t[0], t[-1])
    step = nice_step(t[-1] - t[0], 10)
    x = (t[0] // step + 1) * step
    while x <= t[-1]:
        cv.text(int(X(x)) - 10, H - 50, fmt(x), AXIS)
        x += step
    cv.text(W // 2 - 60, H - 26, "time (s)", AXIS)
    cv.png(a.png)


if __name__ == '__main__':
    main()
