// Builds archives byte by byte from the archive layout, for tests and fuzz
// seeds, recording where each field went so tests can corrupt it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct RezBuilder {
  // Name and type together identify an item within its directory; keys is a count, and WriteBlock
  // makes up the key values.
  struct Item {
    Item(std::string n, uint32_t t, std::string d, uint32_t k = 0, std::string c = {})
        : name(std::move(n)), type(t), data(std::move(d)), keys(k), comment(std::move(c)) {}
    std::string name;
    uint32_t type = 0;
    std::string data;
    uint32_t keys = 0;
    std::string comment;
  };
  struct Dir {
    std::string name;
    std::vector<Item> items;
    std::vector<Dir> dirs;
  };

  // Offsets of fields in the last archive built: "root" (root block),
  // "dir:PATH" (the record of directory PATH), "item:PATH" (its record),
  // "block:PATH" (the block of directory PATH).
  std::map<std::string, size_t> at;

  // Low byte first, over bytes that must already exist: 77 becomes 4D 00 00 00. Tests can use it
  // with an offset from the map to overwrite one field.
  static void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
  }
  static void Append32(std::string& s, uint32_t v) {
    s.append(4, '\0');
    Put32(s, s.size() - 4, v);
  }

  // Item data goes first, then the directory blocks, and the header is filled in last because it
  // holds positions known only by then.
  std::string Build(const Dir& root, const std::string& title = "Test archive   ") {
    // Offsets from an earlier build would otherwise remain for paths the new tree lacks.
    at.clear();
    // Room for the whole header, so that data positions are final from the start. The last 32-bit
    // field fills bytes 163 to 166 and the closing byte is 167.
    std::string out(168, '\0');
    std::map<std::string, uint32_t> dataPos;
    WriteData(root, "", out, dataPos);
    uint32_t dataEnd = uint32_t(out.size());
    uint32_t rootSize = 0;
    uint32_t rootPos = WriteBlock(root, "", out, dataPos, &rootSize);
    at["root"] = rootPos;
    out[0] = 13;
    out[1] = 10;
    std::string ident = "hand-made";
    ident.resize(60, ' ');
    out.replace(2, 60, ident);
    out[62] = 13;
    out[63] = 10;
    std::string t = title;
    // Pads or cuts to exactly 60 characters; a replacement of another length would shift
    // everything after it.
    t.resize(60, ' ');
    out.replace(64, 60, t);
    out[124] = 13;
    out[125] = 10;
    out[126] = 0x1A;
    Put32(out, 127, 1);
    Put32(out, 131, rootPos);
    Put32(out, 135, rootSize);
    Put32(out, 139, 77);
    Put32(out, 143, dataEnd);
    Put32(out, 147, 1234567);
    Put32(out, 151, 3);
    Put32(out, 155, 12);
    Put32(out, 159, 13);
    Put32(out, 163, 14);
    out[167] = 1;
    return out;
  }

 private:
  void WriteData(const Dir& d, const std::string& path, std::string& out, std::map<std::string, uint32_t>& pos) {
    for (const Item& it : d.items) {
      // The type is part of the key ("README#0"), so two items of one name but different types
      // keep separate positions.
      pos[path + it.name + "#" + std::to_string(it.type)] = uint32_t(out.size());
      out += it.data;
    }
    for (const Dir& sub : d.dirs) WriteData(sub, path + sub.name + "/", out, pos);
  }

  // Children are written before their parent, since the parent's records need each child's
  // position and size. Returns where this directory's own block starts.
  uint32_t WriteBlock(const Dir& d, const std::string& path, std::string& out, std::map<std::string, uint32_t>& dataPos,
                      uint32_t* pSize) {
    std::vector<std::pair<uint32_t, uint32_t>> subs;
    for (const Dir& sub : d.dirs) {
      uint32_t size = 0;
      uint32_t p = WriteBlock(sub, path + sub.name + "/", out, dataPos, &size);
      subs.push_back({p, size});
    }
    // Taken after the children are out, so the size covers this directory's records alone.
    uint32_t start = uint32_t(out.size());
    // Block keys keep the trailing slash and record keys do not: "block:GAME/" but "dir:GAME". The
    // root's block is "block:".
    at["block:" + path] = start;
    for (size_t i = 0; i < d.dirs.size(); ++i) {
      at["dir:" + path + d.dirs[i].name] = out.size();
      // The first field tells the records apart: 1 for a directory, 0 for an item.
      Append32(out, 1);
      Append32(out, subs[i].first);
      Append32(out, subs[i].second);
      Append32(out, 99);
      out += d.dirs[i].name;
      out.push_back(0);
    }
    // Ids restart at 1 in each directory and follow the order of its items.
    uint32_t id = 1;
    for (const Item& it : d.items) {
      at["item:" + path + it.name + "#" + std::to_string(it.type)] = out.size();
      Append32(out, 0);
      Append32(out, dataPos[path + it.name + "#" + std::to_string(it.type)]);
      Append32(out, uint32_t(it.data.size()));
      Append32(out, 55);
      Append32(out, id++);
      Append32(out, it.type);
      Append32(out, it.keys);
      out += it.name;
      out.push_back(0);
      out += it.comment;
      out.push_back(0);
      for (uint32_t k = 0; k < it.keys; ++k) Append32(out, 0xABCD0000u + k);
    }
    *pSize = uint32_t(out.size()) - start;
    return start;
  }
};

// The extension's letters with the last one in the low byte, so Put32 stores them reversed: G, N,
// P, 0.
constexpr uint32_t kTypePNG = 0x00504E47;
constexpr uint32_t kTypeJPG = 0x004A5047;
constexpr uint32_t kTypeQXF = 0x00515846;
