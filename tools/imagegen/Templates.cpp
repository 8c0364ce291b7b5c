/*
 * Draws interface pictures as SVG text from a table of settings. MakeSvg looks the template up in
 * Makers, wraps settings and palette in a Ctx and runs the maker, which picks its look by variant
 * and appends shapes from back to front. A bad number, colour or variant is thrown as BadSetting
 * and ends up as the error text of MakeSvg or MakeCaptionQxm. For buttons and banners one Caption
 * feeds both the SVG text and the QXM script, so the script puts the words where the drawing left
 * them out.
 */
#include "tools/imagegen/Templates.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>

namespace imagegen {
namespace {

// Thrown inside a maker for a bad setting; MakeSvg turns it into a failure.
struct BadSetting : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a maker sees of its settings: typed lookups that throw BadSetting. It keeps references
// only, so the Params and the Palette must outlive it, as they do for the temporaries MakeSvg and
// MakeCaptionQxm build.
class Ctx {
 public:
  Ctx(const Params& p, const Palette& pal) : m_p(p), m_pal(pal) {}

  // The default stands in for a missing key only; a key present with an empty value returns the
  // empty string.
  std::string Str(const std::string& k, const std::string& def = "") const {
    const auto it = m_p.find(k);
    return it == m_p.end() ? def : it->second;
  }
  // stoi reads a leading number, so "12px" gives 12. Text without one, or a number beyond int,
  // throws and is rethrown as BadSetting, the one type MakeSvg catches.
  int Int(const std::string& k, int def) const {
    const auto it = m_p.find(k);
    if (it == m_p.end()) return def;
    try {
      return std::stoi(it->second);
    } catch (...) {
      throw BadSetting(k + " is not a number: " + it->second);
    }
  }
  // For a colour the set may choose, so the error quotes the setting's value; Named is for entries
  // a maker relies on and blames the palette.
  Rgb Colour(const std::string& k, const std::string& def) const {
    const std::string name = Str(k, def);
    Rgb c;
    if (!m_pal.Find(name, &c)) throw BadSetting("unknown colour " + name);
    return c;
  }
  Rgb Named(const std::string& name) const {
    Rgb c;
    if (!m_pal.Find(name, &c)) throw BadSetting("the palette has no " + name);
    return c;
  }
  const std::string& Variant() const {
    static const std::string none;
    const auto it = m_p.find("variant");
    return it == m_p.end() ? none : it->second;
  }
  // Being noreturn lets Slider end on this call without a return statement, and lets Digit use its
  // iterator right after the check.
  [[noreturn]] void BadVariant() const { throw BadSetting("unknown variant " + Variant()); }

