#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus: small sheets of every kind the decoder
reads, a few history files and entry lists, and upload ZIPs good and bad.
Needs Pillow (python3-pil)."""

import io
import struct
import warnings
import zipfile
import zlib
from pathlib import Path

from PIL import Image, ImageDraw

HERE = Path(__file__).resolve().parent


def write(target, name, data):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def sheet(mode, size=(24, 16), background=(0, 255, 0)):
    image = Image.new("RGBA", size, background + (255,))
    draw = ImageDraw.Draw(image)
    draw.ellipse((2, 2, 9, 7), fill=(200, 40, 60, 255))
    draw.rectangle((14, 9, 21, 14), fill=(20, 30, 200, 128))
    return image if mode == "RGBA" else image.convert(mode)


def crossing_sheet():
    """A sheet whose drawings cross the borders of its 2x2 cells."""
    image = sheet("RGB")
    draw = ImageDraw.Draw(image)
    draw.rectangle((8, 3, 15, 5), fill=(200, 40, 60))
    draw.line((18, 6, 18, 10), fill=(20, 30, 200))
    return image


def encoded(image, fmt, **options):
    out = io.BytesIO()
    image.save(out, fmt, **options)
    return out.getvalue()


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def interlaced_png(image):
    """An Adam7 RGBA PNG; Pillow writes only non-interlaced ones."""
    image = image.convert("RGBA")
    w, h = image.size
    pixels = image.tobytes()
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
              (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = bytearray()
    for x0, y0, dx, dy in passes:
        for y in range(y0, h, dy):
            row = b"".join(pixels[(y * w + x) * 4:(y * w + x) * 4 + 4] for x in range(x0, w, dx))
            if row:
                raw += b"\0" + row
    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 1)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


def sixteen_bit_png(image):
    image = image.convert("RGB")
    w, h = image.size
    raw = bytearray()
    for y in range(h):
        raw += b"\0"
        for x in range(w):
            for value in image.getpixel((x, y)):
                raw += struct.pack(">H", value * 257)
    header = struct.pack(">IIBBBBB", w, h, 16, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


def late_damage_png(image):
    """An RGB PNG whose every chunk is whole but whose next-to-last row
    claims filter type 9: found only while the rows decode."""
    image = image.convert("RGB")
    w, h = image.size
    rows = [b"\0" + image.tobytes()[y * w * 3:(y + 1) * w * 3] for y in range(h)]
    rows[-2] = b"\x09" + rows[-2][1:]
    header = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


def core_header_bmp(image):
    """The old 12-byte header: 16-bit sides, 24-bit rows bottom up."""
    width, height = image.size
    row_bytes = (width * 3 + 3) // 4 * 4
    rows = b""
    for y in reversed(range(height)):
        row = b"".join(bytes(image.getpixel((x, y))[::-1]) for x in range(width))
        rows += row + bytes(row_bytes - len(row))
    header = struct.pack("<IHHHH", 12, width, height, 1, 24)
    start = 14 + len(header)
    return b"BM" + struct.pack("<IHHI", start + len(rows), 0, 0, start) + header + rows


def sheets():
    # First byte: rows - 1 in bits 0-1, columns - 1 in bits 2-3, bit 4 set for
    # no key colour, bit 5 set for clean edges, bit 6 set for the key colour
    # found around the sheet. Second byte: the stamp count modulo 4 in bits
    # 0-1, bit 2 set for drawings followed across the cells.
    two_by_two = bytes([0x05, 3])
    three_by_two = bytes([0x06, 2])
    unkeyed = bytes([0x15, 1])
    clean_edges = bytes([0x25, 3])
    clean_edges_found_key = bytes([0x66, 2])
    objects = bytes([0x05, 0x07])
    clean_edges_objects = bytes([0x25, 0x06])
    yield "png-rgba", two_by_two + encoded(sheet("RGBA"), "PNG")
    yield "png-rgb", three_by_two + encoded(sheet("RGB"), "PNG")
    yield "png-grey", two_by_two + encoded(sheet("L"), "PNG")
    yield "png-palette", unkeyed + encoded(sheet("RGBA").convert("P"), "PNG",
                                           transparency=0)
    yield "png-16bit", two_by_two + sixteen_bit_png(sheet("RGB"))
    yield "png-rgb-late-damage", two_by_two + late_damage_png(sheet("RGB"))
    yield "png-interlaced", two_by_two + interlaced_png(sheet("RGBA"))
    yield "jpeg", two_by_two + encoded(sheet("RGB"), "JPEG", quality=80)
    yield "jpeg-progressive", three_by_two + encoded(sheet("RGB"), "JPEG", progressive=True)
    yield "jpeg-grey", unkeyed + encoded(sheet("L"), "JPEG")
    yield "jpeg-cmyk", two_by_two + encoded(sheet("CMYK"), "JPEG")
    yield "bmp-24", two_by_two + encoded(sheet("RGB"), "BMP")
    yield "bmp-8", three_by_two + encoded(sheet("RGB").convert("P"), "BMP")
    yield "gif", two_by_two + encoded(sheet("RGB").convert("P"), "GIF")
    yield "ppm", unkeyed + encoded(sheet("RGB"), "PPM")
    yield "png-rgb-clean-edges", clean_edges + encoded(sheet("RGB"), "PNG")
    yield "jpeg-generated-green-clean-edges", clean_edges_found_key + encoded(
        sheet("RGB", background=(8, 162, 24)), "JPEG", quality=80)
    # A grey key has no direction of its own to measure a mixture along.
    yield "png-grey-key-clean-edges", clean_edges_found_key + encoded(
        sheet("RGB", background=(128, 128, 128)), "PNG")
    yield "png-rgb-objects", objects + encoded(crossing_sheet(), "PNG")
    yield "png-rgb-clean-edges-objects", clean_edges_objects + encoded(crossing_sheet(), "PNG")
    # WebP, orientation tags, colour spaces and damaged GIFs: the paths that
    # turn, convert or refuse a sheet before it is cut.
    yield "webp-lossless", two_by_two + encoded(sheet("RGBA"), "WEBP", lossless=True)
    yield "webp-lossy", three_by_two + encoded(sheet("RGB"), "WEBP", quality=80)
    exif = Image.Exif()
    exif[0x0112] = 6  # turned a quarter clockwise to show it
    yield "jpeg-orientation-6", two_by_two + encoded(sheet("RGB"), "JPEG", exif=exif.tobytes())
    png = encoded(sheet("RGB"), "PNG")
    linear = chunk(b"gAMA", struct.pack(">I", 100000))
    yield "png-gamma-1", two_by_two + png[:33] + linear + png[33:]
    gif = bytearray(encoded(sheet("RGB").convert("P"), "GIF"))
    gif[6:10] = struct.pack("<HH", 12, 8)  # a logical screen smaller than the frame
    yield "gif-frame-outside-screen", two_by_two + bytes(gif)
    yield "gif-cut-short", two_by_two + encoded(sheet("RGB").convert("P"), "GIF")[:-40]
    bmp = bytearray(encoded(sheet("RGB"), "BMP"))
    bmp[22:26] = struct.pack("<i", -16)  # rows stored top down
    yield "bmp-top-down", two_by_two + bytes(bmp)
    yield "bmp-core-header", two_by_two + core_header_bmp(sheet("RGB"))


HISTORY_FILES = {
    "two-entries": '[{"source": "C:/Users/user/\\u30b7\\u30fc\\u30c8.png", '
                   '"output": "G:\\\\Kestrow\\\\LINE-STAMP\\\\LINE_STAMP_20250102_030405", '
                   '"time": "LINE_STAMP_20250102_030405"}, '
                   '{"source": "/home/a/b.png", "output": "/tmp/o", "time": "t"}]',
    "empty-array": "[]",
    "object": '{"source": "a", "output": "b", "time": "c"}',
    "missing-time": '[{"source": "a", "output": "b"}]',
    "extra-member": '[{"source": "a", "output": "b", "time": "c", "note": [1, 2, {"x": null}]}]',
    "escapes": '[{"source": "\\"\\\\\\/\\b\\f\\n\\r\\t\\u0000\\ud83d\\ude00", '
               '"output": "\\u00e9", "time": "\\u2603"}]',
    "utf8-raw": '[{"source": "\u30b7\u30fc\u30c8.png", "output": "\u51fa\u529b", "time": "x"}]',
}


def round_trip_input(entries):
    out = bytearray([len(entries)])
    for entry in entries:
        for field in entry:
            units = field.encode("utf-16-le", "surrogatepass")
            out.append(len(units) // 2)
            out += units
    return bytes(out)


ROUND_TRIPS = {
    "plain": [("C:/Users/user/sheet.png", "G:\\Kestrow\\LINE_STAMP_1", "LINE_STAMP_1")],
    "japanese": [("/home/u/\u30b7\u30fc\u30c8.png", "/out/\u51fa\u529b", "t")] * 3,
    "controls": [("\0\x01\x1f\x7f\"\\/", "\b\f\n\r\t", "\u2028\u2029\ufeff")],
    "emoji": [("\U0001F600", "\U0001F4C1", "")],
    "empty": [],
}


def sticker(size, background_alpha=0):
    image = Image.new("RGBA", size, (255, 255, 255, background_alpha))
    ImageDraw.Draw(image).ellipse((size[0] // 4, size[1] // 4, size[0] * 3 // 4,
                                   size[1] * 3 // 4), fill=(200, 40, 60, 255))
    return encoded(image, "PNG")


def upload_zip(names_and_bytes, method=zipfile.ZIP_DEFLATED):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", method) as archive:
        for name, data in names_and_bytes:
            archive.writestr(name, data)
    return out.getvalue()


def upload_zips():
    # Small pictures keep the seeds small; the check reports their sizes.
    good = [("%02d.png" % n, sticker((36, 32))) for n in range(1, 9)]
    good += [("main.png", sticker((24, 24))), ("tab.png", sticker((10, 8)))]
    yield "set-of-8", upload_zip(good)
    yield "stored", upload_zip(good[:2] + good[-2:], zipfile.ZIP_STORED)
    yield "stray-and-folder", upload_zip(good[:1] + [("notes.txt", b"hi"), ("sub/02.png", good[1][1]),
                                                     ("sub/", b"")])
    yield "opaque-and-odd", upload_zip([("01.png", sticker((35, 31), 255))])
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # the duplicate name is the point
        yield "duplicate", upload_zip(good[:1] + good[:1])


def main():
    for name, data in sheets():
        write("sheet", name, data)
        # The decoders' own target takes the file alone, without the job's
        # two bytes.
        write("sheet_decode", name, data[2:])
    for name, text in HISTORY_FILES.items():
        write("history_load", name, text.encode("utf-8"))
    for name, entries in ROUND_TRIPS.items():
        write("history_round_trip", name, round_trip_input(entries))
    for name, data in upload_zips():
        write("upload_zip", name, data)


if __name__ == "__main__":
    main()
