/*
 * Checks that writes to one settings file are gathered while a ProfileWriteBatch for it is open
 * and reach the disk together. The tests write through the profile API, then compare what the API
 * reads with the bytes that Read takes from the file. Batches nest by scope, and the outermost one
 * does the writing when it ends or is committed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/core/profile.h"
#include "tests/support/TempDir.h"

namespace {

// Removes an earlier file of that name, so a test starts without one.
std::string TempIni(const char* name) {
  static const TempDir folder(false);  // one per test process
  auto path = folder.Path() / name;
  std::filesystem::remove(path);
  return path.string();
}

std::string Read(const std::string& path) {
  std::string s;
  qwin::ReadWholeFile(path, s);
  return s;
}

}  // namespace

TEST(ProfileWriteBatch, WritesOnceAndReadsSeePendingValues) {
  std::string path = TempIni("batch.ini");
  WritePrivateProfileString("A", "x", "1", path.c_str());
  {
    qwin::ProfileWriteBatch batch(path);
    EXPECT_TRUE(WritePrivateProfileString("A", "x", "2", path.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("B", "y", "3", path.c_str()));
    // Pending values are visible to reads but not yet on disk.
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, path.c_str()), 2u);
    EXPECT_EQ(Read(path), "[A]\r\nx=1\r\n");
    // Nested scope joins the outer batch and does not write on its own.
    {
      qwin::ProfileWriteBatch inner(path);
      WritePrivateProfileString("B", "z", "4", path.c_str());
    }
    EXPECT_EQ(Read(path), "[A]\r\nx=1\r\n");
  }
  // The nested batch's z is written here too, together with x and y, in one go.
  EXPECT_EQ(Read(path), "[A]\r\nx=2\r\n[B]\r\ny=3\r\nz=4\r\n");
}

TEST(ProfileWriteBatch, OtherFilesWriteDirectlyAndFailureIsReported) {
  std::string path = TempIni("one.ini");
  std::string other = TempIni("two.ini");
  qwin::ProfileWriteBatch batch(path);
  WritePrivateProfileString("S", "k", "v", other.c_str());
  EXPECT_EQ(Read(other), "[S]\r\nk=v\r\n");

  std::string missingDir = path + ".dir/none/x.ini";
  qwin::ProfileWriteBatch bad(missingDir);  // another file while one is open: writes directly
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", missingDir.c_str()));
}

// A write inside the batch is merely noted and returns true even though the folder doesn't exist.
// The failure shows when Commit tries to write the file.
TEST(ProfileWriteBatch, CommitFailsWhenTheFolderIsMissing) {
  std::string path = TempIni("gone.ini") + ".nodir/x.ini";
  qwin::ProfileWriteBatch batch(path);
  EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", path.c_str()));
  EXPECT_FALSE(batch.Commit());
}
