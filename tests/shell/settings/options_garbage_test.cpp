#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/core/profile.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/settings/Options.h"
#include "shell/users/UserList.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHosts.h"

namespace {

// A hand-edited settings file full of things that are not settings: bytes
// that are not text, NULs, broken section lines, CR LF line ends, overlong
// values and numbers far out of range. Loading gives bounded values; saving
// writes only text, and the next load reads back what was saved.
TEST(OptionsGarbage, HandEditedBytesLoadBoundedAndSaveAsText) {
  TempDir dir;
  SetDataFolder(dir.Folder());
  const std::string ini = dir.File("Tessarine.ini");
  std::string text = "\xEF\xBB\xBF[Audio\r\nMusicVolume=99999999999999999999\r\n[Audio]\r\nMusicVolume=-2147483648\r\n";
  text += "EffectsVolume=\x01\x02\x03\r\nMusicTrack=7junk\r\n";
  static const char kJunk[] = "\0\0\0garbage line without equals\xFF\xFE\r\n";
  text += std::string(kJunk, sizeof kJunk - 1);
  text += "[Misc]\r\nNumRuns=-5\r\nNumModeRuns0=4294967296\r\nAppGuid=" + std::string(500, 'G') + "\r\n";
  text += "Email=" + std::string(2000, 'e') +
          "@x.org\r\nVersionSuffix=ab\x07"
          "cd\x1B[2J\r\n";
  text += "NumUsers=3\r\nDefaultUserGuid=" + std::string(300, 'D') + "\r\n";
  text += "[User0]\r\nName=Ma\x01ria\x7F" + std::string(100, 'x') + "\r\nGuid=ABC\r\nLevelStatus3=-1\r\n";
  text += "CareerEarnings=-99999999999999999999999\r\n[Levels]\r\nLastLevel0=\xC3\xA9\r\nMaxLevel1=2147483647\r\n";
  TempDir::Write(ini, text);

  OptionsBuildParams build;
  build.bDoEmailCapture = true;
  GameOptions opt;
  LoadOptions(ini, build, opt);
  EXPECT_GE(opt.nMusicVolume, 0);
  EXPECT_LE(opt.nMusicVolume, 100);
  EXPECT_GE(opt.nEffectsVolume, 0);
  EXPECT_LE(opt.nEffectsVolume, 100);
  EXPECT_EQ(opt.nMusicTrack, 0);  // the title music at start, whatever was stored
  EXPECT_GE(opt.nNumRuns, 0);
  EXPECT_GE(opt.nNumModeRuns[0], 0);
  EXPECT_LE(opt.sAppGuid.size(), 63u);
  EXPECT_LE(opt.sEmail.size(), 255u);
  EXPECT_LE(opt.sVersionSuffix.size(), 30u);
  EXPECT_GE(opt.nLastLevel[0], 0);

  TestUserNames names("maria");
  CUserList users;
  users.Init();
  // A count beyond the sections that hold profiles adds no empty ones.
  EXPECT_EQ(users.Load(ini.c_str()), 1);
  const CUser& u = *users.GetUser(0);
  EXPECT_LE(u.m_sName.size(), static_cast<size_t>(CUser::kMaxName));
  // Negative integers read as they stand, and are written back so.
  EXPECT_EQ(u.GetLevelStatus(3), -1);
  EXPECT_EQ(u.m_nCareerEarnings, -INT64_MAX);
  users.EnsureCurrentUser();

  ASSERT_TRUE(SaveOptions(ini, build, opt, OptionsLiveState{}));
  bool written = false;
  users.Save(ini.c_str(), users.GetCurrentUser().m_sGuid.c_str(), &written);
  ASSERT_TRUE(written);
  // The values this game wrote are plain text lines.
  const std::string saved = TempDir::Read(ini);
  for (const char* key : {"MusicVolume=", "Email=", "AppGuid=", "VersionSuffix=", "Name=", "DefaultUserGuid="}) {
    size_t at = saved.find(std::string("\n") + key);
    ASSERT_NE(at, std::string::npos) << key;
    size_t end = saved.find('\n', at + 1);
    if (end != std::string::npos && saved[end - 1] == '\r') --end;  // the file's own CR LF line ends stay
    for (size_t i = at + 1; i < end; ++i) {
      const unsigned char c = static_cast<unsigned char>(saved[i]);
      EXPECT_TRUE(c >= 32 && c != 127) << key << " has byte " << int(c);
    }
  }

  GameOptions again;
  LoadOptions(ini, build, again);
  EXPECT_EQ(again.nMusicVolume, opt.nMusicVolume);
  EXPECT_EQ(again.nEffectsVolume, opt.nEffectsVolume);
  EXPECT_EQ(again.nNumRuns, opt.nNumRuns + 1);
  EXPECT_EQ(again.sAppGuid, opt.sAppGuid);
  EXPECT_EQ(again.sEmail, opt.sEmail);
  CUserList back;
  back.Init();
  EXPECT_EQ(back.Load(ini.c_str()), 1);
  EXPECT_EQ(back.GetUser(0)->m_sName.find('\x01'), std::string::npos);
  EXPECT_EQ(back.GetUser(0)->m_nCareerEarnings, u.m_nCareerEarnings);
}

}  // namespace
