// How settings and registry files are replaced and read: permissions, links,
// the last good copy, size and line bounds, leftovers of unfinished writes,
// and one write per batch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/core/profile.h"

namespace {

namespace fs = std::filesystem;

// Gives a test its own folder and records two things while it runs: how often a path was written,
// in writes, and the messages about files, in notices.
class ProfileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qwin_files_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    setenv("TESSARINE_DATA_HOME", dir.c_str(), 1);
    ini = dir + "/t.ini";
    // The observer and the sink capture this fixture, so TearDown has to take them out before the
    // object is destroyed.
    qwin::SetFileWriteObserver([this](const std::string& p) { ++writes[p]; });
    qwin::SetFileNoticeSink([this](const std::string& l) { notices.push_back(l); });
  }
  void TearDown() override {
    qwin::SetFileWriteObserver(nullptr);
    qwin::SetFileNoticeSink(nullptr);
    std::error_code ec;
    // Takes an error code so that a failed removal doesn't throw out of the teardown.
    fs::remove_all(dir, ec);
  }
  static std::string Read(const std::string& p) {
    std::string s;
    qwin::ReadWholeFile(p, s);
    return s;
  }
  // Goes through the same writer as the settings, so tests that expect no writes clear the counts
  // after it.
  static void Put(const std::string& p, const std::string& s) {
    ASSERT_TRUE(qwin::WriteFileAtomic(p, s.data(), s.size()));
  }
  // Returns "dflt" when the section, the key or the file gives no value, so a test can tell that
  // from an empty one.
  std::string Get(const char* sec, const char* key) {
    char buf[64];
    GetPrivateProfileString(sec, key, "dflt", buf, sizeof buf, ini.c_str());
    return buf;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string dir, ini;
  std::map<std::string, int> writes;
  std::vector<std::string> notices;
};

TEST_F(ProfileFiles, AWriteKeepsPermissionsAndWritesThroughALink) {
  Put(ini, "[A]\nk=1\n");
  ASSERT_EQ(chmod(ini.c_str(), 0600), 0);
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", ini.c_str()));
  struct stat st;
  ASSERT_EQ(stat(ini.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  fs::create_directories(dir + "/real");
  const std::string target = dir + "/real/t.ini";
  Put(target, "[A]\nk=1\n");
  const std::string link = dir + "/link.ini";
  // A relative target is resolved from the link's own folder, not from the current one.
  fs::create_symlink("real/t.ini", link);
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "3", link.c_str()));
  EXPECT_TRUE(fs::is_symlink(link));
  // The new line ends in a bare newline like the rest of the file, where a file made from nothing
  // gets CRLF.
  EXPECT_EQ(Read(target), "[A]\nk=3\n");
  // A new file gets the usual permissions.
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "1", (dir + "/new.ini").c_str()));
  ASSERT_EQ(stat((dir + "/new.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A link someone else planted is not followed: the write fails and its
// target stays as it was.
TEST_F(ProfileFiles, ALinkOfAnotherUserIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only the administrator can give a link to another user here";
  const std::string target = dir + "/victim.txt";
  Put(target, "keep me\n");
  const std::string link = dir + "/planted.ini";
  fs::create_symlink(target, link);
  // lchown changes the owner of the link itself, where chown would follow it to the target.
  ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
  // An empty path is the answer for a link that must not be followed.
  EXPECT_EQ(qwin::WriteTargetOf(link), "");
  EXPECT_FALSE(WritePrivateProfileString("A", "k", "1", link.c_str()));
  EXPECT_EQ(Read(target), "keep me\n");
  EXPECT_TRUE(fs::is_symlink(link));
  ASSERT_FALSE(notices.empty());
  EXPECT_NE(notices.back().find("is a link of another user"), std::string::npos);
  // One of the user's own is followed.
  ASSERT_EQ(lchown(link.c_str(), 0, 0), 0);
  EXPECT_EQ(qwin::WriteTargetOf(link), target);
}

// After writing 1, 2 and 3 the file holds 3 and the copy holds 2: each replacement overwrites the
// copy, so one step back is kept and no more.
TEST_F(ProfileFiles, EachWriteKeepsTheFileItReplaces) {
  const std::string last = qwin::LastGoodCopyPath(ini);
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "1", ini.c_str()));
  EXPECT_FALSE(qwin::FileExists(last));  // nothing was there before
  for (const char* v : {"2", "3"}) {
    const std::string before = Read(ini);
    ASSERT_TRUE(WritePrivateProfileString("A", "k", v, ini.c_str()));
    EXPECT_EQ(Read(last), before);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"t.ini", "t.ini.bak"}));
}

