"""The ways a sheet becomes stamps: panelquill-cli in its two keying modes
(and with --no-key for the truth), and an ImageMagick recipe as the peer."""
import subprocess
from dataclasses import dataclass
from pathlib import Path

from PIL import Image

STAMP_W, STAMP_H = 370, 320


class RunError(RuntimeError):
    pass


@dataclass(frozen=True)
class Tools:
    cli: Path
    convert: Path
    fuzz: float  # percent, for the peer


def _run(command):
    done = subprocess.run([str(c) for c in command], capture_output=True, text=True)
    if done.returncode != 0:
        raise RunError(f"{' '.join(map(str, command))} exited {done.returncode}: "
                       f"{done.stderr.strip()[-500:]}")
    return done


def _stamps(folder, count):
    paths = [folder / f"stamp_{i:02d}.png" for i in range(1, count + 1)]
    absent = [p.name for p in paths if not p.exists()]
    if absent:
        raise RunError(f"{folder} lacks {', '.join(absent)}")
    return paths


def cli_supports(cli, option):
    """Whether panelquill-cli lists `option` in its help."""
    done = subprocess.run([str(cli), "--help"], capture_output=True, text=True)
    return option in done.stdout


def ours(tools, sheet, layout, folder, key_auto=False, clean_edges=False, no_key=False):
    """Stamps of every cell by panelquill-cli; the stamps' paths in order."""
    count = layout.rows * layout.cols
    command = [tools.cli, "-g", f"{layout.rows}x{layout.cols}", "-n", count, "-o", folder]
    if no_key:
        command.append("--no-key")
    if key_auto:
        command += ["--key", "auto"]
    if clean_edges:
        command.append("--clean-edges")
    _run(command + [sheet])
    return _stamps(folder, count)


def _cells(layout, width, height):
    # The same grid as panelquill: equal cells, any remainder at the right and
    # bottom left out.
    cw, ch = width // layout.cols, height // layout.rows
    return [(c * cw, r * ch, cw, ch) for r in range(layout.rows) for c in range(layout.cols)]


def peer(tools, sheet, layout, folder):
    """Per cell: crop, make everything within the fuzz of the cell's top-left
    colour transparent, shrink to fit 370x320 and centre on a transparent
    canvas. One convert process does all the cells of a sheet."""
    folder.mkdir(parents=True, exist_ok=True)
    with Image.open(sheet) as image:
        picture = image.convert("RGB")
    command = [tools.convert, sheet]
    paths = []
    for i, (x, y, w, h) in enumerate(_cells(layout, *picture.size), start=1):
        r, g, b = picture.getpixel((x, y))
        path = folder / f"stamp_{i:02d}.png"
        # +gravity: the centring of the cell before would move this crop.
        command += ["(", "-clone", "0", "+gravity", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                    "-fuzz", f"{tools.fuzz:g}%", "-transparent", f"rgb({r},{g},{b})",
                    "-resize", f"{STAMP_W}x{STAMP_H}>",
                    "-background", "none", "-gravity", "center",
                    "-extent", f"{STAMP_W}x{STAMP_H}",
                    "-write", f"PNG32:{path}", "+delete", ")"]
        paths.append(path)
    _run(command + ["null:"])
    return _stamps(folder, len(paths))


def peer_recipe(fuzz):
    """The peer's recipe as a person would type it for one cell."""
    return (f"convert SHEET -crop WxH+X+Y +repage -fuzz {fuzz:g}% "
            f"-transparent <cell's top-left colour> -resize {STAMP_W}x{STAMP_H}> "
            f"-background none -gravity center -extent {STAMP_W}x{STAMP_H} stamp.png")
