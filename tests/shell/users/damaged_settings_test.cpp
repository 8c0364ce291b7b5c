// A damaged settings file at start: with a sound last copy beside it, the
// profiles come back from that copy, the damaged file is kept under its own
// name, and no write makes it the last good copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "shell/users/DataFiles.h"
#include "shell/users/UserList.h"
#include "tests/shell/gamemgr/startup_fixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHosts.h"

namespace {

using namespace std::string_literals;

struct Profile {
  std::string name, guid;
  bool operator==(const Profile&) const = default;
};

class DamagedSettingsAtStart : public StartupFixture {
 protected:
  std::string Ini() const { return DataFolder() + "Tessarine.ini"; }
  std::string Last() const { return qwin::LastGoodCopyPath(Ini()); }
  std::vector<Profile> Profiles() {
    std::vector<Profile> out;
    CUserList& users = GetUserList();
    for (int i = 0; i < users.GetCount(); ++i) out.push_back({users.GetUser(i)->m_sName, users.GetUser(i)->m_sGuid});
    return out;
  }
  // Three profiles, two exits: the file and its last good copy both sound.
  void MakeSoundFiles() {
    ASSERT_TRUE(RunStartAndStop([&] {
      CUserList& users = GetUserList();
      users.Init();
      for (const char* n : {"Ann", "Bob", "Cy"}) ASSERT_TRUE(users.AddUser(n, false));
      users.GetCurrentUser().CopyFrom(*users.GetUser(1));
      profiles = Profiles();
    }));
    ASSERT_TRUE(RunStartAndStop());
    good = TempDir::Read(Ini());
    last = TempDir::Read(Last());
    ASSERT_TRUE(CUserList::IsSoundSettingsText(good));
    ASSERT_TRUE(CUserList::IsSoundSettingsText(last));
  }
  // A start over the damaged text: what it loaded, and the files after its exit.
  void StartOver(const std::string& damaged, const std::string& what) {
    std::error_code ec;
    std::filesystem::remove(Ini() + ".damaged", ec);
    TempDir::Write(Ini(), damaged);
    TempDir::Write(Last(), last);
    std::vector<Profile> loaded;
    ASSERT_TRUE(RunStartAndStop([&] { loaded = Profiles(); })) << what;
    EXPECT_EQ(loaded, profiles) << what;
    EXPECT_EQ(TempDir::Read(Ini() + ".damaged"), damaged) << what;
    // The exit kept the sound copy it started from, not the damaged file.
    EXPECT_EQ(TempDir::Read(Last()), last) << what;
    EXPECT_TRUE(CUserList::IsSoundSettingsText(TempDir::Read(Ini()))) << what;
    bool found = false;
    for (const std::string& l : Log()) found = found || l.find("its last copy took its place") != std::string::npos;
    EXPECT_TRUE(found) << what;
  }