// The file and its last copy as two names of one file (as a kill can leave
// them): the write keeps the old file as the copy and leaves nothing else.
TEST_F(ProfileFiles, AFileHardLinkedToItsLastCopyIsReplacedCleanly) {
  const std::string last = qwin::LastGoodCopyPath(ini);
  Put(ini, "[A]\nk=1\n");
  // Renaming one name of a file onto another name of the same file does nothing and leaves both
  // names in place. A plain rename to the copy would therefore not move the old file out of the
  // way.
  ASSERT_EQ(link(ini.c_str(), last.c_str()), 0);
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", ini.c_str()));
  EXPECT_EQ(Read(ini), "[A]\nk=2\n");
  EXPECT_EQ(Read(last), "[A]\nk=1\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"t.ini", "t.ini.bak"}));
}

// What a path holds, and a rename that moves a link itself.
TEST_F(ProfileFiles, APathIsNothingAFileOrSomethingElse) {
  Put(ini, "x");
  fs::create_directory(dir + "/folder");
  // This link points to itself and can't be resolved, which counts as something else, while a link
  // to a missing file counts as nothing.
  fs::create_symlink("loop", dir + "/loop");
  fs::create_symlink("nowhere", dir + "/dangling");
  fs::create_symlink("t.ini", dir + "/good");
  EXPECT_EQ(qwin::LookAtPath(ini), qwin::PathKind::kFile);
  EXPECT_EQ(qwin::LookAtPath(dir + "/good"), qwin::PathKind::kFile);
  EXPECT_EQ(qwin::LookAtPath(dir + "/none"), qwin::PathKind::kNothing);
  EXPECT_EQ(qwin::LookAtPath(dir + "/dangling"), qwin::PathKind::kNothing);
  EXPECT_EQ(qwin::LookAtPath(dir + "/folder"), qwin::PathKind::kOther);
  EXPECT_EQ(qwin::LookAtPath(dir + "/loop"), qwin::PathKind::kOther);
  // The rename acts on the link without resolving it, so even a looping link can be moved aside.
  ASSERT_TRUE(qwin::RenamePath(dir + "/loop", dir + "/aside"));
  EXPECT_TRUE(fs::is_symlink(dir + "/aside"));
  EXPECT_EQ(qwin::LookAtPath(dir + "/loop"), qwin::PathKind::kNothing);
  EXPECT_FALSE(qwin::RenamePath(dir + "/none", dir + "/aside2"));
}

// The guard is asked between the temporary file's write and its rename: a
// start that cleans up leftovers in that moment finds it still locked.
TEST_F(ProfileFiles, TheLastCopyGuardDecidesAndTheTemporaryFileStaysLockedToTheRename) {
  const std::string last = qwin::LastGoodCopyPath(ini);
  Put(ini, "[A]\nk=1\n");
  // The first round replaces k=1 with k=2 and the guard allows the copy, which becomes k=1. The
  // second writes k=3 and the guard refuses, so the copy stays at k=1 although the file it
  // replaced held k=2.
  for (bool keep : {true, false}) {
    int removed = -1, temps = 0;
    qwin::SetLastCopyGuard([&](const std::string& target) {
      EXPECT_EQ(target, ini);
      // The callback accepts every name, so the lock is what keeps the temporary file from being
      // removed. The count must be 0, with one temporary file still listed.
      removed = qwin::RemoveStaleTempFiles(dir, [](const std::string&) { return true; });
      for (const std::string& n : Names()) temps += n.find(".tmp") != std::string::npos;
      return keep;
    });
    const std::string before = Read(ini), lastBefore = Read(last);
    ASSERT_TRUE(WritePrivateProfileString("A", "k", keep ? "2" : "3", ini.c_str())) << keep;
    // The guard refers to variables of this round and must not outlive it.
    qwin::SetLastCopyGuard(nullptr);
    EXPECT_EQ(removed, 0) << keep;
    EXPECT_EQ(temps, 1) << keep;
    EXPECT_EQ(Read(ini), keep ? "[A]\nk=2\n" : "[A]\nk=3\n");
    EXPECT_EQ(Read(last), keep ? before : lastBefore) << keep;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"t.ini", "t.ini.bak"}));
}

