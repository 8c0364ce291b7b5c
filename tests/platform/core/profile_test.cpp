/*
 * Checks the settings and registry calls on real files in a temporary folder. Most tests put an
 * exact text in place with Write, change it through the profile API and compare the whole file
 * through Read, so that changes to untouched lines, order and line endings show up as well. The
 * registry test stores values through one handle, closes it and reads them back through another.
 */
#include "platform/core/profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { ini_ = (dir_ / "t.ini").string(); }
  void Write(const std::string& text) { ASSERT_TRUE(qwin::WriteFileAtomic(ini_, text.data(), text.size())); }
  std::string Read() {
    std::string s;
    qwin::ReadWholeFile(ini_, s);
    return s;
  }
  std::string Get(const char* sec, const char* key, const char* def = "dflt") {
    char buf[64];
    GetPrivateProfileString(sec, key, def, buf, sizeof buf, ini_.c_str());
    return buf;
  }
  // Must stay ahead of dir_, which is initialised from it: members are built in the order they are
  // declared.
  TempDir tmp_;
  std::filesystem::path dir_ = tmp_.Path();
  std::string ini_;
};

TEST_F(ProfileTest, ReadsIgnoringCaseWithDefaults) {
  // The spaces around FullScreen and its value and the quotes around the name are not part of what
  // is read back.
  Write("; comment\r\n[Display]\r\n FullScreen = 0 \r\nName=\"quoted\"\r\n[Audio]\r\nVol=-12xyz\r\n");
  EXPECT_EQ(Get("display", "FULLSCREEN"), "0");
  EXPECT_EQ(Get("Display", "Name"), "quoted");
  EXPECT_EQ(Get("Display", "Missing"), "dflt");
  EXPECT_EQ(Get("Nope", "FullScreen"), "dflt");
  EXPECT_EQ(GetPrivateProfileInt("Display", "FullScreen", 7, ini_.c_str()), 0u);
  // Reading stops at the first character that doesn't belong to the number, so "-12xyz" gives -12.
  // The function returns an unsigned value, hence the cast.
  EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("AUDIO", "vol", 7, ini_.c_str())), -12);
  EXPECT_EQ(GetPrivateProfileInt("Audio", "none", 7, ini_.c_str()), 7u);
  EXPECT_EQ(GetPrivateProfileInt("Audio", "none", 7, (dir_ / "missing.ini").c_str()), 7u);
  char small[4];
  // Four bytes hold three characters and the closing zero. The return value counts the characters
  // copied and not the length of the full value.
  EXPECT_EQ(GetPrivateProfileString("Display", "Name", "", small, sizeof small, ini_.c_str()), 3u);
  EXPECT_STREQ(small, "quo");
}

TEST_F(ProfileTest, WritesInPlaceKeepingTheRest) {
  Write("; keep me\r\n[Display]\r\nFullScreen=1\r\nOther=x\r\n\r\n[Audio]\r\nVol=3\r\n");
  ASSERT_TRUE(WritePrivateProfileString("display", "fullscreen", "0", ini_.c_str()));
  // The key takes on the spelling of the caller, while the section's header keeps the one in the
  // file.
  EXPECT_EQ(Read(), "; keep me\r\n[Display]\r\nfullscreen=0\r\nOther=x\r\n\r\n[Audio]\r\nVol=3\r\n");
  ASSERT_TRUE(WritePrivateProfileString("Display", "New", "5", ini_.c_str()));
  // The new key goes in front of the blank line, so the gap between the sections stays.
  EXPECT_EQ(Read(), "; keep me\r\n[Display]\r\nfullscreen=0\r\nOther=x\r\nNew=5\r\n\r\n[Audio]\r\nVol=3\r\n");
  ASSERT_TRUE(WritePrivateProfileString("Net", "Host", "a b", ini_.c_str()));
  EXPECT_EQ(Get("Net", "Host"), "a b");
  ASSERT_TRUE(WritePrivateProfileString("Display", "Other", nullptr, ini_.c_str()));
  EXPECT_EQ(Get("Display", "Other"), "dflt");
  ASSERT_TRUE(WritePrivateProfileString("Audio", nullptr, nullptr, ini_.c_str()));
  EXPECT_EQ(Get("Audio", "Vol"), "dflt");
  EXPECT_EQ(Get("Display", "New"), "5");
}

