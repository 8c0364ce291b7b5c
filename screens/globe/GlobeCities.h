// The career map's cities: where each city's name and level buttons sit,
// which level is selected, and the reveal of a city's buttons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"

class CUser;

constexpr int kGlobeLevelCount = 35;
constexpr int kGlobeCityCount = 8;
constexpr int kGlobeMaxCities = 16;
constexpr int kGlobeMaxCityLevels = 10;
// Reveal timing: the first button after the name has shown, then one each step.
constexpr int kGlobeRevealFirstMs = 3500;
constexpr int kGlobeRevealStepMs = 500;

struct GlobeLevel {
  int nLevel = 0;
  int x = 0, y = 0;
};

class CGlobeCity {
 public:
  // False when the city already holds its most levels.
  bool AddLevel(int nLevel, int x, int y);
  bool HasLevel(int nLevel) const;
  // Open when any of its levels is not locked.
  bool IsOpen(const CUser& user) const;
  void Clear();

  // Starts showing the city's buttons; false while it already reveals.
  bool StartReveal();
  // What one reveal frame did.
  enum RevealStep { REVEAL_IDLE, REVEAL_WAIT, REVEAL_BUTTON, REVEAL_DONE };
  // Counts the frame off; when the countdown runs out, the next level's
  // button is due (*pLevel) or the reveal has ended.
  RevealStep StepReveal(int nFrameMs, GlobeLevel* pLevel);

  int m_nCity = 0;
  POINT m_ptName = {0, 0};
  std::vector<GlobeLevel> m_Levels;
  bool m_bRevealing = false;
  int m_nShown = 0;
  int m_nCountdownMs = 0;
};

class CGlobeCityList {
 public:
  CGlobeCityList();

  // Picks the selected level for the user and makes the eight cities; false
  // when a city or level cannot be added.
  bool SetUp(const CUser& user, int nCareerLevel, bool bSelectLevel);
  // False past the most cities.
  bool AddCity(int nCity, int nameX, int nameY);
  void Clear();

  // Null for an unknown number.
  CGlobeCity* GetCity(int nCity);
  CGlobeCity* GetCityOfLevel(int nLevel);
  // The level's button point; false for an unknown level.
  bool GetLevelPoint(int nLevel, POINT* pPt) const;
  bool IsAnyRevealing() const;
  int GetCityCount() const { return m_nCities; }

  // The selected career level, or the highest open one when it is locked
  // (unless the level before it is passed) or outside the career; level 1 as
  // the last resort.
  static int PickSelectedLevel(const CUser& user, int nCareerLevel);

  int m_nSelectedLevel = 1;
  bool m_bSelectLevel = false;

 private:
  CGlobeCity m_aCities[kGlobeMaxCities];
  int m_nCities = 0;
};

// Image set of a level's button: "GLOBE_BUTTONS_LEVEL%02i", with "_PERFECT"
// for a perfect level.
std::string GetGlobeButtonSetName(int nLevel, bool bPerfect);
// Sprite-button flags: 0x280, 0x680 while ignoring input.
constexpr DWORD kGlobeButtonFlags = 0x280;
constexpr DWORD kGlobeButtonIgnoreInput = 0x400;
constexpr int kGlobeLevelCommandBase = 23000;
constexpr int kGlobeLevelCommandLast = 23050;

// Presses of the hidden unlock key that open the whole career.
constexpr int kGlobeUnlockCount = 3;
// Counts a press; true on the one that reaches the count, in the
// select-level mode only.
class CGlobeUnlockKey {
 public:
  bool Press(bool bSelectLevel) { return bSelectLevel && ++m_nPresses == kGlobeUnlockCount; }
  void Reset() { m_nPresses = 0; }
  int m_nPresses = 0;
};
// Opens career levels 2..37 and the gifts of cities 1..7.
void UnlockGlobeCareer(CUser& user);

// The one list the globe and its logics share.
CGlobeCityList& GetGlobeCities();

// The city's gift picture point (above its name); false for an unknown city.
bool GetGlobeGiftPoint(int nCity, POINT* pPt);

// Globe values the logics read each frame.
struct GlobeFrameInput {
  bool bPressed = false;  // the mouse went down this frame
  POINT ptPress = {0, 0};
  bool bGuideTalking = false;
  bool bAwardShown = false;
};
GlobeFrameInput& GetGlobeFrameInput();
