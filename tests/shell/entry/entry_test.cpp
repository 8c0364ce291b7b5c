/*
 * Runs the start-up path end to end inside a temporary working directory: start-up settings are
 * loaded and applied, the main window's size and flags are computed, the command line is scanned,
 * and the advanced options dialog reads and writes its ini file. The dialog tests drive the
 * control ids directly, while the last test goes through WinMain with a scripted dialog answer.
 * The window system, resources, registered application and injected keys are process-wide, so the
 * fixture and the last test put them back for whatever runs next.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/openurl.h"
#include "platform/core/profile.h"
#include "platform/core/resources.h"
#include "platform/core/winapi.h"
#include "shell/entry/StartupOptions.h"
#include "shell/entry/WinMain.h"
#include "shell/gameutil/AppGlobals.h"
#include "tests/support/Guards.h"
#include "tests/support/TempDir.h"
#include "zuv32/libs/App/App.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

namespace {

namespace fs = std::filesystem;

// Member order matters here: dir_ is initialised from tmp_.Path(), so tmp_ has to be declared, and
// therefore built, before it.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 1 overwrites a value already in the environment, so the headless backend is chosen
    // whatever the caller's shell has set. It is set before the window system is reset.
    setenv("TESSARINE_BACKEND", "headless", 1);
    // The old directory must be saved before the switch, because TearDown returns to it.
    old_ = fs::current_path();
    fs::current_path(dir_);
    qwin::ClearResources();
    qwin::ResetWindowSystem();
  }
  void TearDown() override {
    // Leaves the temporary directory while tmp_ still exists; members are destroyed after
    // TearDown.
    fs::current_path(old_);
    qwin::ResetWindowSystem();
  }
  void WriteFile(const std::string& name, const std::string& text) {
    // A failed ASSERT returns from this helper alone, so the calling test carries on and its later
    // checks fail as well.
    ASSERT_TRUE(qwin::WriteFileAtomic((dir_ / name).string(), text.data(), text.size()));
  }
  std::string ReadFile(const std::string& name) {
    std::string s;
    // The result of the read is dropped, so a failed read shows up in the caller's comparison.
    qwin::ReadWholeFile((dir_ / name).string(), s);
    return s;
  }
  TempDir tmp_;
  fs::path dir_ = tmp_.Path(), old_;
};

TEST_F(EntryTest, StartupInfoFromTheBuiltInResource) {
  CQorInfo info;
  ASSERT_TRUE(LoadStartupInfo(info, GetModuleHandle(nullptr)));
  // Starts as the opposite of the expected value, so the check proves that ApplyStartupInfo wrote
  // it.
  bool noMenu = true;
  char sub[255] = "Quorvane";
  ApplyStartupInfo(info, noMenu, sub, sizeof sub);
  EXPECT_FALSE(noMenu);
  EXPECT_STREQ(sub, "Quorvane");
}

TEST_F(EntryTest, LooseStartupFileWinsAndLongNamesAreCut) {
  // The name has 300 characters but the buffer holds 255 bytes, so 254 letters and the terminator
  // remain.
  WriteFile("startup.qxf", "[startup]\nnowindowmenu=true\nDataPathSubName=" + std::string(300, 'n') + "\n");
  CQorInfo info;
  ASSERT_TRUE(LoadStartupInfo(info, GetModuleHandle(nullptr)));
  bool noMenu = false;
  char sub[255] = "Quorvane";
  ApplyStartupInfo(info, noMenu, sub, sizeof sub);
  EXPECT_TRUE(noMenu);
  EXPECT_EQ(std::string(sub), std::string(254, 'n'));
  // The frame of 3 counts on both sides: width is 1024 + 6 = 1030 and height 768 + 23 + 6 = 797.
  // With a menu the height grows by 20 to 817, and flag 0x20 is absent.
  MainWindowSetup w = ComputeMainWindowSetup(noMenu, 3, 3, 23, 20);
  EXPECT_EQ(w.flags, 0x135u);
  EXPECT_EQ(w.width, 1030);
  EXPECT_EQ(w.height, 768 + 23 + 6);
  w = ComputeMainWindowSetup(false, 3, 3, 23, 20);
  EXPECT_EQ(w.flags, 0x115u);
  EXPECT_EQ(w.height, 768 + 23 + 6 + 20);
}

TEST(CommandLine, AdvancedSwitch) {
  // The switch is found anywhere in the line, even inside a word, but only in all-lower or
  // all-upper case. Mixed case, a missing dash, an empty line and null all give false.
  const struct {
    const char* line;
    bool opens;
  } cases[] = {{"-adv", true},  {"x-advy", true}, {"-ADV", true}, {"a -ADV b", true},
               {"-Adv", false}, {"", false},      {"adv", false}, {nullptr, false}};
  for (const auto& c : cases)
    EXPECT_EQ(CommandLineWantsAdvancedOptions(c.line), c.opens) << (c.line ? c.line : "(null)");
}

TEST_F(EntryTest, AdvancedOptionsDefaultsAndCancel) {
  const std::string ini = (dir_ / "Tessarine.ini").string();
  CAdvancedOptionsDlg dlg(ini, dir_.string());
  dlg.InitDialog();
  // No ini file exists yet, so these are the defaults.
  EXPECT_TRUE(dlg.IsChecked(IDC_ADV_FULLSCREEN));
  EXPECT_FALSE(dlg.IsChecked(IDC_ADV_WINDOWED));
  EXPECT_FALSE(dlg.IsChecked(IDC_ADV_DISABLE32BIT));
  for (int id : {IDC_ADV_DISABLEOPTIBLITS, IDC_ADV_DISABLEALLAUDIO, IDC_ADV_DISABLELOWMEMDS, IDC_ADV_FORCEAUDIODS,
                 IDC_ADV_DISABLEFREQCONTROL, IDC_ADV_ENABLESLEEP, IDC_ADV_ENABLELOGGING})
    EXPECT_FALSE(dlg.IsChecked(id)) << id;

  // Some keys are left out on purpose, and DisableAllAudio=5 shows that a nonzero value other than
  // 1 also ticks its box. FullScreen32Bit=0 ticks the "disable" box, as that control is the
  // inverse of its key.
  const std::string before =
      "; mine\r\n[Display]\r\nFullScreen=0\r\nFullScreen32Bit=0\r\n[Audio]\r\nDisableAllAudio=5\r\n";
  WriteFile("Tessarine.ini", before);
  dlg.InitDialog();
  EXPECT_TRUE(dlg.IsChecked(IDC_ADV_WINDOWED));
  EXPECT_TRUE(dlg.IsChecked(IDC_ADV_DISABLE32BIT));
  EXPECT_TRUE(dlg.IsChecked(IDC_ADV_DISABLEALLAUDIO));
  dlg.Click(IDC_ADV_FULLSCREEN);
  dlg.Click(IDC_ADV_ENABLELOGGING);
  EXPECT_EQ(dlg.OnCommand(IDC_ADV_CANCEL), 2);
  // The comparison is byte for byte, so Cancel must keep the comment line, the 5 and the missing
  // keys despite the two clicks before it.
  EXPECT_EQ(ReadFile("Tessarine.ini"), before);
}

TEST_F(EntryTest, PlayWritesTheNineKeysInOrder) {
  const std::string ini = (dir_ / "Tessarine.ini").string();
  CAdvancedOptionsDlg dlg(ini, dir_.string());
  dlg.InitDialog();
  // The two radio buttons exclude each other: choosing windowed clears full screen, which is
  // checked below.
  dlg.Click(IDC_ADV_WINDOWED);
  dlg.Click(IDC_ADV_DISABLE32BIT);
  dlg.Click(IDC_ADV_ENABLESLEEP);
  EXPECT_FALSE(dlg.IsChecked(IDC_ADV_FULLSCREEN));
  EXPECT_EQ(dlg.OnCommand(IDC_ADV_FOLDER), 0);      // keeps the dialog open
  EXPECT_EQ(qwin::LastOpenedUrl(), dir_.string());  // and opens the data folder
  EXPECT_EQ(dlg.OnCommand(IDC_ADV_PLAY), 1);
  // Ticking the 32-bit box writes a 0 because of the inversion, while EnableSleep is written as 1
  // directly. Untouched values are written too.
  EXPECT_EQ(ReadFile("Tessarine.ini"),
            "[Audio]\r\nDisableAllAudio=0\r\nDisableLowMemDS=0\r\nDisableFreqControl=0\r\nForceAudioDS=0\r\n"
            "[Display]\r\nFullScreen=0\r\nFullScreen32Bit=0\r\nDisableOptiBlits=0\r\n"
            "[Internal]\r\nEnableLogging=0\r\nEnableSleep=1\r\n");
  AdvancedOptions o;
  LoadAdvancedOptions(o, ini);
  EXPECT_FALSE(o.bFullScreen);
  EXPECT_FALSE(o.bFullScreen32Bit);
  EXPECT_TRUE(o.bEnableSleep);
}

TEST_F(EntryTest, TemplateHoldsEveryControl) {
  int radios = 0, checks = 0, buttons = 0;
  for (const auto& c : AdvancedOptionsTemplate()) {
    radios += c.kind == AdvancedOptionsControl::Radio;
    checks += c.kind == AdvancedOptionsControl::Check;
    buttons += c.kind == AdvancedOptionsControl::Button || c.kind == AdvancedOptionsControl::DefaultButton;
  }
  EXPECT_EQ(radios, 2);
  EXPECT_EQ(checks, 8);  // the nine values: the radio pair and eight checkboxes
  EXPECT_EQ(buttons, 3);
  EXPECT_STREQ(kAdvancedOptionsTitle, "Tessarine Advanced Options");
}

class CountingApp : public CApp {};

TEST_F(EntryTest, CancelInTheDialogEndsWithoutAWindow) {
  CountingApp app;
  std::optional<HostGuard<CApp>> appGuard;
  // Held in an optional so that the second emplace can replace it; emplace destroys the old guard
  // before it builds the new one.
  appGuard.emplace(GetWinMainApp, SetWinMainApp, &app);
  // Scripted answers use the dialog's own results: 2 is Cancel and 1 is Play.
  qwin::SetScriptedAnswer(2);
  EXPECT_EQ(WinMain(GetModuleHandle(nullptr), nullptr, "-adv", SW_SHOWNORMAL), 0);
  EXPECT_EQ(qwin::MainWindow(), nullptr);
  EXPECT_FALSE(fs::exists(dir_ / "Quorvane" / "Tessarine" / "Tessarine.ini"));
  // Shift held opens the dialog too; Play writes the settings.
  std::string ini = (dir_ / "Quorvane" / "Tessarine" / "Tessarine.ini").string();
  // The command line is empty in this second run, so the held key is what opens the dialog.
  qwin::InjectKey(VK_LSHIFT, true);
  qwin::SetScriptedAnswer(1);
  appGuard.emplace(GetWinMainApp, SetWinMainApp, nullptr);  // no application: WinMain ends after the dialog
  EXPECT_EQ(WinMain(GetModuleHandle(nullptr), nullptr, "", SW_SHOWNORMAL), 0);
  EXPECT_TRUE(fs::exists(ini));
  // The screen metrics are filled in even on this run, which has no application.
  EXPECT_EQ(g_AppGlobals.screenWidth, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(g_AppGlobals.captionHeight, GetSystemMetrics(SM_CYCAPTION));
  // Releases the injected Shift key, which would otherwise stay down for later tests in the
  // process.
  qwin::ResetInputState();
}

}  // namespace
