// The globe's guide: which talk the guide gives and its step-by-step script.
#pragma once

class CUser;

enum GlobeTalkKind {
  GLOBE_TALK_NEW_GAME = 1,
  GLOBE_TALK_NEW_CITY = 2,
  GLOBE_TALK_SELECT_LEVEL = 3,
  GLOBE_TALK_CONTINUE = 4,
  GLOBE_TALK_FINISHED = 5,
  GLOBE_TALK_PERFECT = 6,
};

constexpr int kGlobeReminderMs = 15000;
constexpr int kGlobeBlinkPlayMs = 10000;

// What the script does on the globe.
class IGlobeGuideHost {
 public:
  virtual ~IGlobeGuideHost() = default;
  // No line shown and the last one ended more than a second ago.
  virtual bool IsGuideFree() const = 0;
  // False while a line is shown.
  virtual bool Say(const char* sKey, int nDelayMs) = 0;
  virtual void OpenSelectedLevel() = 0;
  virtual void RevealCity(int nCity) = 0;
  virtual bool IsAnyCityRevealing() const = 0;
  virtual void ShowGiftWithSparkles(int nCity, int nDelayMs) = 0;
  virtual void ShowAward(bool bPerfect) = 0;
  virtual bool IsAwardShown() const = 0;
  virtual void BlinkPlay(int nMs) = 0;
  virtual int GetSelectedLevel() const = 0;
  virtual int GetCityOfLevel(int nLevel) const = 0;
  virtual bool IsSelectLevelMode() const = 0;
  virtual CUser& GetUser() = 0;
};

// The talk for the user: nCareerLevel is the career's selected level (36 after
// the last), nSelectedLevel the globe's pick in 1..35, bCityOpen whether that
// level's city has an open level. May turn the select-level mode on.
int PickGlobeTalkKind(const CUser& user, int nCareerLevel, int nSelectedLevel, bool bCityOpen, bool& bSelectLevel);

class CGlobeGuide {
 public:
  void Reset(int nKind);
  // One frame of the reminder and the script.
  void Tick(int nFrameMs, IGlobeGuideHost& host);

  int m_nKind = GLOBE_TALK_NEW_CITY;
  int m_nStep = 0;
  int m_nStepTime = 0;
  bool m_bReminder = false;
  int m_nReminderMs = kGlobeReminderMs;

 private:
  void Advance() {
    ++m_nStep;
    m_nStepTime = 0;
  }
  void Step(IGlobeGuideHost& host);
  void StepFinished(IGlobeGuideHost& host, bool bPerfect);
};
