#!/usr/bin/env python3
"""Drawings over the cells' borders: --cells grid against --cells objects.

Composes sheets whose art reaches over its cell's right or lower border
(sheets.py's crossing condition) on 200 px cells, so that no stamp is scaled
and every stamp pixel lies over one sheet pixel, makes stamps from each with
panelquill-cli in both cell modes, and measures them against each drawing's
own layer: how much of each drawing its own stamp loses, and how many pixels
of other drawings each stamp receives. Two inputs: the true layer with
--no-key, where cutting alone decides and alpha is exact; and the sheet over
pure green with the default key, the real use, where a pixel belongs to a
drawing when its true alpha is at least MEMBER_ALPHA. Prints Markdown tables,
writes the numbers as JSON and, per mode, a contact picture of one sheet's
stamps. Exits 0 whatever the numbers: it reports.
"""
import argparse
import json
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from pathlib import Path

try:
    import numpy as np
    from PIL import Image, ImageDraw
except ImportError as missing:
    sys.exit(f"cells_bench: {missing.name} is missing; run scripts/install-deps bench-quality")

import methods
import sheets
import work_folder

REPO = Path(__file__).resolve().parents[2]
MODES = ("grid", "objects")
# The inputs: what the CLI is given, and how a pixel counts as a drawing's.
INPUTS = {
    "truth": "true layer, --no-key: cutting alone, exact alpha",
    "green": "over pure green, default key: pixels with true alpha >= 128",
}
# Folders and files of the work folder that each run makes anew.
OWN_ENTRIES = ("sheets", "runs", "pictures", "cells.json")
CELL = 200
# 200 px cells: a cell widened by the few pixels the art reaches over its
# border still fits the stamp, so nothing is scaled.
LAYOUTS = [sheets.Layout(3, 3, 600), sheets.Layout(4, 4, 800),
           sheets.Layout(3, 3, 600), sheets.Layout(4, 4, 800)]
QUICK_LAYOUTS = [sheets.Layout(3, 3, 600)]
CONDITION = next(c for c in sheets.CONDITIONS if c.crossing)
STAMP_W, STAMP_H = methods.STAMP_W, methods.STAMP_H
# Where a stamp's cell lies on it. A picture 2d wider than the cell is
# centred at (STAMP_W - CELL) // 2 - d and starts d left of the cell, so the
# cell's own pixels stay here whatever the widening.
CELL_LEFT, CELL_TOP = (STAMP_W - CELL) // 2, (STAMP_H - CELL) // 2
# On the keyed input, a pixel belongs to a drawing (and shows on a stamp)
# from this alpha up: keying decides the faint edges, not the cutting.
MEMBER_ALPHA = 128
BACKDROP = (0x33, 0x33, 0x33)
CELL_OUTLINE = (0x60, 0x60, 0x60)
LABEL_H = 16
GAP = 6


class MappingError(RuntimeError):
    pass


@dataclass
class Composed:
    """A sheet, its files and each drawing's own alpha layer on it."""
    sheet: sheets.Sheet
    stem: str
    picture_path: Path
    truth_path: Path
    layers: np.ndarray  # drawings x H x W, uint8: each drawing's own alpha
    crosses: list  # per drawing: whether it reaches beyond its own cell


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", type=Path, default=REPO / "build/cli/panelquill-cli",
                        help="panelquill-cli to measure (default: %(default)s)")
    parser.add_argument("--out", type=Path, default=Path("bench-cells-output"),
                        help="work folder for sheets, stamps, pictures and JSON "
                             "(default: %(default)s)")
    parser.add_argument("--json", type=Path, help="where to write the numbers "
                                                  "(default: OUT/cells.json)")
    parser.add_argument("--quick", action="store_true",
                        help="one 3x3 sheet instead of two 3x3 and two 4x4")
    parser.add_argument("--jobs", type=int, default=2,
                        help="CLI runs at once (default: %(default)d)")
    return parser.parse_args()