 private:
  const Params& m_p;
  const Palette& m_pal;
};

// The attribute has the compiler check each format string against its arguments, so a std::string
// passed without c_str() is reported.
std::string F(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string F(const char* fmt, ...) {
  // vsnprintf keeps at most 4095 characters and cuts the rest, so a call formats an element or two
  // and the makers join the pieces.
  char buf[4096];
  va_list a;
  va_start(a, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, a);
  va_end(a);
  return buf;
}

std::string Open(int w, int h) {
  return F("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n", w, h, w, h);
}

// Runs from the top to the bottom of the shape that uses it through url(#id). The id must be
// unique within one picture; Panel needs two.
std::string Gradient(const std::string& id, const Rgb& top, const Rgb& bottom) {
  return F(
      "<defs><linearGradient id=\"%s\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
      "<stop offset=\"0\" stop-color=\"%s\"/><stop offset=\"1\" stop-color=\"%s\"/></linearGradient></defs>\n",
      id.c_str(), top.Hex().c_str(), bottom.Hex().c_str());
}

// Text with an outline: the outline copy first, the fill on top.
std::string OutlinedText(double x, double y, const std::string& text, const std::string& family, int size,
                         const Rgb& fill, const Rgb& outline, double outlineWidth, const char* anchor = "middle") {
  const std::string t = XmlEscape(text);
  const std::string font =
      F("font-family=\"%s\" font-weight=\"bold\" font-size=\"%d\" text-anchor=\"%s\"", family.c_str(), size, anchor);
  std::string s;
  // The stroke is centred on the letter edges and the fill on top hides its inner half, so a width
  // of 4 shows as 2 pixels around the letters. Card passes 0 and gets the fill alone.
  if (outlineWidth > 0)
    s +=
        F("<text x=\"%.1f\" y=\"%.1f\" %s fill=\"%s\" stroke=\"%s\" stroke-width=\"%.1f\" "
          "stroke-linejoin=\"round\">%s</text>\n",
          x, y, font.c_str(), outline.Hex().c_str(), outline.Hex().c_str(), outlineWidth, t.c_str());
  s += F("<text x=\"%.1f\" y=\"%.1f\" %s fill=\"%s\">%s</text>\n", x, y, font.c_str(), fill.Hex().c_str(), t.c_str());
  return s;
}

// A caption drawn on a picture: where, in which face and colours. A frame
// with a "caption" setting leaves it out of its SVG; the QXM script of the
// frame draws the language file's text for that id there instead.
struct Caption {
  int left = 0, top = 0, right = 0, bottom = 0;  // inclusive pixels
  int inkBottom = -1;                            // the lowest row a descender and the shadow may reach (-1: bottom)
  std::string svgFamily;                         // SVG font family
  std::string qxmFace;                           // the game's face name (config.qxf)
  int size = 20;                                 // pixels
  Rgb fill, outline;
  double outlineWidth = 4;
};

// Half the height of a capital of the caption faces, and a capital with a
// descender below it, in font sizes.
constexpr double kCapitalHalf = 0.35;
constexpr double kCapitalAndDescender = 0.95;

std::string CaptionSvg(const Ctx& c, const Caption& cap, const std::string& sDefault) {
  if (!c.Str("caption").empty()) return "";
  // right and bottom are inclusive, hence the + 1. A 150 by 46 button has the box 10 to 139 and 4
  // to 37, so its middle is (75, 21), and with size 20 the baseline lands at 21 + 7 = 28.
  const double cx = (cap.left + cap.right + 1) / 2.0, cy = (cap.top + cap.bottom + 1) / 2.0;
  return OutlinedText(cx, cy + cap.size * kCapitalHalf, c.Str("label", sDefault), cap.svgFamily, cap.size, cap.fill,
                      cap.outline, cap.outlineWidth);
}

// Dialog buttons: a rounded face with a darker lip below it. Pressed sinks
// onto the lip, hover glows gold, disabled turns grey.
struct ButtonLook {
  // w and h are the whole picture, fw and fh the face, dy how far the face is pushed down.
  int w = 0, h = 0, fw = 0, fh = 0, dy = 0;
  // m is the margin around the button, where the hover glow shows; lip is how far the lower plate
  // sticks out below the face; r rounds the corners.
  static constexpr int m = 4, lip = 4, r = 12;
  Rgb base, ink, top, bottom;
  bool gloss = true, glow = false;
  Caption caption;
};

// Works out colours and geometry once for both outputs: Button draws from it and CaptionMakers
// takes its caption, so a script puts the text where the SVG would.
ButtonLook LookOfButton(const Ctx& c) {
  ButtonLook b;
  b.w = c.Int("width", 150), b.h = c.Int("height", 46);
  const std::string& v = c.Variant();
  b.base = c.Colour("colour", "blue"), b.ink = c.Named("ink");
  Rgb text = c.Named("white");
  b.top = b.base.Lighter(0.3), b.bottom = b.base;
  if (v == "normal" || v.empty()) {
  } else if (v == "hover") {
    b.top = b.base.Lighter(0.5), b.bottom = b.base.Lighter(0.15), b.glow = true;
  } else if (v == "pressed") {
    // A drop of lip - 1 = 3 leaves one pixel of lip in sight below the sunken face. The gradient
    // is turned round, darker at the top, so the face looks pushed in.
    b.top = b.base.Darker(0.15), b.bottom = b.base.Lighter(0.1), b.dy = b.lip - 1, b.gloss = false;
  } else if (v == "disabled" && c.Str("disabled") == "tinted") {
    // A button that is never pressable keeps its colour, dimmed (owned
    // and locked blueprints tell themselves apart by it).
    b.base = b.base.Darker(0.25), b.top = b.base.Lighter(0.15), b.bottom = b.base, text = c.Named("mist");
    b.gloss = false;
  } else if (v == "disabled") {
    // Here the "colour" setting has no effect on the look, but it was looked up above, so an
    // unknown colour still fails the frame.
    b.base = c.Named("grey"), b.top = b.base.Lighter(0.2), b.bottom = b.base, text = c.Named("mist");
    b.ink = c.Named("greydark");
    b.gloss = false;
  } else {
    c.BadVariant();
  }
  b.fw = b.w - 2 * b.m, b.fh = b.h - 2 * b.m - b.lip;
  Caption& cap = b.caption;
  // Keeps 6 pixels free at either side of the face: by default that covers 4 to 145 and the
  // caption 10 to 139. dy moves the box along with a pressed face.
  cap.left = b.m + 6, cap.right = b.m + b.fw - 7, cap.top = b.m + b.dy, cap.bottom = b.m + b.dy + b.fh - 1;
  cap.svgFamily = "Liberation Sans", cap.qxmFace = "Title";
  cap.size = c.Int("fontsize", 20), cap.fill = text, cap.outline = b.ink, cap.outlineWidth = 4;
  // Without dy, since the lip stays where it is when the face sinks: 4 + 4 + 34 - 1 = 41 for a
  // height of 46.
  cap.inkBottom = b.m + b.lip + b.fh - 1;  // the lip's last row
  return b;
}

// Paints back to front: glow, lip, face, gloss, caption. Each shape overlaps those before it, so
// another order would hide parts.
std::string Button(const Ctx& c) {
  const ButtonLook b = LookOfButton(c);
  const int m = b.m, lip = b.lip, r = b.r, w = b.w, h = b.h, fw = b.fw, fh = b.fh, dy = b.dy;
  std::string s = Open(w, h) + Gradient("face", b.top, b.bottom);
  if (b.glow)
    s += F("<rect x=\"0.5\" y=\"0.5\" width=\"%d\" height=\"%d\" rx=\"%d\" fill=\"%s\"/>\n", w - 1, h - 1, r + 3,
           c.Named("gold").Hex().c_str());
  // The lip is a full copy of the face 4 pixels lower, so only its lower strip shows. It has no
  // dy, which is what makes the pressed face sink onto it.
  s +=
      F("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" rx=\"%d\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\"/>\n",
        m, m + lip, fw, fh, r, b.base.Darker(0.35).Hex().c_str(), b.ink.Hex().c_str());
  s +=
      F("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" rx=\"%d\" fill=\"url(#face)\" stroke=\"%s\" "
        "stroke-width=\"3\"/>\n",
        m, m + dy, fw, fh, r, b.ink.Hex().c_str());
  if (b.gloss)
    s += F("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" rx=\"%d\" fill=\"#FFFFFF\" opacity=\"0.3\"/>\n", m + 8,
           m + dy + 4, fw - 16, fh / 3, r / 2);
  s += CaptionSvg(c, b.caption, "OK");
  return s + "</svg>\n";
}

// Small square window buttons (minimise, close) in the same four looks.
std::string IconButton(const Ctx& c) {
  const int n = c.Int("size", 16);
  const std::string& v = c.Variant();
  Rgb face = c.Colour("colour", "blue"), ink = c.Named("ink"), mark = c.Named("white");
  double dy = 0;
  if (v == "normal") {
  } else if (v == "hover") {
    face = face.Lighter(0.3);
  } else if (v == "pressed") {
    face = face.Darker(0.2), dy = 1;
  } else if (v == "disabled") {
    face = c.Named("grey"), ink = c.Named("greydark"), mark = c.Named("mist");
  } else {
    c.BadVariant();
  }
  // The glyph and the corner radius are laid out on a 16-pixel grid: at size 32 the cross runs
  // from 10 to 22. The face's border stays 1.5 wide at any size.
  const double k = n / 16.0;
  std::string s = Open(n, n);
  s +=
      F("<rect x=\"1\" y=\"%.1f\" width=\"%d\" height=\"%d\" rx=\"%.1f\" fill=\"%s\" stroke=\"%s\" "
        "stroke-width=\"1.5\"/>\n",
        1 + dy, n - 2, n - 2, 3 * k, face.Hex().c_str(), ink.Hex().c_str());
  const std::string glyph = c.Str("glyph", "close");
  std::string d;
  if (glyph == "close")
    d = F("M %.1f %.1f L %.1f %.1f M %.1f %.1f L %.1f %.1f", 5 * k, 5 * k + dy, 11 * k, 11 * k + dy, 11 * k, 5 * k + dy,
          5 * k, 11 * k + dy);
  else if (glyph == "minimise")
    d = F("M %.1f %.1f L %.1f %.1f", 5 * k, 11 * k + dy, 11 * k, 11 * k + dy);
  else
    throw BadSetting("unknown glyph " + glyph);
  s += F("<path d=\"%s\" stroke=\"%s\" stroke-width=\"%.1f\" stroke-linecap=\"round\"/>\n", d.c_str(),
         mark.Hex().c_str(), 2 * k);
  return s + "</svg>\n";
}

// Check boxes: 1 off, 2 on, 3 disabled, 4 blink phase.
std::string CheckBox(const Ctx& c) {
  const int n = c.Int("size", 30);
  const std::string& v = c.Variant();
  Rgb face = c.Named("cream"), ink = c.Named("ink");
  bool tick = false, glow = false;
  if (v == "off") {
  } else if (v == "on") {
    tick = true;
  } else if (v == "disabled") {
    face = c.Named("grey"), ink = c.Named("greydark");
  } else if (v == "blink") {
    glow = true;
  } else {
    c.BadVariant();
  }
  std::string s = Open(n, n);
  if (glow)
    s += F("<rect x=\"0.5\" y=\"0.5\" width=\"%d\" height=\"%d\" rx=\"8\" fill=\"%s\"/>\n", n - 1, n - 1,
           c.Named("gold").Hex().c_str());
  s += F(
      "<rect x=\"3.5\" y=\"3.5\" width=\"%d\" height=\"%d\" rx=\"6\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\"/>\n",
      n - 7, n - 7, face.Hex().c_str(), ink.Hex().c_str());
  if (tick) {
    // The tick scales from a 30-pixel layout; the border and corners of the box do not.
    const double k = n / 30.0;
    const std::string path = F("M %.1f %.1f L %.1f %.1f L %.1f %.1f", 8 * k, 15 * k, 13 * k, 21 * k, 23 * k, 8 * k);
    s +=
        F("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%.1f\" stroke-linecap=\"round\" "
          "stroke-linejoin=\"round\"/>\n",
          path.c_str(), ink.Hex().c_str(), 7 * k);
    // The same path again, thinner and in green: 4 over 7 leaves 1.5 of ink along each side at
    // size 30.
    s +=
        F("<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%.1f\" stroke-linecap=\"round\" "
          "stroke-linejoin=\"round\"/>\n",
          path.c_str(), c.Named("green").Hex().c_str(), 4 * k);
  }
  return s + "</svg>\n";
}

// Sliders: 1 the knob, 2 the track.
std::string Slider(const Ctx& c) {
  const std::string& v = c.Variant();
  const Rgb ink = c.Named("ink");
  if (v == "knob") {
    const int n = c.Int("knob", 28);
    const Rgb gold = c.Named("gold");
    std::string s = Open(n, n) + "<defs><radialGradient id=\"k\" cx=\"0.4\" cy=\"0.35\" r=\"0.7\">" +
                    F("<stop offset=\"0\" stop-color=\"%s\"/><stop offset=\"1\" stop-color=\"%s\"/>",
                      gold.Lighter(0.55).Hex().c_str(), c.Named("golddark").Hex().c_str()) +
                    "</radialGradient></defs>\n";
    s += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"url(#k)\" stroke=\"%s\" stroke-width=\"3\"/>\n", n / 2.0,
           n / 2.0, n / 2.0 - 2, ink.Hex().c_str());
    return s + "</svg>\n";
  }
  if (v == "track") {
    // The height comes from "track", not "height", and the knob has its own key too, so both sizes
    // can stand among the settings the frames share.
    const int w = c.Int("width", 272), h = c.Int("track", 14);
    std::string s = Open(w, h) + Gradient("t", c.Named("navy"), c.Named("blue"));
    s +=
        F("<rect x=\"1.5\" y=\"1.5\" width=\"%d\" height=\"%d\" rx=\"%.1f\" fill=\"url(#t)\" stroke=\"%s\" "
          "stroke-width=\"3\"/>\n",
          w - 3, h - 3, (h - 3) / 2.0, ink.Hex().c_str());
    return s + "</svg>\n";
  }
  c.BadVariant();
}

// Digit sets: frames 0-9 the digits, 10 the currency sign after a number,
// 11 the separator, 12 the currency sign before a number.
std::string Digit(const Ctx& c) {
  static const std::map<std::string, std::string> glyphs = {
      {"0", "0"}, {"1", "1"}, {"2", "2"}, {"3", "3"},      {"4", "4"},     {"5", "5"},     {"6", "6"},
      {"7", "7"}, {"8", "8"}, {"9", "9"}, {"dollar", "$"}, {"comma", ","}, {"colon", ":"}, {"dot", "."}};
  const auto it = glyphs.find(c.Variant());
  if (it == glyphs.end()) c.BadVariant();
  const int h = c.Int("height", 28), fs = c.Int("fontsize", 26);
  // Thin signs get their own, narrower picture, so that a number put together from the frames has
  // no wide gaps around them.
  const bool narrow = it->second == "," || it->second == ":" || it->second == ".";
  const int w = narrow ? c.Int("narrow", 10) : c.Int("width", 19);
  std::string s = Open(w, h);
  // 0.36 of the font size is about half the height of a digit, which centres it: 14 + 26 * 0.36
  // puts the baseline at 23.4.
  s += OutlinedText(w / 2.0, h / 2.0 + fs * 0.36, it->second, "Liberation Sans", fs, c.Colour("colour", "gold"),
                    c.Named("ink"), 4);
  return s + "</svg>\n";
}

// Message-box pictures: a wooden sign board around a blue panel; the header
// sits on the top edge, the buttons on the lower edge.
std::string Panel(const Ctx& c) {
  const int w = c.Int("width", 520), h = c.Int("height", 300);
  const Rgb ink = c.Named("ink"), wood = c.Named("wood"), gold = c.Named("gold");
  std::string s = Open(w, h) + Gradient("wood", wood.Lighter(0.2), wood.Darker(0.1)) +
                  Gradient("panel", c.Colour("colour", "blue"), c.Named("navy"));
  // Three nested frames; each size is the picture less twice the inset: 4 for 2, 26 for 13, 36 for
  // 18. The gold line comes after the panel, which would otherwise cover it.
  s +=
      F("<rect x=\"2\" y=\"2\" width=\"%d\" height=\"%d\" rx=\"20\" fill=\"url(#wood)\" stroke=\"%s\" "
        "stroke-width=\"4\"/>\n",
        w - 4, h - 4, ink.Hex().c_str());
  s +=
      F("<rect x=\"13\" y=\"13\" width=\"%d\" height=\"%d\" rx=\"12\" fill=\"url(#panel)\" stroke=\"%s\" "
        "stroke-width=\"3\"/>\n",
        w - 26, h - 26, ink.Hex().c_str());
  s +=
      F("<rect x=\"18\" y=\"18\" width=\"%d\" height=\"%d\" rx=\"9\" fill=\"none\" stroke=\"%s\" "
        "stroke-width=\"1.5\" opacity=\"0.6\"/>\n",
        w - 36, h - 36, gold.Hex().c_str());
  // Studs in the four corners, about halfway across the wooden rim between 2 and 13. The first
  // pair spells out the type that the braced ones take.
  for (const auto& [x, y] : {std::pair{8, 8}, {w - 8, 8}, {8, h - 8}, {w - 8, h - 8}})
    s += F("<circle cx=\"%d\" cy=\"%d\" r=\"3.5\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\"/>\n", x, y,
           gold.Hex().c_str(), ink.Hex().c_str());
  return s + "</svg>\n";
}

// Header pictures: a ribbon with its caption, for the top edge of a dialog.
Caption CaptionOfBanner(const Ctx& c) {
  // tail and band repeat the values in Banner and must change together with them. By default the
  // band covers 22 to 357 and the caption 30 to 349, 8 pixels in at either side.
  const int w = c.Int("width", 380), h = c.Int("height", 58), tail = 22, band = h - 12;
  Caption cap;
  // "captionleft" moves the caption's left edge to the right (room for a
  // counter drawn over the band's left end); "outline" thins its outline.
  cap.left = c.Int("captionleft", tail + 8), cap.right = w - tail - 9, cap.top = 2, cap.bottom = 2 + band - 1;
  cap.svgFamily = "Comic Neue", cap.qxmFace = "Cartoon";
  cap.size = c.Int("fontsize", 28), cap.fill = c.Named("white"), cap.outline = c.Named("ink");
  cap.outlineWidth = c.Int("outline", 5);
  return cap;
}

std::string Banner(const Ctx& c) {
  const int w = c.Int("width", 380), h = c.Int("height", 58);
  const Rgb ink = c.Named("ink"), base = c.Colour("colour", "roof");
  const int tail = 22, band = h - 12;
  std::string s = Open(w, h) + Gradient("rib", base.Lighter(0.2), base.Darker(0.1));
  // The two tails behind the band, with a notch.
  s +=
      F("<path d=\"M 2 12 L %d 12 L %d %d L 2 %d L 14 %d Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\" "
        "stroke-linejoin=\"round\"/>\n",
        tail + 8, tail + 8, h - 2, h - 2, (h + 10) / 2, base.Darker(0.3).Hex().c_str(), ink.Hex().c_str());
  // Mirrors the left tail, with w - x for each x. The notch lies halfway between the tail's edges
  // at 12 and h - 2, which is (h + 10) / 2: 34 for a height of 58.
  s +=
      F("<path d=\"M %d 12 L %d 12 L %d %d L %d %d L %d %d Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\" "
        "stroke-linejoin=\"round\"/>\n",
        w - 2, w - tail - 8, w - tail - 8, h - 2, w - 2, h - 2, w - 14, (h + 10) / 2, base.Darker(0.3).Hex().c_str(),
        ink.Hex().c_str());
  // Drawn after the tails so that it covers the 8 pixels by which they reach under it.
  s +=
      F("<rect x=\"%d\" y=\"2\" width=\"%d\" height=\"%d\" rx=\"6\" fill=\"url(#rib)\" stroke=\"%s\" "
        "stroke-width=\"3\"/>\n",
        tail, w - 2 * tail, band, ink.Hex().c_str());
  s += CaptionSvg(c, CaptionOfBanner(c), "TESSARINE");
  return s + "</svg>\n";
}

// Mouse pointers: arrow and wait.
std::string Cursor(const Ctx& c) {
  const Rgb ink = c.Named("ink"), white = c.Named("white");
  std::string s = Open(32, 32);
  if (c.Variant() == "arrow") {
    s +=
        F("<path d=\"M 3 2 L 3 24 L 9 19 L 13 28 L 17 26 L 13 17 L 21 17 Z\" fill=\"%s\" stroke=\"%s\" "
          "stroke-width=\"2\" stroke-linejoin=\"round\"/>\n",
          white.Hex().c_str(), ink.Hex().c_str());
  } else if (c.Variant() == "wait") {
    s +=
        F("<path d=\"M 8 3 L 24 3 L 24 7 L 18 16 L 24 25 L 24 29 L 8 29 L 8 25 L 14 16 L 8 7 Z\" fill=\"%s\" "
          "stroke=\"%s\" stroke-width=\"2\" stroke-linejoin=\"round\"/>\n",
          white.Hex().c_str(), ink.Hex().c_str());
    // Two triangles of sand inside the hourglass, so they come after its filled outline.
    s += F("<path d=\"M 11 26 L 21 26 L 16 20 Z M 12 8 L 20 8 L 16 13 Z\" fill=\"%s\"/>\n",
           c.Named("gold").Hex().c_str());
  } else {
    c.BadVariant();
  }
  return s + "</svg>\n";
}

// A little house on a sky tile: the window icon.
std::string Icon(const Ctx& c) {
  const int n = c.Int("size", 64);
  const double k = n / 64.0;
  const Rgb ink = c.Named("ink");
  std::string s = Open(n, n) + Gradient("sky", c.Named("skylight"), c.Named("sky"));
  // Everything in the group is drawn in 64-pixel coordinates and scaled together, borders
  // included; the gradient needs no scaling as it follows its shape.
  s += F("<g transform=\"scale(%.4f)\">\n", k);
  s +=
      F("<rect x=\"2\" y=\"2\" width=\"60\" height=\"60\" rx=\"12\" fill=\"url(#sky)\" stroke=\"%s\" "
        "stroke-width=\"3\"/>\n",
        ink.Hex().c_str());
  // Fits inside the tile's border: the stroke of 3 on the edge at 2 reaches in to 3.5, and the
  // corners turn with 12 - 1.5 = 10.5.
  s += F("<path d=\"M 3.5 46 L 60.5 46 L 60.5 50 Q 60.5 60.5 50 60.5 L 14 60.5 Q 3.5 60.5 3.5 50 Z\" fill=\"%s\"/>\n",
         c.Named("grass").Hex().c_str());
  // The walls end at 50, below the grass line at 46, so that the house stands in the grass.
  s += F("<rect x=\"17\" y=\"29\" width=\"30\" height=\"21\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\"/>\n",
         c.Named("cream").Hex().c_str(), ink.Hex().c_str());
  s +=
      F("<path d=\"M 12 31 L 32 13 L 52 31 Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\" "
        "stroke-linejoin=\"round\"/>\n",
        c.Named("roof").Hex().c_str(), ink.Hex().c_str());
  s += F("<rect x=\"28\" y=\"37\" width=\"9\" height=\"13\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>\n",
         c.Named("wood").Hex().c_str(), ink.Hex().c_str());
  s += F("<rect x=\"20\" y=\"35\" width=\"6\" height=\"6\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\"/>\n",
         c.Named("skylight").Hex().c_str(), ink.Hex().c_str());
  s += F("<rect x=\"39\" y=\"35\" width=\"6\" height=\"6\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\"/>\n",
         c.Named("skylight").Hex().c_str(), ink.Hex().c_str());
  s += F("<circle cx=\"50\" cy=\"14\" r=\"5\" fill=\"%s\"/>\n", c.Named("gold").Hex().c_str());
  return s + "</g>\n</svg>\n";
}

// Play-screen marks over a house, each at "scale" percent of its size (the
// pop frames grow and settle): "disc" a round badge with a glyph (text, or
// "star" for stars, "count" of them), "meter" the job meter's frame or its
// bar, "truck" the workers' truck, "burst" a spray of sparks (explosions,
// fireworks, splashes), "ring" the ellipse under a selected or hovered plot.
std::string Mark(const Ctx& c) {
  const std::string v = c.Variant();
  const Rgb ink = c.Named("ink"), fill = c.Colour("colour", "blue");
  // Only disc and burst use k; the other variants draw at full size. The number is read for all of
  // them, so a bad scale fails any mark.
  const double k = c.Int("scale", 100) / 100.0;
  // Ten points from straight up (-pi / 2, as y grows downwards), a tenth of a turn apart, with
  // every second one pulled in to 0.45 of the radius.
  auto star = [&](double cx, double cy, double r) {
    std::string d;
    for (int i = 0; i < 10; ++i) {
      const double a = -1.5708 + i * 0.6283, rr = (i % 2) ? r * 0.45 : r;
      d += F("%c %.1f %.1f ", i ? 'L' : 'M', cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    return F("<path d=\"%sZ\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\" stroke-linejoin=\"round\"/>\n", d.c_str(),
             c.Named("gold").Hex().c_str(), ink.Hex().c_str());
  };
  if (v == "disc") {
    const int n = c.Int("size", 44);
    // Only the shapes shrink with the scale; the picture stays n by n, so the frames of a pop line
    // up. At 100 percent the default radius is 22 - 3 = 19.
    const double r = (n / 2.0 - 3) * k, m = n / 2.0;
    std::string s = Open(n, n);
    // At 44 pixels a scale of 2 gives a radius of 0.38: the frame is left blank but keeps its
    // size.
    if (r <= 0.5) return s + "</svg>\n";
    s += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%.1f\"/>\n", m, m, r,
           fill.Hex().c_str(), ink.Hex().c_str(), 2.5 * k);
    // The names tested below draw a picture; any other text is written on the disc as it stands,
    // so a misspelt name shows as text instead of failing.
    const std::string glyph = c.Str("glyph", "");
    const Rgb white = c.Named("white");
    const double w = 2.5 * k;
    if (glyph == "star") {
      s += star(m, m, r * 0.7);
    } else if (glyph == "leak") {
      // A burst pipe dripping.
      s += F("<path d=\"M%.1f %.1f H%.1f V%.1f\" fill=\"none\" stroke=\"%s\" stroke-width=\"%.1f\"/>\n", m - r * 0.6,
             m - r * 0.35, m + r * 0.1, m - r * 0.05, white.Hex().c_str(), 3.5 * k);
      for (int i = 0; i < 2; ++i) {
        const double x = m + r * (0.1 + 0.3 * i), y = m + r * (0.2 + 0.3 * i), d = r * 0.18;
        // Each drop has its tip 1.6 d above the centre, curved sides, and a half circle of radius
        // d as its lower end.
        s += F(
            "<path d=\"M%.1f %.1f Q%.1f %.1f %.1f %.1f A%.1f %.1f 0 1 1 %.1f %.1f Q%.1f %.1f %.1f %.1f Z\" fill=\"%s\" "
            "stroke=\"%s\" stroke-width=\"%.1f\"/>\n",
            x, y - d * 1.6, x + d * 0.2, y - d, x + d, y, d, d, x - d, y, x - d * 0.2, y - d, x, y - d * 1.6,
            c.Named("skylight").Hex().c_str(), ink.Hex().c_str(), 1.2 * k);
      }
    } else if (glyph == "spark") {
      // A bolt from a broken wire.
      s +=
          F("<path d=\"M%.1f %.1f L%.1f %.1f L%.1f %.1f L%.1f %.1f L%.1f %.1f L%.1f %.1f Z\" fill=\"%s\" stroke=\"%s\" "
            "stroke-width=\"%.1f\" stroke-linejoin=\"round\"/>\n",
            m + r * 0.15, m - r * 0.7, m - r * 0.35, m + r * 0.08, m - r * 0.02, m + r * 0.08, m - r * 0.15,
            m + r * 0.7, m + r * 0.38, m - r * 0.1, m + r * 0.05, m - r * 0.1, c.Named("gold").Hex().c_str(),
            ink.Hex().c_str(), 1.5 * k);
    } else if (glyph == "crack") {
      // A wall split by a crack.
      s +=
          F("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\" stroke=\"%s\" "
            "stroke-width=\"%.1f\"/>\n",
            m - r * 0.55, m - r * 0.45, r * 1.1, r * 0.9, c.Named("cream").Hex().c_str(), ink.Hex().c_str(), 1.5 * k);
      s +=
          F("<path d=\"M%.1f %.1f L%.1f %.1f L%.1f %.1f L%.1f %.1f L%.1f %.1f\" fill=\"none\" stroke=\"%s\" "
            "stroke-width=\"%.1f\" stroke-linejoin=\"round\"/>\n",
            m - r * 0.1, m - r * 0.45, m + r * 0.12, m - r * 0.15, m - r * 0.12, m + r * 0.05, m + r * 0.1,
            m + r * 0.25, m - r * 0.02, m + r * 0.45, ink.Hex().c_str(), w * 0.9);
    } else if (glyph == "bug") {
      // A termite at the wood.
      s += F(
          "<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" fill=\"%s\" stroke=\"%s\" "
          "stroke-width=\"%.1f\"/>\n",
          m - r * 0.1, m + r * 0.1, r * 0.42, r * 0.28, c.Named("wooddark").Hex().c_str(), ink.Hex().c_str(), 1.5 * k);
      s += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%.1f\"/>\n",
             m + r * 0.4, m - r * 0.05, r * 0.2, c.Named("wooddark").Hex().c_str(), ink.Hex().c_str(), 1.5 * k);
      // Three pairs of legs, below and above the body; the feet are 0.28 r apart against 0.22 r at
      // the body, so they spread.
      for (int i = -1; i <= 1; ++i)
        s += F("<path d=\"M%.1f %.1f L%.1f %.1f M%.1f %.1f L%.1f %.1f\" stroke=\"%s\" stroke-width=\"%.1f\"/>\n",
               m - r * 0.1 + i * r * 0.22, m + r * 0.3, m - r * 0.2 + i * r * 0.28, m + r * 0.6,
               m - r * 0.1 + i * r * 0.22, m - r * 0.1, m - r * 0.2 + i * r * 0.28, m - r * 0.4, ink.Hex().c_str(),
               1.5 * k);
    } else if (!glyph.empty()) {
      // The font shrinks with the disc: 26 at 50 percent becomes 13. The lower bound keeps a tiny
      // frame from asking for size 0.
      const int fs = std::max(1, static_cast<int>(c.Int("fontsize", 26) * k));
      s += OutlinedText(m, m + fs * 0.36, glyph, "Liberation Sans", fs, c.Named("white"), ink, 3 * k);
    }
    return s + "</svg>\n";
  }
  if (v == "count") {
    // n stars in a row (the upgrades done), or a number on a hard hat (workers).
    const int n = c.Int("count", 0);
    if (c.Str("glyph", "star") == "star") {
      // Each star has a cell 18 wide with its centre 9 in: 3 stars take 54 pixels with centres at
      // 9, 27 and 45. A count of 0 gives a blank picture one pixel wide, as SVG renders nothing at
      // width 0.
      const int w = std::max(1, 18 * n), h = 20;
      std::string s = Open(w, h);
      for (int i = 0; i < n; ++i) s += star(9 + 18 * i, 10, 8.5);
      return s + "</svg>\n";
    }
    std::string s = Open(40, 30);
    if (n <= 0) return s + "</svg>\n";
    s += F("<path d=\"M 4 22 Q 4 6 20 6 Q 36 6 36 22 Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\"/>\n",
           c.Named("gold").Hex().c_str(), ink.Hex().c_str());
    s += F(
        "<rect x=\"1.5\" y=\"20\" width=\"37\" height=\"6\" rx=\"3\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>\n",
        c.Named("gold").Hex().c_str(), ink.Hex().c_str());
    s += OutlinedText(20, 21, std::to_string(n), "Liberation Sans", 15, c.Named("white"), ink, 3);
    return s + "</svg>\n";
  }
  if (v == "meter") {
    const int w = c.Int("width", 104), h = c.Int("height", 16);
    std::string s = Open(w, h);
    // Any part other than "frame" is the bar, a plain block over the whole picture in the chosen
    // colour.
    if (c.Str("part", "frame") == "frame")
      s +=
          F("<rect x=\"1.5\" y=\"1.5\" width=\"%d\" height=\"%d\" rx=\"6\" fill=\"%s\" stroke=\"%s\" "
            "stroke-width=\"3\"/>\n",
            w - 3, h - 3, c.Named("navy").Hex().c_str(), ink.Hex().c_str());
    else
      s += F("<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" rx=\"3\" fill=\"%s\"/>\n", w, h, fill.Hex().c_str());
    return s + "</svg>\n";
  }
  if (v == "truck") {
    std::string s = Open(34, 24);
    s += F("<rect x=\"2\" y=\"5\" width=\"19\" height=\"12\" rx=\"2\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>\n",
           fill.Hex().c_str(), ink.Hex().c_str());
    s +=
        F("<path d=\"M 21 8 L 28 8 L 32 13 L 32 17 L 21 17 Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\" "
          "stroke-linejoin=\"round\"/>\n",
          c.Named("gold").Hex().c_str(), ink.Hex().c_str());
    for (double x : {8.0, 26.0})
      s += F("<circle cx=\"%.1f\" cy=\"19\" r=\"3.5\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.5\"/>\n", x,
             c.Named("grey").Hex().c_str(), ink.Hex().c_str());
    return s + "</svg>\n";
  }
  if (v == "burst") {
    const int n = c.Int("size", 96), rays = c.Int("rays", 10);
    const double m = n / 2.0, r = (n / 2.0 - 4) * k;
    const int opacity = c.Int("opacity", 100);
    std::string s = Open(n, n) + F("<g opacity=\"%.2f\">\n", opacity / 100.0);
    if (c.Str("core", "no") == "yes")
      s += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\" opacity=\"0.8\"/>\n", m, m, r * 0.55,
             c.Named("grey").Hex().c_str());
    for (int i = 0; i < rays; ++i) {
      // One full turn shared out among the rays, 36 degrees for 10. With rays at 0 the loop does
      // not run, so nothing is divided by it.
      const double a = i * 6.2832 / rays;
      // Sparks shrink as they fly out: radius 5.5 at 20 percent, 3.5 at 100, never below 1.
      s += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1\"/>\n",
             m + r * std::cos(a), m + r * std::sin(a), std::max(1.0, 5.0 * (1.2 - k * 0.5)), fill.Hex().c_str(),
             ink.Hex().c_str());
    }
    return s + "</g>\n</svg>\n";
  }
  if (v == "site") {
    // A building site at "progress" percent: a slab, walls rising inside
    // scaffold poles, a crane arm; "dust" adds a cloud (demolitions).
    const int w = c.Int("width", 130), h = c.Int("height", 120), p = c.Int("progress", 0);
    const Rgb wood = c.Named("wood"), grey = c.Named("grey");
    std::string s = Open(w, h);
    // The wall's height follows progress from the slab up to 24: with a height of 120 the slab
    // starts at 106, and 50 percent puts the wall's top at 106 - 41 = 65.
    const double base = h - 14, top = 24, wallTop = base - (base - top) * p / 100.0;
    s += F(
        "<rect x=\"8\" y=\"%.1f\" width=\"%d\" height=\"10\" rx=\"3\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"/>\n",
        base, w - 16, grey.Hex().c_str(), ink.Hex().c_str());
    if (p > 0)
      s +=
          F("<rect x=\"22\" y=\"%.1f\" width=\"%d\" height=\"%.1f\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\"/>\n",
            wallTop, w - 44, base - wallTop, fill.Hex().c_str(), ink.Hex().c_str());
    for (double x : {16.0, w - 16.0})
      s += F("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"4\"/>\n", x, base, x,
             top - 6, wood.Hex().c_str());
    // Planks every 22 pixels, starting 18 above the slab: 88, 66 and 44 by default; the next, 22,
    // is already past the top at 24.
    for (double y = base - 18; y > top; y -= 22)
      s += F("<line x1=\"14\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"3\"/>\n", y, w - 14.0, y,
             wood.Hex().c_str());
    s += F("<path d=\"M %.1f %.1f L %.1f 8 L 20 8\" fill=\"none\" stroke=\"%s\" stroke-width=\"3\"/>\n", w - 16.0,
           top - 6, w - 16.0, c.Named("gold").Hex().c_str());
    // Five puffs spread from 20 to w - 20, staggered in height and size by the remainders of i,
    // drawn last so that they veil the foot of the walls.
    if (c.Str("dust", "no") == "yes")
      for (int i = 0; i < 5; ++i)
        s += F("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\" opacity=\"0.55\"/>\n", 20.0 + i * (w - 40) / 4.0,
               base - 6 - (i % 2) * 10, 12.0 + (i % 3) * 3, grey.Hex().c_str());
    return s + "</svg>\n";
  }
  if (v == "glow") {
    const int w = c.Int("width", 150), h = c.Int("height", 130);
    std::string s = Open(w, h);
    // Both stops have the same colour and differ in opacity alone, so the light fades out without
    // changing its tint.
    s +=
        F("<defs><radialGradient id=\"g\"><stop offset=\"0\" stop-color=\"%s\" stop-opacity=\"0.8\"/>"
          "<stop offset=\"1\" stop-color=\"%s\" stop-opacity=\"0\"/></radialGradient></defs>\n",
          fill.Hex().c_str(), fill.Hex().c_str());
    s += F("<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" fill=\"url(#g)\"/>\n", w / 2.0, h / 2.0, w / 2.0,
           h / 2.0);
    return s + "</svg>\n";
  }
  if (v == "ring") {
    const int w = c.Int("width", 150), h = c.Int("height", 60);
    std::string s = Open(w, h);
    // Inset by 4 because the stroke of 5 reaches 2.5 outwards.
    s +=
        F("<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" fill=\"none\" stroke=\"%s\" stroke-width=\"5\" "
          "opacity=\"0.85\"/>\n",
          w / 2.0, h / 2.0, w / 2.0 - 4, h / 2.0 - 4, fill.Hex().c_str());
    return s + "</svg>\n";
  }
  c.BadVariant();
  return "";
}

