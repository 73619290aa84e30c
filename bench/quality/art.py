"""The third-party art the quality benchmark composes its sheets from.

Every picture comes from a Debian package (scripts/install-deps bench-quality
installs them), chosen by file name so that each run uses the same art. None
of it is copied into the repository. The kinds:

  plain           anti-aliased edges on mostly opaque art
  soft            soft shadows, glows, glass, fire: wide regions of partial alpha
  outlined        art with a white outline, as stickers often have
  green           art that is itself green, close to the key colour
  green-outlined  green art inside a dark outline: the key meets the outline,
                  never the green, so keying should not touch the green at all
  green-flat      green art with no outline: the green meets the key directly
  glow            warm and coloured glows, light and sparks: partial alpha of a
                  colour far from the key, which keying must not turn green

The first four make the sheets of the older conditions; entries are only ever
added, so that those sheets stay as they were.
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
    # The weather icons, with their glows, come in 128 px at most.
    "oxygen-128": (Path("/usr/share/icons/oxygen/base/128x128"), "oxygen-icon-theme"),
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
    ("green-outlined", "openclipart", "food/fruit/green_pear_01.png"),  # black outline
    ("green-outlined", "openclipart", "food/fruit/strawberry.png"),  # leaves inside the outline
    ("green-outlined", "openclipart", "food/fruit/watermelon_simple.png"),  # green rind
    ("green-outlined", "openclipart", "animals/bugs/caterpillar_david_wislon_01.png"),
    ("green-outlined", "openclipart", "people/alien_peterm_01.png"),  # near-key green face
    ("green-outlined", "openclipart", "shapes/jigsaw/jigsaw_green_01.png"),  # near-key, shadow
    ("green-outlined", "openclipart", "plants/olivier_one_jean-victor__01.png"),  # olive leaves
    ("green-outlined", "openclipart", "plants/trees/evergreen/tree.png"),  # fir tree
    ("green-outlined", "openclipart", "animals/dinosaurs/dinosauro_architetto_fra_01.png"),
    ("green-outlined", "openclipart", "food/vegetables/ravanello_architetto_fra_01.png"),
    ("green-outlined", "tuxpaint", "food/fruit/cartoon/pineapple.png"),  # green crown
    ("green-outlined", "tuxpaint", "people/cartoon/mermaid.png"),  # green tail
    ("green-flat", "emoji", "1F7E2"),  # green circle
    ("green-flat", "emoji", "2705"),  # check mark on a green square
    ("green-flat", "emoji", "267B"),  # recycling arrows, thin gaps between them
    ("green-flat", "emoji", "1F952"),  # cucumber
    ("green-flat", "emoji", "1F34F"),  # green apple
    ("green-flat", "emoji", "1F49A"),  # green heart
    ("green-flat", "emoji", "2733"),  # eight thin spokes
    ("green-flat", "emoji", "1F332"),  # evergreen tree
    ("green-flat", "emoji", "1F33F"),  # herb
    ("green-flat", "openclipart", "computer/buttons/button-green_benji_park_01.png"),  # badge
    ("green-flat", "openclipart", "animals/dinosaurs/dino_architetto_francesc_05.png"),
    ("green-flat", "openclipart", "plants/trees/fern_mo_01.png"),  # thin leaflets
    ("glow", "tuxpaint", "space/planets/0_sun.png"),  # wide yellow glow
    ("glow", "tuxpaint", "naturalforces/fire.png"),
    ("glow", "tuxpaint", "naturalforces/lightningbolt.png"),  # white bolt, pale glow
    ("glow", "tuxpaint", "seasonal/candle.png"),  # flame with a halo
    ("glow", "tuxpaint", "seasonal/christmas/star.png"),  # yellow star, blurred edge
    ("glow", "tuxpaint", "seasonal/newyears/fireworks2.png"),  # red and green sparks
    ("glow", "oxygen-128", "status/weather-clear.png"),  # sun with fine rays
    ("glow", "openclipart", "shapes/cfbulb_brightlit_benji_p_.png"),  # lit bulb's halo
    ("glow", "emoji", "1F31F"),  # glowing star
    ("glow", "emoji", "2728"),  # sparkles
]

KINDS = ("plain", "soft", "outlined", "green", "green-outlined", "green-flat", "glow")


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
