#!/usr/bin/env python3
"""How often `panelquill-cli check` warns of what keying left, on the quality
benchmark's stamps.

Reads a work folder that quality_bench.py filled (runs/<sheet>/<method>/ and
quality.json) and runs `check` on every truth, default and clean-edges folder
of it, with one CLI or several (to compare a rule before and after a change).
Counts, per method and kind of art, the stamps whose line carries each rule's
warning: the key colour's fringe and the drawing's inside made transparent.
The truth is third-party art through --no-key, so every warning on it is a
false one; default-mode stamps of plain art over green keep a rim of the key;
a clean-edges stamp's real fringe is in quality.json ("fringe", in pixels
greener than the truth). Prints Markdown tables; with --list, also each
truth and clean-edges stamp warned of. Exits 0 whatever the numbers.
"""
import argparse
import collections
import json
import re
import subprocess
import sys
from pathlib import Path

METHODS = ("default", "clean-edges", "truth")
RULES = {
    "fringe": re.compile(r"WARN an? \w+ fringe along the drawing's edge"),
    "inside": re.compile(r"WARN the inside of the drawing is transparent"),
}
STAMP_LINE = re.compile(r"stamp_(\d+)\.png: (.*)")


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("work", type=Path, help="quality_bench.py's --out folder")
    parser.add_argument("--cli", type=Path, action="append", required=True,
                        help="a panelquill-cli to check with; give it more than once to compare")
    parser.add_argument("--list", action="store_true",
                        help="also name each truth and clean-edges stamp warned of")
    return parser.parse_args()


def checked_lines(cli, folder):
    """Each stamp's number and the rest of its line in `check`'s output."""
    out = subprocess.run([str(cli), "check", str(folder)], capture_output=True, text=True).stdout
    for line in out.splitlines():
        match = STAMP_LINE.match(line)
        if match:
            yield int(match.group(1)), match.group(2)


def survey(cli, work, stamps):
    """(method, kind, rule) -> [warned, stamps], and the truth and clean-edges
    stamps warned of."""
    tally = collections.defaultdict(lambda: [0, 0])
    warned = []
    sheets = sorted({s["sheet"] for s in stamps.values()})
    for sheet in sheets:
        for method in METHODS:
            for number, text in checked_lines(cli, work / "runs" / sheet / method):
                stamp = stamps.get((sheet, number))
                if stamp is None:
                    continue
                for rule, pattern in RULES.items():
                    hit = pattern.search(text) is not None
                    for kind in (stamp["kind"], "all"):
                        tally[(method, kind, rule)][0] += hit
                        tally[(method, kind, rule)][1] += 1
                    if hit and method != "default":
                        warned.append((rule, method, sheet, number, stamp["art"],
                                       stamp["fringe"][method]))
    return tally, warned


def main():
    args = parse_args()
    data = json.loads((args.work / "quality.json").read_text())
    # The kind of art and the art of each stamp, and its fringe per method.
    stamps = {}
    for s in data["stamps"]:
        entry = stamps.setdefault((s["sheet"], s["stamp"]),
                                  {"sheet": s["sheet"], "kind": s["kind"], "art": s["art"],
                                   "fringe": {"truth": 0}})
        entry["fringe"][s["method"]] = s["fringe"]
    kinds = ["all"] + sorted({s["kind"] for s in stamps.values()})

    print(f"# check on {len(stamps)} stamps of {args.work}\n")
    for rule in RULES:
        print(f"## {rule}: stamps warned of / stamps\n")
        print("| CLI | method | " + " | ".join(kinds) + " |")
        print("|---|---|" + "---:|" * len(kinds))
        listed = []
        for cli in args.cli:
            tally, warned = survey(cli, args.work, stamps)
            for method in METHODS:
                cells = [f"{tally[(method, k, rule)][0]}/{tally[(method, k, rule)][1]}"
                         for k in kinds]
                print(f"| {cli} | {method} | " + " | ".join(cells) + " |")
            listed += [(cli,) + w[1:] for w in warned if w[0] == rule]
        print()
        if args.list and listed:
            print("| CLI | method | sheet | stamp | art | bench fringe px |")
            print("|---|---|---|---:|---|---:|")
            for cli, method, sheet, number, art, fringe in listed:
                print(f"| {cli} | {method} | {sheet} | {number} | {art} | {fringe} |")
            print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