// A byte order mark must not hide the first section. Lines without a key, without an equals sign
// or with an unclosed header are passed over in reading and kept as they are in writing.
TEST_F(ProfileTest, ToleratesAByteOrderMarkAndOddLines) {
  Write("\xEF\xBB\xBF[A]\nnoequals\n=novalue\nk=v\n[B");
  EXPECT_EQ(Get("A", "k"), "v");
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "w", ini_.c_str()));
  EXPECT_EQ(Read(), "\xEF\xBB\xBF[A]\nnoequals\n=novalue\nk=w\n[B");
}

TEST_F(ProfileTest, CreatesNewFileAndListsSectionsAndKeys) {
  ASSERT_TRUE(WritePrivateProfileString("A", "k1", "1", ini_.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("B", "k2", "2", ini_.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("A", "k3", "3", ini_.c_str()));
  // k3 was written last but joins its section instead of going to the end of the file.
  EXPECT_EQ(Read(), "[A]\r\nk1=1\r\nk3=3\r\n[B]\r\nk2=2\r\n");
  char buf[32];
  DWORD n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, ini_.c_str());
  // With no section given, the names are listed, each closed by a zero: "A" and "B" take 4 bytes.
  // The string is built with its length because it would otherwise end at the first zero.
  EXPECT_EQ(std::string(buf, n), std::string("A\0B\0", 4));
  n = GetPrivateProfileString("a", nullptr, "", buf, sizeof buf, ini_.c_str());
  EXPECT_EQ(std::string(buf, n), std::string("k1\0k3\0", 6));
  EXPECT_FALSE(WritePrivateProfileString("A", "k", "v", (dir_ / "no/such/dir.ini").c_str()));
}

TEST_F(ProfileTest, AtomicWriteLeavesNoTemporaryFiles) {
  ASSERT_TRUE(qwin::WriteFileAtomic(ini_, "abc", 3));
  ASSERT_TRUE(qwin::WriteFileAtomic(ini_, "", 0));
  EXPECT_EQ(Read(), "");
  int count = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_)) count += e.is_regular_file();
  // One file left also shows that WriteFileAtomic on its own keeps no copy of what it replaced.
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(qwin::WriteFileAtomic((dir_ / "missing/x").string(), "a", 1));
}

TEST_F(ProfileTest, FoldersAndPaths) {
  EXPECT_EQ(qwin::CommonAppDataFolder(), dir_.string());
  std::string deep = (dir_ / "a/b/c").string();
  EXPECT_TRUE(qwin::CreateFolder(deep));
  EXPECT_TRUE(qwin::FileExists(deep));
  // A folder that exists already counts as success, and a trailing slash is accepted.
  EXPECT_TRUE(qwin::CreateFolder(deep + "/"));
  EXPECT_FALSE(qwin::ExecutablePath().empty());
  EXPECT_TRUE(qwin::FileExists(qwin::ExecutablePath()));
}

TEST_F(ProfileTest, RegistryRoundTrip) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Q\\Game", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Q\\Game", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disp),
            ERROR_SUCCESS);
  // 1 means that the key was newly created, where 2 would mean that it was opened.
  EXPECT_EQ(disp, 1u);
  // Quotes and a newline have to survive storage in a text file. The size passed on includes the
  // closing zero, 12 bytes in all.
  const char text[] = "v1.2 \"odd\"\n";
  ASSERT_EQ(RegSetValueEx(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  DWORD major = 7;
  ASSERT_EQ(RegSetValueEx(key, "VersionMajor", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&major), 4), ERROR_SUCCESS);
  RegCloseKey(key);

  // Key paths and value names are found whatever their case.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\q\\GAME", 0, KEY_READ, &key), ERROR_SUCCESS);
  char buf[64];
  DWORD type = 0, size = 4;
  // Four bytes are too few for the text, so the call reports the size that is needed, and the
  // second call succeeds with the larger buffer.
  EXPECT_EQ(RegQueryValueEx(key, "version", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof text);
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueEx(key, "version", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_STREQ(buf, text);
  DWORD value = 0;
  // size holds the length of the last value read, so it has to be set again before each query.
  size = 4;
  ASSERT_EQ(RegQueryValueEx(key, "VersionMajor", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(RegQueryValueEx(key, "ChannelID", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
            ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

}  // namespace
