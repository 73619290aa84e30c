"""How far a stamp is from its ground truth.

Both are RGBA canvases of the same size with straight (not premultiplied)
colour, alpha and colour in 0..255. A stamp's numbers are sums, so that a
condition's numbers can pool them.
"""
import math

import numpy as np

# How far from the truth's boundary an output pixel still counts as edge.
EDGE_REACH = 2
# Greener than the truth by more than this counts as green fringe ...
FRINGE_EXCESS = 24
# ... on a pixel at least this opaque in the output.
FRINGE_MIN_ALPHA = 16
# An output pixel at least this opaque where the truth is empty is halo.
HALO_MIN_ALPHA = 32
# Inside the art (opaque in the truth, EDGE_REACH pixels in from its edge), an
# output pixel less opaque than this is a hole. Holes count the pixels keyed
# through; "missing" adds up the alpha lost there, however little per pixel,
# so that a faint see-through patch in green art shows too.
HOLE_MAX_ALPHA = 200


def _dilate(mask, reach):
    """Every pixel within `reach` (chessboard distance) of one set in `mask`."""
    padded = np.pad(mask, reach, constant_values=False)
    out = np.zeros_like(mask)
    h, w = mask.shape
    for dy in range(2 * reach + 1):
        for dx in range(2 * reach + 1):
            out |= padded[dy:dy + h, dx:dx + w]
    return out


def _erode(mask, reach):
    # Outside the canvas counts as unset: art cut by the canvas edge has an
    # edge there too.
    return ~_dilate(~mask, reach)


def _greenness(rgb):
    """How much green stands out over red and blue."""
    return rgb[..., 1] - np.maximum(rgb[..., 0], rgb[..., 2])


def score(output, truth):
    """The numbers of one stamp. `output` and `truth` are HxWx4 uint8 arrays."""
    if output.shape != truth.shape:
        raise ValueError(f"stamp is {output.shape[1]}x{output.shape[0]}, "
                         f"its truth {truth.shape[1]}x{truth.shape[0]}")
    out = output.astype(np.float64)
    tru = truth.astype(np.float64)
    a_out, a_tru = out[..., 3], tru[..., 3]
    empty = truth[..., 3] == 0

    diff = a_out - a_tru
    covered = ~empty
    colour_error = (out[..., :3] * a_out[..., None] - tru[..., :3] * a_tru[..., None]) / 255.0

    # Truth colour means nothing where the truth is empty: count it as grey.
    truth_green = np.where(empty, 0.0, _greenness(tru))
    # Edge: where the truth is partly transparent, and where the output shows
    # something within EDGE_REACH of the truth's boundary, on either side of
    # it: the rim a keyer leaves. Background left further out is halo.
    boundary = _dilate(empty, EDGE_REACH) & _dilate(covered, EDGE_REACH)
    soft = (truth[..., 3] > 0) & (truth[..., 3] < 255)
    edge = soft | (boundary & (output[..., 3] > 0))
    greener = _greenness(out) - truth_green > FRINGE_EXCESS
    fringe = edge & greener & (output[..., 3] >= FRINGE_MIN_ALPHA)

    inside = _erode(truth[..., 3] == 255, EDGE_REACH)
    return {
        "sad": float(np.abs(diff).sum() / 255.0),
        "alpha_se": float((diff ** 2).sum()),
        "pixels": int(diff.size),
        "colour_se": float((colour_error[covered] ** 2).sum()),
        "colour_n": int(covered.sum() * 3),
        "fringe": int(fringe.sum()),
        "halo": int((empty & (output[..., 3] >= HALO_MIN_ALPHA)).sum()),
        "holes": int((inside & (output[..., 3] < HOLE_MAX_ALPHA)).sum()),
        "missing": float((255.0 - a_out[inside]).sum() / 255.0),
        "interior": int(inside.sum()),
    }


def psnr(colour_se, colour_n):
    """Peak signal-to-noise ratio in dB; None when the colour is exact."""
    if colour_n == 0 or colour_se == 0:
        return None
    return 10.0 * math.log10(255.0 ** 2 / (colour_se / colour_n))


def pool(stamps):
    """A condition's numbers for one method, from its stamps' numbers."""
    n = len(stamps)
    total = lambda key: sum(s[key] for s in stamps)
    return {
        "stamps": n,
        "mean_sad": total("sad") / n,
        "mean_alpha_mse": total("alpha_se") / total("pixels"),
        "psnr_db": psnr(total("colour_se"), total("colour_n")),
        "fringe": total("fringe"),
        "halo": total("halo"),
        "holes": total("holes"),
        "missing": total("missing"),
        "interior": total("interior"),
        "missing_share": share(total("missing"), total("interior")),
    }


def share(part, whole):
    """part / whole; None when there is no whole to take a share of."""
    return part / whole if whole else None
