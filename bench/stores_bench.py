#!/usr/bin/env python3
"""Each store's package on the sample sheet and on third-party-art sheets.

Makes every store's package (panelquill-cli --store NAME) from
examples/sample_sheet.png and from the sheets that bench/quality composes
from packaged art (its "clean" and "glow-clean" conditions: drawings, then
glows and gradients, over pure green), and prints per store and input: the
bytes per sticker (median and largest) against the store's limit, the
qualities the byte-limit search settled on (as the CLI reports them), and
the time per sticker of the whole CLI process. Then it times the whole CLI
making --store line,telegram,whatsapp in one run against the three stores
in three runs, and against one LINE run, on the same sheets and in the same
loop (so that a shared machine's load meets both alike), with the CPU time
those runs take: the run of three's CPU time over a given share of a LINE
run's time is the cores it would keep busy on average to take no longer,
which says how near that share comes to what the machine's cores can do.
Exits 0 whatever the figures.
"""
import argparse
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parent
sys.path.insert(0, str(HERE / "quality"))

STORES = ("line", "line-emoji", "telegram", "whatsapp", "signal", "discord")
NOTE = re.compile(r"^note: (.*): (.*), (\d+) of (\d+) bytes$")
LIMITS = {"line": 1_000_000, "line-emoji": 1_000_000, "telegram": 512_000,
          "whatsapp": 100_000, "signal": 307_200, "discord": 512_000}
CONDITIONS = ("clean", "glow-clean")
TRIO = "line,telegram,whatsapp"
# The run of three's time it is held to, in LINE runs.
TRIO_TARGET = 1.5


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", type=Path, default=REPO / "build/cli/panelquill-cli")
    parser.add_argument("--runs", type=int, default=5, help="runs per timing (median)")
    parser.add_argument("--quick", action="store_true", help="one art sheet per condition")
    return parser.parse_args()


def art_sheets(folder, quick):
    """The composed sheets: (label, path, rows, cols)."""
    try:
        import art
        import sheets
    except ImportError as missing:
        print(f"stores_bench: {missing.name} is missing; run scripts/install-deps bench-quality")
        return []
    if art.missing_packages():
        print("stores_bench: the art is missing; run scripts/install-deps bench-quality")
        return []
    chosen = [c for c in sheets.CONDITIONS if c.name in CONDITIONS]
    layouts = sheets.QUICK_LAYOUTS if quick else sheets.LAYOUTS
    cache, out = {}, []
    for condition in chosen:
        for index, layout in enumerate(layouts):
            sheet = sheets.compose(condition, index, layout, cache)
            path, _ = sheets.save(sheet, folder)
            out.append((condition.name, path, layout.rows, layout.cols))
    return out


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run(cli, sheet, rows, cols, out, store):
    """The whole CLI's wall time, its CPU time (user and system), and its
    standard error."""
    cpu = children_cpu()
    started = time.perf_counter()
    done = subprocess.run([str(cli), "-g", f"{rows}x{cols}", "-n", str(rows * cols),
                           "--store", store, "-o", str(out), str(sheet)],
                          capture_output=True, text=True)
    seconds = time.perf_counter() - started
    if done.returncode != 0:
        raise RuntimeError(f"{store} on {sheet}: {done.stderr.strip()}")
    return seconds, children_cpu() - cpu, done.stderr


def sticker_records(store, out, err, stickers):
    """(bytes, quality) of each sticker of a one-store run."""
    notes = [NOTE.match(line) for line in err.splitlines()]
    notes = {Path(m.group(1)).name: (int(m.group(3)), m.group(2)) for m in notes if m}
    records = []
    for path in sorted(Path(out).iterdir()):
        if path.stem.replace("stamp_", "").isdigit():
            records.append(notes.get(path.name, (path.stat().st_size, "lossless")))
    assert len(records) == stickers, (store, out, len(records))
    return records


def qualities(records):
    """"8 lossless" or "5 lossless, 3 lossy (q 61-88)"."""
    lossless = sum(1 for _, q in records if q == "lossless")
    numbers = [int(m.group(1)) for _, q in records
               for m in [re.search(r"quality (\d+)", q)] if m]
    palettes = sum(1 for _, q in records if q.startswith("palette"))
    parts = [f"{lossless} lossless"] if lossless else []
    if numbers:
        parts.append(f"{len(numbers)} lossy (q {min(numbers)}-{max(numbers)})")
    if palettes:
        parts.append(f"{palettes} palette")
    return ", ".join(parts)


