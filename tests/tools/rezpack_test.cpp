/*
 * Runs the rezpack and rezdump programs as shell commands and judges them by exit status, output
 * and the archives they leave. Each test writes a small file tree into a temporary directory,
 * packs it, and then reads the archive back through rezdump or CRezMgr. The fixture's Run replaces
 * out and err every time, so checks on them must come before the next Run. The expected statuses
 * are 0 for success, 1 for input that is refused and 2 for a wrong command line or environment
 * value.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/RezSample.h"
#include "tests/support/TempDir.h"
#include "zuv32/libs/Rez/RezMgr.h"

namespace fs = std::filesystem;

namespace {

std::string Tool(const char* sName) { return std::string(TESS_BINARY_DIR) + "/tools/" + sName; }

// Binary mode keeps every byte as it is. A file that cannot be opened reads as an empty string,
// not as an error.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so the file is closed and complete when the statement ends and a tool
// may read it at once.
void WriteFile(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

// Single quotes keep spaces and other shell characters literal. This holds only while the path has
// no single quote of its own.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

class RezToolsTest : public ::testing::Test {
 protected:
  // Runs a command line; returns its exit status, with stdout and stderr kept.
  int Run(const std::string& sArgs) {
    // Both redirections truncate their files, so nothing from an earlier command is left in them.
    std::string cmd = sArgs + " >" + Quote(dir / "out") + " 2>" + Quote(dir / "err");
    int rc = std::system(cmd.c_str());
    out = ReadFile(dir / "out");
    err = ReadFile(dir / "err");
    // -1 marks a shell that did not exit normally, so it can't be taken for any status the tests
    // expect.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  // The sample tree as files, in lower case to show the upper-casing.
  void WriteSampleTree(const fs::path& root) {
    WriteFile(root / "readme", "read me\n");
    WriteFile(root / "game/images/a.png", "a-png");
    WriteFile(root / "game/images/B.png", "bb-png");
    WriteFile(root / "game/images/logo.jpg", "logo-jpg");
    WriteFile(root / "game/images/logo.png", "logo-png-0123456789");
    WriteFile(root / "info/game.qxf", "[game]\nname=x\n");
    // An empty dot file that is missing from the expected listing, so the packer has to leave it
    // out.
    WriteFile(root / "info/.gitkeep", "");
  }

  // Must stay declared before dir, which is initialised from it.
  TempDir tmp{false};
  fs::path dir = tmp.Path();
  std::string out, err;
};

TEST_F(RezToolsTest, PackListExtractAndRepeat) {
  fs::path tree = dir / "tree";
  WriteSampleTree(tree);
  std::string bin;
  // All 256 byte values, so zeros, newlines and high bytes have to survive packing and dumping.
  for (int i = 0; i < 256; ++i) bin.push_back(char(i));
  WriteFile(tree / "game/sounds/deep/nested/ping.ogg", bin);
  ASSERT_EQ(Run(Tool("rezpack") + " " + Quote(dir / "a.rez") + " " + Quote(tree) + " Sample"), 0) << err;
  // A second run with an explicit time of 0 must give the same bytes as the first run without one,
  // so the current time can't get into the archive. The test's own environment must leave the
  // variable unset.
  ASSERT_EQ(Run("SOURCE_DATE_EPOCH=0 " + Tool("rezpack") + " " + Quote(dir / "b.rez") + " " + Quote(tree) + " Sample"),
            0)
      << err;
  EXPECT_EQ(ReadFile(dir / "a.rez"), ReadFile(dir / "b.rez"));

  ASSERT_EQ(Run(Tool("rezdump") + " " + Quote(dir / "a.rez")), 0) << err;
  std::multiset<std::string> lines;
  std::istringstream listing(out);
  for (std::string line; std::getline(listing, line);) lines.insert(line);
  // Each line is the upper-case path, a tab and the size in bytes: "read me\n" gives 8. A multiset
  // leaves the order open but still catches a doubled line.
  std::multiset<std::string> expected = {"README\t8",
                                         "GAME/IMAGES/A.PNG\t5",
                                         "GAME/IMAGES/B.PNG\t6",
                                         "GAME/IMAGES/LOGO.JPG\t8",
                                         "GAME/IMAGES/LOGO.PNG\t19",
                                         "GAME/SOUNDS/DEEP/NESTED/PING.OGG\t256",
                                         "INFO/GAME.QXF\t14"};
  EXPECT_EQ(lines, expected);

  // The dumper also finds an item by a lower-case name with underscores in place of slashes.
  ASSERT_EQ(Run(Tool("rezdump") + " " + Quote(dir / "a.rez") + " game_sounds_deep_nested_ping.ogg"), 0) << err;
  EXPECT_EQ(out, bin);
  ASSERT_EQ(Run(Tool("rezdump") + " " + Quote(dir / "a.rez") + " GAME/IMAGES/LOGO.JPG"), 0) << err;
  EXPECT_EQ(out, "logo-jpg");
  EXPECT_EQ(Run(Tool("rezdump") + " " + Quote(dir / "a.rez") + " GAME/IMAGES/NONE.PNG"), 1);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);

  // The packer's output passes the reader's checks.
  std::string blob = ReadFile(dir / "a.rez");
  // Declared after blob and so destroyed before it, which keeps the bytes valid for as long as the
  // manager exists.
  CRezMgr mgr;
  ASSERT_TRUE(mgr.OpenMemory(blob.data(), blob.size()));
  EXPECT_STREQ(mgr.GetUserTitle(), "Sample");
  EXPECT_EQ(mgr.GetTime(), 0u);
  EXPECT_TRUE(mgr.IsSorted());
  CheckSampleArchive(mgr);
}

TEST_F(RezToolsTest, TimesComeFromSourceDateEpoch) {
  fs::path tree = dir / "tree";
  WriteSampleTree(tree);
  ASSERT_EQ(Run("SOURCE_DATE_EPOCH=1700000000 " + Tool("rezpack") + " " + Quote(dir / "a.rez") + " " + Quote(tree)), 0);
  std::string blob = ReadFile(dir / "a.rez");
  CRezMgr mgr;
  ASSERT_TRUE(mgr.OpenMemory(blob.data(), blob.size()));
  EXPECT_EQ(mgr.GetTime(), 1700000000u);
  EXPECT_EQ(mgr.GetItemByPath("README")->GetTime(), 1700000000u);
  // A time that is not a number counts as wrong usage, status 2, and not as a bad tree.
  EXPECT_EQ(Run("SOURCE_DATE_EPOCH=soon " + Tool("rezpack") + " " + Quote(dir / "c.rez") + " " + Quote(tree)), 2);
}

TEST_F(RezToolsTest, UnreachableNamesAreRefused) {
  // In turn: an underscore in a file name, one in a directory name, a five-character extension,
  // and a dot with nothing after it. Lookups accept an underscore as a path separator, so a name
  // that contains one would be ambiguous.
  for (const char* sBad : {"game/a_b.png", "game_x/a.png", "a.jpeg2", "dot."}) {
    fs::path tree = dir / "bad";
    // Clears the previous bad file, so that each refusal is due to the current name alone.
    fs::remove_all(tree);
    WriteFile(tree / "ok.png", "ok");
    WriteFile(tree / sBad, "x");
    EXPECT_EQ(Run(Tool("rezpack") + " " + Quote(dir / "bad.rez") + " " + Quote(tree)), 1) << sBad;
    EXPECT_NE(err.find("rezpack: "), std::string::npos) << sBad;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // A refused tree must not leave an archive behind, not even a partial one.
    EXPECT_FALSE(fs::exists(dir / "bad.rez")) << sBad;
  }
  fs::path tree = dir / "case";
  WriteFile(tree / "a.png", "1");
  // Needs a case-sensitive file system. Elsewhere this would overwrite a.png and there would be no
  // clash.
  WriteFile(tree / "A.PNG", "2");
  EXPECT_EQ(Run(Tool("rezpack") + " " + Quote(dir / "c.rez") + " " + Quote(tree)), 1);
  EXPECT_NE(err.find("the same archive name"), std::string::npos) << err;
  EXPECT_EQ(Run(Tool("rezpack") + " " + Quote(dir / "c.rez") + " " + Quote(dir / "missing")), 1);
  EXPECT_EQ(Run(Tool("rezpack")), 2);
}

TEST_F(RezToolsTest, InvalidArchivesGiveOneLineAndStatus1) {
  WriteFile(dir / "junk.rez", std::string(500, 'x'));
  WriteFile(dir / "empty.rez", "");
  // Wrong content, no content and no file at all must look the same to the caller: one error line,
  // status 1 and nothing on stdout.
  for (const char* sName : {"junk.rez", "empty.rez", "missing.rez"}) {
    EXPECT_EQ(Run(Tool("rezdump") + " " + Quote(dir / sName)), 1) << sName;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