def check_tools(args):
    work_folder.require_art_and_cli("cells_bench", args.cli)
    if not methods.cli_supports(args.cli, "--cells"):
        sys.exit(f"cells_bench: {args.cli} has no --cells option")


def cell_box(layout, index):
    row, col = divmod(index, layout.cols)
    return col * CELL, row * CELL, CELL, CELL


def own_layers(placed, size):
    """Each drawing's alpha alone on the sheet: where drawings overlap, the
    composed truth cannot tell whose pixel it is."""
    layers = np.zeros((len(placed), size, size), np.uint8)
    for i, (image, (x, y)) in enumerate(placed):
        if x < 0 or y < 0 or x + image.width > size or y + image.height > size:
            raise MappingError(f"drawing {i + 1} lies partly off the sheet")
        layers[i, y:y + image.height, x:x + image.width] = np.asarray(image.getchannel("A"))
    return layers


def crossing(layers, layout):
    """Per drawing: whether any of its alpha lies outside its own cell."""
    out = []
    for i, layer in enumerate(layers):
        x, y, w, h = cell_box(layout, i)
        out.append(bool(layer.sum(dtype=np.int64) > layer[y:y + h, x:x + w].sum(dtype=np.int64)))
    return out


def compose(index, layout, out, cache):
    sheet = sheets.compose(CONDITION, index, layout, cache)
    placed = sheets.placements(CONDITION, index, layout, cache)
    # The placements must be what the sheet was made of, or the layers
    # measure some other sheet.
    again = Image.new("RGBA", sheet.truth.size, (0, 0, 0, 0))
    for image, where in placed:
        again.alpha_composite(image, where)
    if again.tobytes() != sheet.truth.tobytes():
        raise MappingError(f"sheet {index + 1}: the placements do not make its true layer")
    layers = own_layers(placed, layout.size)
    picture_path, truth_path = sheets.save(sheet, out / "sheets")
    return Composed(sheet, f"{CONDITION.name}-{index + 1}", picture_path, truth_path, layers,
                    crossing(layers, layout))


def window(plane, layout, index):
    """The sheet pixels under stamp `index`'s pixels: its cell at
    (CELL_LEFT, CELL_TOP), and what lies around the cell around it; zero off
    the sheet."""
    x, y, _, _ = cell_box(layout, index)
    x0, y0 = x - CELL_LEFT, y - CELL_TOP
    out = np.zeros((STAMP_H, STAMP_W) + plane.shape[2:], plane.dtype)
    h, w = plane.shape[:2]
    sx0, sy0 = max(x0, 0), max(y0, 0)
    sx1, sy1 = min(x0 + STAMP_W, w), min(y0 + STAMP_H, h)
    out[sy0 - y0:sy1 - y0, sx0 - x0:sx1 - x0] = plane[sy0:sy1, sx0:sx1]
    return out


def read_alpha(path):
    with Image.open(path) as image:
        rgba = image.convert("RGBA")
    if rgba.size != (STAMP_W, STAMP_H):
        raise MappingError(f"{path} is {rgba.size[0]}x{rgba.size[1]}, not {STAMP_W}x{STAMP_H}")
    return np.asarray(rgba)[..., 3]


def check_mapping(composed, mode, alphas):
    """That each stamp pixel shows the sheet pixel `window` puts under it,
    unscaled, on the --no-key run: a stamp's alpha is 0 or the truth's
    wherever it is; and a cell that no other drawing enters, and whose own
    drawing stays inside it (every cell, cut by the grid), is the truth's
    cell exactly, nothing around it. Returns how many cells were compared
    whole."""
    layout = composed.sheet.layout
    truth = np.asarray(composed.sheet.truth)[..., 3]
    compared = 0
    for i, alpha in enumerate(alphas):
        under = window(truth, layout, i)
        stray = (alpha != 0) & (alpha != under)
        if stray.any():
            sy, sx = np.argwhere(stray)[0]
            raise MappingError(f"{composed.stem} {mode} stamp {i + 1}: alpha {alpha[sy, sx]} at "
                               f"({sx}, {sy}) where the truth under it has {under[sy, sx]}")
        x, y, w, h = cell_box(layout, i)
        others = np.delete(composed.layers, i, axis=0)[:, y:y + h, x:x + w]
        if mode == "grid" or (not composed.crosses[i] and not others.any()):
            cell_only = np.zeros_like(truth)
            cell_only[y:y + h, x:x + w] = truth[y:y + h, x:x + w]
            if not np.array_equal(alpha, window(cell_only, layout, i)):
                raise MappingError(f"{composed.stem} {mode} stamp {i + 1} is not its cell of "
                                   "the truth at its middle")
            compared += 1
    return compared