TEST_F(ProfileFiles, AFileOverTheBoundIsReadAsEmptyAndLeftAlone) {
  // The first two lines take 8 bytes and the filler alone is as long as the bound, so the file is
  // 8 bytes over it. The filler is a comment, so the size is the one thing that stands in the way
  // of reading k.
  std::string big = "[A]\nk=v\n" + std::string(qwin::kMaxProfileFileSize, ';');
  Put(ini, big);
  writes.clear();
  EXPECT_EQ(Get("A", "k"), "dflt");
  EXPECT_FALSE(WritePrivateProfileString("A", "k", "w", ini.c_str()));
  {
    // A batch doesn't get round the bound: the write inside it is refused, and closing it leaves
    // the file untouched.
    qwin::ProfileWriteBatch batch(ini);
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "w", ini.c_str()));
  }
  EXPECT_EQ(Read(ini), big);
  EXPECT_TRUE(writes.empty());
  ASSERT_FALSE(notices.empty());
  EXPECT_NE(notices[0].find("t.ini"), std::string::npos);
}

TEST_F(ProfileFiles, OverlongLinesAreCut) {
  const std::string value(qwin::kMaxProfileLine + 5000, 'x');
  Put(ini, "[A]\nk=" + value + "\nnext=1\n");
  // Larger than the value, so the cut can't come from the buffer.
  std::vector<char> buf(qwin::kMaxProfileLine + 6000);
  DWORD n = GetPrivateProfileString("A", "k", "", buf.data(), static_cast<DWORD>(buf.size()), ini.c_str());
  // The bound applies to the whole line, and "k=" takes up two characters of it.
  EXPECT_EQ(n, qwin::kMaxProfileLine - 2);
  // The rest of the long line is dropped up to its newline, so it isn't taken for a line of its
  // own and the next key is still found.
  EXPECT_EQ(GetPrivateProfileInt("A", "next", 0, ini.c_str()), 1u);
}

// Names ignore case, so k and K are duplicates and so are [A] and [a]. Reads and writes both use
// the first match, and a duplicate comes into view once the one before it is deleted.
TEST_F(ProfileFiles, FirstSectionAndKeyWinAndWritesFollowThem) {
  Put(ini, "[A]\nk=1\nK=2\n\n[a]\nk=3\n[B]\nx=1\n");
  EXPECT_EQ(Get("a", "K"), "1");
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "9", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("A", "new", "5", ini.c_str()));
  // The new key goes after the section's last key and ahead of the blank line, not at the end of
  // the file.
  EXPECT_EQ(Read(ini), "[A]\nk=9\nK=2\nnew=5\n\n[a]\nk=3\n[B]\nx=1\n");
  // A null value deletes the first k, and K=2 then answers for the name.
  ASSERT_TRUE(WritePrivateProfileString("A", "k", nullptr, ini.c_str()));
  EXPECT_EQ(Get("A", "k"), "2");
  // A null key deletes the whole section, here the first of the two, along with the blank line
  // after it.
  ASSERT_TRUE(WritePrivateProfileString("A", nullptr, nullptr, ini.c_str()));
  EXPECT_EQ(Get("A", "k"), "3");  // the second section of the name now answers
  EXPECT_EQ(Read(ini), "[a]\nk=3\n[B]\nx=1\n");
}

