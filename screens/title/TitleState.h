// TITLE: the main screen between games. The demo town lives behind the
// falling logo, the trees, the player's welcome and the version; the
// buttons play the career or the casual mode, open the options, change the
// profile or exit.
#pragma once

#include <cstddef>
#include <string>

#include "platform/core/wintypes.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameState.h"
#include "zuv32/libs/QorText/QorText.h"

class CQorGuiMgr;

constexpr int kTitleBlinkAtMs = 20000;
constexpr int kTitleBlinkForMs = 10000;
constexpr int kTitleArrowAtMs = 45000;
constexpr int kTitleBadClickAfterMs = 5000;
constexpr int kTitleArrowSpriteId = 1305;
constexpr int kTitleLogoDelayMs = 500;

// Font size of the welcome line for a name of that many characters.
int GetTitleWelcomeSize(size_t nNameLength);
// The welcome line's box and flags: one line, centred across, at the box's
// top (the change-profile button reaches into the box's bottom).
constexpr RECT kTitleWelcomeBox = {512 - 100, 690 - 11, 512 + 100, 690 + 11};
constexpr DWORD kTitleWelcomeFlags = QORTEXT_FONT_BOX_VERTICAL | QORTEXT_NO_WRAP | QORTEXT_ALIGN_TOP;
constexpr int kTitleWelcomeMinSize = 500;
constexpr int kTitleWelcomeSizeStep = 25;
// The size for the line: the table's for the name, smaller until the line
// is as wide as its box at most.
int FitTitleWelcomeSize(const char* sLine, size_t nNameLength);
// "Welcome NAME" of the current user.
std::string GetTitleWelcomeLine();

// The title's clock: when the career button starts blinking and when the
// hint arrow comes.
class CTitleTimeline {
 public:
  void Reset() { *this = CTitleTimeline(); }
  struct Events {
    bool bBlink = false;
    bool bArrow = false;
  };
  // Adds the frame's time; what is due now (each once).
  Events Advance(int nDeltaMs);
  // A press nobody took at that height: true when it is a bad click
  // (after the first five seconds, inside 1..659).
  bool IsBadClick(int y) const;
  DWORD GetElapsed() const { return m_nElapsed; }

  DWORD m_nElapsed = 0;
  bool m_bBlinkStarted = false;
  bool m_bArrowShown = false;
};

// The career button's casual neighbour: kCmdTitlePlayCasual at level 4 and above, else the locked one.
int GetTitleCasualCommand(int nHighestOpenLevel);

class CTitleState : public CGameState {
 public:
  bool Init(int nType, int a, int b, int c) override;
  void Term() override;
  void Reset() override;
  bool Frame() override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  bool OnMouseMove(WPARAM nKeys, int x, int y) override;
  bool OnLButtonDown(WPARAM nKeys, int x, int y) override;
  bool OnLButtonUp(WPARAM nKeys, int x, int y) override;
  bool OnSuspend(int nCoveringType) override;
  bool OnResume(int nClosedType) override;
  bool OnLeave(int nNextType) override;
  bool OnScreenChange() override;
  bool OnRestore() override;
  bool Redraw(bool bAsBackground) override;

  static CQorGuiMgr& GetControls();
  const CQorGuiMgr* GetControlList() const override;
  static CTitleTimeline& GetTimeline();

 private:
  void MakeButtons();
  void MakeSideButtons();
  void UpdateCasualButton();
  void ShowHintArrow();
  // Without bFlip the sprites and the flip are left to the reveal.
  void DrawTitle(bool bFlip = true);
  bool m_bDrawing = false;
  int32_t m_nLogoSerial = 0;
};

// Registers TITLE and the title's logics.
void InstallTitle();
