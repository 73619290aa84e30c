"""Contact sheets of the worst stamps: truth and output side by side, over
dark grey and over white, where a green rim, a halo or a hole shows."""
from PIL import Image, ImageDraw

DARK = (0x40, 0x40, 0x40)
WHITE = (255, 255, 255)
COLUMNS = [("truth", DARK), ("output", DARK), ("truth", WHITE), ("output", WHITE)]
# Stamps where --clean-edges does worse than the default mode: both outputs
# beside the truth, so that what each keeps and loses can be told apart.
BOTH_MODES = [(which, colour) for colour in (DARK, WHITE)
              for which in ("truth", "default", "clean-edges")]
LABEL_H = 16
GAP = 4


def _over(path, colour):
    with Image.open(path) as image:
        stamp = image.convert("RGBA")
    backdrop = Image.new("RGBA", stamp.size, colour + (255,))
    backdrop.alpha_composite(stamp)
    return backdrop.convert("RGB")


def contact_sheet(records, title, path, columns=COLUMNS):
    """`records` are stamp records with a "label" and a path under each name
    that `columns` shows ("truth" and "output" by default)."""
    if not records:
        return
    with Image.open(records[0]["truth"]) as first:
        w, h = first.size
    width = len(columns) * (w + GAP) + GAP
    height = LABEL_H + len(records) * (h + LABEL_H + GAP) + GAP
    sheet = Image.new("RGB", (width, height), (24, 24, 24))
    draw = ImageDraw.Draw(sheet)
    heads = "  |  ".join(f"{which} over {'#404040' if bg == DARK else 'white'}"
                         for which, bg in columns)
    draw.text((GAP, 2), f"{title}    ({heads})", fill=(255, 255, 0))
    y = LABEL_H
    for record in records:
        draw.text((GAP, y + 2), record["label"], fill=(220, 220, 220))
        y += LABEL_H
        for col, (which, colour) in enumerate(columns):
            sheet.paste(_over(record[which], colour), (GAP + col * (w + GAP), y))
        y += h + GAP
    path.parent.mkdir(parents=True, exist_ok=True)
    sheet.save(path)