// Pointing arrows, one per direction of a numeric keypad (1 down-left ... 9 up-right).
std::string Arrow(const Ctx& c) {
  // Degrees turn clockwise because y grows downwards, so down is 90. The keypad's 5 has no
  // direction and ends in BadVariant.
  static const std::map<std::string, int> angle = {{"dir1", 135}, {"dir2", 90},  {"dir3", 45},  {"dir4", 180},
                                                   {"dir6", 0},   {"dir7", 225}, {"dir8", 270}, {"dir9", 315}};
  const auto it = angle.find(c.Variant());
  if (it == angle.end()) c.BadVariant();
  const int n = c.Int("size", 56);
  std::string s = Open(n, n);
  // Read from right to left: the path, drawn around (0, 0) and pointing right, is scaled from its
  // 56-pixel layout, turned, then moved to the middle. Turning it after the move would swing it
  // out of the picture.
  s += F("<g transform=\"translate(%.1f %.1f) rotate(%d) scale(%.4f)\">\n", n / 2.0, n / 2.0, it->second, n / 56.0);
  s +=
      F("<path d=\"M -22 -8 L 4 -8 L 4 -18 L 24 0 L 4 18 L 4 8 L -22 8 Z\" fill=\"%s\" stroke=\"%s\" "
        "stroke-width=\"3\" stroke-linejoin=\"round\"/>\n",
        c.Colour("colour", "orange").Hex().c_str(), c.Named("ink").Hex().c_str());
  return s + "</g>\n</svg>\n";
}

