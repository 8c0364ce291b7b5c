// Profiles survive damage to the settings file, and the file as it was before
// each write stays beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/users/UserList.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHosts.h"

namespace {

using namespace std::string_literals;

// One way to damage the file. The strings are std::string because some hold a NUL, which would end
// a C string early.
struct Damage {
  const char* name;
  std::string from;  // replaced once in the file (empty: the file is cut after `to` in the last profile)
  std::string to;
  bool bGuidLost = false;  // the second profile's GUID cannot be read any more
};

// Each case starts from a freshly written file with three profiles, whose GUIDs are kept for
// comparison after the damaged file is loaded.
class DamagedSettings : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    SetDataFolder(dir.Folder());
    SetGameMode(0);
    CUserList list;
    for (const char* n : {"Ann", "Bob", "Cy"}) ASSERT_TRUE(list.AddUser(n, false));
    for (int i = 0; i < 3; ++i) guids.push_back(list.GetUser(i)->m_sGuid);
    bool written = false;
    // Bob's GUID is saved as the default, so the middle profile is the current one at the next
    // load.
    list.Save(Ini().c_str(), guids[1].c_str(), &written);
    ASSERT_TRUE(written);
  }
  std::string Ini() const { return dir.File("Tessarine.ini"); }

  TempDir dir;
  std::vector<std::string> guids;
};

TEST_P(DamagedSettings, KeepsEveryProfileInTheFileAndTheLastGoodCopy) {
  const Damage& d = GetParam();
  std::string text = TempDir::Read(Ini());
  if (d.from.empty()) {
    // The search starts at [User2], the third profile, so the cut falls there and the first two
    // stay whole.
    size_t at = text.find(d.to, text.find("[User2]"));
    ASSERT_NE(at, std::string::npos);
    // The text ends right after "NumPlays=", with no value and no line end.
    text.resize(at + d.to.size());
  } else {
    size_t at = text.find(d.from);
    ASSERT_NE(at, std::string::npos) << d.from;
    text.replace(at, d.from.size(), d.to);
  }
  TempDir::Write(Ini(), text);

  TestUserNames guestName("guest");
  CUserList list;
  // Three profiles come back whatever NumUsers says: the cases set it to 0, 9, -2 or garbage, or
  // lose the key.
  ASSERT_EQ(list.Load(Ini().c_str()), 3) << d.name;
  list.EnsureCurrentUser();
  const char* names[] = {"Ann", "Bob", "Cy"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.GetUser(i)->m_sName, names[i]) << d.name;
    // A profile whose GUID is lost keeps its name and gets a new GUID that can be used in file
    // names.
    if (i == 1 && d.bGuidLost) {
      EXPECT_TRUE(CUser::IsSafeGuid(list.GetUser(i)->m_sGuid));
    } else
      EXPECT_EQ(list.GetUser(i)->m_sGuid, guids[i]) << d.name;
  }

  // The exit's write keeps the damaged file as it was; the next one keeps the first.
  bool written = false;
  // Each save first puts the file it replaces aside as the last copy, even when that file is
  // damaged.
  list.Save(Ini().c_str(), list.GetCurrentUser().m_sGuid.c_str(), &written);
  ASSERT_TRUE(written);
  const std::string last = qwin::LastGoodCopyPath(Ini());
  EXPECT_EQ(TempDir::Read(last), text);
  const std::string first = TempDir::Read(Ini());
  list.Save(Ini().c_str(), list.GetCurrentUser().m_sGuid.c_str(), &written);
  ASSERT_TRUE(written);
  // After the second save the copy holds the first save's output, so the damaged text is gone from
  // it.
  EXPECT_EQ(TempDir::Read(last), first);

  CUserList again;
  EXPECT_EQ(again.Load(Ini().c_str()), 3);
}

// The `s` suffix keeps the bytes after an embedded NUL. The case names become test names, so they
// use letters only.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedSettings,
    ::testing::Values(Damage{"NulInTheCountKey", "NumUsers=3", "NumU\0ers=3"s},
                      Damage{"NulInAGuidKey", "[User1]\r\nName=Bob\r\nScoreName=Bob\r\nSubmitName=Bob\r\nGuid=",
                             "[User1]\r\nName=Bob\r\nScoreName=Bob\r\nSubmitName=Bob\r\nG\0id="s, true},
                      Damage{"CutCountLine", "NumUsers=3", "NumUs"}, Damage{"CountZero", "NumUsers=3", "NumUsers=0"},
                      Damage{"CountNine", "NumUsers=3", "NumUsers=9"},
                      Damage{"CountGarbage", "NumUsers=3",
                             "NumUsers=\xff"
                             "x3"},
                      Damage{"CountNegative", "NumUsers=3", "NumUsers=-2"},
                      Damage{"FileCutInTheLastProfile", "", "NumPlays="}),
    [](const ::testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });

}  // namespace
