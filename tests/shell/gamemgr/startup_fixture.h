// The game manager started and stopped in process over a hand-made main
// archive, with logging on and the data folder in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/profile.h"
#include "platform/core/resources.h"
#include "platform/core/winapi.h"
#include "platform/ddraw/ddraw.h"
#include "shell/dialogs/MessageBoxes.h"
#include "shell/entry/WinMain.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/GameMgrHosts.h"
#include "shell/log/LogSystem.h"
#include "tests/support/DialogSpy.h"
#include "tests/support/RezBuilder.h"
#include "tests/support/StartScreens.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Util/QorLog.h"

class CCapture : public CQorLogSink {
 public:
  void Write(const char* s) override { text += s; }
  std::string text;
};

// An archive item type from its extension ("WAV").
inline uint32_t RezType(const char* sExt) {
  uint32_t t = 0;
  CRezMgr::ExtensionToType(sExt, std::strlen(sExt), &t);
  return t;
}

// A short silent sound.
inline std::string SilentWav() { return PcmWav16Mono(std::vector<int16_t>(256)); }

// The info files the start-up reads, and any further folders.
inline std::string MainArchive(const std::vector<RezBuilder::Dir>& extra = {}) {
  RezBuilder::Dir info{"INFO", {}, {}};
  info.items = {
      {"GAME", kTypeQXF, "[servers]\nhighscore=h.invalid\n"},
      {"BUILD", kTypeQXF, "[BUILD]\nVERSION_SUFFIX=unl\nDO_LOGO_2=true\n"},
      {"LANGUAGE", kTypeQXF, "[language]\ndefault=english\n"},
      {"LANG-ENGLISH", kTypeQXF,
       "[string]\nID=GAME_TITLE\nVAL=Tessarine Test\n[string]\nID=ERROR_CANTINITZUV\nVAL=No display here.\n"},
  };
  RezBuilder::Dir root;
  root.dirs = {info};
  root.dirs.insert(root.dirs.end(), extra.begin(), extra.end());
  return RezBuilder().Build(root);
}

inline std::string PartnerArchive() {
  RezBuilder::Dir info{"INFO", {}, {}};
  info.items = {{"PARTNER", kTypeQXF, "[PARTNER]\nSKIP_LOGO_1=true\nPARTNER_VERSION_SUFFIX=pt\n"}};
  RezBuilder::Dir root;
  root.dirs = {info};
  return RezBuilder().Build(root);
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Each expected line must follow the previous one; a trailing "*" matches a prefix.
inline void ExpectInOrder(const std::vector<std::string>& log, const std::vector<std::string>& expected) {
  size_t at = 0;
  for (const std::string& e : expected) {
    bool prefix = !e.empty() && e.back() == '*';
    std::string want = prefix ? e.substr(0, e.size() - 1) : e;
    size_t i = at;
    while (i < log.size() && !(prefix ? log[i].rfind(want, 0) == 0 : log[i] == want)) ++i;
    ASSERT_LT(i, log.size()) << "missing (in order): " << e;
    at = i + 1;
  }
}

inline void ExpectAbsent(const std::vector<std::string>& log, const std::string& line) {
  for (const std::string& l : log) EXPECT_NE(l, line);
}

// The game's own dialogs, installed as the game does before it starts.
struct ShellDialogsInstalled {
  ShellDialogsInstalled() { InstallDialogs(); }
};

class StartupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(tmp.Folder());
    std::filesystem::create_directories(DataFolder());
    qwin::ClearResources();
    qwin::DDrawClearFailures();
    qwin::SetDesktopModeForTests({1280, 1024, 32});
    main = MainArchive();
    partner = PartnerArchive();
    qwin::AddResource("MAIN", "REZFILE", main.data(), main.size());
    WriteIni("[Internal]\nEnableLogging=1\n");
    InstallGameMgrHosts();
  }
  void TearDown() override {
    qwin::DDrawClearFailures();
    qwin::ClearResources();
    QorSetDebugSink(nullptr);
    std::filesystem::current_path(oldCwd);
  }
  std::string DataFolder() const { return tmp.Folder() + "Quorvane/Tessarine/"; }
  std::string LogPath() const {
    std::string exe = qwin::ExecutablePath();
    return MakeGameLogPath(DataFolder(), exe);
  }
  // The main archive with further folders.
  void SetMainArchive(const std::vector<RezBuilder::Dir>& extra) {
    main = MainArchive(extra);
    qwin::ClearResources();
    qwin::AddResource("MAIN", "REZFILE", main.data(), main.size());
  }
  void WriteIni(const std::string& text) { TempDir::Write(DataFolder() + "Tessarine.ini", text); }

  // WinMain's part: the application's Init (which runs the game manager's),
  // then the shut-down the main window's destruction runs.
  bool RunStartAndStop(const std::function<void()>& during = {}) {
    qwin::ResetWindowSystem();
    RegisterGameMenuAndAccelerators();
    CGameApp& app = GetGameApp();
    bool ok = app.Init(GetModuleHandle(nullptr), "Tessarine", "TESSARINE", "", 0x115, 1030, 817);
    if (ok) {
      startType = GetGameStateMgr().GetCurrentType();
      GetWindowText(GetGameMainWindow(), title, sizeof title);
      if (during) during();
    }
    app.Term();
    return ok;
  }
  std::vector<std::string> Log() const { return SplitLines(TempDir::Read(LogPath())); }

  ShellDialogsInstalled dialogsInstalled;
  // Commands open no box unless a test says so; links and the boxes' screen
  // copies go to the game's dialogs.
  DialogSpy quietDialogs;
  TempDir tmp;
  std::filesystem::path oldCwd;
  std::string main, partner;
  int startType = -1;
  char title[128] = {};
};