def per_store(cli, inputs, work):
    print("\n## Bytes per sticker, quality and time, per store\n")
    print("| input | store | stickers | bytes median | bytes max | limit | max / limit "
          "| quality settled on | ms per sticker |")
    print("|---|---|---|---|---|---|---|---|---|")
    for label, paths in inputs:
        for store in STORES:
            records, seconds, stickers = [], 0.0, 0
            for i, (sheet, rows, cols) in enumerate(paths):
                out = work / f"{label}-{i}-{store}"
                took, _, err = run(cli, sheet, rows, cols, out, store)
                n = min(rows * cols, rows * cols)
                records += sticker_records(store, out, err, n)
                seconds += took
                stickers += n
            sizes = [b for b, _ in records]
            largest = max(sizes)
            print(f"| {label} | {store} | {stickers} | {int(statistics.median(sizes))} "
                  f"| {largest} | {LIMITS[store]} | {largest / LIMITS[store]:.2f} "
                  f"| {qualities(records)} | {1000 * seconds / stickers:.1f} |")


def timing(cli, inputs, work, runs):
    print(f"\n## --store {TRIO} in one run against three runs (median of {runs})\n")
    print("| input | one LINE run (s) | one run of the three (s) | three runs (s) "
          "| one run / LINE run | one run / three runs | CPU of a LINE run (s) "
          f"| CPU of the three (s) | cores for {TRIO_TARGET}x |")
    print("|---|---|---|---|---|---|---|---|---|")
    for label, paths in inputs:
        line, trio, apart, cpu_line, cpu_trio = [], [], [], [], []
        for r in range(runs):
            t_line = t_trio = t_apart = c_line = c_trio = 0.0
            for i, (sheet, rows, cols) in enumerate(paths):
                base = work / f"t-{label}-{i}-{r}"
                wall, cpu, _ = run(cli, sheet, rows, cols, f"{base}-line", "line")
                t_line += wall
                c_line += cpu
                wall, cpu, _ = run(cli, sheet, rows, cols, f"{base}-trio", TRIO)
                t_trio += wall
                c_trio += cpu
                for store in TRIO.split(","):
                    t_apart += run(cli, sheet, rows, cols, f"{base}-{store}", store)[0]
            line.append(t_line)
            trio.append(t_trio)
            apart.append(t_apart)
            cpu_line.append(c_line)
            cpu_trio.append(c_trio)
        m_line, m_trio, m_apart, m_cpu_line, m_cpu_trio = (
            statistics.median(v) for v in (line, trio, apart, cpu_line, cpu_trio))
        # The cores the run of three would keep busy on average, start to
        # end, if it took the target's share of a LINE run.
        cores = m_cpu_trio / (TRIO_TARGET * m_line)
        print(f"| {label} | {m_line:.3f} | {m_trio:.3f} | {m_apart:.3f} "
              f"| {m_trio / m_line:.2f}x | {m_trio / m_apart:.2f}x | {m_cpu_line:.3f} "
              f"| {m_cpu_trio:.3f} | {cores:.1f} |")
    print(f"\nCores for {TRIO_TARGET}x: the cores the run of three would keep busy on average "
          f"if it took {TRIO_TARGET} times a LINE run (its CPU time over that time); this "
          f"machine has {os.cpu_count()}.")


def main():
    args = parse_args()
    if not args.cli.exists():
        sys.exit(f"stores_bench: no CLI at {args.cli}; run make build")
    with tempfile.TemporaryDirectory(prefix="stores-bench-") as scratch:
        work = Path(scratch)
        inputs = [("sample", [(REPO / "examples/sample_sheet.png", 3, 3)])]
        composed = art_sheets(work / "sheets", args.quick)
        for condition in CONDITIONS:
            paths = [(p, r, c) for name, p, r, c in composed if name == condition]
            if paths:
                inputs.append((f"art {condition} ({len(paths)} sheets)", paths))
        print(f"# Stores on {len(inputs)} inputs, CLI {args.cli}")
        per_store(args.cli, inputs, work)
        timing(args.cli, inputs, work, args.runs)


if __name__ == "__main__":
    main()
