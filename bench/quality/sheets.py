"""Sticker sheets with their ground truth.

A sheet is a grid of art, each picture scaled (on premultiplied colour, so its
own alpha stays true) and placed in its cell. The placed art over full
transparency is the true layer; the same layer over a background is the
sheet a keying method sees. Each condition is one kind of background (or of
placement), and every random choice comes from a fixed seed.
"""
import zlib
from dataclasses import dataclass

import numpy as np
from PIL import Image

import art

PURE_GREEN = (0, 255, 0)
OFF_KEY = [(8, 162, 24), (30, 220, 60)]
DRIFT_FROM, DRIFT_TO = (30, 220, 60), (10, 150, 30)
NOISE_SIGMA = 3.0
# How much darker the drift background gets in the sheet's corners.
VIGNETTE = 0.25
# How far art reaches over its cell's border on the crossing sheets, as a
# share of the cell.
CROSSING_MAX = 0.04
SEED = 20240617


@dataclass(frozen=True)
class Condition:
    name: str
    background: str  # "green", "offkey" or "drift"
    kinds: tuple
    key_auto: bool  # whether the keyed runs get --key auto
    jpeg_quality: int = 0  # 0: saved as PNG
    crossing: bool = False
    # Conditions of one group share their compositions; "" for the older
    # conditions, which keep the families they always had.
    group: str = ""

    # The offkey-png and JPEG conditions share their compositions, so that the
    # JPEG rows show what the compression alone costs.
    @property
    def family(self):
        if self.group:
            return self.group
        return "offkey" if self.background == "offkey" else self.name

    @property
    def green_art(self):
        """Whether all its art is green: where the key colour is close to the
        drawings' own."""
        return set(self.kinds) <= set(GREEN_KINDS)


MIXED = ("plain", "soft", "outlined")
CONDITIONS = [
    Condition("clean", "green", MIXED, key_auto=False),
    Condition("offkey-png", "offkey", MIXED, key_auto=True),
    Condition("offkey-jpeg-q95", "offkey", MIXED, key_auto=True, jpeg_quality=95),
    Condition("offkey-jpeg-q85", "offkey", MIXED, key_auto=True, jpeg_quality=85),
    Condition("drift", "drift", MIXED, key_auto=True),
    Condition("crossing", "green", MIXED, key_auto=False, crossing=True),
    Condition("green-art", "green", ("green",), key_auto=False),
]
# The older conditions above are measured against a recorded baseline; the ones
# below add kinds of art, each over pure green, over the dull greens as PNG
# and as JPEG (one group, as offkey-png and its JPEGs), and over the drift.
GREEN_KINDS = ("green", "green-outlined", "green-flat")
# Kinds that each get their own four conditions.
KINDS_APART = ("green-outlined", "green-flat", "glow")
JPEG_QUALITY = 90


def _conditions_for(kind):
    offkey = f"{kind}-offkey"
    return [
        Condition(f"{kind}-clean", "green", (kind,), key_auto=False),
        Condition(f"{offkey}-png", "offkey", (kind,), key_auto=True, group=offkey),
        Condition(f"{offkey}-jpeg", "offkey", (kind,), key_auto=True,
                  jpeg_quality=JPEG_QUALITY, group=offkey),
        Condition(f"{kind}-drift", "drift", (kind,), key_auto=True),
    ]


CONDITIONS += [c for kind in KINDS_APART for c in _conditions_for(kind)]


@dataclass(frozen=True)
class Layout:
    rows: int
    cols: int
    size: int  # the sheet is size x size


LAYOUTS = [Layout(3, 3, 1200), Layout(4, 4, 1600), Layout(3, 3, 1200), Layout(4, 4, 1600)]
QUICK_LAYOUTS = [Layout(3, 3, 1200)]


@dataclass
class Sheet:
    condition: Condition
    index: int
    layout: Layout
    truth: Image.Image  # RGBA, the art over full transparency
    picture: Image.Image  # RGB, the art over the background
    art_names: list  # one per cell, row by row
    art_kinds: list


def _rng(condition, index, purpose):
    return np.random.default_rng([SEED, zlib.crc32(condition.family.encode()), index,
                                  zlib.crc32(purpose.encode())])


def _art_order(condition, count, index):
    """Which art goes into each cell: the condition's pool in a seeded order,
    continued from sheet to sheet so that every picture comes up."""
    pool = art.of_kinds(condition.kinds)
    order = _rng(condition, 0, "order").permutation(len(pool))
    start = index * count
    return [pool[order[(start + i) % len(pool)]] for i in range(count)]


def _scaled(image, width, height):
    premultiplied = image.convert("RGBa").resize((width, height), Image.LANCZOS)
    return premultiplied.convert("RGBA")


def _fit_in(image, box_w, box_h):
    scale = min(box_w / image.width, box_h / image.height)
    return max(1, round(image.width * scale)), max(1, round(image.height * scale))


