#!/usr/bin/env python3
"""Picture quality of the keying, against ground truth.

Composes sticker sheets from third-party art (art.py) under several
conditions (sheets.py), makes stamps from each with panelquill-cli in its
default keying mode, with --clean-edges where the CLI has it, and with an
ImageMagick recipe as the peer, and scores every stamp against the truth: the
art's true layer through the same CLI with --no-key, so that cutting and
fitting are the same and only the keying differs. Prints Markdown tables,
writes the numbers as JSON and contact sheets of the worst stamps as PNG.
Exits 0 whether or not the targets are met: it reports.
"""
import argparse
import json
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

try:
    import numpy as np
    from PIL import Image
except ImportError as missing:
    sys.exit(f"quality_bench: {missing.name} is missing; run scripts/install-deps bench-quality")

import art
import methods
import pictures
import scores
import sheets
import work_folder

REPO = Path(__file__).resolve().parents[2]
METHODS = ("default", "clean-edges", "peer")
# Folders and files of the work folder that each run makes anew.
OWN_ENTRIES = ("sheets", "runs", "pictures", "quality.json")
# What --clean-edges is held to, per condition. PSNR: JPEG damages the colour
# of the art itself, so it gets a lower bar.
PSNR_TARGET = {"offkey-jpeg-q95": 34.0, "offkey-jpeg-q85": 34.0}
PSNR_TARGET_OTHERWISE = 40.0
SAD_SHARE_OF_PEER = 0.40
FRINGE_SHARE_OF_DEFAULT = 1 / 20


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", type=Path, default=REPO / "build/cli/panelquill-cli",
                        help="panelquill-cli to measure (default: %(default)s)")
    parser.add_argument("--convert", type=Path, default=Path("/usr/bin/convert"),
                        help="ImageMagick's convert, for the peer (default: %(default)s)")
    parser.add_argument("--out", type=Path, default=Path("bench-quality-output"),
                        help="work folder for sheets, stamps, pictures and JSON "
                             "(default: %(default)s)")
    parser.add_argument("--json", type=Path, help="where to write the numbers "
                                                  "(default: OUT/quality.json)")
    parser.add_argument("--quick", action="store_true",
                        help="one 3x3 sheet per condition instead of two 3x3 and two 4x4")
    parser.add_argument("--fuzz", type=float, default=12.0,
                        help="the peer's -fuzz in percent (default: %(default)g)")
    parser.add_argument("--worst", type=int, default=4,
                        help="stamps per contact sheet (default: %(default)d)")
    parser.add_argument("--jobs", type=int, default=2,
                        help="sheets worked on at once (default: %(default)d)")
    return parser.parse_args()


