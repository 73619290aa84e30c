"""What the quality benchmarks share before they start: the art and the CLI
they need, and a work folder cleared of what an earlier run of theirs made."""
import shutil
import sys

import art


def require_art_and_cli(bench, cli):
    """Exits naming what is missing: the art's packages, or the CLI."""
    missing = art.missing_packages()
    if missing:
        sys.exit(f"{bench}: the art is missing ({' '.join(missing)}); "
                 "run scripts/install-deps bench-quality")
    if not cli.exists():
        sys.exit(f"{bench}: no CLI at {cli}; build it or give --cli")


def clear(out, own_entries):
    """Makes `out` and removes only the entries a run makes anew, never
    anything else a user keeps there."""
    out.mkdir(parents=True, exist_ok=True)
    for entry in own_entries:
        path = out / entry
        if path.is_dir():
            shutil.rmtree(path)
        elif path.exists():
            path.unlink()
