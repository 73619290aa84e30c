#!/usr/bin/env python3
"""Picture quality of the keying, against ground truth.

Composes sticker sheets from third-party art (art.py) under several
conditions (sheets.py), makes stamps from each with panelquill-cli in its
default keying mode, with --clean-edges where the CLI has it, and with an
ImageMagick recipe as the peer, and scores every stamp against the truth: the
art's true layer through the same CLI with --no-key, so that cutting and
fitting are the same and only the keying differs. Prints Markdown tables,
writes the numbers as JSON and contact sheets of the worst stamps, and of
those where --clean-edges does worse than the default mode, as PNG. Exits 0 whether or not the targets are met: it reports.

baseline.json holds the figures of both keying modes (and the peer) per
condition, for the full run and for --quick (the first sheet of each
condition of the same run), so that a change to the keying can be told from
a change of the bench. It was written with the CLI of commit fd32b69, built
apart from the working tree:

    git worktree add /tmp/pq-base fd32b69
    cmake -S /tmp/pq-base -B /tmp/pq-base/build -DCMAKE_BUILD_TYPE=Release
    cmake --build /tmp/pq-base/build --target panelquill-cli -j2
    /usr/bin/python3 bench/quality/quality_bench.py \
        --cli /tmp/pq-base/build/cli/panelquill-cli --out /tmp/bench-base --write-baseline

--write-baseline rewrites it the same way from whichever CLI is given. The
older seven conditions are held to it; the others are compared only.
"""
import argparse
import datetime
import json
import re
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
CONDITION = {c.name: c for c in sheets.CONDITIONS}
# What --clean-edges is held to, per condition. PSNR: JPEG damages the colour
# of the art itself, so it gets a lower bar.
PSNR_TARGET_JPEG = 34.0
PSNR_TARGET_OTHERWISE = 40.0
SAD_SHARE_OF_PEER = 0.40
FRINGE_SHARE_OF_DEFAULT = 1 / 20
# Alpha missing from the art's opaque interior, as a share of that interior.
MISSING_SHARE_MAX = 0.001
# On green art the default mode's exact key eats into the drawings; the soft
# matte should leave at most this share of its alpha error.
SAD_SHARE_OF_DEFAULT_ON_GREEN = 1 / 3
# The conditions held to the baseline, and how far from it they may move.
BASELINE_HELD = ("clean", "offkey-png", "offkey-jpeg-q95", "offkey-jpeg-q85", "drift",
                 "crossing", "green-art")
BASELINE_TOLERANCE = 0.05
BASELINE = Path(__file__).with_name("baseline.json")
BASELINE_KEYS = ("stamps", "mean_sad", "psnr_db", "missing_share", "holes")
# A stamp where --clean-edges' alpha SAD is above the default mode's by more
# than both of these is listed: small differences are noise of the matte.
WORSE_SHARE = 0.05
WORSE_PIXELS = 50.0
WORSE_PER_PICTURE = 8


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
    parser.add_argument("--baseline", type=Path, default=BASELINE,
                        help="figures to compare against (default: %(default)s)")
    parser.add_argument("--write-baseline", action="store_true",
                        help="write this run's figures to --baseline, those of --quick "
                             "from its first sheets; needs a full run, not --quick")
    args = parser.parse_args()
    if args.write_baseline and args.quick:
        parser.error("--write-baseline takes the --quick figures from a full run's first "
                     "sheets; leave out --quick")
    return args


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


def _percent(share, digits=3):
    return "n/a" if share is None else f"{share * 100:.{digits}f}%"


def _change(now, was):
    """now against was as a signed share of was; None where either is exact
    (PSNR) or was is zero."""
    if now is None or was is None or was == 0:
        return None
    return (now - was) / was


def _within(now, was):
    """Whether `now` is within BASELINE_TOLERANCE of `was`, either way; an
    exact PSNR (None) only matches an exact one."""
    if now is None or was is None:
        return now is None and was is None
    return abs(now - was) <= BASELINE_TOLERANCE * abs(was)


def _baseline_target(got, was):
    """Whether clean-edges' SAD and PSNR stay within BASELINE_TOLERANCE of
    the baseline's, either way: a change is what this looks for."""
    if was is None:
        return _target(False, "no baseline")
    sad, psnr = _change(got["mean_sad"], was["mean_sad"]), _change(got["psnr_db"], was["psnr_db"])
    text = (f"SAD {'n/a' if sad is None else f'{sad:+.1%}'}, "
            f"PSNR {'n/a' if psnr is None else f'{psnr:+.1%}'}")
    return _target(_within(got["mean_sad"], was["mean_sad"])
                   and _within(got["psnr_db"], was["psnr_db"]), text)


