// Every QXF file under assets/ parses, and no line of it is one that the
// info reader would drop without a word.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "zuv32/libs/QorInfo/QorInfo.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The signed comparison strips bytes from 0x80 up as well as spaces and control characters, since
// they turn negative: 0xE9 is -23. Blank input leaves b equal to e and gives an empty string.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<signed char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<signed char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

// Logical lines as the reader sees them: comments cut, escapes kept as written.
std::vector<std::pair<int, std::string>> Lines(const std::string& text) {
  std::vector<std::pair<int, std::string>> out;
  int n = 1;
  std::string line;
  bool comment = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    // One step past the end counts as a newline, so a last line without one is still stored.
    const char c = i < text.size() ? text[i] : '\n';
    if (c == '\n' || c == '\r') {
      if (!Trim(line).empty()) out.emplace_back(n, Trim(line));
      line.clear();
      comment = false;
      // Only \n raises the number, so \r\n counts once: \r stores the line and \n then finds it
      // empty.
      if (c == '\n') ++n;
    } else if (comment) {
    } else if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n' && text[i + 1] != '\r') {
      // Taking both characters here keeps an escaped # from starting a comment; a backslash right
      // before a line end is kept as plain text and joins nothing.
      line += c;
      line += text[++i];
    } else if (c == '#') {
      comment = true;
    } else {
      line += c;
    }
  }
  return out;
}

std::vector<std::string> Problems(const std::string& text) {
  std::vector<std::string> problems;
  bool inBlock = false;
  std::set<std::string> names;
  for (const auto& [n, line] : Lines(text)) {
    const std::string at = "line " + std::to_string(n) + ": ";
    if (line[0] == '[') {
      if (line.find(']') == std::string::npos) problems.push_back(at + "no ] in " + line);
      // A [[ header ends the current block, so entries under it are reported until the next [
      // header. A [ header lacking its ] still opens a block, which keeps its entries from being
      // reported as well.
      inBlock = line.rfind("[[", 0) != 0;
      names.clear();
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) {
      problems.push_back(at + "not name=value: " + line);
    } else if (!inBlock) {
      problems.push_back(at + "entry outside a block: " + line);
    } else if (!names.insert(Lower(Trim(line.substr(0, eq)))).second) {
      // The insert in the condition has already recorded the name, trimmed and lower-cased, so k=1
      // followed by K = 2 lands here.
      problems.push_back(at + "name given twice in its block: " + line);
    }
  }
  return problems;
}

TEST(InfoFiles, EveryQxfUnderAssetsParses) {
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(TESS_SOURCE_DIR) / "assets")) {
    if (Lower(e.path().extension().string()) != ".qxf") continue;
    std::ifstream in(e.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CQorInfo info;
    EXPECT_TRUE(info.LoadFromBuffer(text.data(), int(text.size()))) << e.path();
    EXPECT_GT(info.GetTypeCount(), 0u) << e.path();
    for (const std::string& p : Problems(text)) ADD_FAILURE() << e.path().string() << " " << p;
    ++files;
  }
  EXPECT_GE(files, 2);
}

TEST(InfoFiles, CheckerFindsDroppedLines) {
  EXPECT_TRUE(Problems("# c\n[a]\nx=1\ny = 2 # note\nesc=\\#hash\n[[meta]]\n[b]\nx=3\n").empty());
  // The five are x=1 before any block, [a without its ], novalue, =v with an empty name, and K
  // repeating k.
  EXPECT_EQ(Problems("x=1\n[a\n[b]\nnovalue\n=v\nk=1\nK = 2\n").size(), 5u);
}

}  // namespace
