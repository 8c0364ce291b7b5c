// LOGO: the studio's animated logo; LOGO2: the optional partner logo. Both
// go on by themselves, or at once on a click, Space or Esc.
#pragma once

#include <string>

#include "screens/front/PictureState.h"

class CLogoState : public CPictureState {
 public:
  // Sprite ids of the logo's pieces.
  static constexpr int kBallSprite = 101;
  static constexpr int kStarSprite = 102;
  static constexpr int kUrlSprite = 103;

  bool Init(int nType, int a, int b, int c) override;
  void Term() override;
  void Reset() override;
  bool Frame() override;
  bool Redraw(bool bAsBackground) override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
  bool OnLButtonDown(WPARAM nKeys, int x, int y) override;

  // Runs the timeline by nElapsedMs: each step's action runs when its time is up.
  void Advance(int nElapsedMs);
  int GetStep() const { return m_nStep; }
  int GetStepTime() const { return m_nStepTime; }
  int GetNextState() const { return m_nNextState; }

 private:
  void RunStep();
  bool GoOn();

  int m_nStep = 1;
  int m_nStepTime = 0;
  int m_nNextState = STATE_TITLE;
};

class CLogo2State : public CPictureState {
 public:
  static constexpr DWORD kShowMs = 2200;
  static constexpr DWORD kWipeMs = 650;

  bool Init(int nType, int a, int b, int c) override;
  void Term() override;
  void Reset() override;
  bool Frame() override;
  bool Redraw(bool bAsBackground) override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
  bool OnLButtonDown(WPARAM nKeys, int x, int y) override;

  DWORD GetEndTime() const { return m_nEndTime; }

 private:
  bool DrawPicture(bool bBothPages);

  DWORD m_nEndTime = 0;
  std::string m_sExternalPath;  // the loose picture shown, when one loaded
};