def measure(composed, kind, alphas):
    """Per drawing the share of it its own stamp lost, per stamp the pixels
    of other drawings it received. On the truth a drawing's pixels weigh
    their alpha and a stamp shows what has any alpha; on the green sheet
    each pixel of alpha >= MEMBER_ALPHA counts once, on either side."""
    layout = composed.sheet.layout
    least = 1 if kind == "truth" else MEMBER_ALPHA
    members = composed.layers >= least
    weights = composed.layers.astype(np.int64) if kind == "truth" else members.astype(np.int64)
    crowd = members.sum(axis=0, dtype=np.int16)  # drawings each sheet pixel belongs to
    lost, received = [], []
    for i, alpha in enumerate(alphas):
        shown = alpha >= least
        mine = window(weights[i], layout, i)
        total = weights[i].sum()
        # Whatever of the drawing falls outside the stamp is lost too.
        lost.append(float((total - mine[shown].sum()) / total) if total else 0.0)
        own = window(members[i], layout, i)
        others = window(crowd, layout, i) - own > 0
        received.append(int((shown & others & ~own).sum()))
    return lost, received


def run_cli(cli, composed, kind, mode, folder):
    layout = composed.sheet.layout
    count = layout.rows * layout.cols
    command = [str(cli)] + (["--no-key"] if kind == "truth" else [])
    command += ["-g", f"{layout.rows}x{layout.cols}", "-n", str(count), "--cells", mode,
                "-o", str(folder),
                str(composed.truth_path if kind == "truth" else composed.picture_path)]
    start = time.monotonic()
    done = subprocess.run(command, capture_output=True, text=True)
    seconds = time.monotonic() - start
    if done.returncode != 0:
        raise methods.RunError(f"{' '.join(command)} exited {done.returncode}: "
                               f"{done.stderr.strip()[-500:]}")
    warnings = [line for line in done.stderr.splitlines() if line.startswith("warning:")]
    stamps = [folder / f"stamp_{i:02d}.png" for i in range(1, count + 1)]
    absent = [p.name for p in stamps if not p.exists()]
    if absent:
        raise methods.RunError(f"{folder} lacks {', '.join(absent)}")
    return stamps, warnings, seconds


def work_on(job, cli, out):
    """One CLI run of one sheet and its numbers."""
    composed, kind, mode = job
    folder = out / "runs" / composed.stem / f"{kind}-{mode}"
    stamps, warnings, seconds = run_cli(cli, composed, kind, mode, folder)
    alphas = [read_alpha(path) for path in stamps]
    compared = check_mapping(composed, mode, alphas) if kind == "truth" else None
    lost, received = measure(composed, kind, alphas)
    sheet = composed.sheet
    return {
        "sheet": composed.stem, "grid": f"{sheet.layout.rows}x{sheet.layout.cols}",
        "input": kind, "mode": mode, "seconds": round(seconds, 3),
        "warnings": len(warnings), "warning_lines": warnings, "cells_compared": compared,
        "folder": str(folder),
        "drawings": [{"drawing": i + 1, "art": sheet.art_names[i], "kind": sheet.art_kinds[i],
                      "crosses": composed.crosses[i], "lost": lost[i]}
                     for i in range(len(lost))],
        "stamps": [{"stamp": i + 1, "received": r} for i, r in enumerate(received)],
    }


