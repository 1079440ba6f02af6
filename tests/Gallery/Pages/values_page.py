#!/usr/bin/env python3
"""Writes the gallery's "values" page: values.skin.xml and its picture ValuesArt.png (a knob film
strip of 32 positions with focus and disabled overlays, slider and fader thumbs, meter gradients and
clip lights). Run it again after changing it: python3 tests/Gallery/Pages/values_page.py"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

KNOB = 48
KNOB_POSITIONS = 32
START, SWEEP = 225.0, 270.0  # the radial knob's arc, clockwise from 12 o'clock
THUMB_W, THUMB_H = 16, 24
FADER_W, FADER_H = 28, 14
METER_V = (14, 160)
METER_H = (300, 10)
WIDTH = KNOB * (KNOB_POSITIONS + 2)
ROW_THUMB = KNOB
ROW_FADER = ROW_THUMB + THUMB_H
ROW_METER = ROW_FADER + FADER_H
HEIGHT = ROW_METER + METER_V[1]

ACCENT = (0x2A, 0x7F, 0xC4)
LIGHT = (0xE8, 0xEC, 0xF0)


def new_image(w, h):
    return [[(0, 0, 0, 0)] * w for _ in range(h)]


def blend(dst, src, alpha):
    """src (r, g, b) over dst (r, g, b, a) with coverage alpha (0..1), straight alpha kept."""
    if alpha <= 0:
        return dst
    da = dst[3] / 255.0
    oa = alpha + da * (1 - alpha)
    if oa <= 0:
        return (0, 0, 0, 0)
    rgb = tuple(int(round((s * alpha + d * da * (1 - alpha)) / oa)) for s, d in zip(src, dst[:3]))
    return rgb + (int(round(oa * 255)),)


def coverage(inside, x, y, samples=4):
    hits = 0
    for sy in range(samples):
        for sx in range(samples):
            if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def clock_angle(dx, dy):
    return (math.degrees(math.atan2(dy, dx)) + 90.0) % 360.0


def in_arc(angle, start, sweep):
    return (angle - start) % 360.0 <= sweep


def draw_knob(image, ox, oy, value=None, overlay=None):
    c = KNOB / 2.0
    for y in range(KNOB):
        for x in range(KNOB):
            px = image[oy + y][ox + x]

            def r_at(sx, sy):
                return math.hypot(sx - c, sy - c)

            if overlay == "focus":
                a = coverage(lambda sx, sy: 22.6 <= r_at(sx, sy) <= 24.0, x, y)
                px = blend(px, (0x9F, 0xD0, 0xFF), a * 0.95)
            elif overlay == "disabled":
                a = coverage(lambda sx, sy: r_at(sx, sy) <= 23.6, x, y)
                px = blend(px, (0x1B, 0x1F, 0x24), a * 0.6)
            else:
                # Arc track and the lit part up to the value.
                angle_now = START + SWEEP * value

                def on_track(sx, sy):
                    r = r_at(sx, sy)
                    return 20.5 <= r <= 23.0 and in_arc(clock_angle(sx - c, sy - c), START, SWEEP)

                def on_lit(sx, sy):
                    r = r_at(sx, sy)
                    return (20.5 <= r <= 23.0 and value > 0 and
                            in_arc(clock_angle(sx - c, sy - c), START, SWEEP * value))

                px = blend(px, (0x3A, 0x42, 0x4B), coverage(on_track, x, y))
                px = blend(px, ACCENT, coverage(on_lit, x, y))
                # Body with a rim, lit from above.
                body = coverage(lambda sx, sy: r_at(sx, sy) <= 18.5, x, y)
                shade = 0x3A - int(12 * (y / KNOB))
                px = blend(px, (0x0E, 0x11, 0x14), coverage(lambda sx, sy: r_at(sx, sy) <= 19.5, x, y))
                px = blend(px, (shade, shade + 6, shade + 14), body)
                # The pointer line.
                theta = math.radians(angle_now - 90.0)
                ux, uy = math.cos(theta), math.sin(theta)

                def on_pointer(sx, sy):
                    dx, dy = sx - c, sy - c
                    along = dx * ux + dy * uy
                    across = abs(-dx * uy + dy * ux)
                    return 5.0 <= along <= 16.5 and across <= 1.4

                px = blend(px, LIGHT, coverage(on_pointer, x, y))
            image[oy + y][ox + x] = px


def draw_rounded(image, ox, oy, w, h, fill, edge, radius=3.0, grip=None, outline=None):
    for y in range(h):
        for x in range(w):
            def inside(sx, sy, inset=0.0):
                qx = min(max(sx, radius + inset), w - radius - inset)
                qy = min(max(sy, radius + inset), h - radius - inset)
                return math.hypot(sx - qx, sy - qy) <= radius

            px = image[oy + y][ox + x]
            px = blend(px, outline or edge, coverage(lambda sx, sy: inside(sx, sy), x, y))
            px = blend(px, fill, coverage(lambda sx, sy: inside(sx, sy, 1.5 if outline else 1.0), x, y))
            if grip and ((w <= h and abs(x + 0.5 - w / 2) < 1.0 and 3 <= y < h - 3) or
                         (w > h and abs(y + 0.5 - h / 2) < 1.0 and 3 <= x < w - 3)):
                px = blend(px, grip, 1.0)
            image[oy + y][ox + x] = px


THUMB_STATES = [  # normal, hover, pressed, focused (normal, hover, pressed), disabled
    ((0xC8, 0xCE, 0xD6), None),
    ((0xF2, 0xF5, 0xF8), None),
    (ACCENT, None),
    ((0xC8, 0xCE, 0xD6), (0x9F, 0xD0, 0xFF)),
    ((0xF2, 0xF5, 0xF8), (0x9F, 0xD0, 0xFF)),
    (ACCENT, (0x9F, 0xD0, 0xFF)),
    ((0x4A, 0x52, 0x5B), None),
]


def gradient(t):
    """Meter colour at 0 (bottom, quiet) .. 1 (top, loud)."""
    stops = [(0.0, (0x2E, 0xB8, 0x4E)), (0.7, (0xE6, 0xD2, 0x3A)), (1.0, (0xE5, 0x3B, 0x2E))]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            f = (t - t0) / (t1 - t0)
            return tuple(int(round(a + (b - a) * f)) for a, b in zip(c0, c1))
    return stops[-1][1]


def write_png(path, image):
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in image)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", len(image[0]), len(image), 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def make_art():
    image = new_image(WIDTH, HEIGHT)
    for i in range(KNOB_POSITIONS):
        draw_knob(image, i * KNOB, 0, value=i / (KNOB_POSITIONS - 1))
    draw_knob(image, KNOB_POSITIONS * KNOB, 0, overlay="focus")
    draw_knob(image, (KNOB_POSITIONS + 1) * KNOB, 0, overlay="disabled")
    for i, (fill, outline) in enumerate(THUMB_STATES):
        draw_rounded(image, i * THUMB_W, ROW_THUMB, THUMB_W, THUMB_H, fill, (0x0E, 0x11, 0x14),
                     grip=(0x5A, 0x62, 0x6B), outline=outline)
        draw_rounded(image, i * FADER_W, ROW_FADER, FADER_W, FADER_H, fill, (0x0E, 0x11, 0x14),
                     grip=(0x5A, 0x62, 0x6B), outline=outline)
    for y in range(METER_V[1]):
        for x in range(METER_V[0]):
            image[ROW_METER + y][x] = gradient(1 - y / (METER_V[1] - 1)) + (255,)
    for y in range(METER_H[1]):
        for x in range(METER_H[0]):
            image[ROW_METER + y][20 + x] = gradient(x / (METER_H[0] - 1)) + (255,)
    for i, colour in enumerate([(0x4A, 0x16, 0x14), (0xFF, 0x3B, 0x2E)]):
        draw_rounded(image, 330 + 10 * i, ROW_METER, 10, 10, colour, (0x0E, 0x11, 0x14), radius=4.5)
    write_png(os.path.join(HERE, "ValuesArt.png"), image)


# ----- the skin -----

def part(name, w, h, x, y, resize="Stretch"):
    return (f'    <Part Name="{name}" Width="{w}" Height="{h}" ResizeType="{resize}" ImageFile="ValuesArt.png" '
            f'ImageLocX="{x}" ImageLocY="{y}"/>')


def solid(name, colorizer, alpha=None):
    extra = f' ColorizerAlphaMod="{alpha}"' if alpha is not None else ""
    return f'    <Part Name="{name}" Width="4" Height="4" ResizeType="Stretch" ColorizerName="{colorizer}"{extra}/>'


def look(name, client, offsets=(0, 0, 0, 0), nonclient=None, text=None):
    l, t, r, b = offsets
    lines = [f'    <Look Name="{name}">',
             f'      <ClientPart Name="{client}" OffsetLeft="{l}" OffsetTop="{t}" OffsetRight="{r}" OffsetBottom="{b}"/>']
    if nonclient:
        lines.append('      <NonClientParts Name="Parts">' + "".join(nonclient) + "</NonClientParts>")
    if text:
        halign, fg = text
        lines.append(f'      <TextProperties TextLeftRel="0" TextLeftAbs="0" TextRightRel="1" TextRightAbs="0" '
                     f'TextHAlign="{halign}" TextTopRel="0" TextTopAbs="0" TextBottomRel="1" TextBottomAbs="0" '
                     f'TextVAlign="0.5" TextForegroundPart="{fg}"/>')
    lines.append("    </Look>")
    return "\n".join(lines)


def look_list(name, looks):
    lines = [f'    <LookList Name="{name}" NumLooks="{len(looks)}">']
    lines += [f'      <Look Name="{entry}" Index="{i}"/>' for i, entry in enumerate(looks) if entry]
    lines.append("    </LookList>")
    return "\n".join(lines)


def layout(x, y, w, h, extra=""):
    return (f'XPositionToControl="Client" XPositionAbs="{x}" YPositionToControl="Client" YPositionAbs="{y}" '
            f'XSizeToControl="Self" XSizeAbs="{w}" YSizeToControl="Self" YSizeAbs="{h}"{extra}')


def control(cls, name, box, looks=None, children=(), extra="", params=None):
    skin = f'<Skin Name="{name}"' + (f' LookList="{looks}"' if looks else "") + ">"
    inner = "".join(children)
    plist = ""
    if params:
        plist = "<CreateParamList>" + "".join(
            f'<CreateParam ID="{k}">{v}</CreateParam>' for k, v in params.items()) + "</CreateParamList>"
    return f'<SubControl Class="{cls}" Name="{name}" {layout(*box, extra)}>{plist}{skin}{inner}</Skin></SubControl>\n'


def label(name, box, looks="Values.LookList.Label"):
    return control("Framework.Label", name, box, looks)


def slider(name, box, tab, cls="Framework.Slider", extra_children=()):
    w, h = box[2], box[3]
    children = [control("Framework.Button", "thumbStart", (0, (h - THUMB_H) // 2, THUMB_W, THUMB_H),
                        "Values.LookList.Thumb"),
                control("Framework.Panel", "thumbEnd", (w - THUMB_W, (h - THUMB_H) // 2, THUMB_W, THUMB_H))]
    return control(cls, name, box, "Values.LookList.Slider", list(children) + list(extra_children),
                   f' TabStop="{tab}"')


def fader(name, box, tab):
    w, h = box[2], box[3]
    children = [control("Framework.Button", "thumbStart", (0, h - FADER_H, FADER_W, FADER_H), "Values.LookList.Fader"),
                control("Framework.Panel", "thumbEnd", (0, 0, FADER_W, FADER_H))]
    return control("Framework.Slider", name, box, "Values.LookList.FaderTrack", children, f' TabStop="{tab}"')


def bounds(name, anchor, lookl):
    fill = control("Framework.Panel", "fill", (0, 0, 60, 4), lookl)
    return control("Framework.CenteredSliderBounds", name, (0, 12, 60, 4), "Values.LookList.Clear", [fill],
                   f' XPlacementAnchor="{anchor}" TabStop="-1"')


def combo(name, box, tab):
    panel_w, panel_h = 220, 40
    inner = slider("slider", (4, (panel_h - 28) // 2, panel_w - 8, 28), 1)
    panel = control("Framework.ComboSlider.DropDownPanel", "dropDownPanel", (0, box[3] + 2, panel_w, panel_h),
                    "Values.LookList.DropPanel", [inner], ' ClipToParent="False" Z_Order="100"')
    return control("Framework.ComboSlider", name, box, "Values.LookList.Field", [panel], f' TabStop="{tab}"')


def knob(name, box, tab, params=None):
    return control("Framework.Knob", name, box, "Values.LookList.Knob", (), f' TabStop="{tab}"', params)


def vmeter(name, box):
    w, h = box[2], box[3]
    children = [
        control("Framework.Panel", "activeOverlay", (0, 0, w, h), "Values.LookList.MeterCover"),
        control("Framework.Panel", "peakLo", (0, 0, w, 2), "Values.LookList.Peak", (),
                ' YPositionRel="1" YPlacementAnchor="1"'),
        control("Framework.Panel", "peakHi", (0, 12, w, 2)),
        control("Framework.Button", "clipButton", (2, 0, w - 4, 10), "Values.LookList.Clip"),
    ]
    return control("Framework.LevelMeter", name, box, "Values.LookList.MeterV", children)


def hmeter(name, box):
    w, h = box[2], box[3]
    children = [
        control("Framework.Panel", "activeOverlay", (0, 0, w - 14, h), "Values.LookList.MeterBar"),
        control("Framework.Panel", "peakLo", (0, 0, 2, h), "Values.LookList.Peak"),
        control("Framework.Panel", "peakHi", (w - 16, 0, 2, h)),
        control("Framework.Button", "clipButton", (w - 10, (h - 10) // 2, 10, 10), "Values.LookList.Clip"),
    ]
    return control("Framework.LevelMeter", name, box, "Values.LookList.MeterH", children)


def make_skin():
    parts = [solid("Values.Background", "Background"), solid("Values.Clear", "Transparent", 0),
             solid("Values.Groove", "Frame"), solid("Values.GrooveFocus", "Accent"),
             solid("Values.GrooveDisabled", "Panel"), solid("Values.Text.Light", "TextLight"),
             solid("Values.Text.Dim", "TextDim"), solid("Values.Cover", "Cover"), solid("Values.Peak", "TextLight"),
             solid("Values.Low", "Accent"), solid("Values.High", "Warm"), solid("Values.MeterBack", "Frame"),
             solid("Values.ToolTip.Back", "ToolTipBack"), solid("Values.ToolTip.Text", "ToolTipText"),
             solid("Values.Field", "Field"), solid("Values.FieldHot", "FieldHot"),
             solid("Values.FieldOpen", "FieldOpen"), solid("Values.Frame.Dark", "Frame"),
             solid("Values.Frame.Accent", "Accent"), solid("Values.Text.Disabled", "Panel"),
             part("Values.MeterV", METER_V[0], METER_V[1], 0, ROW_METER),
             part("Values.MeterH", METER_H[0], METER_H[1], 20, ROW_METER, "Tile"),
             part("Values.Clip.Off", 10, 10, 330, ROW_METER), part("Values.Clip.On", 10, 10, 340, ROW_METER)]
    for i in range(KNOB_POSITIONS + 2):
        parts.append(part(f"Values.Knob.{i}", KNOB, KNOB, i * KNOB, 0))
    for i in range(len(THUMB_STATES)):
        parts.append(part(f"Values.Thumb.{i}", THUMB_W, THUMB_H, i * THUMB_W, ROW_THUMB))
        parts.append(part(f"Values.Fader.{i}", FADER_W, FADER_H, i * FADER_W, ROW_FADER))

    def groove_h(p):
        return f'<NonClientPart Name="{p}" OffsetLeft="6" OffsetRight="-6" OffsetTop="12" Height="4"/>'

    def groove_v(p):
        return f'<NonClientPart Name="{p}" OffsetLeft="12" Width="4" OffsetTop="7" OffsetBottom="-7"/>'

    looks = [look("Values.Look.Background", "Values.Background"),
             look("Values.Look.Label", "Values.Clear", text=(0, "Values.Text.Light")),
             look("Values.Look.Label.Title", "Values.Clear", text=(0, "Values.Text.Dim")),
             look("Values.Look.Label.Centred", "Values.Clear", text=(0.5, "Values.Text.Dim")),
             look("Values.Look.ToolTip", "Values.ToolTip.Back", text=(0.5, "Values.ToolTip.Text")),
             look("Values.Look.Slider", "Values.Clear", nonclient=[groove_h("Values.Groove")]),
             look("Values.Look.Slider.Focus", "Values.Clear", nonclient=[groove_h("Values.GrooveFocus")]),
             look("Values.Look.Slider.Disabled", "Values.Clear", nonclient=[groove_h("Values.GrooveDisabled")]),
             look("Values.Look.Fader", "Values.Clear", nonclient=[groove_v("Values.Groove")]),
             look("Values.Look.Fader.Focus", "Values.Clear", nonclient=[groove_v("Values.GrooveFocus")]),
             look("Values.Look.Fader.Disabled", "Values.Clear", nonclient=[groove_v("Values.GrooveDisabled")]),
             look("Values.Look.Low", "Values.Low"), look("Values.Look.High", "Values.High"),
             look("Values.Look.Cover", "Values.Cover"), look("Values.Look.Peak", "Values.Peak"),
             # The meters' children (bar, peak, clip light) lie in the whole control: the pictures
             # are non-client parts that leave room for the clip light.
             look("Values.Look.MeterV", "Values.Clear", nonclient=[
                 '<NonClientPart Name="Values.MeterV" OffsetLeft="0" OffsetRight="0" OffsetTop="12" OffsetBottom="0"/>']),
             look("Values.Look.MeterH", "Values.Clear", nonclient=[
                 '<NonClientPart Name="Values.MeterBack" OffsetLeft="0" OffsetRight="-14" OffsetTop="0" OffsetBottom="0"/>']),
             look("Values.Look.Clear", "Values.Clear"),
             look("Values.Look.MeterBar", "Values.MeterH"),
             look("Values.Look.Clip.Off", "Values.Clip.Off"), look("Values.Look.Clip.On", "Values.Clip.On")]
    # The combo slider's field: a frame (accent with the focus) round its value text.
    def frame(p):
        return [f'<NonClientPart Name="{p}" OffsetLeft="0" OffsetTop="0" OffsetRight="0" Height="1"/>',
                f'<NonClientPart Name="{p}" OffsetLeft="0" OffsetBottom="0" OffsetRight="0" Height="1"/>',
                f'<NonClientPart Name="{p}" OffsetLeft="0" OffsetTop="0" OffsetBottom="0" Width="1"/>',
                f'<NonClientPart Name="{p}" OffsetRight="0" OffsetTop="0" OffsetBottom="0" Width="1"/>']

    field_states = [("Normal", "Values.Field", "Values.Frame.Dark", "Values.Text.Light"),
                    ("Focus", "Values.Field", "Values.Frame.Accent", "Values.Text.Light"),
                    ("Hot", "Values.FieldHot", "Values.Frame.Dark", "Values.Text.Light"),
                    ("HotFocus", "Values.FieldHot", "Values.Frame.Accent", "Values.Text.Light"),
                    ("Open", "Values.FieldOpen", "Values.Frame.Accent", "Values.Text.Light"),
                    ("OpenHot", "Values.FieldOpen", "Values.Frame.Accent", "Values.Text.Light"),
                    ("Disabled", "Values.Field", "Values.Frame.Dark", "Values.Text.Disabled")]
    looks += [look(f"Values.Look.Field.{n}", c, (1, 1, -1, -1), frame(f), (0.5, t)) for n, c, f, t in field_states]
    looks += [look("Values.Look.DropPanel", "Values.Field", (1, 1, -1, -1), frame("Values.Frame.Accent"))]
    looks += [look(f"Values.Look.Knob.{i}", f"Values.Knob.{i}") for i in range(KNOB_POSITIONS + 2)]
    looks += [look(f"Values.Look.Thumb.{i}", f"Values.Thumb.{i}") for i in range(len(THUMB_STATES))]
    looks += [look(f"Values.Look.Fader.{i}", f"Values.Fader.{i}") for i in range(len(THUMB_STATES))]

    thumb = [f"Values.Look.Thumb.{i}" for i in range(7)]
    fader_thumb = [f"Values.Look.Fader.{i}" for i in range(7)]
    knob_looks = [f"Values.Look.Knob.{i}" for i in range(KNOB_POSITIONS)] + [
        None, f"Values.Look.Knob.{KNOB_POSITIONS}", f"Values.Look.Knob.{KNOB_POSITIONS + 1}"]
    lists = [look_list("Values.LookList.Background", ["Values.Look.Background"]),
             look_list("Values.LookList.Label", ["Values.Look.Label"]),
             look_list("Values.LookList.Label.Title", ["Values.Look.Label.Title"]),
             look_list("Values.LookList.Label.Centred", ["Values.Look.Label.Centred"]),
             look_list("Values.LookList.ToolTip", ["Values.Look.ToolTip"]),
             look_list("Values.LookList.Slider", ["Values.Look.Slider", "Values.Look.Slider.Focus",
                                                  "Values.Look.Slider.Disabled"]),
             look_list("Values.LookList.FaderTrack", ["Values.Look.Fader", "Values.Look.Fader.Focus",
                                                      "Values.Look.Fader.Disabled"]),
             look_list("Values.LookList.Thumb", thumb + thumb),
             look_list("Values.LookList.Fader", fader_thumb + fader_thumb),
             look_list("Values.LookList.Clear", ["Values.Look.Clear"]),
             look_list("Values.LookList.Field", [f"Values.Look.Field.{n}" for n, _, _, _ in field_states]),
             look_list("Values.LookList.DropPanel", ["Values.Look.DropPanel"]),
             look_list("Values.LookList.Low", ["Values.Look.Low"]),
             look_list("Values.LookList.High", ["Values.Look.High"]),
             look_list("Values.LookList.Knob", knob_looks),
             look_list("Values.LookList.MeterV", ["Values.Look.MeterV"]),
             look_list("Values.LookList.MeterH", ["Values.Look.MeterH"]),
             look_list("Values.LookList.MeterCover", ["Values.Look.Cover"]),
             look_list("Values.LookList.MeterBar", ["Values.Look.MeterBar"]),
             look_list("Values.LookList.Peak", ["Values.Look.Peak"]),
             look_list("Values.LookList.Clip", ["Values.Look.Clip.Off"] * 7 + ["Values.Look.Clip.On"] * 7)]

    page = [
        control("Framework.Label", "titleSliders", (16, 8, 300, 18), "Values.LookList.Label.Title"),
        label("labelVolume", (16, 33, 70, 18)), slider("volumeSlider", (90, 28, 300, 28), 1),
        label("labelBand", (16, 69, 70, 18)),
        slider("bandSlider", (90, 64, 300, 28), 2, "Framework.CenteredSlider",
               [bounds("lowRangeBounds", 1, "Values.LookList.Low"),
                bounds("highRangeBounds", 0, "Values.LookList.High")]),
        label("labelTrim", (16, 105, 70, 18)), slider("trimSlider", (90, 100, 300, 28), 3),
        control("Framework.Label", "titleKnobs", (16, 146, 300, 18), "Values.LookList.Label.Title"),
        knob("knobDrive", (16, 170, 48, 48), 4),
        knob("knobTone", (84, 170, 48, 48), 5,
             {"RADIAL_GESTURE_START_ANGLE": "225", "RADIAL_GESTURE_END_ANGLE": "135"}),
        knob("knobMix", (152, 170, 48, 48), 6, {"FINE_ADJUST_MULTIPLIER": "0.1"}),
        knob("knobOff", (220, 170, 48, 48), 7),
        control("Framework.Label", "labelDrive", (8, 220, 64, 16), "Values.LookList.Label.Centred"),
        control("Framework.Label", "labelTone", (76, 220, 64, 16), "Values.LookList.Label.Centred"),
        control("Framework.Label", "labelMix", (144, 220, 64, 16), "Values.LookList.Label.Centred"),
        control("Framework.Label", "labelOff", (212, 220, 64, 16), "Values.LookList.Label.Centred"),
        control("Framework.Label", "titleMeters", (16, 250, 380, 18), "Values.LookList.Label.Title"),
        label("labelMaster", (16, 275, 70, 18)), hmeter("meterMaster", (90, 279, 316, 10)),
        label("labelAux", (16, 299, 70, 18)), hmeter("meterAux", (90, 303, 316, 10)),
        control("Framework.Label", "titleMixer", (430, 8, 200, 18), "Values.LookList.Label.Title"),
        fader("fader1", (430, 32, 28, 190), 8), fader("fader2", (470, 32, 28, 190), 9),
        fader("fader3", (510, 32, 28, 190), 10),
        vmeter("meterLeft", (560, 20, 14, 202)), vmeter("meterRight", (584, 20, 14, 202)),
        control("Framework.Label", "labelFaders", (424, 226, 120, 16), "Values.LookList.Label.Centred"),
        control("Framework.Label", "labelMeters", (552, 226, 56, 16), "Values.LookList.Label.Centred"),
        label("labelGain", (16, 334, 70, 18)), combo("comboGain", (90, 330, 80, 22), 11),
        control("Framework.Label", "labelHint", (16, 420, 608, 50), "Values.LookList.Label.Title", (),
                ' TextOverflowXType="Wrap"'),
    ]
    tooltip = ('<SubControl Class="Framework.ToolTip" Name="toolTip" XPositionToControl="Client" XPositionAbs="0" '
               'YPositionToControl="Client" YPositionAbs="0" XSizeToControl="Self" XSizeAbs="0" '
               'YSizeToControl="Self" YSizeAbs="22" ClipToParent="False" Z_Order="9999" TabStop="-1" '
               'TextOverflowXType="Expand" TextOverflowYType="Expand"><Skin Name="toolTip" '
               'LookList="Values.LookList.ToolTip"></Skin></SubControl>\n')
    colorizers = [("Background", "0xFF1B1F24"), ("Transparent", "0x00000000"), ("Frame", "0xFF0E1114"),
                  ("Panel", "0xFF2C333B"), ("Accent", "0xFF2A7FC4"), ("Warm", "0xFFE0913A"),
                  ("TextLight", "0xFFE8ECF0"), ("TextDim", "0xFF9AA3AD"), ("Cover", "0xE0101317"),
                  ("ToolTipBack", "0xFFEEF2F6"), ("ToolTipText", "0xFF1B1F24"),
                  ("Field", "0xFF242A31"), ("FieldHot", "0xFF2F3740"), ("FieldOpen", "0xFF1F4E78")]
    out = ['<?xml version="1.0" encoding="utf-8" standalone="yes"?>',
           "<!-- The gallery's values page (sliders, a centred slider, knobs, level meters, faders). Written by",
           "     values_page.py with its picture ValuesArt.png: edit the script, not this file. -->",
           "<Ostrel_Skin_Definitions>", '  <Application Name="Gallery"/>', "  <Colorizers>"]
    out += [f'    <Colorizer Name="{n}" ColorType="SolidFill" Color="{c}"/>' for n, c in colorizers]
    out += ["  </Colorizers>", "  <Parts>"] + parts + ["  </Parts>", "  <Looks>"] + looks + ["  </Looks>",
                                                                                         "  <LookLists>"]
    out += lists + ["  </LookLists>", "  <Skins>", '    <Skin Name="Skin1" FontName="DejaVu Sans" FontSize="9" FontStyle="0">']
    out.append('<SubControl Class="Gallery.Page" Name="galleryPage" ' + layout(0, 0, 640, 480) +
               '><Skin Name="galleryPage" LookList="Values.LookList.Background">')
    # The tip is a top-level control of the skin, beside the page.
    out.append("".join(page) + "</Skin></SubControl>\n" + tooltip)
    out += ["    </Skin>", "  </Skins>", "</Ostrel_Skin_Definitions>", ""]
    with open(os.path.join(HERE, "values.skin.xml"), "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    make_art()
    make_skin()
