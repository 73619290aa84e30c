#!/bin/sh
# Renders Panelquill's icon from com.vorlindek.Panelquill.svg: a PNG for each
# size of the hicolor theme (<size>x<size>/com.vorlindek.Panelquill.png) and
# panelquill.ico for the Windows executable, which holds the same PNGs.
# The results are committed, so building needs none of this; run it again
# after changing the SVG. Needs rsvg-convert (Debian: librsvg2-bin) and python3.
set -eu
cd "$(dirname "$0")"

SVG=com.vorlindek.Panelquill.svg
SIZES="16 24 32 48 64 128 256"

for size in $SIZES; do
    mkdir -p "${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$SVG" -o "${size}x${size}/com.vorlindek.Panelquill.png"
done

# An .ico is a directory of images; since Windows Vista each may be a PNG.
# shellcheck disable=SC2086
python3 - panelquill.ico $SIZES <<'PY'
import struct
import sys

out, sizes = sys.argv[1], [int(s) for s in sys.argv[2:]]
images = [open(f"{s}x{s}/com.vorlindek.Panelquill.png", "rb").read() for s in sizes]
offset = 6 + 16 * len(images)
header = struct.pack("<HHH", 0, 1, len(images))
entries = b""
for size, data in zip(sizes, images):
    side = 0 if size >= 256 else size  # 0 stands for 256
    entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open(out, "wb") as f:
    f.write(header + entries + b"".join(images))
PY
