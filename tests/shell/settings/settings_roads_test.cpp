// Every way the settings file can be unusable at start, with and without a
// sound last copy beside it: the profiles come back from the copy, the
// unusable file is kept aside, a copy is never replaced by a file made from
// nothing, and without a copy the start says the profiles are lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "shell/users/DataFiles.h"
#include "shell/users/UserList.h"
#include "tests/shell/gamemgr/startup_fixture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class SettingsRoads : public StartupFixture {
 protected:
  std::string Ini() const { return DataFolder() + "Tessarine.ini"; }
  std::string Last() const { return qwin::LastGoodCopyPath(Ini()); }
  std::vector<std::string> Guids() {
    std::vector<std::string> out;
    CUserList& users = GetUserList();
    for (int i = 0; i < users.GetCount(); ++i) out.push_back(users.GetUser(i)->m_sGuid);
    return out;
  }
  // Two profiles and two exits: the file and its last copy both sound.
  void MakeSoundFiles() {
    ASSERT_TRUE(Run([&] {
      CUserList& users = GetUserList();
      users.Init();
      for (const char* n : {"Ann", "Bob"}) ASSERT_TRUE(users.AddUser(n, false));
      users.GetCurrentUser().CopyFrom(*users.GetUser(0));
      guids = Guids();
    }));
    ASSERT_TRUE(Run());
    last = TempDir::Read(Last());
    ASSERT_EQ(ClassifySettingsText(last), SettingsFileKind::kSound);
  }
  // A start and an exit; what they told the debugger channel in notes.
  bool Run(const std::function<void()>& during = {}) {
    CCapture capture;
    QorSetDebugSink(&capture);
    const bool ok = RunStartAndStop(during);
    QorSetDebugSink(nullptr);
    notes = capture.text;
    return ok;
  }
  bool LogHas(const std::string& s) const { return notes.find(s) != std::string::npos; }
  std::string notes;
  std::vector<std::string> TempFiles() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(DataFolder()))
      if (e.path().filename().string().find(".tmp") != std::string::npos) out.push_back(e.path().string());
    return out;
  }
  std::vector<std::string> guids;
  std::string last;
};

struct Road {
  const char* name;
  std::function<void(const std::string& ini)> make;
  bool kept;  // something stood in the way and is kept aside
};

std::vector<Road> Roads() {
  return {
      {"missing", [](const std::string& ini) { fs::remove(ini); }, false},
      {"a folder", [](const std::string& ini) { fs::remove(ini), fs::create_directory(ini); }, true},
      {"a link loop", [](const std::string& ini) { fs::remove(ini), fs::create_symlink(ini, ini); }, true},
      {"too large", [](const std::string& ini) { TempDir::Write(ini, std::string((1u << 20) + 1, '\n')); }, true},
      {"the start-up options alone", [](const std::string& ini) { TempDir::Write(ini, "[Display]\nFullScreen=0\n"); },
       true},
      {"a profile's line no key",
       [](const std::string& ini) {
         std::string text = TempDir::Read(ini);
         const size_t at = text.find("LevelStatus3=", text.find("[User1]"));
         text[at + 12] = 'x';
         TempDir::Write(ini, text);
       },
       true},
  };
}

TEST_F(SettingsRoads, WithASoundLastCopyEveryProfileStaysOverTheNextRuns) {
  MakeSoundFiles();
  for (const Road& road : Roads()) {
    SCOPED_TRACE(road.name);
    std::error_code ec;
    for (const char* s : {".damaged", ".damaged2"}) fs::remove_all(Ini() + s, ec);
    TempDir::Write(Last(), last);
    road.make(Ini());
    for (int run = 0; run < 3; ++run) {
      std::vector<std::string> loaded;
      ASSERT_TRUE(Run([&] { loaded = Guids(); }));
      EXPECT_EQ(loaded, guids) << "run " << run;
      EXPECT_EQ(ClassifySettingsText(TempDir::Read(Ini())), SettingsFileKind::kSound) << "run " << run;
      EXPECT_EQ(ClassifySettingsText(TempDir::Read(Last())), SettingsFileKind::kSound) << "run " << run;
      if (run == 0) {
        EXPECT_TRUE(LogHas("its last copy took its place"));
      }
      EXPECT_FALSE(LogHas("has no sound last copy"));
    }
    EXPECT_EQ(fs::symlink_status(Ini() + ".damaged").type() != fs::file_type::not_found, road.kept);
    EXPECT_FALSE(fs::exists(Ini() + ".damaged2"));
  }
}