// A rounded note card with a caption and an optional second line.
std::string Card(const Ctx& c) {
  const int w = c.Int("width", 300), h = c.Int("height", 160), fs = c.Int("fontsize", 24);
  const Rgb ink = c.Named("ink");
  std::string s = Open(w, h) + Gradient("card", c.Named("cream"), c.Named("sand"));
  s +=
      F("<rect x=\"2\" y=\"2\" width=\"%d\" height=\"%d\" rx=\"14\" fill=\"url(#card)\" stroke=\"%s\" "
        "stroke-width=\"3\"/>\n",
        w - 4, h - 4, ink.Hex().c_str());
  const std::string label = c.Str("label"), line2 = c.Str("line2");
  // Hangs from the top edge: by default the baseline is at 14 + 24 = 38 whatever the height, while
  // the second line keeps to the middle. Either is left out when empty.
  if (!label.empty()) s += OutlinedText(w / 2.0, 14 + fs, label, "Comic Neue", fs, c.Colour("colour", "roof"), ink, 0);
  if (!line2.empty())
    s += OutlinedText(w / 2.0, h / 2.0 + 14, line2, "Liberation Sans", c.Int("fontsize2", 16), ink, ink, 0);
  return s + "</svg>\n";
}

using Maker = std::function<std::string(const Ctx&)>;
// The template names MakeSvg accepts; a new maker has to be entered here. The map is built on the
// first call and not changed after.
const std::map<std::string, Maker>& Makers() {
  static const std::map<std::string, Maker> m = {
      {"button", Button}, {"iconbutton", IconButton}, {"checkbox", CheckBox}, {"slider", Slider},
      {"digit", Digit},   {"panel", Panel},           {"banner", Banner},     {"cursor", Cursor},
      {"icon", Icon},     {"arrow", Arrow},           {"card", Card},         {"mark", Mark}};
  return m;
}

