#!/usr/bin/env python3
"""Draws examples/sample_sheet.png: a 3x3 sticker sheet on pure green.

Nine simple faces, each in a 400x400 cell (so that every cell is shrunk onto
the 370x320 stamp canvas), drawn at twice the size and reduced, which gives
them the soft, slightly green-tinged edges of a real sheet.

Usage: make_sample_sheet.py [OUTPUT]   (default: sample_sheet.png beside this file)
Needs Pillow (Debian: python3-pil).
"""
import os
import sys

from PIL import Image, ImageDraw

CELL = 400
GRID = 3
SCALE = 2  # drawn at twice the size, then reduced
KEY_GREEN = (0, 255, 0)
INK = (45, 35, 35)
FACE_COLOURS = [(246, 178, 107), (255, 217, 102), (159, 197, 232),
                (234, 153, 153), (182, 215, 168), (213, 166, 189),
                (249, 203, 156), (180, 167, 214), (255, 229, 153)]
MOUTHS = ["smile", "open", "flat", "smile", "wow", "smile", "open", "flat", "smile"]


def draw_face(d, x0, y0, index):
    s = CELL * SCALE
    cx, cy = x0 + s // 2, y0 + s // 2
    r = int(s * 0.36)
    line = max(2, s // 60)
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=FACE_COLOURS[index], outline=INK, width=line)
    for side in (-1, 1):
        ex = cx + side * int(s * 0.13)
        ey = cy - int(s * 0.06)
        d.ellipse([ex - s // 28, ey - s // 22, ex + s // 28, ey + s // 22], fill=INK)
        d.ellipse([ex - s // 80, ey - s // 36, ex + s // 80 + 2, ey - s // 80], fill=(255, 255, 255))
        bx = cx + side * int(s * 0.22)
        d.ellipse([bx - s // 22, cy + s // 20, bx + s // 22, cy + s // 11], fill=(240, 128, 128))
    mouth = MOUTHS[index]
    my = cy + int(s * 0.14)
    w = int(s * 0.1)
    if mouth == "smile":
        d.arc([cx - w, my - w, cx + w, my + w // 2], 20, 160, fill=INK, width=line)
    elif mouth == "open":
        d.ellipse([cx - w // 2, my - w // 3, cx + w // 2, my + w // 2], fill=(190, 60, 70), outline=INK,
                  width=line)
    elif mouth == "wow":
        d.ellipse([cx - w // 4, my - w // 4, cx + w // 4, my + w // 3], fill=INK)
    else:
        d.line([cx - w // 2, my, cx + w // 2, my], fill=INK, width=line)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "sample_sheet.png")
    big = Image.new("RGB", (CELL * GRID * SCALE, CELL * GRID * SCALE), KEY_GREEN)
    d = ImageDraw.Draw(big)
    for row in range(GRID):
        for col in range(GRID):
            draw_face(d, col * CELL * SCALE, row * CELL * SCALE, row * GRID + col)
    sheet = big.resize((CELL * GRID, CELL * GRID), Image.LANCZOS)
    sheet.save(out, optimize=True)
    print(out)


if __name__ == "__main__":
    main()