TEST_F(SettingsRoads, WithoutALastCopyTheFileIsKeptAsideAndTheLossSaid) {
  MakeSoundFiles();
  for (const Road& road : Roads()) {
    if (!road.kept) continue;
    SCOPED_TRACE(road.name);
    std::error_code ec;
    fs::remove_all(Ini() + ".damaged", ec);
    fs::remove(Last(), ec);
    fs::remove_all(Ini(), ec);
    TempDir::Write(Ini(), last);
    road.make(Ini());
    const bool damaged = std::string(road.name) == "a profile's line no key";
    const bool options = std::string(road.name) == "the start-up options alone";
    int count = -1;
    ASSERT_TRUE(Run([&] { count = GetUserList().GetCount(); }));
    // A damaged file is read for what it holds; the line it cannot read gives 0.
    EXPECT_EQ(count, damaged ? 2 : 1);
    EXPECT_EQ(LogHas("has no sound last copy"), !options);
    EXPECT_EQ(fs::symlink_status(Ini() + ".damaged").type() != fs::file_type::not_found, !options);
    EXPECT_EQ(ClassifySettingsText(TempDir::Read(Ini())), SettingsFileKind::kSound);
    // The next run finds nothing wrong.
    ASSERT_TRUE(Run());
    EXPECT_FALSE(LogHas("has no sound last copy"));
    EXPECT_FALSE(fs::exists(Ini() + ".damaged2"));
  }
}

// A last copy that is unusable too goes aside: the file made from nothing never takes its name.
TEST_F(SettingsRoads, AnUnusableLastCopyIsKeptAsideToo) {
  MakeSoundFiles();
  const std::string cut = last.substr(0, last.find("[User1]") + 4);
  fs::remove(Ini());
  TempDir::Write(Last(), cut);
  ASSERT_TRUE(Run());
  EXPECT_TRUE(LogHas("has no sound last copy"));
  EXPECT_EQ(TempDir::Read(Ini() + ".damaged"), cut);
  ASSERT_TRUE(Run());
  ASSERT_TRUE(Run());
  EXPECT_EQ(TempDir::Read(Ini() + ".damaged"), cut);
}

// A first start, and one after the start-up options wrote their keys alone: nothing is damaged.
TEST_F(SettingsRoads, AFirstStartIsNotDamaged) {
  for (const char* first : {"", "[Display]\nFullScreen=0\n[Internal]\nEnableLogging=1\n"}) {
    SCOPED_TRACE(first);
    std::error_code ec;
    fs::remove(Ini(), ec);
    fs::remove(Last(), ec);
    if (*first) TempDir::Write(Ini(), first);
    std::string note;
    const SettingsRepair r = RecoverDamagedSettings(Ini(), &note);
    EXPECT_EQ(r, SettingsRepair{});
    EXPECT_EQ(note, "");
    EXPECT_FALSE(fs::exists(Ini() + ".damaged"));
  }
}

// The file and its last copy as two names of one file: a write leaves no temporary file.
TEST_F(SettingsRoads, AFileHardLinkedToItsLastCopyLeavesNoTemporaryFile) {
  MakeSoundFiles();
  const std::string before = TempDir::Read(Ini());
  fs::remove(Last());
  fs::create_hard_link(Ini(), Last());
  ASSERT_TRUE(Run());
  EXPECT_EQ(TempFiles(), std::vector<std::string>{});
  EXPECT_EQ(TempDir::Read(Last()), before);
  EXPECT_EQ(ClassifySettingsText(TempDir::Read(Ini())), SettingsFileKind::kSound);
}

}  // namespace