  std::vector<Profile> profiles;
  std::string good, last;
};

TEST_F(DamagedSettingsAtStart, AFileCutAnywhereKeepsEveryProfileAndTheDamagedFile) {
  MakeSoundFiles();
  // Cut points: the start, each tenth of the file, the sections of the
  // profiles and the lines around each GUID, and the last line end.
  std::vector<size_t> cuts = {0, 1, good.size() - 1, good.size() - 2};
  for (int i = 1; i < 10; ++i) cuts.push_back(good.size() * size_t(i) / 10);
  for (const char* s :
       {"[Misc]", "NumUsers=", "DefaultUserGuid=", "[User0]", "[User1]", "[User2]", "[User3]", "[User4]"}) {
    const size_t at = good.find(s);
    ASSERT_NE(at, std::string::npos) << s;
    cuts.push_back(at);
    cuts.push_back(at + 3);
    const size_t eol = good.find('\n', at);
    cuts.push_back(eol + 1);
    const size_t guid = good.find("Guid=", at);
    cuts.push_back(good.find('\n', guid) + 1);
  }
  // A cut just before the empty profiles' sections loses nothing: the file
  // reads whole, and stays as it is.
  std::set<size_t> whole;
  for (size_t cut : cuts) {
    ASSERT_LT(cut, good.size());
    const std::string what = "cut at " + std::to_string(cut) + " of " + std::to_string(good.size());
    const std::string text = good.substr(0, cut);
    if (ClassifySettingsText(text) != SettingsFileKind::kSound) {
      StartOver(text, what);
      continue;
    }
    whole.insert(cut);
    TempDir::Write(Ini(), text);
    TempDir::Write(Last(), last);
    std::vector<Profile> loaded;
    ASSERT_TRUE(RunStartAndStop([&] { loaded = Profiles(); })) << what;
    EXPECT_EQ(loaded, profiles) << what;
    for (const std::string& l : Log()) EXPECT_EQ(l.find("its last copy took its place"), std::string::npos) << what;
  }
  EXPECT_EQ(whole, (std::set<size_t>{good.find("[User3]"), good.find("[User4]")}));
}

TEST_F(DamagedSettingsAtStart, UnreadableSectionsAndALostGuidTakeTheLastCopy) {
  MakeSoundFiles();
  struct Damage {
    const char* what;
    const char* from;
    std::string to;
  } damages[] = {{"a profile without its GUID", "Guid=", "Guxd="},
                 {"a profile section unreadable", "[User2]", "[Us\0er2]"s},
                 {"the count unreadable", "NumUsers=3", "NumUsers=\xff"},
                 {"the count section unreadable", "[Misc]", "[Mi\0sc]"s}};
  for (const Damage& d : damages) {
    std::string text = good;
    const size_t at = text.find(d.from, text.find("[User1]"));
    const size_t from = at != std::string::npos ? at : text.find(d.from);
    ASSERT_NE(from, std::string::npos) << d.what;
    text.replace(from, std::strlen(d.from), d.to);
    StartOver(text, d.what);
  }
}

// Damaged while the game runs: the exit's write keeps the sound last copy
// and the damaged file beside it.
TEST_F(DamagedSettingsAtStart, AFileDamagedDuringTheRunNeverBecomesTheLastCopy) {
  MakeSoundFiles();
  const std::string cut = good.substr(0, good.find("[User1]"));
  std::vector<Profile> loaded;
  ASSERT_TRUE(RunStartAndStop([&] {
    loaded = Profiles();
    TempDir::Write(Ini(), cut);
  }));
  EXPECT_EQ(loaded, profiles);
  EXPECT_EQ(TempDir::Read(Last()), last);
  EXPECT_EQ(TempDir::Read(Ini() + ".damaged"), cut);
  EXPECT_TRUE(CUserList::IsSoundSettingsText(TempDir::Read(Ini())));
  // A second damaged file gets a name of its own.
  EXPECT_EQ(DamagedCopyPath(Ini()), Ini() + ".damaged2");
}

// Without a sound last copy a damaged file is read for what it holds, a
// copy of it is kept aside, and the player is told.
TEST_F(DamagedSettingsAtStart, WithoutASoundLastCopyTheFileIsReadAndKeptAndThePlayerTold) {
  MakeSoundFiles();
  std::string text = good.substr(0, good.find("[User2]") + 3);
  TempDir::Write(Ini(), text);
  TempDir::Write(Last(), text);
  int count = -1;
  ASSERT_TRUE(RunStartAndStop([&] { count = GetUserList().GetCount(); }));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(TempDir::Read(Ini() + ".damaged"), text);
  // The unusable last copy went aside too; the exit's file is sound.
  EXPECT_EQ(TempDir::Read(Ini() + ".damaged2"), text);
  EXPECT_TRUE(CUserList::IsSoundSettingsText(TempDir::Read(Ini())));
  bool warned = false;
  for (const std::string& l : Log()) warned = warned || l.find("has no sound last copy") != std::string::npos;
  EXPECT_TRUE(warned);
  // The next start finds nothing wrong.
  ASSERT_TRUE(RunStartAndStop([&] { count = GetUserList().GetCount(); }));
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(qwin::FileExists(Ini() + ".damaged3"));
}

// Damage is what the reader cannot read: a cut, a line that is no key and no
// section, a count or GUID the file contradicts. What the reader converts, a
// missing key or a missing profile section reads as it reads and is no damage.
class SettingsDamageCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    CUserList users;
    users.EnsureCurrentUser();
    ASSERT_TRUE(users.AddUser("Bob", false));
    qwin::ProfileWriteBatch batch(kPath, "");
    users.Save(kPath, users.GetCurrentUser().m_sGuid.c_str());
    good = batch.PendingText();
    batch.Discard();
    for (size_t at; (at = good.find("\r\n")) != std::string::npos;) good.erase(at, 1);
    ASSERT_EQ(ClassifySettingsText(good), SettingsFileKind::kSound);
  }
  // The text with the first "from" at or after "after" replaced.
  std::string Edit(const std::string& from, const std::string& to, const std::string& after = "[User1]") const {
    std::string t = good;
    const size_t at = t.find(from, t.find(after));
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) t.replace(at, from.size(), to);
    return t;
  }
  // Slot 1 as the reader loads it from the text.
  CUser Read(const std::string& text) {
    TempDir dir(false);
    TempDir::Write(dir.File("Tessarine.ini"), text);
    CUserList users;
    users.Load(dir.File("Tessarine.ini").c_str());
    return users.GetCount() > 1 ? *users.GetUser(1) : CUser();
  }
  static constexpr const char* kPath = "/nonexistent/damage_check/Tessarine.ini";
  TestUserNames names{"ann"};
  std::string good;
};

