// SDL's editing and text events reach the score-name entry through the input
// method, and Shift held at start (SDL's modifier state) opens the advanced
// start-up options, whose Cancel ends the program with 0.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <SDL.h>

#include "platform/core/backend.h"
#include "platform/core/imm.h"
#include "screens/scores/ScoreName.h"
#include "shell/entry/WinMain.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/users/UserList.h"
#include "tests/screens/game_fixture.h"

namespace {

// Before the first use of the window system: SDL, on its dummy driver
// unless the environment names a real one.
struct SdlEnvironment {
  SdlEnvironment() {
    setenv("TESSARINE_BACKEND", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
};
const SdlEnvironment g_sdlEnvironment;

CGameState* MakePlainState() { return new CGameState(); }

void PushEditing(const char* sText, int nStart) {
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  std::snprintf(e.edit.text, sizeof e.edit.text, "%s", sText);
  e.edit.start = nStart;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushText(const char* sText) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", sText);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushKey(SDL_Keycode key, bool bDown) {
  SDL_Event e{};
  e.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

std::string ReadFile(const std::string& sPath) {
  std::ifstream in(sPath, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SdlInput : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    ASSERT_FALSE(qwin::IsHeadless());
  }
  // A language other than English: the input method serves only the text
  // dialogs (a copy of the English texts under another name).
  void UseOtherLanguage() {
    TempDir::Write(tmp.File("language.qxf"), "[language]\ndefault=testing\n");
    TempDir::Write(tmp.File("lang-testing.qxf"),
                   ReadFile(std::string(TESS_SOURCE_DIR) + "/assets/MAIN/INFO/lang-english.qxf"));
  }
  // With TESS_SDL_HOLD_MS set (a run in a real window) the picture stays that
  // long for a person or a screen grab to look at.
  void Hold() {
    const char* ms = std::getenv("TESS_SDL_HOLD_MS");
    if (!ms) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(ms));
    while (std::chrono::steady_clock::now() < until) {
      Run(16);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  }  // The score-name entry over a plain play screen, its name empty and no
  // world records asked for; null when a screen does not open.
  CScoreNameState* OpenScoreName() {
    if (!GetGameStateMgr().SetState(STATE_PLAY, 0, 0, 0)) return nullptr;
    Run(50);
    GetGameMgr().GetOptions().bDisableWorldRecords = true;
    GetUserList().SetScoreName("");
    if (!GetGameStateMgr().PushState(STATE_SCORENAME, 0, 0, 0)) return nullptr;
    auto* dialog = CurrentAs<CScoreNameState>();
    Run(500);
    return dialog;
  }
};

TEST_F(SdlInput, EditingAndTextEventsComposeTheScoreNameThatTheSettingsKeep) {
  UseOtherLanguage();
  RegisterStateMaker(STATE_PLAY, MakePlainState);
  ASSERT_TRUE(Start());
  EXPECT_FALSE(qwin::GetImeState().attached) << "off outside the text dialogs";
  auto* dialog = OpenScoreName();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(qwin::GetImeState().attached);

  PushEditing("\xC3\x89", 1);  // É
  Run(50);
  EXPECT_TRUE(dialog->IsComposing());
  PushEditing("\xC3\x89v", 2);
  Run(50);
  qwin::ImeState ime = qwin::GetImeState();
  EXPECT_TRUE(ime.composing);
  EXPECT_EQ(ime.text, "\xC3\x89v");
  EXPECT_EQ(ime.cursor, 2);
  EXPECT_STREQ(dialog->GetName(), "") << "nothing taken before the commit";
  EXPECT_EQ(ime.form.dwStyle, DWORD(CFS_POINT));
  EXPECT_EQ(ime.form.ptCurrentPos.x, 327) << "dialog left + 41 while the name is empty";
  EXPECT_EQ(ime.form.ptCurrentPos.y, 405);
  Shot("sdl-scorename-composing.png");
  Hold();
  // The editing string empties as the result comes.
  PushEditing("", 0);
  PushText("\xC3\x89va\xE6\x97\xA5");  // Éva and a character no font of the field has
  Run(50);
  EXPECT_FALSE(qwin::GetImeState().composing);
  EXPECT_FALSE(dialog->IsComposing());
  EXPECT_STREQ(dialog->GetName(), "\xC3\x89va");
  EXPECT_EQ(qwin::GetImeState().form.ptCurrentPos.x, 356) << "2 px after the name as drawn";
  Hold();
  PushKey(SDLK_RETURN, true);
  PushKey(SDLK_RETURN, false);
  Run(500);
  EXPECT_EQ(Current(), STATE_PLAY);
  EXPECT_FALSE(qwin::GetImeState().attached) << "detached again as the dialog closes";
  const std::string settings = GetSettingsPath();
  GetGameApp().Term();
  started = false;
  const std::string ini = ReadFile(settings);
  const size_t at = ini.find("\nScoreName=\xC3\x89va");
  ASSERT_NE(at, std::string::npos) << ini;
  const char next = ini[at + std::strlen("\nScoreName=\xC3\x89va")];
  EXPECT_TRUE(next == '\r' || next == '\n') << "the whole name, no more";
}

// The events an input method on X11 sends (recorded with a Latin post-fix
// engine): a key that does not extend the composition comes first, with its
// own text, and the composition's result only after it, once the
// composition has been shown again. Each letter is typed once, in order,
// and a post-fix accent composes.
TEST_F(SdlInput, AKeyPassedOnDuringACompositionFollowsItsResultOnce) {
  UseOtherLanguage();
  RegisterStateMaker(STATE_PLAY, MakePlainState);
  ASSERT_TRUE(Start());
  auto* dialog = OpenScoreName();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(qwin::GetImeState().attached);
  auto passedOn = [](SDL_Keycode key, const char* sOwnText, const char* sComposed) {
    PushKey(key, true);
    if (*sOwnText) PushText(sOwnText);
    PushEditing("", 0);
    PushEditing(sComposed, 0);
    PushEditing("", 0);
    PushText(sComposed);
    PushEditing("", 0);
    PushKey(key, false);
  };
  // a 1 b: "a" composes, "1" is passed on.
  PushEditing("a", 0);
  passedOn(SDLK_1, "1", "a");
  PushKey(SDLK_b, true);
  PushText("b");
  PushKey(SDLK_b, false);
  Run(50);
  EXPECT_STREQ(dialog->GetName(), "a1b");
  // e " x: the accent key changes the composition; "x" is passed on.
  PushEditing("e", 0);
  PushKey(SDLK_LSHIFT, true);
  PushEditing("", 0);
  PushEditing("e", 0);
  PushEditing("\xC3\xAB", 0);  // ë
  PushKey(SDLK_LSHIFT, false);
  passedOn(SDLK_x, "x", "\xC3\xAB");
  Run(50);
  EXPECT_STREQ(dialog->GetName(), "a1b\xC3\xABx");
  // A key without text of its own (Backspace) also waits for the result.
  PushEditing("o", 0);
  passedOn(SDLK_BACKSPACE, "", "o");
  Run(50);
  EXPECT_STREQ(dialog->GetName(), "a1b\xC3\xABx");
  EXPECT_FALSE(qwin::GetImeState().composing);
  EXPECT_FALSE(qwin::ImeHoldingInput());
  Shot("sdl-scorename-passed-on.png");
  Hold();
}

TEST_F(SdlInput, EditingWithoutAContextTypesNothingAndTextStaysPlain) {
  UseOtherLanguage();
  ASSERT_TRUE(Start());
  ASSERT_FALSE(qwin::GetImeState().attached);
  PushEditing("ka", 2);
  PushText("k");
  Run(50);
  EXPECT_FALSE(qwin::GetImeState().composing);
}

// The data folder a test names, put back as it was when the test ends.
class DataHomeGuard {
 public:
  explicit DataHomeGuard(const std::string& sFolder) {
    if (const char* old = std::getenv("TESSARINE_DATA_HOME")) m_sOld = old, m_bHad = true;
    setenv("TESSARINE_DATA_HOME", sFolder.c_str(), 1);
  }
  ~DataHomeGuard() {
    if (m_bHad)
      setenv("TESSARINE_DATA_HOME", m_sOld.c_str(), 1);
    else
      unsetenv("TESSARINE_DATA_HOME");
  }

 private:
  std::string m_sOld;
  bool m_bHad = false;
};

TEST(SdlStart, ShiftHeldAtStartOpensTheAdvancedOptionsAndCancelEndsWithZero) {
  TempDir data;
  DataHomeGuard home(data.Folder());
  qwin::ResetWindowSystem();
  ASSERT_FALSE(qwin::IsHeadless());
  ASSERT_TRUE(qwin::StartBackend());
  SDL_SetModState(KMOD_LSHIFT);
  EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
  // The dialog's Esc is its Cancel: the dialog takes the key, the program
  // ends with 0 before any window of the game and writes no settings.
  ASSERT_NO_FATAL_FAILURE(PushKey(SDLK_ESCAPE, true)) << "without the key the dialog would wait";
  EXPECT_EQ(WinMain(GetModuleHandle(nullptr), nullptr, "", SW_SHOWNORMAL), 0);
  SDL_PumpEvents();
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 0) << "the dialog read the key";
  EXPECT_EQ(qwin::MainWindow(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(data.Folder() + "Quorvane/Tessarine/Tessarine.ini"));
  SDL_SetModState(KMOD_NONE);
  EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
  qwin::ResetWindowSystem();
}

}  // namespace
