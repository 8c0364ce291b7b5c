// Picture names as the image manager reads them: the frame number is the
// number that starts at a name's first digit, an "-IL" or "_IL" anywhere
// leaves the item for loading on demand, and a second item with the same
// number in a folder is dropped. Every packed picture must keep its frame.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

long FrameNumber(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && !std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  long n = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && n < 100000000; ++i)
    n = n * 10 + (s[i] - '0');
  return n;
}

// What is wrong with one picture's name ("" when nothing).
std::string NameProblem(const std::string& stem) {
  if (stem.empty()) return "empty name";
  for (char c : stem)
    if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '-')
      return "only upper-case letters, digits and \"-\" belong in a picture name";
  // On demand only when the name ends so; IL, NT and SM elsewhere after a separator are accidents.
  for (const char* mark : {"-IL", "-NT", "-SM"}) {
    const size_t at = stem.find(mark);
    if (at != std::string::npos && !(std::string(mark) == "-IL" && at + 3 == stem.size()))
      return std::string("\"") + mark + "\" inside the name";
  }
  return "";
}

TEST(PictureNames, CheckerFindsBadNames) {
  EXPECT_EQ(NameProblem("1"), "");
  EXPECT_EQ(NameProblem("12-IL"), "");
  EXPECT_EQ(NameProblem("TESSARINE32"), "");
  EXPECT_NE(NameProblem("1_a"), "");
  EXPECT_NE(NameProblem("ok1"), "");
  EXPECT_NE(NameProblem("3-ILX"), "");
  EXPECT_NE(NameProblem("2-NT"), "");
  EXPECT_EQ(FrameNumber("A_03"), 3);
  EXPECT_EQ(FrameNumber("SKY"), 0);
}

TEST(PictureNames, EveryPackedPictureKeepsItsFrame) {
  const fs::path stage = fs::path(TESS_BINARY_DIR) / "assets/stage/MAIN";
  ASSERT_TRUE(fs::is_directory(stage));
  static const std::set<std::string> kPictures = {".PNG", ".JPG", ".JP2", ".QXM", ".PCX", ".TGA"};
  std::map<fs::path, std::map<long, std::string>> numbers;  // folder -> frame -> item
  int checked = 0;
  for (const auto& e : fs::recursive_directory_iterator(stage)) {
    if (!e.is_regular_file() || !kPictures.count(e.path().extension().string())) continue;
    const fs::path rel = fs::relative(e.path(), stage);
    if (rel.begin()->string() == "BASES") continue;  // read by name from the scripts
    const std::string stem = e.path().stem().string();
    const std::string problem = NameProblem(stem);
    EXPECT_EQ(problem, "") << rel;
    auto [it, fresh] = numbers[rel.parent_path()].emplace(FrameNumber(stem), stem);
    EXPECT_TRUE(fresh) << rel << " has the frame number of " << it->second;
    ++checked;
  }
  EXPECT_GT(checked, 150);
}

}  // namespace