def check_tools(args):
    work_folder.require_art_and_cli("quality_bench", args.cli)
    try:
        version = subprocess.run([str(args.convert), "-version"], capture_output=True,
                                 text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        version = ""
    if "ImageMagick" not in version:
        sys.exit(f"quality_bench: {args.convert} is not ImageMagick's convert; "
                 "run scripts/install-deps bench-quality or give --convert")
    # "Version: ImageMagick 6.9.11-60 Q16 x86_64 ...": the name and number.
    return " ".join(version.split()[1:3])


def read_rgba(path):
    with Image.open(path) as image:
        return np.asarray(image.convert("RGBA"))


def run_method(method, tools, sheet, sheet_path, folder):
    layout, condition = sheet.layout, sheet.condition
    if method == "peer":
        return methods.peer(tools, sheet_path, layout, folder)
    return methods.ours(tools, sheet_path, layout, folder, key_auto=condition.key_auto,
                        clean_edges=(method == "clean-edges"))


def stamp_records(method, sheet, stem, outputs, truths):
    records = []
    for i, (output, truth) in enumerate(zip(outputs, truths)):
        numbers = scores.score(read_rgba(output), read_rgba(truth))
        records.append({
            "condition": sheet.condition.name, "method": method, "sheet": stem,
            "stamp": i + 1, "art": sheet.art_names[i], "kind": sheet.art_kinds[i], **numbers,
            "alpha_mse": numbers["alpha_se"] / numbers["pixels"],
            "psnr_db": scores.psnr(numbers["colour_se"], numbers["colour_n"]),
            "output": str(output), "truth": str(truth)})
    return records


def work_on(job, tools, chosen, out, cache):
    """Composes one sheet, makes its stamps every way and scores them.
    Returns the stamp records and the errors."""
    condition, index, layout = job
    sheet = sheets.compose(condition, index, layout, cache)
    stem = f"{condition.name}-{index + 1}"
    sheet_path, truth_path = sheets.save(sheet, out / "sheets")
    runs = out / "runs" / stem
    truths = methods.ours(tools, truth_path, layout, runs / "truth", no_key=True)
    records, errors = [], []
    for method in chosen:
        try:
            outputs = run_method(method, tools, sheet, sheet_path, runs / method)
        except methods.RunError as error:
            errors.append({"condition": condition.name, "sheet": stem, "method": method,
                           "error": str(error)})
            continue
        records += stamp_records(method, sheet, stem, outputs, truths)
    return records, errors


def aggregate(records, chosen):
    table = {}
    for condition in sheets.CONDITIONS:
        row = {"key": "auto" if condition.key_auto else "0,255,0", "methods": {}}
        for method in chosen:
            mine = [r for r in records if r["condition"] == condition.name
                    and r["method"] == method]
            if mine:
                row["methods"][method] = scores.pool(mine)
        table[condition.name] = row
    return table


def by_kind(records, chosen):
    """Each method's numbers per kind of art, over all conditions: which art
    the table's means come from."""
    return {kind: {method: scores.pool(mine) for method in chosen
                   if (mine := [r for r in records if r["kind"] == kind
                                and r["method"] == method])}
            for kind in art.KINDS}


def _target(passed, text):
    return {"pass": bool(passed), "text": ("PASS " if passed else "FAIL ") + text}


def targets(table, errors):
    """Whether --clean-edges meets its targets, per condition."""
    results = {}
    for name, row in table.items():
        got = row["methods"]
        if not {"clean-edges", "default", "peer"} <= got.keys():
            continue
        ce, default, peer = got["clean-edges"], got["default"], got["peer"]
        share = ce["mean_sad"] / peer["mean_sad"] if peer["mean_sad"] else float("inf")
        bar = PSNR_TARGET.get(name, PSNR_TARGET_OTHERWISE)
        psnr = ce["psnr_db"]
        fringe_bar = default["fringe"] * FRINGE_SHARE_OF_DEFAULT
        failed_runs = [e for e in errors if e["condition"] == name
                       and e["method"] == "clean-edges"]
        results[name] = {
            "sad": _target(share <= SAD_SHARE_OF_PEER, f"{share:.0%} of peer"),
            "psnr": _target(psnr is None or psnr >= bar,
                            f"{'exact' if psnr is None else f'{psnr:.1f}'} (>= {bar:g} dB)"),
            "fringe": _target(ce["fringe"] == 0 or ce["fringe"] < fringe_bar,
                              f"{ce['fringe']} (< {fringe_bar:g})"),
            "holes": _target(ce["holes"] == 0, str(ce["holes"])),
            "runs": _target(not failed_runs, f"{len(failed_runs)} failed"),
        }
    return results


def fmt(value, digits=1):
    if value is None:
        return "exact"
    return f"{value:.{digits}f}" if isinstance(value, float) else str(value)


def print_kinds(kinds, chosen):
    print("\nBy kind of art, all conditions together:\n")
    print("| art | method | stamps | mean alpha SAD | colour PSNR dB | fringe px | halo px | "
          "holes px |")
    print("|---|---|---:|---:|---:|---:|---:|---:|")
    for kind, row in kinds.items():
        for method in chosen:
            got = row.get(method)
            if got:
                print(f"| {kind} | {method} | {got['stamps']} | {fmt(got['mean_sad'])} | "
                      f"{fmt(got['psnr_db'])} | {got['fringe']} | {got['halo']} | "
                      f"{got['holes']} |")


def print_tables(table, kinds, results, chosen, fuzz):
    print("\n| condition | key | method | stamps | mean alpha SAD | alpha MSE | "
          "colour PSNR dB | fringe px | halo px | holes px |")
    print("|---|---|---|---:|---:|---:|---:|---:|---:|---:|")
    for name, row in table.items():
        for method in chosen:
            got = row["methods"].get(method)
            if got is None:
                print(f"| {name} | {row['key']} | {method} | 0 | failed | | | | | |")
                continue
            key = row["key"] if method != "peer" else f"corner, fuzz {fuzz:g}%"
            print(f"| {name} | {key} | {method} | {got['stamps']} | {fmt(got['mean_sad'])} | "
                  f"{fmt(got['mean_alpha_mse'])} | {fmt(got['psnr_db'])} | {got['fringe']} | "
                  f"{got['halo']} | {got['holes']} |")
    print_kinds(kinds, chosen)
    if not results:
        print("\nTargets: not checked (no --clean-edges in this CLI, or its runs failed).")
        return
    print(f"\nTargets for clean-edges: alpha SAD <= {SAD_SHARE_OF_PEER:.0%} of the peer's; "
          f"colour PSNR >= {PSNR_TARGET_OTHERWISE:g} dB ({min(PSNR_TARGET.values()):g} on "
          "JPEG); fringe < 1/20 of default's; no holes; every run succeeded.\n")
    print("| condition | SAD vs peer | PSNR | fringe | holes | runs |")
    print("|---|---|---|---|---|---|")
    for name, result in results.items():
        cells = " | ".join(result[k]["text"] for k in ("sad", "psnr", "fringe", "holes", "runs"))
        print(f"| {name} | {cells} |")
    passed = sum(t["pass"] for result in results.values() for t in result.values())
    total = sum(len(result) for result in results.values())
    print(f"\nclean-edges meets {passed} of {total} targets.")


def save_pictures(records, chosen, worst, out):
    written = []
    for condition in sheets.CONDITIONS:
        for method in chosen:
            mine = [r for r in records if r["condition"] == condition.name
                    and r["method"] == method]
            mine.sort(key=lambda r: r["sad"], reverse=True)
            for r in mine[:worst]:
                r["label"] = (f"{r['sheet']} stamp {r['stamp']:02d}  {r['art']}  "
                              f"SAD {r['sad']:.0f}  fringe {r['fringe']}  halo {r['halo']}  "
                              f"holes {r['holes']}")
            path = out / "pictures" / f"{condition.name}_{method}.png"
            pictures.contact_sheet(mine[:worst], f"{condition.name}, {method}: worst by "
                                                 "alpha SAD", path)
            if mine:
                written.append(path)
    return written


def run_all(jobs, tools, chosen, out, parallel):
    """Every sheet's stamp records and failed runs, in the order of `jobs`."""
    records, errors, cache = [], [], {}
    with ThreadPoolExecutor(max_workers=max(1, parallel)) as pool:
        futures = [pool.submit(work_on, job, tools, chosen, out, cache) for job in jobs]
        for done, (future, (condition, index, _)) in enumerate(zip(futures, jobs), start=1):
            try:
                got, failed = future.result()
            except methods.RunError as error:
                # Without the truth there is nothing to score against.
                sys.exit(f"quality_bench: the --no-key run for the truth failed: {error}")
            records += got
            errors += failed
            print(f"  [{done}/{len(jobs)}] {condition.name}-{index + 1}", file=sys.stderr)
    return records, errors


def write_json(path, args, version, chosen, layouts, elapsed, numbers):
    for r in numbers["stamps"]:
        r.pop("label", None)
    path.write_text(json.dumps({
        "cli": str(args.cli), "peer": methods.peer_recipe(args.fuzz), "peer_version": version,
        "methods": chosen, "quick": args.quick, "seconds": round(elapsed, 1),
        "layouts": [vars(layout) for layout in layouts], **numbers}, indent=1) + "\n")


def main():
    args = parse_args()
    version = check_tools(args)
    has_clean_edges = methods.cli_supports(args.cli, "--clean-edges")
    chosen = [m for m in METHODS if m != "clean-edges" or has_clean_edges]
    tools = methods.Tools(args.cli.resolve(), args.convert, args.fuzz)
    out = args.out.resolve()
    work_folder.clear(out, OWN_ENTRIES)

    layouts = sheets.QUICK_LAYOUTS if args.quick else sheets.LAYOUTS
    jobs = [(c, i, layout) for c in sheets.CONDITIONS for i, layout in enumerate(layouts)]
    print(f"{len(jobs)} sheets, methods: {', '.join(chosen)}"
          + ("" if has_clean_edges else " (this CLI has no --clean-edges)"), file=sys.stderr)
    start = time.monotonic()
    records, errors = run_all(jobs, tools, chosen, out, args.jobs)
    elapsed = time.monotonic() - start

    table = aggregate(records, chosen)
    kinds = by_kind(records, chosen)
    results = targets(table, errors)
    print(f"# Keying quality: {len(jobs)} sheets, {len(records)} stamps, {elapsed:.0f} s")
    print(f"\nCLI: {args.cli}\nPeer ({version}): {methods.peer_recipe(args.fuzz)}")
    print_tables(table, kinds, results, chosen, args.fuzz)
    for error in errors:
        print(f"\nerror: {error['sheet']} {error['method']}: {error['error']}")

    written = save_pictures(records, chosen, args.worst, out)
    json_path = args.json or out / "quality.json"
    json_path.parent.mkdir(parents=True, exist_ok=True)
    write_json(json_path, args, version, chosen, layouts, elapsed,
               {"conditions": table, "kinds": kinds, "targets": results, "errors": errors,
                "stamps": records})
    print(f"\nNumbers: {json_path}\nPictures: {out / 'pictures'} ({len(written)} contact sheets)")


if __name__ == "__main__":
    main()