def run_all(jobs, cli, out, parallel):
    """Every run's record and every failed run, in the order of `jobs`."""
    records, errors = [], []
    with ThreadPoolExecutor(max_workers=max(1, parallel)) as pool:
        futures = [pool.submit(work_on, job, cli, out) for job in jobs]
        for done, (future, (composed, kind, mode)) in enumerate(zip(futures, jobs), start=1):
            try:
                records.append(future.result())
            except methods.RunError as error:
                errors.append({"sheet": composed.stem, "input": kind, "mode": mode,
                               "error": str(error)})
            except MappingError as error:
                # The numbers would compare the wrong pixels: none are better.
                sys.exit(f"cells_bench: a stamp does not map onto its sheet as measured: {error}")
            print(f"  [{done}/{len(jobs)}] {composed.stem} {kind} {mode}", file=sys.stderr)
    return records, errors


def summarise(records):
    """Per input and mode: the drawings' losses and the stamps' receipts over
    every sheet."""
    summary = {}
    for kind in INPUTS:
        summary[kind] = {}
        for mode in MODES:
            mine = [r for r in records if r["input"] == kind and r["mode"] == mode]
            if not mine:
                continue
            drawings = [d for r in mine for d in r["drawings"]]
            crossing_lost = [d["lost"] for d in drawings if d["crosses"]]
            received = [s["received"] for r in mine for s in r["stamps"]]
            summary[kind][mode] = {
                "sheets": len(mine),
                "drawings": len(drawings),
                "crossing": len(crossing_lost),
                "mean_lost_crossing": float(np.mean(crossing_lost)) if crossing_lost else 0.0,
                "max_lost_crossing": max(crossing_lost, default=0.0),
                "mean_lost_all": float(np.mean([d["lost"] for d in drawings])),
                "max_lost_all": max(d["lost"] for d in drawings),
                "stamps": len(received),
                "stamps_receiving": sum(1 for r in received if r > 0),
                "received_total": sum(received),
                "received_mean": sum(received) / len(received),
                "received_max": max(received),
                "warnings": sum(r["warnings"] for r in mine),
            }
    return summary


def percent(share):
    return f"{share * 100:.2f}%"