def targets(table, errors, baseline):
    """Whether --clean-edges meets its targets, per condition. `baseline` is
    the recorded figures per condition and method, or None."""
    results = {}
    for name, row in table.items():
        got = row["methods"]
        if not {"clean-edges", "default", "peer"} <= got.keys():
            continue
        ce, default, peer = got["clean-edges"], got["default"], got["peer"]
        share = ce["mean_sad"] / peer["mean_sad"] if peer["mean_sad"] else float("inf")
        bar = PSNR_TARGET_JPEG if CONDITION[name].jpeg_quality else PSNR_TARGET_OTHERWISE
        psnr = ce["psnr_db"]
        fringe_bar = default["fringe"] * FRINGE_SHARE_OF_DEFAULT
        missing = ce["missing_share"]
        failed_runs = [e for e in errors if e["condition"] == name
                       and e["method"] == "clean-edges"]
        result = {
            "sad": _target(share <= SAD_SHARE_OF_PEER, f"{share:.0%} of peer"),
            "psnr": _target(psnr is None or psnr >= bar,
                            f"{'exact' if psnr is None else f'{psnr:.1f}'} (>= {bar:g} dB)"),
            "fringe": _target(ce["fringe"] == 0 or ce["fringe"] < fringe_bar,
                              f"{ce['fringe']} (< {fringe_bar:g})"),
            "holes": _target(ce["holes"] == 0, str(ce["holes"])),
            "missing": _target(missing is None or missing < MISSING_SHARE_MAX,
                               _percent(missing)),
        }
        if CONDITION[name].green_art:
            vs = ce["mean_sad"] / default["mean_sad"] if default["mean_sad"] else float("inf")
            result["vs_default"] = _target(vs <= SAD_SHARE_OF_DEFAULT_ON_GREEN,
                                           f"{vs:.0%} of default")
        if name in BASELINE_HELD:
            was = (baseline or {}).get(name, {}).get("clean-edges")
            result["baseline"] = _baseline_target(ce, was)
        result["runs"] = _target(not failed_runs, f"{len(failed_runs)} failed")
        results[name] = result
    return results


def fmt(value, digits=1):
    if value is None:
        return "exact"
    return f"{value:.{digits}f}" if isinstance(value, float) else str(value)


