"""The third-party art the quality benchmark composes its sheets from.

Every picture comes from a Debian package (scripts/install-deps bench-quality
installs them), chosen by file name so that each run uses the same art. None
of it is copied into the repository. The four kinds:

  plain     anti-aliased edges on mostly opaque art
  soft      soft shadows, glows, glass, fire: wide regions of partial alpha
  outlined  art with a white outline, as stickers often have
  green     art that is itself green, close to the key colour
"""
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

EMOJI_FONT = Path("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf")
# The size of the colour bitmaps in the emoji font; FreeType refuses others.
EMOJI_SIZE = 109

SOURCES = {
    "emoji": (EMOJI_FONT.parent, "fonts-noto-color-emoji"),
    "tuxpaint": (Path("/usr/share/tuxpaint/stamps"), "tuxpaint-stamps-default"),
    "openclipart": (Path("/usr/share/openclipart/png"), "openclipart-png"),
    "oxygen": (Path("/usr/share/icons/oxygen/base/256x256"), "oxygen-icon-theme"),
}

# (kind, source, file under the source's folder, or an emoji's code point)
ART = [
    ("plain", "emoji", "1F63A"),  # cat face
    ("plain", "emoji", "1F680"),  # rocket, with small stars apart from it
    ("plain", "emoji", "1F355"),  # pizza slice
    ("plain", "tuxpaint", "food/fruit/cartoon/apple.png"),
    ("plain", "oxygen", "apps/clock.png"),
    ("plain", "oxygen", "apps/accessories-calculator.png"),
    ("plain", "oxygen", "devices/audio-headphones.png"),
    ("plain", "oxygen", "apps/digikam.png"),
    ("soft", "oxygen", "devices/network-wireless.png"),  # blue glow rings
    ("soft", "oxygen", "apps/yakuake.png"),  # drop shadow
    ("soft", "oxygen", "categories/applications-science.png"),  # glass flask
    ("soft", "oxygen", "apps/kmag.png"),  # magnifying glass
    ("soft", "oxygen", "devices/media-optical.png"),
    ("soft", "tuxpaint", "household/dishes/glass.png"),  # almost all partial alpha
    ("soft", "tuxpaint", "space/planets/0_sun.png"),  # wide glow
    ("soft", "tuxpaint", "naturalforces/fire.png"),
    ("soft", "tuxpaint", "naturalforces/lightningbolt.png"),
    ("soft", "tuxpaint", "naturalforces/explosion.png"),  # a cloud of smoke
    ("soft", "openclipart", "tools/smoke_nicu_buculei_03.png"),  # thin smoke over a cigar
    ("soft", "oxygen", "applets/org.kde.plasma.pager.png"),  # dark see-through panel
    ("soft", "emoji", "1FAE7"),  # bubbles, see-through
    ("outlined", "openclipart", "animals/mammals/housecats/cartoon_vgcats_fanart_01.png"),
    ("outlined", "openclipart", "computer/icons/inkscape_icon_01.png"),
    ("outlined", "openclipart", "computer/icons/applications/quake_3_icon_01.png"),
    ("outlined", "openclipart", "signs_and_symbols/no_entrance_sign_martin__01.png"),
    ("outlined", "tuxpaint", "town/roadsigns/stop.png"),
    ("green", "tuxpaint", "animals/amphibians/frog.png"),
    ("green", "tuxpaint", "food/vegetables/broccoli.png"),
    ("green", "tuxpaint", "plants/lettuce_bolted.png"),
    ("green", "openclipart", "animals/red-eye_frog_mirko_maisc_01.png"),
    ("green", "openclipart", "plants/cactus_linda_kim_01.png"),  # thin pale green lines
    ("green", "tuxpaint", "plants/trees/tree336.png"),  # fine leaves against the sky
    ("green", "tuxpaint", "animals/insects/grasshopper.png"),  # thin legs
    ("green", "tuxpaint", "food/fruit/cartoon/pear.png"),
    ("green", "tuxpaint", "seasonal/christmas/tree.png"),
    ("green", "oxygen", "places/folder-green.png"),  # green with a drop shadow
    ("green", "emoji", "1F438"),  # frog
    ("green", "emoji", "1F966"),  # broccoli
    ("green", "emoji", "1F335"),  # cactus
    ("green", "emoji", "1F340"),  # four-leaf clover
    ("green", "emoji", "1F333"),  # tree
    ("green", "emoji", "1F996"),  # T. rex
]

KINDS = ("plain", "soft", "outlined", "green")


def name(item):
    kind, source, where = item
    return f"{source}:U+{where}" if source == "emoji" else f"{source}:{where}"


def missing_packages():
    """The packages whose art is not on this machine."""
    missing = []
    for source, (folder, package) in SOURCES.items():
        probe = EMOJI_FONT if source == "emoji" else folder
        if not probe.exists():
            missing.append(package)
    return missing


def _render_emoji(code_point):
    font = ImageFont.truetype(str(EMOJI_FONT), EMOJI_SIZE)
    canvas = Image.new("RGBA", (EMOJI_SIZE * 2, EMOJI_SIZE * 2), (0, 0, 0, 0))
    ImageDraw.Draw(canvas).text((EMOJI_SIZE // 4, EMOJI_SIZE // 4), chr(int(code_point, 16)),
                                font=font, embedded_color=True)
    return canvas


def load(item):
    """The picture as RGBA, cropped to where its alpha is not zero."""
    kind, source, where = item
    if source == "emoji":
        image = _render_emoji(where)
    else:
        image = Image.open(SOURCES[source][0] / where).convert("RGBA")
    box = image.getchannel("A").getbbox()
    if box is None:
        raise ValueError(f"{name(item)} is fully transparent")
    return image.crop(box)


def of_kinds(kinds):
    return [item for item in ART if item[0] in kinds]
