/*
 * Finds the pictures of a staging folder, groups them into named sets and draws the sets as
 * self-contained SVG pages. CollectImageSets derives each set's name from the folder path and
 * fills in every frame's number, source path and size with FrameNumber and PictureSize. MakeSheets
 * takes those sets, lays the frames out in rows and reads the picture files again to embed them
 * through Base64. The files must therefore still be in place when the sheets are made.
 */
#include "tools/gallery/Gallery.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace gallery {
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, which PictureSize answers with false.
std::vector<uint8_t> ReadAll(const std::string& sPath) {
  std::ifstream in(sPath, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Upper(std::string s) {
  // The cast matters: toupper is undefined for the negative values a signed char can hold.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsPictureType(const std::string& t) { return t == "PNG" || t == "JPG" || t == "JP2" || t == "QXM" || t == "PCX"; }

// Escapes what matters in element text only. Quotes pass unchanged, so the result does not belong
// inside an attribute.
std::string Esc(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '&')
      o += "&amp;";
    else if (c == '<')
      o += "&lt;";
    else if (c == '>')
      o += "&gt;";
    else
      o += c;
  }
  return o;
}

}  // namespace

long FrameNumber(const std::string& sItem) {
  size_t i = 0;
  while (i < sItem.size() && !std::isdigit(static_cast<unsigned char>(sItem[i]))) ++i;
  long n = 0;
  // The bound stops after at most nine digits, so the result stays within 999999999 and fits a
  // 32-bit long. BTN012A gives 12.
  for (; i < sItem.size() && std::isdigit(static_cast<unsigned char>(sItem[i])) && n < 100000000; ++i)
    n = n * 10 + (sItem[i] - '0');
  return n;
}

bool PictureSize(const std::vector<uint8_t>& d, int* pW, int* pH) {
  auto be32 = [&](size_t i) { return (uint32_t(d[i]) << 24) | (d[i + 1] << 16) | (d[i + 2] << 8) | d[i + 3]; };
  // In a PNG the IHDR chunk comes first, which puts the width at byte 16 and the height at byte
  // 20, both big-endian.
  if (d.size() >= 24 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G') {
    *pW = int(be32(16)), *pH = int(be32(20));
    return *pW > 0 && *pH > 0;
  }
  if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
  size_t i = 2;
  // Walks the JPEG segments until a frame header turns up. The bound covers the furthest byte read
  // below, i + 8.
  while (i + 9 < d.size()) {
    if (d[i] != 0xFF) return false;
    const uint8_t marker = d[i + 1];
    const size_t len = (size_t(d[i + 2]) << 8) | d[i + 3];
    // C0 to CF are the start-of-frame markers except C4, C8 and CC, which have other uses and
    // carry no picture size. Height comes before width.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      *pH = (d[i + 5] << 8) | d[i + 6];
      *pW = (d[i + 7] << 8) | d[i + 8];
      return *pW > 0 && *pH > 0;
    }
    if (len < 2) return false;
    // The length counts its own two bytes but not the two marker bytes: a length of 16 moves on by
    // 18.
    i += 2 + len;
  }
  return false;
}

std::string Base64(const std::vector<uint8_t>& data) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string o;
  size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    const uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    o += k[v >> 18], o += k[(v >> 12) & 63], o += k[(v >> 6) & 63], o += k[v & 63];
  }
  // One or two bytes left over are padded with = to a full group of four characters. The single
  // byte 77 (M) gives TQ==.
  if (i + 1 == data.size()) {
    const uint32_t v = data[i] << 16;
    o += k[v >> 18], o += k[(v >> 12) & 63], o += "==";
  } else if (i + 2 == data.size()) {
    const uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
    o += k[v >> 18], o += k[(v >> 12) & 63], o += k[(v >> 6) & 63], o += '=';
  }
  return o;
}

