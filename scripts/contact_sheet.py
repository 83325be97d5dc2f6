#!/usr/bin/env python3
"""Lays PNG screenshots out on one contact sheet (python3 standard library only).

usage: contact_sheet.py OUT.png COLUMNS THUMB_WIDTH IN1.png [IN2.png ...]

Reads 8-bit RGB/RGBA PNGs (every filter type), scales each to THUMB_WIDTH by box averaging,
and writes them in reading order on a dark sheet with a gap between them. A missing or
unreadable input leaves its cell dark red, so a screen that failed to render stands out.
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, w, h, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise ValueError("only 8-bit RGB/RGBA, not interlaced")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        ft = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ft == 1:
                line[i] = (line[i] + a) & 255
            elif ft == 2:
                line[i] = (line[i] + b) & 255
            elif ft == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ft == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, bpp, rows


def thumb(path, tw):
    w, h, bpp, rows = read_png(path)
    th = max(1, round(h * tw / w))
    out = []
    for ty in range(th):
        y0, y1 = ty * h // th, max(ty * h // th + 1, (ty + 1) * h // th)
        line = bytearray()
        for tx in range(tw):
            x0, x1 = tx * w // tw, max(tx * w // tw + 1, (tx + 1) * w // tw)
            acc = [0, 0, 0]
            # Sample a few points of the box: quick and smooth enough for a contact sheet.
            ys = sorted({y0, (y0 + y1 - 1) // 2, y1 - 1})
            xs = sorted({x0, (x0 + x1 - 1) // 2, x1 - 1})
            for y in ys:
                r = rows[y]
                for x in xs:
                    for k in range(3):
                        acc[k] += r[x * bpp + k]
            n = len(ys) * len(xs)
            line += bytes(v // n for v in acc)
        out.append(line)
    return th, out


def write_png(path, w, h, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    out, cols, tw = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    inputs = sys.argv[4:]
    thumbs = []
    for p in inputs:
        try:
            thumbs.append(thumb(p, tw))
        except (OSError, ValueError, zlib.error) as e:
            sys.stderr.write(f"contact_sheet: {p}: {e}\n")
            thumbs.append(None)
    th = max((t[0] for t in thumbs if t), default=tw * 9 // 16)
    gap = 12
    rows_n = (len(inputs) + cols - 1) // cols
    W, H = cols * tw + (cols + 1) * gap, rows_n * th + (rows_n + 1) * gap
    sheet = [bytearray(b"\x14\x18\x1c" * W) for _ in range(H)]
    for i, t in enumerate(thumbs):
        ox = gap + (i % cols) * (tw + gap)
        oy = gap + (i // cols) * (th + gap)
        if t is None:
            for y in range(th):
                sheet[oy + y][ox * 3:(ox + tw) * 3] = b"\x60\x10\x10" * tw
            continue
        for y, line in enumerate(t[1]):
            sheet[oy + y][ox * 3:ox * 3 + len(line)] = line
    write_png(out, W, H, sheet)
    return 0


if __name__ == "__main__":
    sys.exit(main())