// The caption of a frame of a template that has one.
using CaptionOf = std::function<Caption(const Ctx&)>;
// Templates whose text can come from the language file. One listed here must draw its text through
// CaptionSvg, or the caption would appear in the picture and again from the script.
const std::map<std::string, CaptionOf>& CaptionMakers() {
  static const std::map<std::string, CaptionOf> m = {{"button", [](const Ctx& c) { return LookOfButton(c).caption; }},
                                                     {"banner", CaptionOfBanner}};
  return m;
}

// A QXM script token: blanks, quotes, "#" and backslashes each kept by a backslash before it.
std::string QxmToken(const std::string& s) {
  std::string o;
  for (char ch : s) {
    if (ch == '\\' || ch == '#' || ch == '"' || ch == ' ' || ch == '\t') o += '\\';
    o += ch;
  }
  return o;
}

}  // namespace

// Goes through the input once, so the "&" of an inserted entity is not escaped again. Bytes of
// UTF-8 letters fall to the default and pass unchanged.
std::string XmlEscape(const std::string& s) {
  std::string o;
  for (char ch : s) {
    switch (ch) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      case '\'': o += "&apos;"; break;
      default: o += ch;
    }
  }
  return o;
}

// Finds the maker and runs it on a temporary Ctx. *pSvg is assigned only when the maker returns,
// so a failure leaves it as it was.
bool MakeSvg(const std::string& sTemplate, const Params& params, const Palette& palette, std::string* pSvg,
             std::string* pError) {
  const auto it = Makers().find(sTemplate);
  if (it == Makers().end()) {
    *pError = "unknown template " + sTemplate;
    return false;
  }
  try {
    *pSvg = it->second(Ctx(params, palette));
  } catch (const BadSetting& e) {
    *pError = sTemplate + ": " + e.what();
    return false;
  }
  return true;
}

