// The art palette, read from assets/PALETTE.md: rows "| name | #RRGGBB | use |".
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace imagegen {

struct Rgb {
  int r = 0, g = 0, b = 0;
  std::string Hex() const;
  // t = 0 gives this colour, 1 gives other.
  Rgb Mix(const Rgb& other, double t) const;
  Rgb Lighter(double t) const { return Mix({255, 255, 255}, t); }
  Rgb Darker(double t) const { return Mix({0, 0, 0}, t); }
};

class Palette {
 public:
  bool Load(const std::string& sMarkdown, std::string* pError);
  // A palette name or "#RRGGBB"; false for anything else.
  bool Find(const std::string& sName, Rgb* pOut) const;
  // Replaces every "{name}" with the colour's "#RRGGBB"; false naming an unknown colour.
  bool Substitute(const std::string& sText, std::string* pOut, std::string* pError) const;
  const std::map<std::string, Rgb>& Colours() const { return m_colours; }

 private:
  std::map<std::string, Rgb> m_colours;
};

bool ParseHexColour(const std::string& s, Rgb* pOut);

}  // namespace imagegen