TEST_F(SettingsDamageCheck, WhatTheReaderConvertsIsNoDamage) {
  struct Case {
    const char* what;
    std::string text;
    int status2;  // LevelStatus2 of slot 1 as read
  };
  const size_t user3 = good.find("[User3]");
  const std::string noEmptySections = good.substr(0, user3);
  const std::vector<Case> cases = {
      {"a plus sign", Edit("LevelStatus2=0", "LevelStatus2=+2"), 2},
      {"digits and letters", Edit("LevelStatus2=0", "LevelStatus2=2abc"), 2},
      {"an empty value", Edit("LevelStatus2=0", "LevelStatus2="), 0},
      {"a negative value", Edit("LevelStatus2=0", "LevelStatus2=-3"), -3},
      {"a key missing (an older layout)", Edit("LevelStatus2=0\n", ""), 0},
      {"a key renamed", Edit("LevelStatus2=0", "LevelStatusTwo=2"), 0},
      {"the count as text", Edit("NumUsers=2", "NumUsers=2 profiles", "[Misc]"), 0},
      {"the empty profiles' sections missing", noEmptySections, 0},
      {"one empty section missing", Edit("[User4]\n", "", "[User3]"), 0},
      {"a key one profile alone holds", Edit("LevelStatus2=0", "LevelStatus2=0\nNote=mine"), 0},
      {"the last profile's own keys in another order",
       Edit("CasualLevelStatus9=0\n", "", "[User4]") + "CasualLevelStatus9=0\n", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifySettingsText(c.text), SettingsFileKind::kSound) << c.what;
    EXPECT_EQ(Read(c.text).GetLevelStatus(2), c.status2) << c.what;
    EXPECT_EQ(Read(c.text).m_sName, "Bob") << c.what;
  }
  // A negative number is written back as it was read.
  CUser u = Read(Edit("LevelNumPlays5=0", "LevelNumPlays5=-7"));
  EXPECT_EQ(u.m_nLevelNumPlays[5], -7);
  qwin::ProfileWriteBatch batch(kPath, "");
  u.Save("User1", kPath);
  EXPECT_NE(batch.PendingText().find("\nLevelNumPlays5=-7\r\n"), std::string::npos);
  batch.Discard();
}

