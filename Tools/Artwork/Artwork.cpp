// Draws the updater's pictures: the header with the controller, the sprite sheet the skin cuts its
// buttons and progress bar from, and the two drag cursors. Run through scripts/artwork.sh, which
// builds this file against cairo and writes the PNG files into Resources/.
//
// Everything is drawn at the size it is shown at (the renderer copies bitmaps pixel for pixel), so
// no picture relies on scaling. The colours are the skin's palette; keep them in step with the
// colorizers in Resources/Skins/Skins.xml.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace
{

struct Rgb
{
    double r, g, b;
};

constexpr Rgb Hex(unsigned v)
{
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

// The palette shared with the skin.
constexpr Rgb WindowBack = Hex(0x1B1F24);
constexpr Rgb HeaderTop = Hex(0x272D35);
constexpr Rgb HeaderBottom = Hex(0x1F242A);
constexpr Rgb Edge = Hex(0x0E1114);
constexpr Rgb TextLight = Hex(0xE8ECF0);
constexpr Rgb TextDim = Hex(0x9AA3AD);
constexpr Rgb Accent = Hex(0x2A7FC4);
constexpr Rgb AccentLight = Hex(0x5BB0F0);
constexpr Rgb Play = Hex(0x3FB36B);
constexpr Rgb Cue = Hex(0xF0A030);

void SetColor(cairo_t* cr, Rgb c, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

Rgb Mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void VerticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

bool Save(cairo_surface_t* surface, const std::string& path)
{
    cairo_surface_flush(surface);
    if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS)
    {
        std::fprintf(stderr, "artwork: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// ---------------------------------------------------------------------------------------------
// The controller, seen from above: two decks with jog wheels around a two-channel mixer.

void Knob(cairo_t* cr, double x, double y, double r, double angle)
{
    SetColor(cr, Edge);
    cairo_arc(cr, x, y, r + 0.8, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_t* p = cairo_pattern_create_radial(x - r / 3, y - r / 3, 0.5, x, y, r);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.42, 0.45, 0.50);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.16, 0.18, 0.21);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    SetColor(cr, TextLight);
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + std::sin(angle) * r * 0.9, y - std::cos(angle) * r * 0.9);
    cairo_stroke(cr);
}

void FaderSlot(cairo_t* cr, double x0, double y0, double x1, double y1)
{
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    SetColor(cr, Hex(0x0A0C0F));
    cairo_set_line_width(cr, 2.4);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

void FaderCap(cairo_t* cr, double x, double y, double w, double h)
{
    SetColor(cr, Edge);
    RoundedRect(cr, x - w / 2 - 0.6, y - h / 2 - 0.6, w + 1.2, h + 1.2, 1.5);
    cairo_fill(cr);
    VerticalGradient(cr, y - h / 2, y + h / 2, Hex(0x8A939E), Hex(0x4C545E));
    RoundedRect(cr, x - w / 2, y - h / 2, w, h, 1.2);
    cairo_fill(cr);
    SetColor(cr, TextLight);
    cairo_set_line_width(cr, 0.8);
    if (w > h)
    {
        cairo_move_to(cr, x, y - h / 2 + 1);
        cairo_line_to(cr, x, y + h / 2 - 1);
    }
    else
    {
        cairo_move_to(cr, x - w / 2 + 1, y);
        cairo_line_to(cr, x + w / 2 - 1, y);
    }
    cairo_stroke(cr);
}

void Pad(cairo_t* cr, double x, double y, double w, double h, Rgb lit, double glow)
{
    SetColor(cr, Edge);
    RoundedRect(cr, x - 0.5, y - 0.5, w + 1, h + 1, 1.6);
    cairo_fill(cr);
    SetColor(cr, Mix(Hex(0x2B3138), lit, glow));
    RoundedRect(cr, x, y, w, h, 1.3);
    cairo_fill(cr);
    SetColor(cr, TextLight, 0.18);
    cairo_rectangle(cr, x + 1, y + 0.6, w - 2, 0.8);
    cairo_fill(cr);
}

void RoundButton(cairo_t* cr, double x, double y, double r, Rgb lit)
{
    SetColor(cr, Edge);
    cairo_arc(cr, x, y, r + 0.8, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_t* p = cairo_pattern_create_radial(x - r / 3, y - r / 3, 0.3, x, y, r);
    const Rgb light = Mix(lit, Hex(0xFFFFFF), 0.35);
    cairo_pattern_add_color_stop_rgb(p, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(p, 1, lit.r * 0.7, lit.g * 0.7, lit.b * 0.7);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void JogWheel(cairo_t* cr, double x, double y, double r, double markAngle)
{
    // Well, LED ring, metal rim, platter with grooves, centre cap.
    SetColor(cr, Hex(0x0B0D10));
    cairo_arc(cr, x, y, r + 2.2, 0, 2 * M_PI);
    cairo_fill(cr);
    SetColor(cr, Accent, 0.55);
    cairo_set_line_width(cr, 1.6);
    cairo_arc(cr, x, y, r + 0.9, 0, 2 * M_PI);
    cairo_stroke(cr);
    SetColor(cr, AccentLight);
    cairo_set_line_width(cr, 1.6);
    cairo_arc(cr, x, y, r + 0.9, markAngle - 1.1, markAngle - 0.1);
    cairo_stroke(cr);

    cairo_pattern_t* rim = cairo_pattern_create_linear(x - r, y - r, x + r, y + r);
    cairo_pattern_add_color_stop_rgb(rim, 0.0, 0.78, 0.81, 0.85);
    cairo_pattern_add_color_stop_rgb(rim, 0.5, 0.36, 0.39, 0.43);
    cairo_pattern_add_color_stop_rgb(rim, 1.0, 0.62, 0.65, 0.69);
    cairo_set_source(cr, rim);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(rim);

    cairo_pattern_t* platter = cairo_pattern_create_radial(x - r / 4, y - r / 3, 1, x, y, r * 0.86);
    cairo_pattern_add_color_stop_rgb(platter, 0, 0.33, 0.36, 0.41);
    cairo_pattern_add_color_stop_rgb(platter, 1, 0.13, 0.15, 0.18);
    cairo_set_source(cr, platter);
    cairo_arc(cr, x, y, r * 0.86, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(platter);

    cairo_set_line_width(cr, 0.5);
    for (double g = r * 0.36; g < r * 0.84; g += 2.4)
    {
        SetColor(cr, Hex(0x000000), 0.28);
        cairo_arc(cr, x, y, g, 0, 2 * M_PI);
        cairo_stroke(cr);
    }
    // A soft reflection across the platter.
    cairo_pattern_t* shine = cairo_pattern_create_linear(x - r, y - r, x + r * 0.2, y + r * 0.2);
    cairo_pattern_add_color_stop_rgba(shine, 0.0, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(shine, 0.45, 1, 1, 1, 0.10);
    cairo_pattern_add_color_stop_rgba(shine, 0.6, 1, 1, 1, 0.0);
    cairo_set_source(cr, shine);
    cairo_arc(cr, x, y, r * 0.86, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(shine);

    SetColor(cr, Edge);
    cairo_arc(cr, x, y, r * 0.3 + 0.8, 0, 2 * M_PI);
    cairo_fill(cr);
    VerticalGradient(cr, y - r * 0.3, y + r * 0.3, Hex(0x5A626D), Hex(0x2A3038));
    cairo_arc(cr, x, y, r * 0.3, 0, 2 * M_PI);
    cairo_fill(cr);
    SetColor(cr, TextLight);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, x + std::sin(markAngle) * r * 0.12, y - std::cos(markAngle) * r * 0.12);
    cairo_line_to(cr, x + std::sin(markAngle) * r * 0.28, y - std::cos(markAngle) * r * 0.28);
    cairo_stroke(cr);
}

void Deck(cairo_t* cr, double x, double w, bool left)
{
    // x: the deck's left edge; the mixer is on the inner side.
    const double jogR = 27;
    const double jogX = left ? x + 14 + jogR + 4 : x + w - 14 - jogR - 4;
    const double jogY = 40;
    JogWheel(cr, jogX, jogY, jogR, left ? 0.6 : -0.9);

    // Pitch fader on the outer edge.
    const double pitchX = left ? x + 8 : x + w - 8;
    FaderSlot(cr, pitchX, 16, pitchX, 66);
    SetColor(cr, TextDim, 0.6);
    cairo_set_line_width(cr, 0.6);
    for (double t = 16; t <= 66.1; t += 5)
    {
        cairo_move_to(cr, pitchX + (left ? 3 : -5), t);
        cairo_line_to(cr, pitchX + (left ? 5 : -3), t);
    }
    cairo_stroke(cr);
    FaderCap(cr, pitchX, left ? 44 : 36, 7, 4);

    // Four performance pads under the wheel.
    const double padW = 11, padGap = 3;
    const double padsX = jogX - (4 * padW + 3 * padGap) / 2;
    const Rgb padLit[4] = {Accent, Accent, Hex(0xB455D8), Hex(0xB455D8)};
    for (int i = 0; i < 4; ++i)
        Pad(cr, padsX + i * (padW + padGap), 74, padW, 7, padLit[i], i % 2 == 0 ? 0.9 : 0.55);

    // CUE above PLAY on the inner side, next to the mixer.
    const double bx = left ? x + w - 8 : x + 8;
    RoundButton(cr, bx, 66, 4.2, Cue);
    RoundButton(cr, bx, 77, 4.2, Play);
    // Sync and shift.
    Pad(cr, bx - 4, 50, 8, 5, Hex(0xD8DDE3), 0.25);
    Pad(cr, bx - 4, 14, 8, 5, Hex(0xD8DDE3), 0.1);
}

void Mixer(cairo_t* cr, double x, double w)
{
    // A recessed panel with two channel strips and the crossfader.
    SetColor(cr, Hex(0x1A1E23));
    RoundedRect(cr, x, 8, w, 80, 3);
    cairo_fill(cr);
    SetColor(cr, Hex(0x3C434D));
    cairo_set_line_width(cr, 0.8);
    RoundedRect(cr, x + 0.4, 8.4, w - 0.8, 79.2, 3);
    cairo_stroke(cr);

    const double c1 = x + w * 0.27, c2 = x + w * 0.73, mid = x + w / 2;
    const double angles[4] = {0.0, -0.6, 0.4, 0.9};
    for (int i = 0; i < 4; ++i)
    {
        Knob(cr, c1, 15 + i * 10, 3.4, angles[i]);
        Knob(cr, c2, 15 + i * 10, 3.4, -angles[i]);
    }
    // Level meters between the strips.
    for (int i = 0; i < 9; ++i)
    {
        const double y = 50 - i * 4.2;
        Rgb c = i < 6 ? Play : (i < 8 ? Cue : Hex(0xE04A3F));
        const bool litLeft = i < 6, litRight = i < 5;
        SetColor(cr, c, litLeft ? 1.0 : 0.18);
        cairo_rectangle(cr, mid - 4, y, 3, 2.6);
        cairo_fill(cr);
        SetColor(cr, c, litRight ? 1.0 : 0.18);
        cairo_rectangle(cr, mid + 1, y, 3, 2.6);
        cairo_fill(cr);
    }
    FaderSlot(cr, c1, 56, c1, 74);
    FaderSlot(cr, c2, 56, c2, 74);
    FaderCap(cr, c1, 60, 7, 4);
    FaderCap(cr, c2, 63, 7, 4);
    FaderSlot(cr, x + 8, 82, x + w - 8, 82);
    FaderCap(cr, mid, 82, 4, 7);
}

void Controller(cairo_t* cr, double ox, double oy)
{
    const double w = 252, h = 92;
    cairo_save(cr);
    cairo_translate(cr, ox, oy);

    // Shadow on the desk.
    for (int i = 6; i >= 1; --i)
    {
        SetColor(cr, Hex(0x000000), 0.07);
        RoundedRect(cr, -i * 0.7 + 2, -i * 0.4 + 4, w + i * 1.4, h + i * 0.8, 9 + i);
        cairo_fill(cr);
    }
    // Body: dark anodised top with a lit front edge.
    SetColor(cr, Hex(0x0A0C0E));
    RoundedRect(cr, -0.8, -0.8, w + 1.6, h + 1.6, 9);
    cairo_fill(cr);
    VerticalGradient(cr, 0, h, Hex(0x3B424C), Hex(0x262B32));
    RoundedRect(cr, 0, 0, w, h, 8);
    cairo_fill(cr);
    SetColor(cr, Hex(0x5A636F), 0.8);
    cairo_set_line_width(cr, 0.8);
    cairo_move_to(cr, 8, 0.6);
    cairo_line_to(cr, w - 8, 0.6);
    cairo_stroke(cr);
    // Brushed texture.
    for (double y = 3; y < h - 3; y += 2)
    {
        SetColor(cr, Hex(0xFFFFFF), 0.012 + 0.01 * std::fmod(y * 7.3, 3.0));
        cairo_rectangle(cr, 4, y, w - 8, 0.6);
        cairo_fill(cr);
    }

    const double mixerW = 58;
    const double deckW = (w - mixerW) / 2;
    Deck(cr, 0, deckW, true);
    Deck(cr, deckW + mixerW, deckW, false);
    Mixer(cr, deckW + 2, mixerW - 4);
    cairo_restore(cr);
}

void Header(const std::string& path)
{
    const int width = 480, height = 112;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);

    VerticalGradient(cr, 0, height, HeaderTop, HeaderBottom);
    cairo_paint(cr);
    // A faint light from the left behind the controller.
    cairo_pattern_t* glow = cairo_pattern_create_radial(150, 56, 10, 150, 56, 190);
    cairo_pattern_add_color_stop_rgba(glow, 0, Accent.r, Accent.g, Accent.b, 0.16);
    cairo_pattern_add_color_stop_rgba(glow, 1, Accent.r, Accent.g, Accent.b, 0.0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);

    Controller(cr, 18, 10);

    // Name and purpose, right of the picture.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);

    const double tx = 292;
    cairo_set_font_size(cr, 10);
    SetColor(cr, TextDim);
    cairo_move_to(cr, tx, 38);
    cairo_show_text(cr, "D U L C E V O");
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 22);
    SetColor(cr, TextLight);
    cairo_move_to(cr, tx - 1, 63);
    cairo_show_text(cr, "Orvane Zet");
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    SetColor(cr, AccentLight);
    cairo_move_to(cr, tx, 82);
    cairo_show_text(cr, "Firmware Updater");

    // The edge between header and window.
    SetColor(cr, Edge);
    cairo_rectangle(cr, 0, height - 1, width, 1);
    cairo_fill(cr);
    SetColor(cr, Hex(0x343B44));
    cairo_rectangle(cr, 0, height - 2, width, 1);
    cairo_fill(cr);

    cairo_destroy(cr);
    Save(s, path);
    cairo_surface_destroy(s);
}

// ---------------------------------------------------------------------------------------------
// The sprite sheet. Buttons: one row per style, one 16 x 32 cell per state (left cap 6, a 4 wide
// middle the skin stretches, right cap 6). Progress bar: a 16 x 14 cell each for track and fill
// (caps 4, middle 8).

struct ButtonStyle
{
    Rgb face;
    Rgb hover;
    Rgb pressed;
};

void ButtonCell(cairo_t* cr, double x, double y, Rgb face, bool pressed, bool focus, bool disabled)
{
    const double w = 16, h = 32, r = 4.5;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    // The cell is cut in three: draw the button wider than the cell so the middle columns
    // carry no rounding; the caps are the cell's outer six pixels.
    const double bx = x, bw = w;
    SetColor(cr, Edge);
    RoundedRect(cr, bx, y, bw, h, r);
    cairo_fill(cr);
    const Rgb top = disabled ? face : Mix(face, Hex(0xFFFFFF), pressed ? 0.0 : 0.10);
    const Rgb bottom = disabled ? face : Mix(face, Hex(0x000000), pressed ? 0.05 : 0.16);
    VerticalGradient(cr, y + 1, y + h - 1, pressed ? bottom : top, pressed ? top : bottom);
    RoundedRect(cr, bx + 1, y + 1, bw - 2, h - 2, r - 1);
    cairo_fill(cr);
    if (!disabled && !pressed)
    {
        // A lit top edge.
        SetColor(cr, Hex(0xFFFFFF), 0.16);
        cairo_rectangle(cr, bx + 3, y + 1, bw - 6, 1);
        cairo_fill(cr);
    }
    if (focus)
    {
        // A ring two pixels wide in plain white, inside a dark line, so it shows on every face:
        // the light blue, the grey and the red, normal, under the pointer or pressed.
        SetColor(cr, Hex(0x0E1114), 0.9);
        cairo_set_line_width(cr, 1.0);
        RoundedRect(cr, bx + 1.5, y + 1.5, bw - 3, h - 3, r - 1);
        cairo_stroke(cr);
        SetColor(cr, Hex(0xFFFFFF));
        cairo_set_line_width(cr, 2.0);
        RoundedRect(cr, bx + 3, y + 3, bw - 6, h - 6, r - 2);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void ProgressCell(cairo_t* cr, double x, double y, bool fill)
{
    const double w = 16, h = 14, r = 4;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    if (fill)
    {
        VerticalGradient(cr, y, y + h, Hex(0x56C985), Hex(0x2C8C52));
        RoundedRect(cr, x, y, w, h, r);
        cairo_fill(cr);
        SetColor(cr, Hex(0xFFFFFF), 0.25);
        cairo_rectangle(cr, x + 2, y + 1, w - 4, 1);
        cairo_fill(cr);
    }
    else
    {
        SetColor(cr, Edge);
        RoundedRect(cr, x, y, w, h, r);
        cairo_fill(cr);
        VerticalGradient(cr, y + 1, y + h - 1, Hex(0x111418), Hex(0x1A1F25));
        RoundedRect(cr, x + 1, y + 1, w - 2, h - 2, r - 1);
        cairo_fill(cr);
        SetColor(cr, Hex(0x3A424C));
        cairo_rectangle(cr, x + 3, y + h - 1, w - 6, 1);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void SpriteSheet(const std::string& path)
{
    const ButtonStyle styles[3] = {
        {Accent, Hex(0x3F9BE4), Hex(0x1F66A3)},        // the action the screen asks for
        {Hex(0x3A424C), Hex(0x525D6A), Hex(0x2C333B)}, // EXIT
        {Hex(0xA8423A), Hex(0xC4574D), Hex(0x8A342D)}, // ABORT
    };
    const Rgb disabledFace = Hex(0x2C3138);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 112, 112);
    cairo_t* cr = cairo_create(s);
    for (int row = 0; row < 3; ++row)
    {
        const ButtonStyle& st = styles[row];
        const double y = row * 32;
        // Columns: normal, hover, pressed, the same three focused, disabled.
        const Rgb faces[3] = {st.face, st.hover, st.pressed};
        for (int focus = 0; focus < 2; ++focus)
            for (int state = 0; state < 3; ++state)
                ButtonCell(cr, (focus * 3 + state) * 16, y, faces[state], state == 2, focus == 1, false);
        ButtonCell(cr, 6 * 16, y, disabledFace, false, false, true);
    }
    ProgressCell(cr, 0, 96, false);
    ProgressCell(cr, 16, 96, true);
    cairo_destroy(cr);
    Save(s, path);
    cairo_surface_destroy(s);
}

// ---------------------------------------------------------------------------------------------
// The drag cursors: 32 x 32, black outline on white, the arrow's tip at (16, 8). Only opaque black,
// opaque white and transparent pixels, so they can be handed to the window system as a
// monochrome cursor.

void Pixel(unsigned char* data, int stride, int x, int y, unsigned argb)
{
    if (x < 0 || y < 0 || x >= 32 || y >= 32)
        return;
    *reinterpret_cast<unsigned*>(data + y * stride + x * 4) = argb;
}

// The arrow, its tip in the first row's first column: B black, W white, blank transparent.
const char* const Arrow[] = {
    "B",         "BB",        "BWB",        "BWWB",        "BWWWB",        "BWWWWB",   "BWWWWWB",
    "BWWWWWWB",  "BWWWWWWWB", "BWWWWWWWWB", "BWWWWWWWWWB", "BWWWWWWBBBBB", "BWWWBWWB", "BWWBBWWB",
    "BWB  BWWB", "BB   BWWB", "B     BWWB", "      BWWB",  "       BB",
};

void Cursor(const std::string& path, bool copy)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned black = 0xFF000000, white = 0xFFFFFFFF;

    const int tipX = 16, tipY = 8;
    for (int row = 0; row < int(sizeof(Arrow) / sizeof(Arrow[0])); ++row)
        for (int col = 0; Arrow[row][col]; ++col)
            if (Arrow[row][col] != ' ')
                Pixel(data, stride, tipX + col, tipY + row, Arrow[row][col] == 'B' ? black : white);

    // The dragged item: a dotted box left of the arrow's tail, white inside so it shows on any
    // background.
    const int bx0 = 3, by0 = 20, bx1 = 14, by1 = 29;
    for (int x = bx0; x <= bx1; ++x)
        for (int y = by0; y <= by1; ++y)
        {
            const bool edge = x == bx0 || x == bx1 || y == by0 || y == by1;
            Pixel(data, stride, x, y, edge && (x + y) % 2 == 0 ? black : white);
        }
    if (copy)
    {
        const int cx = (bx0 + bx1) / 2, cy = (by0 + by1) / 2;
        for (int d = -3; d <= 3; ++d)
        {
            Pixel(data, stride, cx + d, cy, black);
            Pixel(data, stride, cx, cy + d, black);
        }
    }
    cairo_surface_mark_dirty(s);
    Save(s, path);
    cairo_surface_destroy(s);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: artwork <Resources folder>\n");
        return 2;
    }
    const std::string out = argv[1];
    Header(out + "/Pictures/ProductImage.png");
    SpriteSheet(out + "/Pictures/SkinParts.png");
    Cursor(out + "/Cursors/DragMove.png", false);
    Cursor(out + "/Cursors/DragCopy.png", true);
    return 0;
}
