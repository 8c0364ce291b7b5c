/*
 * Tests the profile list, its settings file and the rules for level progress. The list has five
 * slots and a separate current user, which is a copy: changes to it reach a slot only through
 * StoreCurrentUser, and the file only through Save. Load fills the slots and picks the current
 * user by the default GUID; EnsureCurrentUser then supplies one where none was found. User names
 * come from a host object that tests can replace, and the game mode is global, so both need
 * restoring after a change.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "shell/gameutil/GameUtil.h"
#include "shell/settings/Options.h"
#include "shell/text/LocalText.h"
#include "shell/users/UserList.h"
#include "tests/support/Guards.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHosts.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

namespace {

class Users : public ::testing::Test {
 protected:
  // Mode 0 is set for each test because the career setters refuse to write in mode 1.
  void SetUp() override {
    SetDataFolder(dir.Folder());
    SetGameMode(0);
  }
  std::string Ini() const { return dir.File("Tessarine.ini"); }

  TempDir dir;
  // The first name stands for the platform's user name, the second for the guest name used when
  // the first is empty.
  TestUserNames names{"maria", "Guest Player"};
  CUserList list;
};

TEST_F(Users, FirstRunTakesThePlatformNameOrTheGuestName) {
  list.EnsureCurrentUser();
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetCurrentUser().m_sName, "maria");
  EXPECT_EQ(list.GetCurrentUser().m_sScoreName, "maria");
  EXPECT_TRUE(CUser::IsSafeGuid(list.GetCurrentUser().m_sGuid));
  // New GUIDs are made without braces, though GetSaveFileName accepts braces as well.
  EXPECT_EQ(list.GetCurrentUser().m_sGuid.find('{'), std::string::npos);

  CUserList guest;
  // With no platform name the guest name is taken, and the score name stays empty in both the
  // current user and its slot.
  names.names.platform.clear();
  guest.EnsureCurrentUser();
  EXPECT_EQ(guest.GetCurrentUser().m_sName, "Guest Player");
  EXPECT_EQ(guest.GetCurrentUser().m_sScoreName, "");
  EXPECT_EQ(guest.GetUser(0)->m_sScoreName, "");
}

// Without a platform user name the profile takes the language's guest name
// (cut to 25 characters), "Guest" when the language has none.
TEST_F(Users, TheGuestProfileIsNamedByTheLanguage) {
  struct Case {
    const char* language;
    const char* name;
  } cases[] = {
      {"[string]\nID=QXS_USER_GUEST\nVAL=Invit\xc3\xa9\n", "Invit\xc3\xa9"},
      {"[string]\nID=QXS_USER_GUEST\nVAL=abcdefghijklmnopqrstuvwxyz0123\n", "abcdefghijklmnopqrstuvwxy"},
      {"[string]\nID=OTHER\nVAL=x\n", "Guest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CQorInfo info;
    ASSERT_TRUE(info.LoadFromBuffer(c.language, int(std::strlen(c.language))));
    SetLocalTextSources(&info, nullptr);
    // No login name; the guest name is the real host's.
    struct NoLoginName : CUserListHost {
      std::string PlatformUserName() override { return {}; }
    } host;
    // The guard is declared after the host, so it is destroyed first and the list is not left with
    // a dead host.
    HostGuard<CUserListHost> guard(GetUserListHost, SetUserListHost, &host);
    CUserList guest;
    guest.EnsureCurrentUser();
    EXPECT_EQ(guest.GetCurrentUser().m_sName, c.name);
    EXPECT_EQ(guest.GetCurrentUser().m_sScoreName, "");
    // info ends with this pass of the loop, so the global pointer to it is cleared here.
    SetLocalTextSources(nullptr, nullptr);
  }
}

TEST_F(Users, FiveProfilesWithProgressRoundTrip) {
  const char* names[] = {"Ann", "Bob", "Cy", "Dee", "Eve"};
  for (const char* n : names) ASSERT_TRUE(list.AddUser(n, false));
  // Five slots are the limit; a sixth profile is refused.
  EXPECT_FALSE(list.AddUser("Sixth", false));
  EXPECT_FALSE(list.AddUser("", false));
  for (int i = 0; i < 5; ++i) {
    // The values depend on i, so a profile read from the wrong slot shows up as a difference.
    CUser& u = *list.GetUser(i);
    u.m_nNumPlays = 10 + i;
    u.m_nTip[21] = i + 1;
    u.m_bMusicMute = i % 2;
    u.SetLevelStatus(i + 1, 3);
    u.SetLevelBestTime(i + 1, 60000u + i);
    u.CountLevelPlay(i + 1);
    u.m_bCityGift[9] = true;
    u.m_bHouseConstructed[23] = true;
    u.m_bUpgrade[27] = i == 4;
    u.m_nCareerEarnings = 999999999999ll - i;
    u.SetCasualLevelStatus(9, 2);
    u.m_bDidFinishedGamePerfect = true;
  }
  // The current user becomes a copy of Dee, and its GUID goes into the file as the default. That
  // is why Dee is current again after the load.
  list.GetCurrentUser().CopyFrom(*list.GetUser(3));
  EXPECT_EQ(list.Save(Ini().c_str(), list.GetCurrentUser().m_sGuid.c_str()), 5);

  CUserList back;
  ASSERT_EQ(back.Load(Ini().c_str()), 5);
  EXPECT_EQ(back.GetCurrentUser().m_sName, "Dee");
  for (int i = 0; i < 5; ++i) {
    const CUser& a = *list.GetUser(i);
    const CUser& b = *back.GetUser(i);
    EXPECT_EQ(b.m_sName, a.m_sName);
    EXPECT_EQ(b.m_sGuid, a.m_sGuid);
    EXPECT_EQ(b.m_nNumPlays, a.m_nNumPlays);
    EXPECT_EQ(b.m_nTip[21], a.m_nTip[21]);
    EXPECT_EQ(b.m_bMusicMute, a.m_bMusicMute);
    EXPECT_EQ(b.GetLevelStatus(i + 1), 3);
    EXPECT_EQ(b.m_nLevelBestTime[i + 1], 60000u + i);
    EXPECT_EQ(b.m_nLevelNumPlays[i + 1], 1);
    EXPECT_TRUE(b.m_bCityGift[9]);
    EXPECT_TRUE(b.m_bHouseConstructed[23]);
    EXPECT_EQ(b.m_bUpgrade[27], i == 4);
    // The earnings exceed 32 bits and must survive the trip through text whole.
    EXPECT_EQ(b.m_nCareerEarnings, 999999999999ll - i);
    EXPECT_EQ(b.GetCasualLevelStatus(9), 2);
    EXPECT_TRUE(b.m_bDidFinishedGamePerfect);
  }
}

TEST_F(Users, HandEditedFileStaysInBounds) {
  // The count of 9 is past the limit, the default GUID names nobody, and the numbers are out of
  // range or not numbers at all.
  TempDir::Write(Ini(),
                 "[Misc]\nNumUsers=9\nDefaultUserGuid=None\n"
                 "[User0]\nName=A very long name that goes on and on and on\nGuid=AB-CD\nLevelStatus5=77\n"
                 "LevelNumPlays3=-4\nCareerEarnings=99999999999999999999\nNumPlays=junk\n"
                 "[User5]\nName=Ghost\n[User8]\nName=Ghost\n");
  // The count is cut to five slots, and slots without a profile add none.
  ASSERT_EQ(list.Load(Ini().c_str()), 1);
  const CUser& u = *list.GetUser(0);
  EXPECT_EQ(u.m_sName.size(), CUser::kMaxName);
  // A level status above 3 is read as 3, here from 77.
  EXPECT_EQ(u.GetLevelStatus(5), 3);
  EXPECT_EQ(u.m_nLevelNumPlays[3], -4);  // read as it stands
  // The 20-digit number is beyond 64 bits; it ends at the cap and does not wrap around.
  EXPECT_EQ(u.m_nCareerEarnings, CUser::kMaxCareerEarnings);
  // Text without leading digits reads as 0.
  EXPECT_EQ(u.m_nNumPlays, 0);
  // No profile has the GUID "None", so the current user stays empty until EnsureCurrentUser is
  // called.
  EXPECT_EQ(list.GetCurrentUser().m_sName, "");
  list.Save(Ini().c_str(), nullptr);
  std::string text = TempDir::Read(Ini());
  // Save writes all five sections, including those of empty slots.
  EXPECT_NE(text.find("[User4]"), std::string::npos);
  // Nothing is written past slot 4: the extra sections are left as they were.
  for (const char* sec : {"[User5]", "[User8]"}) {
    size_t at = text.find(sec);
    ASSERT_NE(at, std::string::npos) << sec;
    // The section's body runs from the line after its header to the next '[' or the end of the
    // file. Line ends at its tail are trimmed, since spacing between sections does not matter.
    size_t body = text.find('\n', at) + 1;
    size_t end = text.find('[', body);
    std::string content = text.substr(body, end == std::string::npos ? std::string::npos : end - body);
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.pop_back();
    EXPECT_EQ(content, "Name=Ghost") << sec;
  }
  for (const char* sec : {"[User6]", "[User7]", "[User9]"}) EXPECT_EQ(text.find(sec), std::string::npos);
  EXPECT_NE(text.find("NumUsers=1"), std::string::npos);

  TempDir::Write(Ini(), "[Misc]\nNumUsers=-3\n");
  // A negative count with no profile sections gives an empty list, and the profile loaded earlier
  // is gone from it.
  EXPECT_EQ(list.Load(Ini().c_str()), 0);
}

TEST_F(Users, SaveFileNamesNeedASafeGuid) {
  CUser u;
  u.Create("Ann");
  std::string path;
  // The second argument picks the file: 0 for career, 1 for casual, and others are refused.
  ASSERT_TRUE(u.GetSaveFileName(path, 0));
  EXPECT_EQ(path, dir.Folder() + "Tessarine_Career_" + u.m_sGuid + ".sav");
  ASSERT_TRUE(u.GetSaveFileName(path, 1));
  EXPECT_EQ(path, dir.Folder() + "Tessarine_Casual_" + u.m_sGuid + ".sav");
  EXPECT_FALSE(u.GetSaveFileName(path, 2));
  // The GUID becomes part of a path, so separators, dots, spaces and an empty string are refused.
  for (const char* bad : {"../../x", "AB/CD", "", "AB CD", "AB.sav"}) {
    u.m_sGuid = bad;
    EXPECT_FALSE(u.GetSaveFileName(path, 0)) << bad;
  }
  // Braces, hyphens and lower-case hex digits are accepted.
  u.m_sGuid = "{09af-BC}";
  EXPECT_TRUE(u.GetSaveFileName(path, 0));
}

TEST_F(Users, LevelProgressRules) {
  CUser u;
  u.Create("Ann");
  // Level 1 counts as open even before ResetCareer gives it status 1.
  EXPECT_EQ(u.GetHighestOpenLevel(), 1);
  u.ResetCareer();
  EXPECT_EQ(u.GetLevelStatus(1), 1);
  EXPECT_TRUE(u.RaiseLevelStatus(2, 2));
  // RaiseLevelStatus does not lower a level: status 2 stays when 1 is asked for.
  EXPECT_TRUE(u.RaiseLevelStatus(2, 1));  // nothing to change, still true
  EXPECT_EQ(u.GetLevelStatus(2), 2);
  EXPECT_EQ(u.GetHighestOpenLevel(), 2);
  EXPECT_EQ(u.GetLevelStatus(0), 0);
  // Level numbers outside the range read as 0 and cannot be set.
  EXPECT_EQ(u.GetLevelStatus(38), 0);
  EXPECT_FALSE(u.SetLevelStatus(38, 1));

  // The first time is taken as it comes; after that only a faster one is stored, so 96000 fails
  // against 95000 and 90000 succeeds.
  EXPECT_TRUE(u.SetLevelBestTime(4, 95000));
  EXPECT_FALSE(u.SetLevelBestTime(4, 96000));
  EXPECT_TRUE(u.SetLevelBestTime(4, 90000));
  EXPECT_FALSE(u.SetLevelBestTime(4, 95000));
  EXPECT_EQ(u.m_nLevelBestTime[4], 90000u);

  // The optional lets one guard follow another: emplace destroys the old guard before it builds
  // the next.
  std::optional<ValueGuard<int>> mode;
  mode.emplace(GetGameMode, SetGameMode, 1);
  EXPECT_FALSE(u.SetLevelStatus(5, 2));
  EXPECT_FALSE(u.RaiseLevelStatus(5, 2));
  EXPECT_FALSE(u.SetLevelBestTime(5, 1));
  // CountLevelPlay returns nothing, so the refusal in mode 1 is seen from the counter staying at
  // 0.
  u.CountLevelPlay(5);
  EXPECT_EQ(u.GetLevelStatus(5), 0);
  EXPECT_EQ(u.m_nLevelNumPlays[5], 0);
  mode.emplace(GetGameMode, SetGameMode, 0);

  // Levels 36 and 37 are opened too, but the highest open level reported stops at 35.
  for (int i = 2; i <= 37; ++i) u.SetLevelStatus(i, 1);
  EXPECT_EQ(u.GetHighestOpenLevel(), 35);
  EXPECT_FALSE(u.AreAllLevelsPerfect());
  // Status 3 is perfect. Levels 36 and 37 keep status 1 here and do not stand in the way.
  for (int i = 1; i <= 35; ++i) u.SetLevelStatus(i, 3);
  EXPECT_TRUE(u.AreAllLevelsPerfect());
  EXPECT_TRUE(u.IsLevelPerfect(35));

  u.ResetCareer();
  // Skipping marks levels 1 to 3 as perfect, with a time of 30000 ms and one play each, as if they
  // had been played.
  u.SkipTutorialLevels();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(u.GetLevelStatus(i), 3);
    EXPECT_EQ(u.m_nLevelBestTime[i], 30000u);
    EXPECT_EQ(u.m_nLevelNumPlays[i], 1);
  }
  EXPECT_TRUE(u.m_bCityGift[1]);
  u.m_nTip[3] = 4;
  u.ClearTips();
  EXPECT_EQ(u.m_nTip[3], 0);
  // Casual level 10 is out of range and 0 reads as 0, by the same rule as for career levels.
  EXPECT_FALSE(u.SetCasualLevelStatus(10, 1));
  EXPECT_EQ(u.GetCasualLevelStatus(0), 0);
  u.UnlockAllCasualLevels();
  EXPECT_EQ(u.GetCasualLevelStatus(6), 1);
}

TEST_F(Users, DeleteMovesLaterProfilesDown) {
  list.AddUser("Ann", false);
  list.AddUser("Bob", false);
  list.AddUser("Cy", false);
  // The GUIDs are copied because deleting Bob moves Cy into his slot, so a reference into slot 1
  // would then show Cy's data.
  std::string bob = list.GetUser(1)->m_sGuid;
  std::string cy = list.GetUser(2)->m_sGuid;
  EXPECT_TRUE(list.DeleteByGuid(bob.c_str()));
  EXPECT_FALSE(list.DeleteByGuid(bob.c_str()));
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetUser(1)->m_sGuid, cy);
  EXPECT_EQ(list.GetUser(2), nullptr);
  // Names are found without regard to case, and the result points at the slot itself.
  EXPECT_EQ(list.FindByName("ANN"), list.GetUser(0));
  EXPECT_EQ(list.FindByName("Bob"), nullptr);
}

TEST_F(Users, UnknownDefaultGuidFallsBackToSlotZeroWithoutScoreName) {
  list.AddUser("Ann", false);
  list.AddUser("Bob", false);
  // Save takes the GUID as given, even when no profile has it.
  list.Save(Ini().c_str(), "NOSUCH-GUID");
  CUserList back;
  back.Load(Ini().c_str());
  EXPECT_EQ(back.GetCurrentUser().m_sName, "");
  back.EnsureCurrentUser();
  EXPECT_EQ(back.GetCount(), 2);
  EXPECT_EQ(back.GetCurrentUser().m_sName, "Ann");
  // The fallback takes Ann's profile but not her score name, which the slot does hold.
  EXPECT_EQ(back.GetCurrentUser().m_sScoreName, "");
  // The 33 characters are cut to 31, the limit for score names.
  back.SetScoreName("Champion of the whole wide world!");
  EXPECT_EQ(back.GetScoreName(), std::string("Champion of the whole wide world!").substr(0, 31));
  // The new score name reaches slot 0 only with this call.
  EXPECT_TRUE(back.StoreCurrentUser());
  EXPECT_EQ(back.GetUser(0)->m_sScoreName, back.GetScoreName());
}

// What the file lacks: none after a load or a save; a level's result, a new
// or deleted profile at once (major); the running counters later (minor).
TEST_F(Users, ChangesNotInTheFileAreMajorOrMinor) {
  list.EnsureCurrentUser();
  EXPECT_EQ(list.UnstoredChange(), CUserList::Change::kMajor) << "a new profile";
  // A host that writes as the game does: the current user goes into its slot first, then the list
  // is saved. The result says whether the file was really written, and writes counts the calls.
  struct Writer : CTestUserNames {
    Writer(CUserList& l, std::string sIni) : CTestUserNames("maria"), list(l), ini(std::move(sIni)) {}
    bool WriteSettings() override {
      ++writes;
      list.StoreCurrentUser();
      bool written = false;
      list.Save(ini.c_str(), list.GetCurrentUser().m_sGuid.c_str(), &written);
      return written;
    }
    CUserList& list;
    std::string ini;
    int writes = 0;
  } writer(list, Ini());
  HostGuard<CUserListHost> guard(GetUserListHost, SetUserListHost, &writer);
  const int& writes = writer.writes;
  EXPECT_TRUE(list.WriteUnstored());
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(list.UnstoredChange(), CUserList::Change::kNone);
  // With nothing changed WriteUnstored succeeds without calling the host.
  EXPECT_TRUE(list.WriteUnstored());
  EXPECT_EQ(writes, 1) << "nothing to write";
  list.GetCurrentUser().m_nCareerEarnings += 500;
  list.GetCurrentUser().m_nTip[3] = 2;
  // Earnings and tips alone make a minor change, which can wait.
  EXPECT_EQ(list.UnstoredChange(), CUserList::Change::kMinor);
  list.GetCurrentUser().RaiseLevelStatus(2, 1);
  // The major change outranks the minor ones still waiting.
  EXPECT_EQ(list.UnstoredChange(), CUserList::Change::kMajor);
  EXPECT_TRUE(list.WriteUnstored());
  ASSERT_TRUE(list.AddUser("Bob", false));
  EXPECT_EQ(list.UnstoredChange(), CUserList::Change::kMajor);
  EXPECT_TRUE(list.WriteUnstored());
  ASSERT_TRUE(list.DeleteByGuid(list.GetUser(1)->m_sGuid.c_str()));
  EXPECT_EQ(list.UnstoredChange(), CUserList::Change::kMajor);
  EXPECT_TRUE(list.WriteUnstored());
  // What the next start reads is what was written.
  CUserList next;
  // Nothing but Load is called here, so a kNone result means that loading itself leaves no
  // difference from the file.
  next.Load(Ini().c_str());
  EXPECT_EQ(next.UnstoredChange(), CUserList::Change::kNone);
  ASSERT_EQ(next.GetCount(), 1);
  EXPECT_EQ(next.GetCurrentUser().m_nCareerEarnings, 500);
  EXPECT_EQ(next.GetCurrentUser().GetLevelStatus(2), 1);
}

// A GUID made anew at load (the file lost it) is not in the file yet.
TEST_F(Users, AGuidMadeAtLoadIsUnstored) {
  // The section has a name but no Guid line, so loading has to make one.
  TempDir::Write(Ini(), "[Misc]\nNumUsers=1\n[User0]\nName=Ann\n");
  list.Load(Ini().c_str());
  ASSERT_EQ(list.GetCount(), 1);
  list.EnsureCurrentUser();
  EXPECT_EQ(list.UnstoredChange(), CUserList::Change::kMajor);
}

// Names cut to their bytes keep whole letters.
TEST_F(Users, NamesAreCutAtAWholeLetter) {
  // e16 is 16 letters of two bytes each, 32 bytes in all. An even byte count therefore ends at a
  // whole letter, an odd one inside a letter.
  std::string e16, e12;
  for (int i = 0; i < 16; ++i) e16 += "\xC3\xA9";
  e12 = e16.substr(0, 24);
  CUser u;
  ASSERT_TRUE(u.Create(e16.c_str()));
  EXPECT_EQ(u.m_sName, e12) << "25 bytes hold 12 letters";
  // Score names hold 31 bytes; the 31st would be half a letter, so 30 remain.
  EXPECT_EQ(u.m_sScoreName, e16.substr(0, 30));
  list.EnsureCurrentUser();
  list.SetScoreName(e16.c_str());
  EXPECT_EQ(list.GetScoreName(), e16.substr(0, 30));
  // A longer name in the file reads back whole letters too.
  TempDir::Write(Ini(), "[Misc]\nNumUsers=1\n[User0]\nName=" + e16 + "\nScoreName=a" + e16 + "\nGuid=AB-12\n");
  CUserList read;
  read.Load(Ini().c_str());
  ASSERT_EQ(read.GetCount(), 1);
  EXPECT_EQ(read.GetUser(0)->m_sName, e12);
  // The leading "a" shifts the letters by one byte: 1 + 30 fills the 31 bytes exactly, and nothing
  // more is dropped.
  EXPECT_EQ(read.GetUser(0)->m_sScoreName, "a" + e16.substr(0, 30));
}

}  // namespace
