// A damaged settings file at start: with a sound last copy beside it, the
// profiles come back from that copy, the damaged file is kept under its own
// name, and no write makes it the last good copy.
#include <gtest/gtest.h>

#include <cstring>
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
  for (size_t cut : cuts) {
    ASSERT_LT(cut, good.size());
    StartOver(good.substr(0, cut), "cut at " + std::to_string(cut) + " of " + std::to_string(good.size()));
  }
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

// One byte changed in any key of a profile section: the file is damaged.
TEST(SettingsDamageCheck, KnowsEveryKeyOfAProfileSection) {
  TestUserNames names("ann");
  CUserList users;
  users.EnsureCurrentUser();
  std::string good;
  {
    qwin::ProfileWriteBatch batch("/nonexistent/damage_check/Tessarine.ini", "");
    users.Save("/nonexistent/damage_check/Tessarine.ini", users.GetCurrentUser().m_sGuid.c_str());
    good = batch.PendingText();
    batch.Discard();
  }
  ASSERT_TRUE(CUserList::IsSoundSettingsText(good));
  ASSERT_EQ(ClassifySettingsText(good), SettingsFileKind::kSound);
  const size_t from = good.find("[User1]");
  ASSERT_NE(from, std::string::npos);
  const std::vector<std::string>& keys = CUser::KeyNames();
  for (size_t k = 0; k < keys.size(); ++k) {
    const std::string& key = keys[k];
    const size_t at = good.find("\n" + key + "=", from);
    ASSERT_NE(at, std::string::npos) << key;
    std::string text = good;
    text[at + 1 + key.size() / 2] ^= 0x01;
    EXPECT_EQ(ClassifySettingsText(text), SettingsFileKind::kDamaged) << key;
    if (k >= CUser::kNumTextKeys) {
      std::string value = good;
      value.insert(at + 1 + key.size() + 1, "x");
      EXPECT_EQ(ClassifySettingsText(value), SettingsFileKind::kDamaged) << key << " value";
    }
  }
  // The options' sections alone hold no profile: not damaged.
  EXPECT_EQ(ClassifySettingsText("[Display]\r\nFullScreen=0\r\n"), SettingsFileKind::kNoProfiles);
  EXPECT_EQ(ClassifySettingsText(""), SettingsFileKind::kDamaged);
  EXPECT_EQ(ClassifySettingsText("\x7f\x45LF junk\n"), SettingsFileKind::kDamaged);
  EXPECT_EQ(ClassifySettingsText("[Display]\nFull\0Screen=0\n"s), SettingsFileKind::kDamaged);
  EXPECT_EQ(ClassifySettingsText("[Display]\r\nFullScreen=0"), SettingsFileKind::kDamaged);
}

}  // namespace
