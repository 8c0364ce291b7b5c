/*
 * Reads named colours from the table rows of a Markdown text and puts their hex values into other
 * texts. Load fills m_colours, which Find and Substitute then only read, so it has to run first.
 * ParseHexColour decides both which table rows count as colours and whether Find has been given a
 * literal colour instead of a name.
 */
#include "tools/imagegen/Palette.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

namespace imagegen {
namespace {

std::string Trim(const std::string& s) {
  // Backticks are stripped along with blanks, so a colour written as inline code in a cell still
  // parses.
  const size_t b = s.find_first_not_of(" \t\r`");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r`");
  return s.substr(b, e - b + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Rgb::Hex() const {
  char s[8];
  // The masks keep two digits per channel, so the text and its terminator fill the 8 bytes
  // exactly.
  std::snprintf(s, sizeof s, "#%02X%02X%02X", r & 255, g & 255, b & 255);
  return s;
}

Rgb Rgb::Mix(const Rgb& o, double t) const {
  // t = 0 gives this colour and t = 1 the other. Halfway from 0 to 255 is 127.5, rounded to 128. A
  // t outside 0 to 1 is not clamped.
  auto m = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
  return {m(r, o.r), m(g, o.g), m(b, o.b)};
}

bool ParseHexColour(const std::string& s, Rgb* pOut) {
  if (s.size() != 7 || s[0] != '#') return false;
  int v[6];
  for (int i = 0; i < 6; ++i)
    if ((v[i] = HexDigit(s[i + 1])) < 0) return false;
  *pOut = {v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]};
  return true;
}

bool Palette::Load(const std::string& sMarkdown, std::string* pError) {
  m_colours.clear();
  std::istringstream in(sMarkdown);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '|') continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    std::string cell;
    while (std::getline(row, cell, '|')) cells.push_back(Trim(cell));
    Rgb c;
    // Skips heading and separator rows, whose second cell is no #RRGGBB value.
    if (cells.size() < 2 || !ParseHexColour(cells[1], &c)) continue;
    // A repeated name is an error even when both rows give the same colour.
    if (!m_colours.emplace(cells[0], c).second) {
      *pError = "colour " + cells[0] + " given twice";
      return false;
    }
  }
  if (m_colours.empty()) {
    *pError = "no colour rows";
    return false;
  }
  return true;
}

bool Palette::Find(const std::string& sName, Rgb* pOut) const {
  if (ParseHexColour(sName, pOut)) return true;
  const auto it = m_colours.find(sName);
  if (it == m_colours.end()) return false;
  *pOut = it->second;
  return true;
}

bool Palette::Substitute(const std::string& sText, std::string* pOut, std::string* pError) const {
  // Cleared before sText is read, so the two must not be the same string.
  pOut->clear();
  size_t i = 0;
  while (i < sText.size()) {
    const size_t open = sText.find('{', i);
    if (open == std::string::npos) break;
    const size_t close = sText.find('}', open);
    if (close == std::string::npos) break;
    const std::string name = sText.substr(open + 1, close - open - 1);
    pOut->append(sText, i, open - i);
    Rgb c;
    bool isName = !name.empty();
    // Only letters and digits make a name. Other braces, such as {fill:red} or {}, are copied as
    // they stand, while an unknown name fails.
    for (char ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch))) isName = false;
    if (isName && !Find(name, &c)) {
      *pError = "unknown colour {" + name + "}";
      return false;
    }
    pOut->append(isName ? c.Hex() : sText.substr(open, close - open + 1));
    i = close + 1;
  }
  // Copies what follows the last closed pair, including a brace that is never closed.
  pOut->append(sText, i, std::string::npos);
  return true;
}

}  // namespace imagegen