// Writes the script that draws a language-file text over the picture at sBasePath. It takes place,
// colours and size from the same Caption as the SVG, then refits them for text that hangs from its
// top edge instead of standing on a baseline. On failure *pScript is untouched.
bool MakeCaptionQxm(const std::string& sTemplate, const Params& params, const Palette& palette,
                    const std::string& sBasePath, std::string* pScript, std::string* pError) {
  const auto it = CaptionMakers().find(sTemplate);
  if (it == CaptionMakers().end()) {
    *pError = "template " + sTemplate + " draws no caption";
    return false;
  }
  // Same test as in CaptionSvg: without an id the SVG already holds the label, and a script would
  // have nothing to draw.
  const auto id = params.find("caption");
  if (id == params.end() || id->second.empty()) {
    *pError = "no caption id";
    return false;
  }
  Caption cap;
  try {
    cap = it->second(Ctx(params, palette));
  } catch (const BadSetting& e) {
    *pError = sTemplate + ": " + e.what();
    return false;
  }
  // The outline of the drawn form becomes a solid shadow to the lower right.
  const int shadow = cap.outlineWidth >= 5 ? 3 : 2;
  // Captions hang from the top of their capitals, half a capital above the
  // middle, so a descender ("Play") does not lift the line off its baseline.
  // Below the face room for a descender and the shadow, down to the lip, so
  // a descender alone does not make the fitting shrink a caption.
  const int bottom = std::max(cap.bottom, cap.inkBottom);
  // A size too large for the button is cut to what its capitals and a
  // descender take, the same for every caption of that button shape.
  const int faceHeight = cap.bottom - cap.top + 1, inkHeight = bottom - cap.top + 1 - shadow;
  // For the default button the face is 34 high and gives 34 / 0.7 = 48, the ink room is 36 and
  // gives 36 / 0.95 = 37, so size 20 stays and 60 would be cut to 37. The lower bound of 1 covers
  // boxes too low for any text.
  const int size = std::max(1, std::min({cap.size, static_cast<int>(faceHeight / (2 * kCapitalHalf)),
                                         static_cast<int>(inkHeight / kCapitalAndDescender)}));
  // Size 20 in a box from 4 to 37 starts at 21 - 7 = 14. The size after the cut is used, so a
  // reduced caption stays centred.
  const int top = (cap.top + cap.bottom + 1) / 2 - static_cast<int>(size * kCapitalHalf + 0.5);
  *pScript =
      F("QXM 1.0\n"
        "# The caption %s from the language file over the picture drawn without it.\n"
        "startimage %s\n"
        "text %s %d %d %d %d %s %d %d %d %d %d 255 %d %d %d %d %d 255 0 CENTER TOP FALSE\n",
        QxmToken(id->second).c_str(), QxmToken(sBasePath).c_str(), QxmToken(id->second).c_str(), cap.left, top,
        cap.right, bottom, QxmToken(cap.qxmFace).c_str(), size * 64, size * 64, cap.fill.r, cap.fill.g, cap.fill.b,
        shadow, shadow, cap.outline.r, cap.outline.g, cap.outline.b);
  return true;
}

}  // namespace imagegen
