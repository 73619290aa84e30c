#!/usr/bin/env python3
"""The same stamp job done with Pillow, as a yardstick for the benchmark.

Same algorithm as panelquill: decode, cut the grid, key colour (tolerance 30)
to transparent white, shrink-only fit with Pillow's LANCZOS on RGBA, centre on
a transparent-white canvas, write PNGs with Pillow's default settings, then
main.png and tab.png from the first stamp read back.

Usage: pillow_peer.py SHEET ROWS COLS COUNT OUTDIR
Prints one JSON line: phase times in seconds and the output bytes.
"""
import json
import math
import os
import resource
import sys
import time

from PIL import Image, ImageChops

TOLERANCE = 30
KEY = (0, 255, 0)
STAMP = (370, 320)
MAIN = (240, 240)
TAB = (96, 74)


def band_mask(band, target):
    lo, hi = target - TOLERANCE, target + TOLERANCE
    return band.point(lambda v: 255 if lo <= v <= hi else 0)


def remove_background(img):
    rgba = img.convert("RGBA")
    r, g, b, _ = rgba.split()
    mask = ImageChops.multiply(ImageChops.multiply(band_mask(r, KEY[0]), band_mask(g, KEY[1])),
                               band_mask(b, KEY[2]))
    white = Image.new("RGBA", rgba.size, (255, 255, 255, 0))
    return Image.composite(white, rgba, mask)


def reduced_size(w, h, tw, th):
    if w <= tw and h <= th:
        return w, h
    aspect = w / h
    if tw / th >= aspect:
        lo, hi = math.floor(th * aspect), math.ceil(th * aspect)
        d = lambda n: abs(aspect - n / th)
        n = lo if d(lo) <= d(hi) else hi
        return max(n, 1), th
    lo, hi = math.floor(tw / aspect), math.ceil(tw / aspect)
    d = lambda n: 0.0 if n == 0 else abs(aspect - tw / n)
    n = lo if d(lo) <= d(hi) else hi
    return tw, max(n, 1)


def fit(img, size, times):
    t = time.perf_counter()
    w, h = reduced_size(img.width, img.height, *size)
    if (w, h) != img.size:
        img = img.resize((w, h), Image.LANCZOS)
    canvas = Image.new("RGBA", size, (255, 255, 255, 0))
    canvas.paste(img, ((size[0] - w) // 2, (size[1] - h) // 2))
    times["resample"] += time.perf_counter() - t
    return canvas


def save(img, path, times):
    t = time.perf_counter()
    img.save(path)
    times["encode"] += time.perf_counter() - t
    return os.path.getsize(path)


def main():
    sheet, rows, cols, count, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), \
        int(sys.argv[4]), sys.argv[5]
    times = {"decode": 0.0, "key": 0.0, "resample": 0.0, "encode": 0.0}
    start = time.perf_counter()
    os.makedirs(out, exist_ok=True)
    t = time.perf_counter()
    img = Image.open(sheet)
    img.load()
    times["decode"] += time.perf_counter() - t
    cw, ch = img.width // cols, img.height // rows
    written = []
    total_bytes = 0
    for r in range(rows):
        for c in range(cols):
            if len(written) >= count:
                break
            t = time.perf_counter()
            cell = remove_background(img.crop((c * cw, r * ch, (c + 1) * cw, (r + 1) * ch)))
            times["key"] += time.perf_counter() - t
            stamp = fit(cell, STAMP, times)
            path = os.path.join(out, "stamp_%02d.png" % (len(written) + 1))
            total_bytes += save(stamp, path, times)
            written.append(path)
    if written:
        for name, size in (("main.png", MAIN), ("tab.png", TAB)):
            t = time.perf_counter()
            first = Image.open(written[0])
            first.load()
            times["decode"] += time.perf_counter() - t
            total_bytes += save(fit(first, size, times), os.path.join(out, name), times)
    times["total"] = time.perf_counter() - start
    times["bytes"] = total_bytes
    times["peak_kb"] = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(json.dumps(times))


if __name__ == "__main__":
    main()
