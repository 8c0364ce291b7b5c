/*
 * Turns line-based animation text into a little-endian binary: a header, the image-set name, then
 * the frame records. CompileAni reads the whole text first, collecting frames in a list with
 * ParseInt checking the numbers, and only then writes bytes through Put. The header holds the
 * frame count and the name length, so it cannot be written earlier. This order also leaves the
 * caller's output untouched when a line is rejected.
 */
#include "tools/anic/AniCompiler.h"

#include <cstdlib>
#include <sstream>

namespace anic {
namespace {

// Appends the low n bytes of x, lowest first. A negative value cast to uint32_t keeps its two's
// complement bits, so -2 with n = 2 gives FE FF.
void Put(std::vector<uint8_t>& v, uint32_t x, int n) {
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

bool ParseInt(const std::string& s, long lo, long hi, long* pOut) {
  if (s.empty()) return false;
  char* end = nullptr;
  // Base 0 accepts hex and octal as well: 0x10 reads as 16 and 010 as 8. The end pointer must
  // reach the terminator, so 12x is refused.
  const long v = std::strtol(s.c_str(), &end, 0);
  if (!end || *end || v < lo || v > hi) return false;
  *pOut = v;
  return true;
}

struct Frame {
  long flags = 0, image = 0, loop = 0, move = 0, value = 0, dur = 0, event = 0, dx = 0, dy = 0;
  std::string sounds;
};

}  // namespace

bool CompileAni(const std::string& sText, std::vector<uint8_t>* pOut, std::string* pError) {
  std::istringstream lines(sText);
  std::string line, images;
  long flags = 0;
  std::vector<Frame> frames;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (pError) *pError = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNo;
    const size_t hash = line.find('#');
    // Cut before the words are split, so a # ends the statement even in the middle of a name.
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::string cmd;
    if (!(in >> cmd)) continue;
    if (cmd == "images") {
      if (!(in >> images)) return fail("images needs a name");
    } else if (cmd == "flags") {
      std::string v;
      if (!(in >> v) || !ParseInt(v, 0, 0x7FFFFFFF, &flags)) return fail("bad flags");
    } else if (cmd == "frame") {
      Frame f;
      std::string word;
      while (in >> word) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos) {
          if (word == "updates")
            f.flags |= 0x01;
          else if (word == "panned")
            f.flags |= 0x04;
          else if (word == "drawn")
            f.flags |= 0x08;
          else
            return fail("unknown word " + word);
          continue;
        }
        const std::string key = word.substr(0, eq), val = word.substr(eq + 1);
        if (key == "sounds") {
          if (val.empty()) return fail("empty sound list");
          f.sounds = val;
          for (char& c : f.sounds) {
            if (c == ',')
              c = ' ';
            else if (static_cast<unsigned char>(c) < 34)
              return fail("bad sound name");
          }
          // The output loop tests this bit to decide whether a zero-terminated name list follows
          // the record.
          f.flags |= 0x02;
          continue;
        }
        long* slot = key == "image"   ? &f.image
                     : key == "loop"  ? &f.loop
                     : key == "move"  ? &f.move
                     : key == "value" ? &f.value
                     : key == "dur"   ? &f.dur
                     : key == "event" ? &f.event
                     : key == "dx"    ? &f.dx
                     : key == "dy"    ? &f.dy
                                      : nullptr;
        if (!slot) return fail("unknown key " + key);
        // The limits are those of the two bytes each value gets in the record.
        if (!ParseInt(val, -32768, 32767, slot)) return fail("bad value for " + key);
      }
      frames.push_back(f);
    } else {
      return fail("unknown statement " + cmd);
    }
  }
  if (frames.empty()) return fail("no frames");
  std::vector<uint8_t>& out = *pOut;
  out.clear();
  Put(out, 32, 4);
  Put(out, 0, 4);
  Put(out, static_cast<uint32_t>(flags), 4);
  Put(out, static_cast<uint32_t>(frames.size()), 4);
  Put(out, static_cast<uint32_t>(images.size()), 4);
  // Five 4-byte values and these 12 zero bytes make up the 32 bytes of the header. The name
  // follows without a terminator, so its length in the header marks where the frames begin.
  out.resize(out.size() + 12, 0);
  out.insert(out.end(), images.begin(), images.end());
  for (const Frame& f : frames) {
    // Ten 16-bit values, the last one 0, give 20 bytes per record before the sound names.
    for (long v : {f.flags, f.image, f.loop, f.move, f.value, f.dur, f.event, f.dx, f.dy, 0L})
      Put(out, static_cast<uint32_t>(v), 2);
    if (f.flags & 0x02) {
      out.insert(out.end(), f.sounds.begin(), f.sounds.end());
      out.push_back(0);
    }
  }
  return true;
}

}  // namespace anic
