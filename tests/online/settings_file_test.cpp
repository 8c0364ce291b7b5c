// The settings file a whole run writes: its sections in the order the options
// are saved, the local score tables among them, before the profiles.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "online/HighScoreMgr.h"
#include "online/OnlineParts.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/StateFactory.h"
#include "tests/shell/gamemgr/startup_fixture.h"
#include "tests/support/Guards.h"

namespace {

class SettingsFile : public StartupFixture {
 protected:
  void SetUp() override {
    StartupFixture::SetUp();
    // The parts are swapped in after the base set-up and put back before the base tear-down, so
    // the two undo their work in reverse order.
    partsGuard.emplace(GetGameParts, SetGameParts, &parts);
    InstallOnline();
  }
  void TearDown() override {
    partsGuard.reset();
    StartupFixture::TearDown();
  }
  std::vector<std::string> Sections() const {
    std::vector<std::string> out;
    // A line is cut after its last character other than a carriage return, so "[Info]\r" from a
    // file with Windows line ends compares equal to "[Info]".
    for (const std::string& l : SplitLines(TempDir::Read(DataFolder() + "Tessarine.ini")))
      if (!l.empty() && l[0] == '[') out.push_back(l.substr(0, l.find_last_not_of("\r") + 1));
    return out;
  }
  COnlineParts parts;
  std::optional<HostGuard<CGameParts>> partsGuard;
};

TEST_F(SettingsFile, AFreshFileListsItsSectionsInOrderAndKeepsTheMusicTrack) {
  // Starting from an empty file means that every section found later was written by this run.
  WriteIni("");
  bool tableLoaded = false;
  ASSERT_TRUE(RunStartAndStop([&] {
    CHighScoreMgr* t = GetLocalScoreTable(1, 1);
    tableLoaded = t != nullptr && t->GetCapacity() == CHighScoreMgr::kMaxEntries;
    if (t) t->AddEntry("Ann", 61000, 3, 40, "g", "i", 1, 2, 3, false, 0, 0);
    SetMusicTrack(2);
  }));
  EXPECT_TRUE(tableLoaded);
  std::vector<std::string> sections = Sections();
  const std::vector<std::string> options = {"[Levels]",  "[Info]", "[Content]", "[Audio]",
                                            "[Display]", "[Net]",  "[Misc]",    "[Scores]"};
  // Needed before the range below, which would run past the end of a shorter list. The extra one
  // demands at least one profile section after the options.
  ASSERT_GE(sections.size(), options.size() + 1);
  EXPECT_EQ(std::vector<std::string>(sections.begin(), sections.begin() + long(options.size())), options);
  for (size_t i = options.size(); i < sections.size(); ++i) EXPECT_EQ(sections[i].rfind("[User", 0), 0u) << sections[i];
  const std::string ini = TempDir::Read(DataFolder() + "Tessarine.ini");
  EXPECT_NE(ini.find("MusicTrack=2"), std::string::npos);
  EXPECT_NE(ini.find("casual_1="), std::string::npos);
}

TEST_F(SettingsFile, TheStoredMusicTrackDoesNotChooseTheFirstMusic) {
  // A play track, the globe's, none, a bad or an empty value: the title music.
  for (const char* stored : {"3", "99", "0", "-4", "7junk", ""}) {
    WriteIni(std::string("[Audio]\nMusicTrack=") + stored + "\n");
    int track = -1;
    // Track 5 is set before the run, so finding the title track shows that the start chose it and
    // that it was not left over.
    SetMusicTrack(5);
    ASSERT_TRUE(RunStartAndStop([&] { track = GetMusicTrack(); })) << stored;
    EXPECT_EQ(track, kMusicTrackTitle) << stored;
    // The stored value is replaced as well: whatever was read, the file ends with track 0.
    EXPECT_NE(TempDir::Read(DataFolder() + "Tessarine.ini").find("MusicTrack=0"), std::string::npos) << stored;
  }
}

}  // namespace