def _placement(cell, size, rng, reach):
    """Top-left corner of art of `size` in `cell`: near the centre, or, where
    `reach` names sides, over the cell's border on those sides."""
    x0, y0, cw, ch = cell
    w, h = size
    x = x0 + (cw - w) // 2 + int(rng.integers(-(cw - w) // 6, (cw - w) // 6 + 1))
    y = y0 + (ch - h) // 2 + int(rng.integers(-(ch - h) // 6, (ch - h) // 6 + 1))
    if "right" in reach:
        x = x0 + cw - w + round(rng.uniform(0, CROSSING_MAX) * cw)
    if "down" in reach:
        y = y0 + ch - h + round(rng.uniform(0, CROSSING_MAX) * ch)
    return x, y


def _crossing_sides(row, col, layout, rng):
    # Only towards the right and down: a neighbour never reaches back into the
    # margin that this cell's art crosses into.
    sides = [s for s, ok in (("right", col + 1 < layout.cols), ("down", row + 1 < layout.rows))
             if ok]
    if not sides:
        return ()
    pick = int(rng.integers(0, len(sides) + 1))
    return tuple(sides) if pick == len(sides) else (sides[pick],)


def _placed(condition, index, layout, images):
    """Each picture scaled and the top-left corner it goes to on the sheet,
    one per cell, row by row."""
    cw, ch = layout.size // layout.cols, layout.size // layout.rows
    rng = _rng(condition, index, "placement")
    placed = []
    for i, image in enumerate(images):
        row, col = divmod(i, layout.cols)
        share = rng.uniform(0.7, 0.85) if condition.crossing else rng.uniform(0.6, 0.85)
        size = _fit_in(image, cw * share, ch * share)
        reach = _crossing_sides(row, col, layout, rng) if condition.crossing else ()
        where = _placement((col * cw, row * ch, cw, ch), size, rng, reach)
        placed.append((_scaled(image, *size), where))
    return placed


def _true_layer(condition, index, layout, images):
    layer = Image.new("RGBA", (layout.size, layout.size), (0, 0, 0, 0))
    for image, where in _placed(condition, index, layout, images):
        layer.alpha_composite(image, where)
    return layer


def _background(condition, index, size):
    rng = _rng(condition, index, "background")
    if condition.background == "green":
        return np.broadcast_to(np.array(PURE_GREEN, np.float64), (size, size, 3))
    if condition.background == "offkey":
        base = np.broadcast_to(np.array(OFF_KEY[index % len(OFF_KEY)], np.float64),
                               (size, size, 3))
    else:
        base = _drift(size)
    return base + rng.normal(0.0, NOISE_SIGMA, (size, size, 3))


def _drift(size):
    """A diagonal gradient from DRIFT_FROM to DRIFT_TO, darker towards the
    corners, as uneven lighting leaves a painted or photographed backdrop."""
    axis = np.arange(size, dtype=np.float64) / max(size - 1, 1)
    t = (axis[None, :] + axis[:, None]) / 2
    start, end = np.array(DRIFT_FROM, np.float64), np.array(DRIFT_TO, np.float64)
    colour = start + (end - start) * t[..., None]
    r2 = ((axis[None, :] - 0.5) ** 2 + (axis[:, None] - 0.5) ** 2) / 0.5
    return colour * (1.0 - VIGNETTE * r2)[..., None]


def _over(layer, background):
    rgba = np.asarray(layer, dtype=np.float64)
    alpha = rgba[..., 3:4] / 255.0
    out = rgba[..., :3] * alpha + background * (1.0 - alpha)
    return Image.fromarray(np.clip(np.rint(out), 0, 255).astype(np.uint8), "RGB")


def _loaded(condition, index, layout, cache):
    """The art items of sheet `index`, one per cell, and their images."""
    items = _art_order(condition, layout.rows * layout.cols, index)
    for item in items:
        if item not in cache:
            cache[item] = art.load(item)
    return items, [cache[item] for item in items]


def compose(condition, index, layout, cache):
    """Sheet `index` of a condition. `cache` maps art items to loaded images."""
    items, images = _loaded(condition, index, layout, cache)
    truth = _true_layer(condition, index, layout, images)
    picture = _over(truth, _background(condition, index, layout.size))
    return Sheet(condition, index, layout, truth, picture, [art.name(i) for i in items],
                 [kind for kind, _, _ in items])


def placements(condition, index, layout, cache):
    """Where compose puts each picture of sheet `index`: per cell, row by
    row, the scaled picture (RGBA) and its top-left corner on the sheet, from
    which a picture's own layer can be told apart from its neighbours' where
    they meet."""
    _, images = _loaded(condition, index, layout, cache)
    return _placed(condition, index, layout, images)


def save(sheet, folder):
    """Writes the sheet (PNG, or JPEG with Pillow's default subsampling) and
    its true layer; returns both paths."""
    folder.mkdir(parents=True, exist_ok=True)
    stem = f"{sheet.condition.name}-{sheet.index + 1}"
    truth_path = folder / f"{stem}-truth.png"
    sheet.truth.save(truth_path)
    if sheet.condition.jpeg_quality:
        sheet_path = folder / f"{stem}.jpg"
        sheet.picture.save(sheet_path, quality=sheet.condition.jpeg_quality)
    else:
        sheet_path = folder / f"{stem}.png"
        sheet.picture.save(sheet_path)
    return sheet_path, truth_path