TEST_F(ProfileFiles, LeftoversOfUnfinishedWritesAreRemovedWhenOwnAndNotHeld) {
  // The first is removable and the second is locked. The others differ from a leftover of t.ini in
  // one point each: another file's name, too few characters after ".tmp", or a character that is
  // no letter or digit.
  for (const char* n : {"t.ini.tmpAb12Cd", "t.ini.tmpHELD00", "other.tmpAb12Cd", "t.ini.tmpAb1", "t.ini.tmp_b12Cd"})
    Put(dir + "/" + n, "x");
  // Has a fitting name but is a folder, so it stays.
  fs::create_directories(dir + "/t.ini.tmpDIR000");
  int held = open((dir + "/t.ini.tmpHELD00").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // A flock belongs to the open file description, so it blocks another attempt even from within
  // the same process.
  ASSERT_EQ(flock(held, LOCK_EX), 0);  // a write still under way
  auto own = [](const std::string& t) { return t == "t.ini"; };
  EXPECT_EQ(qwin::RemoveStaleTempFiles(dir, own), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"other.tmpAb12Cd", "t.ini.tmpAb1", "t.ini.tmpDIR000", "t.ini.tmpHELD00",
                                               "t.ini.tmp_b12Cd"}));
  close(held);
  // Closing the descriptor released the lock, so the second sweep removes that file.
  EXPECT_EQ(qwin::RemoveStaleTempFiles(dir, own), 1);
}

TEST_F(ProfileFiles, ABatchWritesEachFileOnce) {
  {
    qwin::ProfileWriteBatch batch(ini);
    // Fifty writes alternate between two sections and should count as one write of the file.
    for (int i = 0; i < 50; ++i)
      WritePrivateProfileString(i % 2 ? "A" : "B", ("k" + std::to_string(i)).c_str(), "1", ini.c_str());
  }
  {
    qwin::RegistryWriteBatch reg;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Q", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const char* n : {"Version", "VersionMajor", "VersionMinor", "ExePath"})
      EXPECT_EQ(RegSetValueEx(key, n, 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 1), ERROR_SUCCESS);
    RegCloseKey(key);
    // The values are set and the key is closed, but nothing is written until the batch goes out of
    // scope.
    EXPECT_EQ(writes.count(qwin::RegistryFilePath()), 0u);
  }
  EXPECT_EQ(writes, (std::map<std::string, int>{{ini, 1}, {qwin::RegistryFilePath(), 1}}));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Q", 0, KEY_READ, &key), ERROR_SUCCESS);
  char buf[8];
  DWORD type = 0, size = sizeof buf;
  EXPECT_EQ(RegQueryValueEx(key, "ExePath", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  RegCloseKey(key);
}

// An oversized registry file reads as having no keys. Creating one must fail rather than succeed,
// since saving it would replace content that was never read.
TEST_F(ProfileFiles, ARegistryFileOverTheBoundIsLeftAlone) {
  const std::string reg = qwin::RegistryFilePath();
  const std::string big =
      "[HKEY_CURRENT_USER\\Software\\Q]\n\"ChannelID\"=sz:\"7\"\n" + std::string(qwin::kMaxProfileFileSize, '\n');
  Put(reg, big);
  writes.clear();
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Q", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_NE(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Q", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(Read(reg), big);
  EXPECT_TRUE(writes.empty());
}

}  // namespace
