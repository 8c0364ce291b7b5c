// Writes small world files for the tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

// One object of a plane. Body writes it as a 284-byte record followed directly by the four
// strings, whose lengths stand in the record.
struct WorldObjectSpec {
  int id = 1, x = 10, y = 10, z = 0, frame = -1;
  uint32_t flags = 0, drawFlags = 0;
  std::string name = "obj", logic = "Idle", set, ani;
  int var0 = 0, timer = 0, ticks = 0;
  int box[4] = {0, 0, 0, 0};
};

// One plane with its tiles and objects. In setNames any character up to '/' in ASCII, such as a
// comma or space, separates the names.
struct WorldPlaneSpec {
  uint32_t flags = 1;
  std::string name = "main";
  int tileW = 32, tileH = 32, tilesW = 4, tilesH = 3, startX = 0, startY = 0, parX = 100, parY = 100;
  std::string setNames;
  std::vector<WorldObjectSpec> objects;
};

// Fill in the public fields, then call Body for the plain file or Packed for the compressed one.
// Both are const and build a new buffer each time.
class CWorldWriter {
 public:
  uint32_t headerSize = 1524;
  std::string name = "Test World";
  int startX = 0, startY = 0;
  std::vector<WorldPlaneSpec> planes;
  // Ready-made records from Uniform, Rect or Grid, written in this order.
  std::vector<std::vector<uint8_t>> attrRecords;

  static void Put(std::vector<uint8_t>& b, size_t at, int32_t v) {
    // Writes the lowest byte first on any machine, growing the buffer with zeros if needed: 1524
    // becomes F4 05 00 00.
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(uint32_t(v) >> (8 * i));
  }
  static void PutStr(std::vector<uint8_t>& b, size_t at, const std::string& s) {
    // The extra byte is the terminator, but only growth makes it zero; inside existing data it
    // relies on the bytes already being zero. Nothing limits the length, so a long text runs into
    // the fields behind it.
    if (b.size() < at + s.size() + 1) b.resize(at + s.size() + 1);
    std::memcpy(b.data() + at, s.data(), s.size());
  }
  static std::vector<uint8_t> Uniform(int w, int h, int v) {
    // Kind 1: the size, then a single value. The word at 4 stays zero, as in the other kinds.
    std::vector<uint8_t> r(20);
    Put(r, 0, 1), Put(r, 8, w), Put(r, 12, h), Put(r, 16, v);
    return r;
  }
  static std::vector<uint8_t> Rect(int w, int h, int out, int in, int l, int t, int rr, int bb) {
    // Kind 2: the size, the two values out and in, then four numbers for the rectangle in argument
    // order.
    std::vector<uint8_t> r(40);
    Put(r, 0, 2), Put(r, 8, w), Put(r, 12, h), Put(r, 16, out), Put(r, 20, in);
    Put(r, 24, l), Put(r, 28, t), Put(r, 32, rr), Put(r, 36, bb);
    return r;
  }
  static std::vector<uint8_t> Grid(int w, int h, const std::vector<uint8_t>& cells) {
    // Kind 3: a 16-byte head, then one byte per cell. The cell count is not checked against w * h.
    std::vector<uint8_t> r(16);
    Put(r, 0, 3), Put(r, 8, w), Put(r, 12, h);
    r.insert(r.end(), cells.begin(), cells.end());
    return r;
  }

