// GLOBE: the career map. Eight cities with their level buttons, a guide who
// talks the player through new games and new cities, gifts and awards, and
// the Play and Menu buttons.
#pragma once

#include "platform/core/wintypes.h"
#include "screens/globe/GlobeGuide.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameState.h"

class CQorGuiMgr;

constexpr int kGlobePlayBlinkMs = 5000;
constexpr int kGlobeBlinkPeriodMs = 333;
constexpr int kGlobeGlowSpriteId = 2801;
constexpr int kGlobeGuideFigureId = 5707;

// The career level the globe hands to the play screen (Play), 1..35.
void SetCareerLevelToPlay(int nLevel);
// The level a career kept by the play screen goes on with (the level after a
// city's last one, 36 after the career), else nSelectedLevel.
int TakeKeptGameLevel(int nSelectedLevel);

class CGlobeState : public CGameState, public IGlobeGuideHost {
 public:
  bool Init(int nType, int a, int b, int c) override;
  void Term() override;
  bool Frame() override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
  bool OnMouseMove(WPARAM nKeys, int x, int y) override;
  bool OnLButtonDown(WPARAM nKeys, int x, int y) override;
  bool OnLButtonUp(WPARAM nKeys, int x, int y) override;
  bool OnResume(int nClosedType) override;
  bool OnLeave(int nNextType) override;
  bool OnScreenChange() override;
  bool OnRestore() override;
  bool Redraw(bool bAsBackground) override;

  // The guide's host.
  bool IsGuideFree() const override;
  bool Say(const char* sKey, int nDelayMs) override;
  void OpenSelectedLevel() override;
  void RevealCity(int nCity) override;
  bool IsAnyCityRevealing() const override;
  void ShowGiftWithSparkles(int nCity, int nDelayMs) override;
  void ShowAward(bool bPerfect) override;
  bool IsAwardShown() const override;
  void BlinkPlay(int nMs) override;
  int GetSelectedLevel() const override;
  int GetCityOfLevel(int nLevel) const override;
  bool IsSelectLevelMode() const override;
  CUser& GetUser() override;

  static CQorGuiMgr& GetControls();
  const CQorGuiMgr* GetControlList() const override;
  static CGlobeGuide& GetGuide();
  static int GetUnlockPresses();

 private:
  void MakeLevelButton(int nLevel, bool bRevealing);
  void MakeCityButtons(int nCity, bool bRevealing);
  void SetButtonsInput(bool bAll, int nOnly);
  void StepReveals(int nDeltaMs);
  // Without bFlip the sprites and the flip are left to the reveal.
  void DrawGlobe(bool bFlip = true);
  bool m_bDrawing = false;
  int m_nDebugCity = 0;
};

// Registers GLOBE.
void InstallGlobeState();
// The globe's answers to a headless script's query ("globe").
void AddGlobeScriptQueries();
