// rezpack OUT.rez DIR [TITLE]: packs a folder tree into a resource archive.
// Sub-folders become directories, files items; names are upper-cased and the
// extension goes into the item type. Times come from SOURCE_DATE_EPOCH, so
// the same tree always gives the same bytes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "zuv32/libs/Rez/RezMgr.h"

namespace fs = std::filesystem;

namespace {

struct Node {
  std::string name;  // upper case, without the extension for items
  uint32_t type = 0;
  bool isDir = false;
  fs::path path;
  std::vector<Node> children;
  uint32_t pos = 0, size = 0;  // item data, or directory block
};

// Builds the whole archive in out, in the order header, item data, directory blocks. Scan fills
// the tree, WriteData and WriteBlocks note positions in its nodes, and Pack fills in the header
// last, when the positions are known.
struct Packer {
  std::string out;
  uint32_t time = 0;
  uint32_t maxDirName = 0, maxItemName = 0;
  uint32_t nextId = 1;
  std::string error;

  // Keeps the first message and returns false, so a caller can report and leave in one statement.
  bool Fail(const std::string& s) {
    if (error.empty()) error = s;
    return false;
  }

  static std::string Upper(std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
  }

  // The test for empty is needed because all_of is true for no characters. Scan checks extensions
  // without it, since a file may have none.
  static bool AllNameChars(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), CRezDir::IsNameChar);
  }

  bool Scan(Node& dir) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    // The loop stops both at the end of the folder and on an error; only ec tells the two apart
    // afterwards.
    for (fs::directory_iterator it(dir.path, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) return Fail(dir.path.string() + ": " + ec.message());
    for (const auto& e : entries) {
      std::string file = e.path().filename().string();
      if (file.empty() || file[0] == '.') continue;  // .gitkeep and the like
      Node n;
      n.path = e.path();
      std::string upper = Upper(file);
      if (e.is_directory()) {
        n.isDir = true;
        n.name = upper;
        if (!AllNameChars(n.name))
          return Fail(n.path.string() + ": a folder name may hold only letters, digits, blank and !\"#$%&'()*+,-.");
        if (!Scan(n)) return false;
      } else if (e.is_regular_file()) {
        // The last dot splits the name: theme.ogg becomes THEME with extension OGG, while a file
        // without a dot keeps its whole name and gets the type of an empty extension.
        size_t dot = upper.rfind('.');
        std::string ext = dot == std::string::npos ? std::string() : upper.substr(dot + 1);
        n.name = dot == std::string::npos ? upper : upper.substr(0, dot);
        if (dot != std::string::npos && ext.empty()) return Fail(n.path.string() + ": the name ends in a dot");
        if (!AllNameChars(n.name) || !std::all_of(ext.begin(), ext.end(), CRezDir::IsNameChar))
          return Fail(n.path.string() +
                      ": a file name may hold only letters, digits, blank and !\"#$%&'()*+,-. "
                      "(an underscore or another separator splits archive paths)");
        if (!CRezMgr::ExtensionToType(ext.c_str(), ext.size(), &n.type))
          return Fail(n.path.string() + ": the extension is longer than four letters");
      } else {
        return Fail(n.path.string() + ": not a file or folder");
      }
      dir.children.push_back(std::move(n));
    }
    // A folder is listed in no fixed order, so without this sort the same tree could give
    // different bytes. Folders come first, then name and type decide.
    std::sort(dir.children.begin(), dir.children.end(), [](const Node& a, const Node& b) {
      if (a.isDir != b.isDir) return a.isDir;
      if (a.name != b.name) return a.name < b.name;
      return a.type < b.type;
    });
    // Equal entries are neighbours after the sort, so comparing each with the one before finds
    // every clash, such as Theme.ogg beside theme.OGG. A folder and a file may share a name.
    for (size_t i = 1; i < dir.children.size(); ++i) {
      const Node& a = dir.children[i - 1];
      const Node& b = dir.children[i];
      if (a.isDir == b.isDir && a.name == b.name && a.type == b.type)
        return Fail(b.path.string() + ": the same archive name as " + a.path.string());
    }
    return true;
  }

  // Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
  void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
  }

  bool WriteData(Node& dir) {
    for (Node& n : dir.children) {
      if (n.isDir) {
        if (!WriteData(n)) return false;
        continue;
      }
      std::ifstream in(n.path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.good() && !in.eof()) return Fail(n.path.string() + ": cannot read");
      // Positions and sizes are stored in 32 bits; testing before the casts below keeps them from
      // wrapping round.
      if (out.size() + bytes.size() > 0xFFFFFFFFull) return Fail("the archive would exceed 4 GB");
      n.pos = static_cast<uint32_t>(out.size());
      n.size = static_cast<uint32_t>(bytes.size());
      out += bytes;
    }
    return true;
  }

  // Children's blocks first, so each record knows its block's position.
  bool WriteBlocks(Node& dir) {
    for (Node& n : dir.children)
      if (n.isDir && !WriteBlocks(n)) return false;
    // Records follow one another without padding, so their length depends on the name: folder
    // SOUNDS takes 16 + 6 + 1 = 23 bytes, item THEME 28 + 5 + 2 = 35. A reader finds the next
    // record only by walking this one, so the order of the fields must stay. An empty folder gets
    // a block of size 0.
    std::string block;
    for (const Node& n : dir.children) {
      if (n.isDir) {
        Put32(block, 1);
        Put32(block, n.pos);
        Put32(block, n.size);
        Put32(block, time);
        maxDirName = std::max<uint32_t>(maxDirName, uint32_t(n.name.size() + 1));
      } else {
        Put32(block, 0);
        Put32(block, n.pos);
        Put32(block, n.size);
        Put32(block, time);
        Put32(block, nextId++);
        Put32(block, n.type);
        Put32(block, 0);  // keys
        // The longest name counts its closing zero, so THEME gives 6.
        maxItemName = std::max<uint32_t>(maxItemName, uint32_t(n.name.size() + 1));
      }
      block += n.name;
      block.push_back(0);
      if (!n.isDir) block.push_back(0);  // empty comment
    }
    if (out.size() + block.size() > 0xFFFFFFFFull) return Fail("the archive would exceed 4 GB");
    dir.pos = static_cast<uint32_t>(out.size());
    dir.size = static_cast<uint32_t>(block.size());
    out += block;
    return true;
  }

  // Cuts or pads the text with blanks to exactly 60 bytes and replaces as many, so nothing after
  // it in out moves.
  void PutHeaderText(size_t at, const std::string& text) {
    std::string padded = text.substr(0, 60);
    padded.resize(60, ' ');
    out.replace(at, 60, padded);
  }

  bool Pack(const fs::path& root, const std::string& title) {
    Node top;
    top.isDir = true;
    top.path = root;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return Fail(root.string() + ": not a folder");
    if (!Scan(top)) return false;
    // The header's space is taken first, which makes every later out.size() a true offset in the
    // finished file.
    out.assign(kRezHeaderSize, '\0');
    if (!WriteData(top)) return false;
    // Must be read between the two passes: it marks where the item data ends and the first
    // directory block begins.
    uint32_t dataEnd = static_cast<uint32_t>(out.size());
    if (!WriteBlocks(top)) return false;
    out[0] = 13;
    out[1] = 10;
    PutHeaderText(2, "Tessarine rezpack 1");
    out[62] = 13;
    out[63] = 10;
    PutHeaderText(64, title);
    out[124] = 13;
    out[125] = 10;
    out[126] = 0x1A;
    // Ten 32-bit values and one byte, 41 bytes in all, go to offsets 127 to 167. They are found by
    // place alone, so none may be moved or left out.
    std::string fields;
    Put32(fields, 1);
    Put32(fields, top.pos);
    Put32(fields, top.size);
    Put32(fields, time);
    Put32(fields, dataEnd);
    Put32(fields, time);
    Put32(fields, 0);
    Put32(fields, maxDirName);
    Put32(fields, maxItemName);
    Put32(fields, 1);
    fields.push_back(1);  // sorted
    out.replace(127, fields.size(), fields);
    return true;
  }
};

bool WriteOut(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing before the test brings errors from the last buffered bytes into the stream's state.
    // Only a complete file is then renamed over the target.
    f.close();
    if (!f) {
      std::error_code ec;
      fs::remove(tmp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) fs::remove(tmp, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: rezpack OUT.rez DIR [TITLE]\n");
    return 2;
  }
  Packer packer;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    unsigned long long v = std::strtoull(epoch, &end, 10);
    // Rejects an empty value, trailing characters and numbers that do not fit 32 bits; strtoull
    // returns its largest value on overflow, which fails the same test. Without the variable the
    // time stays 0.
    if (!*epoch || *end || v > 0xFFFFFFFFull) {
      std::fprintf(stderr, "rezpack: SOURCE_DATE_EPOCH must be a number of seconds below 2^32\n");
      return 2;
    }
    packer.time = static_cast<uint32_t>(v);
  }
  if (!packer.Pack(argv[2], argc > 3 ? argv[3] : "")) {
    std::fprintf(stderr, "rezpack: %s\n", packer.error.c_str());
    return 1;
  }
  if (!WriteOut(argv[1], packer.out)) {
    std::fprintf(stderr, "rezpack: %s: cannot write\n", argv[1]);
    return 1;
  }
  return 0;
}