  // The unpacked file: header, then plane records, their data and the attribute block.
  std::vector<uint8_t> Body() const {
    // At least 752 bytes, so that the fixed fields up to 744 fit even when a test states a smaller
    // header.
    std::vector<uint8_t> b(std::max<size_t>(headerSize, 752), 0);
    Put(b, 0, int32_t(headerSize));
    PutStr(b, 16, name);
    Put(b, 720, startX), Put(b, 724, startY);
    Put(b, 732, int32_t(planes.size()));
    const size_t nPlanesAt = b.size();
    Put(b, 736, int32_t(nPlanesAt));
    // All plane records are reserved together before any data is appended, so record i stays at
    // nPlanesAt + 160 * i. Places are kept as offsets from the start of the file, since growing
    // the vector moves its memory.
    b.resize(nPlanesAt + 160 * planes.size());
    for (size_t i = 0; i < planes.size(); ++i) {
      const WorldPlaneSpec& p = planes[i];
      const size_t r = nPlanesAt + 160 * i;
      Put(b, r, 160), Put(b, r + 8, int32_t(p.flags));
      // The next field begins at r + 88, so a plane name has room for 71 characters and its
      // terminator.
      PutStr(b, r + 16, p.name);
      Put(b, r + 88, p.tileW), Put(b, r + 92, p.tileH), Put(b, r + 96, p.tilesW), Put(b, r + 100, p.tilesH);
      Put(b, r + 104, p.startX), Put(b, r + 108, p.startY), Put(b, r + 112, p.parX), Put(b, r + 116, p.parY);
      // A name starts at a character above '/' that is first or follows a separator, so "A, B"
      // counts as two.
      int nNames = 0;
      for (size_t k = 0; k < p.setNames.size(); ++k)
        if (p.setNames[k] > '/' && (k == 0 || p.setNames[k - 1] <= '/')) ++nNames;
      Put(b, r + 124, nNames);
      Put(b, r + 128, int32_t(p.objects.size()));
      const size_t nTilesAt = b.size();
      Put(b, r + 132, int32_t(nTilesAt));
      // Each tile holds its own index, 0 to 11 for the default 4 by 3, so a reader's mix-up of
      // rows and columns shows.
      for (int t = 0; t < p.tilesW * p.tilesH; ++t) Put(b, nTilesAt + 4 * t, t);
      const size_t nNamesAt = b.size();
      Put(b, r + 136, int32_t(nNamesAt));
      PutStr(b, nNamesAt, p.setNames);
      // Without objects the offset at r + 140 stays zero.
      if (!p.objects.empty()) {
        const size_t nObjAt = b.size();
        Put(b, r + 140, int32_t(nObjAt));
        for (const WorldObjectSpec& o : p.objects) {
          // Records vary in length because of their strings, so each starts where the last one
          // ended. The default "obj" with "Idle" takes 284 + 3 + 4 = 291 bytes, with no
          // terminators.
          const size_t at = b.size();
          b.resize(at + 284);
          Put(b, at, o.id);
          Put(b, at + 4, int32_t(o.name.size())), Put(b, at + 8, int32_t(o.logic.size()));
          Put(b, at + 12, int32_t(o.set.size())), Put(b, at + 16, int32_t(o.ani.size()));
          Put(b, at + 20, o.x), Put(b, at + 24, o.y), Put(b, at + 28, o.z), Put(b, at + 32, o.frame);
          Put(b, at + 40, int32_t(o.flags)), Put(b, at + 44, int32_t(o.drawFlags)), Put(b, at + 48, o.var0);
          for (int k = 0; k < 4; ++k) Put(b, at + 92 + 4 * k, o.box[k]);
          Put(b, at + 260, o.timer), Put(b, at + 264, o.ticks);
          for (const std::string* s : {&o.name, &o.logic, &o.set, &o.ani}) b.insert(b.end(), s->begin(), s->end());
        }
      }
    }
    // Without records the offset at 740 stays zero. Otherwise a 32-byte head with the count at 8
    // comes before them.
    if (!attrRecords.empty()) {
      const size_t nAt = b.size();
      Put(b, 740, int32_t(nAt));
      b.resize(nAt + 32);
      Put(b, nAt + 8, int32_t(attrRecords.size()));
      for (auto& r : attrRecords) b.insert(b.end(), r.begin(), r.end());
    }
    Put(b, 744, int32_t(b.size() - headerSize));
    return b;
  }

  // The same world with its body packed; nBodySizeDelta falsifies the stated size.
  std::vector<uint8_t> Packed(int nBodySizeDelta = 0) const {
    std::vector<uint8_t> b = Body();
    // The header stays uncompressed, and its offsets go on describing the unpacked layout.
    std::vector<uint8_t> out(b.begin(), b.begin() + headerSize);
    Put(out, 8, 2);
    // This is the unpacked size of the body, not the packed one.
    Put(out, 744, int32_t(b.size() - headerSize) + nBodySizeDelta);
    // n goes in as the room available and comes back as the bytes used, so only the first n are
    // appended.
    uLongf n = compressBound(b.size() - headerSize);
    std::vector<uint8_t> z(n);
    compress(z.data(), &n, b.data() + headerSize, b.size() - headerSize);
    out.insert(out.end(), z.begin(), z.begin() + n);
    return out;
  }
};