def print_kinds(kinds, chosen):
    print("\nBy kind of art, all conditions together:\n")
    print("| art | method | stamps | mean alpha SAD | colour PSNR dB | fringe px | halo px | "
          "holes px | missing |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    for kind, row in kinds.items():
        for method in chosen:
            got = row.get(method)
            if got:
                print(f"| {kind} | {method} | {got['stamps']} | {fmt(got['mean_sad'])} | "
                      f"{fmt(got['psnr_db'])} | {got['fringe']} | {got['halo']} | "
                      f"{got['holes']} | {_percent(got['missing_share'])} |")


TARGET_COLUMNS = [("sad", "SAD vs peer"), ("psnr", "PSNR"), ("fringe", "fringe"),
                  ("holes", "holes"), ("missing", "missing"),
                  ("vs_default", "SAD vs default (green art)"),
                  ("baseline", "vs baseline (older conditions)"), ("runs", "runs")]


def print_targets(results):
    if not results:
        print("\nTargets: not checked (no --clean-edges in this CLI, or its runs failed).")
        return
    print(f"\nTargets for clean-edges: alpha SAD <= {SAD_SHARE_OF_PEER:.0%} of the peer's; "
          f"colour PSNR >= {PSNR_TARGET_OTHERWISE:g} dB ({PSNR_TARGET_JPEG:g} on "
          "JPEG); fringe < 1/20 of default's; no holes; alpha missing from the art's "
          f"interior < {MISSING_SHARE_MAX:.1%}; on green art, alpha SAD <= "
          f"{SAD_SHARE_OF_DEFAULT_ON_GREEN:.0%} of default's; on the older conditions, "
          f"alpha SAD and PSNR within {BASELINE_TOLERANCE:.0%} of the baseline; every run "
          "succeeded. A dash: not held to that one.\n")
    print("| condition | " + " | ".join(head for _, head in TARGET_COLUMNS) + " |")
    print("|---" * (len(TARGET_COLUMNS) + 1) + "|")
    for name, result in results.items():
        cells = " | ".join(result[k]["text"] if k in result else "-" for k, _ in TARGET_COLUMNS)
        print(f"| {name} | {cells} |")
    passed = sum(t["pass"] for result in results.values() for t in result.values())
    total = sum(len(result) for result in results.values())
    print(f"\nclean-edges meets {passed} of {total} targets.")


def print_tables(table, kinds, results, chosen, fuzz):
    print("\n| condition | key | method | stamps | mean alpha SAD | alpha MSE | "
          "colour PSNR dB | fringe px | halo px | holes px | missing |")
    print("|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for name, row in table.items():
        for method in chosen:
            got = row["methods"].get(method)
            if got is None:
                print(f"| {name} | {row['key']} | {method} | 0 | failed | | | | | | |")
                continue
            key = row["key"] if method != "peer" else f"corner, fuzz {fuzz:g}%"
            print(f"| {name} | {key} | {method} | {got['stamps']} | {fmt(got['mean_sad'])} | "
                  f"{fmt(got['mean_alpha_mse'])} | {fmt(got['psnr_db'])} | {got['fringe']} | "
                  f"{got['halo']} | {got['holes']} | {_percent(got['missing_share'])} |")
    print_kinds(kinds, chosen)
    print_targets(results)


def _rounded(value):
    # Far finer than BASELINE_TOLERANCE, and short enough to read.
    return round(value, 6 if abs(value) < 1 else 3) if isinstance(value, float) else value


def baseline_figures(table):
    """What a baseline keeps of a condition table."""
    return {name: {method: {k: _rounded(got[k]) for k in BASELINE_KEYS}
                   for method, got in row["methods"].items()}
            for name, row in table.items()}


def _baseline_text(data):
    """JSON with each method's figures, and each list, on one line, so that a
    new baseline reads as a diff of the lines that changed."""
    text = json.dumps(data, indent=1)
    return re.sub(r"[{\[][^{}\[\]]*[}\]]", lambda m: " ".join(m.group(0).split()), text) + "\n"


def load_baseline(path, quick):
    """The recorded figures for a run like this one (full or --quick), per
    condition and method; None when there are none."""
    try:
        recorded = json.loads(path.read_text())
    except (OSError, ValueError):
        return None
    return recorded.get("quick" if quick else "full")


def write_baseline(path, args, version, records, chosen, table):
    """Writes the full run's figures and, from the first sheet of each
    condition, those a --quick run would give."""
    first = [r for r in records if r["sheet"] == f"{r['condition']}-1"]
    cli_version = subprocess.run([str(args.cli), "--version"], capture_output=True,
                                 text=True).stdout.strip()
    path.write_text(_baseline_text({
        "cli": str(args.cli), "cli_version": cli_version, "peer_version": version,
        "written": datetime.date.today().isoformat(),
        "held": list(BASELINE_HELD), "tolerance": BASELINE_TOLERANCE,
        "full": baseline_figures(table),
        "quick": baseline_figures(aggregate(first, chosen)),
    }))


def compare_baseline(table, baseline):
    """Each condition and method the baseline has: its figures then and now."""
    rows = []
    for name, row in table.items():
        for method, got in row["methods"].items():
            was = baseline.get(name, {}).get(method)
            if was:
                rows.append({"condition": name, "method": method, "was": was,
                             "now": {k: got[k] for k in BASELINE_KEYS}})
    return rows


def print_baseline(rows, path, quick):
    if rows is None:
        print(f"\nBaseline: none for a {'--quick' if quick else 'full'} run in {path}.")
        return
    print(f"\nAgainst the baseline ({path.name}, {'--quick' if quick else 'full'} run); "
          f"the older conditions are held to {BASELINE_TOLERANCE:.0%}:\n")
    print("| condition | method | SAD then | SAD now | change | PSNR then | PSNR now | change | "
          "missing then | missing now | holes then | holes now |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        was, now = r["was"], r["now"]
        sad, psnr = _change(now["mean_sad"], was["mean_sad"]), _change(now["psnr_db"],
                                                                          was["psnr_db"])
        print(f"| {r['condition']} | {r['method']} | {fmt(was['mean_sad'])} | "
              f"{fmt(now['mean_sad'])} | {'' if sad is None else f'{sad:+.1%}'} | "
              f"{fmt(was['psnr_db'])} | {fmt(now['psnr_db'])} | "
              f"{'' if psnr is None else f'{psnr:+.1%}'} | {_percent(was['missing_share'])} | "
              f"{_percent(now['missing_share'])} | {was['holes']} | {now['holes']} |")


def worse_stamps(records):
    """The stamps where clean-edges' alpha SAD is above the default mode's by
    more than WORSE_SHARE and WORSE_PIXELS, the most first."""
    default = {(r["condition"], r["sheet"], r["stamp"]): r for r in records
               if r["method"] == "default"}
    worse = []
    for ce in (r for r in records if r["method"] == "clean-edges"):
        d = default.get((ce["condition"], ce["sheet"], ce["stamp"]))
        if d is None:
            continue
        excess = ce["sad"] - d["sad"]
        if excess > WORSE_PIXELS and excess > WORSE_SHARE * d["sad"]:
            worse.append({key: ce[key] for key in ("condition", "sheet", "stamp", "art", "kind")}
                         | {"sad_default": d["sad"], "sad_clean_edges": ce["sad"],
                            "truth": ce["truth"], "default": d["output"],
                            "clean-edges": ce["output"]})
    worse.sort(key=lambda w: w["sad_clean_edges"] - w["sad_default"], reverse=True)
    return worse


def print_worse(worse, checked):
    if not checked:
        return
    print(f"\nStamps where clean-edges' alpha SAD is above the default's by more than "
          f"{WORSE_SHARE:.0%} and {WORSE_PIXELS:g} px: {len(worse)}")
    if not worse:
        return
    print("\n| condition | sheet | stamp | art | SAD default | SAD clean-edges |")
    print("|---|---|---:|---|---:|---:|")
    for w in worse:
        print(f"| {w['condition']} | {w['sheet']} | {w['stamp']} | {w['art']} | "
              f"{w['sad_default']:.0f} | {w['sad_clean_edges']:.0f} |")


def save_worse_pictures(worse, out):
    """Contact sheets of the stamps clean-edges does worse on, WORSE_PER_PICTURE
    to a picture: truth, default and clean-edges over dark grey and white."""
    written = []
    for page, at in enumerate(range(0, len(worse), WORSE_PER_PICTURE), start=1):
        chunk = worse[at:at + WORSE_PER_PICTURE]
        for w in chunk:
            w["label"] = (f"{w['sheet']} stamp {w['stamp']:02d}  {w['art']}  SAD default "
                          f"{w['sad_default']:.0f}  clean-edges {w['sad_clean_edges']:.0f}")
        path = out / "pictures" / f"clean-edges-worse-{page:02d}.png"
        pictures.contact_sheet(chunk, f"clean-edges worse than default ({page})", path,
                               pictures.BOTH_MODES)
        written.append(path)
    return written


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
    for r in numbers["stamps"] + numbers["worse"]:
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
    if args.write_baseline:
        write_baseline(args.baseline, args, version, records, chosen, table)
    baseline = load_baseline(args.baseline, args.quick)
    results = targets(table, errors, baseline)
    worse = worse_stamps(records)
    print(f"# Keying quality: {len(jobs)} sheets, {len(records)} stamps, {elapsed:.0f} s")
    print(f"\nCLI: {args.cli}\nPeer ({version}): {methods.peer_recipe(args.fuzz)}")
    print_tables(table, kinds, results, chosen, args.fuzz)
    compared = None if baseline is None else compare_baseline(table, baseline)
    if args.write_baseline:
        print(f"\nBaseline written: {args.baseline}")
    print_baseline(compared, args.baseline, args.quick)
    print_worse(worse, "clean-edges" in chosen)
    for error in errors:
        print(f"\nerror: {error['sheet']} {error['method']}: {error['error']}")

    written = save_pictures(records, chosen, args.worst, out) + save_worse_pictures(worse, out)
    json_path = args.json or out / "quality.json"
    json_path.parent.mkdir(parents=True, exist_ok=True)
    write_json(json_path, args, version, chosen, layouts, elapsed,
               {"conditions": table, "kinds": kinds, "targets": results,
                "baseline": {"path": str(args.baseline), "rows": compared},
                "worse": worse, "errors": errors, "stamps": records})
    print(f"\nNumbers: {json_path}\nPictures: {out / 'pictures'} ({len(written)} contact sheets)")


if __name__ == "__main__":
    main()