def print_tables(summary, errors):
    for kind, described in INPUTS.items():
        print(f"\n## {kind}: {described}\n")
        print("| cells | drawings crossing | mean lost, crossing | max lost, crossing | "
              "mean lost, all | max lost, all | stamps receiving | received px | mean px per stamp | "
              "max px per stamp | warnings |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
        for mode in MODES:
            got = summary[kind].get(mode)
            if got is None:
                print(f"| {mode} | failed | | | | | | | | | |")
                continue
            print(f"| {mode} | {got['crossing']} of {got['drawings']} | "
                  f"{percent(got['mean_lost_crossing'])} | {percent(got['max_lost_crossing'])} | "
                  f"{percent(got['mean_lost_all'])} | {percent(got['max_lost_all'])} | "
                  f"{got['stamps_receiving']} of {got['stamps']} | {got['received_total']} | "
                  f"{got['received_mean']:.1f} | {got['received_max']} | {got['warnings']} |")
    for error in errors:
        print(f"\nerror: {error['sheet']} {error['input']} {error['mode']}: {error['error']}")


def stamp_tile(path, label):
    """A stamp over the backdrop, its cell outlined under it, and a label."""
    with Image.open(path) as image:
        stamp = image.convert("RGBA")
    tile = Image.new("RGBA", (STAMP_W, STAMP_H + LABEL_H), BACKDROP + (255,))
    draw = ImageDraw.Draw(tile)
    draw.text((2, 2), label, fill=(220, 220, 220))
    draw.rectangle((CELL_LEFT, LABEL_H + CELL_TOP, CELL_LEFT + CELL - 1,
                    LABEL_H + CELL_TOP + CELL - 1), outline=CELL_OUTLINE)
    tile.alpha_composite(stamp, (0, LABEL_H))
    return tile.convert("RGB")


def contact_picture(record, layout, path):
    """One run's stamps laid out as their cells lie on the sheet."""
    width = layout.cols * (STAMP_W + GAP) + GAP
    height = LABEL_H + layout.rows * (STAMP_H + LABEL_H + GAP) + GAP
    picture = Image.new("RGB", (width, height), (20, 20, 20))
    ImageDraw.Draw(picture).text(
        (GAP, 2), f"{record['sheet']}, {record['input']} ({INPUTS[record['input']]}), "
                  f"--cells {record['mode']}: stamps over #333, each cell outlined",
        fill=(255, 255, 0))
    for drawing, stamp in zip(record["drawings"], record["stamps"]):
        row, col = divmod(stamp["stamp"] - 1, layout.cols)
        label = (f"{stamp['stamp']:02d} {'crosses' if drawing['crosses'] else 'inside'}  "
                 f"lost {percent(drawing['lost'])}  received {stamp['received']} px")
        folder = Path(record["folder"])
        tile = stamp_tile(folder / f"stamp_{stamp['stamp']:02d}.png", label)
        picture.paste(tile, (GAP + col * (STAMP_W + GAP),
                             LABEL_H + row * (STAMP_H + LABEL_H + GAP)))
    path.parent.mkdir(parents=True, exist_ok=True)
    picture.save(path)


def save_pictures(records, composed, out):
    """Per mode, the green sheet's stamps (the real use) of the sheet with the
    most crossing drawings."""
    shown = max(composed, key=lambda c: sum(c.crosses))
    written = []
    for mode in MODES:
        record = next((r for r in records if r["sheet"] == shown.stem
                       and r["input"] == "green" and r["mode"] == mode), None)
        if record is None:
            continue
        path = out / "pictures" / f"{shown.stem}_green_{mode}.png"
        contact_picture(record, shown.sheet.layout, path)
        written.append(str(path))
    return written


def main():
    args = parse_args()
    check_tools(args)
    cli = args.cli.resolve()
    out = args.out.resolve()
    work_folder.clear(out, OWN_ENTRIES)

    layouts = QUICK_LAYOUTS if args.quick else LAYOUTS
    start = time.monotonic()
    cache = {}
    try:
        composed = [compose(i, layout, out, cache) for i, layout in enumerate(layouts)]
    except MappingError as error:
        sys.exit(f"cells_bench: {error}")
    jobs = [(c, kind, mode) for c in composed for kind in INPUTS for mode in MODES]
    print(f"{len(composed)} sheets, {len(jobs)} runs", file=sys.stderr)
    records, errors = run_all(jobs, cli, out, args.jobs)
    elapsed = time.monotonic() - start

    summary = summarise(records)
    print(f"# Drawings over the cells' borders: {len(composed)} sheets of {CELL} px cells, "
          f"{len(records)} runs, {elapsed:.0f} s")
    print(f"\nCLI: {args.cli}")
    print("\nLost: the share of a drawing missing from its own stamp (alpha-weighted on the "
          "truth). Received: stamp pixels of other drawings.")
    print_tables(summary, errors)

    written = save_pictures(records, composed, out)
    json_path = args.json or out / "cells.json"
    json_path.parent.mkdir(parents=True, exist_ok=True)
    json_path.write_text(json.dumps({
        "cli": str(args.cli), "quick": args.quick, "seconds": round(elapsed, 1),
        "cell": CELL, "member_alpha": MEMBER_ALPHA, "inputs": INPUTS,
        "layouts": [vars(layout) for layout in layouts], "summary": summary,
        "errors": errors, "pictures": written, "runs": records}, indent=1) + "\n")
    print(f"\nNumbers: {json_path}\nPictures: {', '.join(written) or 'none'}")


if __name__ == "__main__":
    main()
