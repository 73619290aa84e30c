"""Contact sheets of the worst stamps: truth and output side by side, over
dark grey and over white, where a green rim, a halo or a hole shows."""
from PIL import Image, ImageDraw

DARK = (0x40, 0x40, 0x40)
WHITE = (255, 255, 255)
COLUMNS = [("truth", DARK), ("output", DARK), ("truth", WHITE), ("output", WHITE)]
LABEL_H = 16
GAP = 4


def _over(path, colour):
    with Image.open(path) as image:
        stamp = image.convert("RGBA")
    backdrop = Image.new("RGBA", stamp.size, colour + (255,))
    backdrop.alpha_composite(stamp)
    return backdrop.convert("RGB")


def contact_sheet(records, title, path):
    """`records` are stamp records with "output", "truth" and a "label"."""
    if not records:
        return
    with Image.open(records[0]["truth"]) as first:
        w, h = first.size
    width = len(COLUMNS) * (w + GAP) + GAP
    height = LABEL_H + len(records) * (h + LABEL_H + GAP) + GAP
    sheet = Image.new("RGB", (width, height), (24, 24, 24))
    draw = ImageDraw.Draw(sheet)
    heads = "  |  ".join(f"{which} over {'#404040' if bg == DARK else 'white'}"
                         for which, bg in COLUMNS)
    draw.text((GAP, 2), f"{title}    ({heads})", fill=(255, 255, 0))
    y = LABEL_H
    for record in records:
        draw.text((GAP, y + 2), record["label"], fill=(220, 220, 220))
        y += LABEL_H
        for col, (which, colour) in enumerate(COLUMNS):
            sheet.paste(_over(record[which], colour), (GAP + col * (w + GAP), y))
        y += h + GAP
    path.parent.mkdir(parents=True, exist_ok=True)
    sheet.save(path)