std::vector<ImageSet> CollectImageSets(const std::string& sStage, const std::string& sRendered) {
  std::map<std::string, ImageSet> sets;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(sStage, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const fs::path rel = fs::relative(it->path(), sStage);
    const std::string ext = Upper(rel.extension().string());
    if (ext.size() < 2 || !IsPictureType(ext.substr(1))) continue;
    if (Upper(rel.begin()->string()) == "BASES") continue;
    std::string name;
    int depth = 0;
    for (const fs::path& part : rel.parent_path()) {
      const std::string p = Upper(part.string());
      // Only a second component named IMAGES is dropped, so GAME/IMAGES/BUTTONS/OK becomes
      // GAME_BUTTONS_OK, while IMAGES at another depth stays in the name.
      if (!(depth == 1 && p == "IMAGES")) name += (name.empty() ? "" : "_") + p;
      ++depth;
    }
    Frame f;
    f.sItem = rel.filename().string();
    f.sPath = it->path().string();
    f.sType = ext.substr(1);
    f.nNumber = FrameNumber(rel.stem().string());
    if (f.sType == "QXM" && !sRendered.empty()) {
      // The full file name is kept before .png, as in 1.QXM.png. This must agree with the names
      // the qxm command writes.
      const fs::path built = fs::path(sRendered) / (rel.string() + ".png");
      if (fs::exists(built, ec)) f.sPath = built.string(), f.bRendered = true;
    }
    // PictureSize may store one good dimension and still return false, so both are reset. Zero
    // marks an unknown size for MakeSheets; a QXM without a built picture keeps its initial zeros.
    if ((f.sType != "QXM" || f.bRendered) && !PictureSize(ReadAll(f.sPath), &f.nWidth, &f.nHeight))
      f.nWidth = f.nHeight = 0;
    ImageSet& s = sets[name];
    s.sName = name.empty() ? "(root)" : name;
    s.frames.push_back(f);
  }
  std::vector<ImageSet> out;
  for (auto& [k, s] : sets) {
    std::sort(s.frames.begin(), s.frames.end(), [](const Frame& a, const Frame& b) {
      // The item name settles equal numbers, so the order does not depend on how the directory was
      // walked.
      return a.nNumber != b.nNumber ? a.nNumber < b.nNumber : a.sItem < b.sItem;
    });
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<std::string> MakeSheets(const std::vector<ImageSet>& sets, int nPageWidth, int nPageHeight) {
  const int margin = 16, gap = 14, titleH = 30, labelH = 30, maxCell = 520;
  std::vector<std::string> pages;
  std::string body;
  int y = margin;
  auto flush = [&]() {
    // Keeps the last call from adding an empty page when there are no sets.
    if (body.empty()) return;
    char head[512];
    std::snprintf(head, sizeof head,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                  "width=\"%d\" height=\"%d\">\n<defs><pattern id=\"chk\" width=\"16\" height=\"16\" "
                  "patternUnits=\"userSpaceOnUse\"><rect width=\"16\" height=\"16\" fill=\"#D8D8D8\"/>"
                  "<rect width=\"8\" height=\"8\" fill=\"#F4F4F4\"/><rect x=\"8\" y=\"8\" width=\"8\" height=\"8\" "
                  "fill=\"#F4F4F4\"/></pattern></defs>\n<rect width=\"100%%\" height=\"100%%\" fill=\"#FFFFFF\"/>\n",
                  nPageWidth, y + margin);
    pages.push_back(head + body + "</svg>\n");
    body.clear();
    y = margin;
  };
  char buf[1024];
  for (const ImageSet& s : sets) {
    // Lay the frames out in rows first to know the set's height.
    struct Cell {
      const Frame* f;
      int x, y, w, h;
    };
    std::vector<Cell> cells;
    int x = margin, rowY = 0, rowH = 0;
    for (const Frame& f : s.frames) {
      int w = f.nWidth > 0 ? f.nWidth : 96, h = f.nHeight > 0 ? f.nHeight : 48;
      // Scales wide pictures down in proportion: 1040x300 becomes 520x150. The height must be
      // worked out before w is overwritten.
      if (w > maxCell) h = h * maxCell / w, w = maxCell;
      const int cellW = std::max(w, 90);
      // Wraps when the cell would cross the right margin. The first cell of a row is placed
      // whatever its width, as wrapping it could gain nothing. At page width 1200, two cells of
      // 520 start at 16 and 550; a third would start at 1084 and moves down.
      if (x > margin && x + cellW > nPageWidth - margin) x = margin, rowY += rowH + labelH + gap, rowH = 0;
      cells.push_back({&f, x, rowY, w, h});
      x += cellW + gap;
      rowH = std::max(rowH, h);
    }
    const int setH = titleH + rowY + rowH + labelH + gap;
    // A set is not split across pages. One taller than a page starts on a fresh page, and that
    // page grows to fit it.
    if (y + setH > nPageHeight && y > margin) flush();
    std::snprintf(buf, sizeof buf,
                  "<text x=\"%d\" y=\"%d\" font-family=\"DejaVu Sans\" font-weight=\"bold\" font-size=\"18\" "
                  "fill=\"#2B2F4A\">%s  (%zu)</text>\n",
                  margin, y + 20, Esc(s.sName).c_str(), s.frames.size());
    body += buf;
    for (const Cell& c : cells) {
      const int top = y + titleH + c.y;
      std::snprintf(buf, sizeof buf, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"url(#chk)\"/>\n", c.x,
                    top, c.w, c.h);
      body += buf;
      if (c.f->sType == "PNG" || c.f->sType == "JPG" || c.f->bRendered) {
        std::snprintf(buf, sizeof buf,
                      "<image x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" xlink:href=\"data:image/%s;base64,", c.x,
                      top, c.w, c.h, c.f->sType == "JPG" ? "jpeg" : "png");
        // The picture data goes straight into body because it can be far longer than buf.
        body += buf + Base64(ReadAll(c.f->sPath)) + "\"/>\n";
      } else {
        std::snprintf(
            buf, sizeof buf,
            "<text x=\"%d\" y=\"%d\" font-family=\"DejaVu Sans\" font-size=\"14\" fill=\"#A63229\">%s</text>\n",
            c.x + 6, top + 28, c.f->sType.c_str());
        body += buf;
      }
      std::snprintf(buf, sizeof buf,
                    "<text x=\"%d\" y=\"%d\" font-family=\"DejaVu Sans\" font-size=\"12\" fill=\"#2B2F4A\">"
                    "<tspan font-weight=\"bold\">%ld</tspan>  %s  %dx%d</text>\n",
                    c.x, top + c.h + 16, c.f->nNumber, Esc(c.f->sItem).c_str(), c.f->nWidth, c.f->nHeight);
      body += buf;
    }
    y += setH;
  }
  flush();
  return pages;
}

}  // namespace gallery