TEST_F(SettingsDamageCheck, WhatTheReaderCannotReadIsDamage) {
  const size_t user1 = good.find("[User1]");
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"cut inside a line", good.substr(0, good.find("LevelStatus2=", user1) + 5)},
      {"cut at a line end inside a profile", good.substr(0, good.find("LevelStatus2=", user1))},
      {"a line that is no key", Edit("LevelStatus2=0", "LevelStatus2 0")},
      {"a NUL in a line", Edit("LevelStatus2=0", "Level\0Status2=0"s)},
      {"a profile below the count without its GUID", Edit("\nGuid=", "\nGuxd=")},
      {"a profile below the count without its name", Edit("\nName=Bob", "\nName=")},
      {"a GUID that names no file", Edit("\nGuid=", "\nGuid=../x")},
      {"a count below the profiles", Edit("NumUsers=2", "NumUsers=1", "[Misc]")},
      {"a count above the profiles", Edit("NumUsers=2", "NumUsers=3", "[Misc]")},
      {"a count beyond five slots", Edit("NumUsers=2", "NumUsers=6", "[Misc]")},
      {"empty", ""},
      {"junk", "\x7f\x45LF junk\n"},
  };
  for (const auto& [what, text] : cases) EXPECT_EQ(ClassifySettingsText(text), SettingsFileKind::kDamaged) << what;
  // The options' sections alone hold no profile: not damaged.
  EXPECT_EQ(ClassifySettingsText("[Display]\r\nFullScreen=0\r\n"), SettingsFileKind::kNoProfiles);
  EXPECT_EQ(ClassifySettingsText("[Display]\r\nFullScreen=0"), SettingsFileKind::kDamaged);
}

// A sound file is never replaced by its older last copy at start: a hand
// edit the reader takes stays, with the last copy beside it.
TEST_F(DamagedSettingsAtStart, ASoundFileIsNeverReplacedByItsLastCopy) {
  MakeSoundFiles();
  std::string edited = good;
  const size_t at = edited.find("LevelStatus2=0", edited.find("[User1]"));
  edited.replace(at, 14, "LevelStatus2=+2");
  edited.erase(edited.find("[User3]"));  // the empty profiles' sections
  ASSERT_EQ(ClassifySettingsText(edited), SettingsFileKind::kSound);
  TempDir::Write(Ini(), edited);
  TempDir::Write(Last(), last);
  int status = -1;
  ASSERT_TRUE(RunStartAndStop([&] { status = GetUserList().GetUser(1)->GetLevelStatus(2); }));
  EXPECT_EQ(status, 2);
  EXPECT_FALSE(qwin::FileExists(Ini() + ".damaged"));
  for (const std::string& l : Log()) EXPECT_EQ(l.find("its last copy took its place"), std::string::npos) << l;
  // The exit wrote the value as read, and the edited file became the last copy.
  EXPECT_NE(TempDir::Read(Ini()).find("LevelStatus2=2\n", TempDir::Read(Ini()).find("[User1]")), std::string::npos);
  EXPECT_EQ(TempDir::Read(Last()), edited);
}

// The settings file is parsed once a start: the start's check hands its
// lines to the reads, and the exit's write finds the file unchanged. What is
// read and written is the same as with every read parsing the file afresh.
TEST_F(DamagedSettingsAtStart, AStartAndAnExitParseTheSettingsFileOnce) {
  MakeSoundFiles();
  const std::string before = TempDir::Read(Ini());
  const size_t parses = qwin::ProfileParseCount();
  std::vector<Profile> loaded;
  ASSERT_TRUE(RunStartAndStop([&] { loaded = Profiles(); }));
  EXPECT_EQ(qwin::ProfileParseCount() - parses, 1u);
  EXPECT_EQ(loaded, profiles);
  // The exit wrote what a fresh read gives: only the run counter moved.
  std::string expected = before;
  const size_t at = expected.find("NumRuns=");
  ASSERT_NE(at, std::string::npos);
  const size_t end = expected.find('\n', at);
  const int runs = std::atoi(expected.c_str() + at + 8);
  expected.replace(at, end - at, "NumRuns=" + std::to_string(runs + 1));
  EXPECT_EQ(TempDir::Read(Ini()), expected);
  // A file changed behind the game's back is read again.
  TempDir::Write(Ini(), before + "[Extra]\nKey=1\n");
  ASSERT_TRUE(RunStartAndStop([&] { loaded = Profiles(); }));
  EXPECT_EQ(loaded, profiles);
  EXPECT_NE(TempDir::Read(Ini()).find("[Extra]\nKey=1"), std::string::npos);
}

}  // namespace