namespace {

// The settings file as a link into another folder: the last copy beside the
// real file takes the damaged file's place through the link, which stays.
TEST_F(SettingsRoads, ALinkIntoAnotherFolderUsesTheLastCopyBesideItsTarget) {
  MakeSoundFiles();
  const fs::path elsewhere = tmp.Path() / "elsewhere";
  fs::create_directories(elsewhere);
  const std::string real = (elsewhere / "Tessarine.ini").string();
  const std::string good = TempDir::Read(Ini());
  TempDir::Write(real, good.substr(0, good.size() / 2));  // cut
  TempDir::Write(qwin::LastGoodCopyPath(real), last);
  fs::remove(Ini());
  fs::remove(Last());
  fs::create_symlink(real, Ini());
  std::vector<std::string> loaded;
  ASSERT_TRUE(Run([&] { loaded = Guids(); }));
  EXPECT_EQ(loaded, guids);
  EXPECT_TRUE(LogHas("its last copy took its place")) << notes;
  EXPECT_TRUE(fs::is_symlink(Ini()));
  EXPECT_EQ(ClassifySettingsText(TempDir::Read(real)), SettingsFileKind::kSound);
  EXPECT_EQ(TempDir::Read(Ini() + ".damaged"), good.substr(0, good.size() / 2));
  EXPECT_FALSE(fs::exists(Last())) << "no last copy beside the link";
}

// A folder where the last copy goes is moved aside and the copy made again.
TEST_F(SettingsRoads, AFolderInTheLastCopysPlaceIsMovedAsideAndTheCopyMadeAgain) {
  MakeSoundFiles();
  fs::remove(Last());
  fs::create_directories(fs::path(Last()) / "inside");
  std::vector<std::string> loaded;
  ASSERT_TRUE(Run([&] { loaded = Guids(); }));
  EXPECT_EQ(loaded, guids);
  EXPECT_TRUE(fs::is_regular_file(Last()));
  EXPECT_EQ(ClassifySettingsText(TempDir::Read(Last())), SettingsFileKind::kSound);
  EXPECT_TRUE(fs::is_directory(fs::path(Ini() + ".damaged") / "inside"));
  EXPECT_TRUE(LogHas("was made again")) << notes;
  EXPECT_FALSE(LogHas("has no sound last copy"));
}

// A link to nothing: read as a missing file. Into a folder that is there the
// first write makes its target; into one that is not, the link goes aside.
TEST_F(SettingsRoads, ADanglingLinkIsAMissingFile) {
  struct Case {
    const char* what;
    fs::path target;
    bool linkStays;
  } cases[] = {{"into a folder that is there", tmp.Path() / "Tessarine-elsewhere.ini", true},
               {"into a folder that is not", tmp.Path() / "gone" / "Tessarine.ini", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    for (const std::string& p : {Ini(), Last(), Ini() + ".damaged"}) fs::remove_all(p, ec);
    fs::create_symlink(c.target, Ini());
    int count = -1;
    ASSERT_TRUE(Run([&] { count = GetUserList().GetCount(); }));
    EXPECT_EQ(count, 1) << "a first run's profile";
    EXPECT_FALSE(LogHas("has no sound last copy")) << notes;
    EXPECT_EQ(fs::is_symlink(Ini()), c.linkStays);
    EXPECT_EQ(ClassifySettingsText(TempDir::Read(Ini())), SettingsFileKind::kSound);
    EXPECT_EQ(fs::is_symlink(Ini() + ".damaged"), !c.linkStays);
    // The next start finds its profile.
    ASSERT_TRUE(Run([&] { count = GetUserList().GetCount(); }));
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(LogHas("Tessarine.ini")) << notes;  // nothing about the file
  }
}

}  // namespace
