/*
 * Chooses which talk the guide gives when the globe opens, then plays that talk as a small state
 * machine. PickGlobeTalkKind turns the user's progress into a kind, Reset stores it, and Tick adds
 * the frame time and lets Step test the current step of that kind. A finished step calls Advance,
 * which moves on and restarts the step clock. What happens on the map goes through the host, so
 * the script itself holds no sprites or buttons.
 */
#include "screens/globe/GlobeGuide.h"

#include "screens/globe/GlobeCities.h"
#include "shell/users/UserList.h"

// Later tests override earlier ones, so their order is the priority. Outside select-level mode,
// level 5 with status 1 gives GLOBE_TALK_CONTINUE if its city is open but GLOBE_TALK_NEW_CITY if
// it is not. A career level of 36 ends as finished or perfect whatever came before.
int PickGlobeTalkKind(const CUser& user, int nCareerLevel, int nSelectedLevel, bool bCityOpen, bool& bSelectLevel) {
  if (nCareerLevel > kGlobeLevelCount) bSelectLevel = true;
  int nKind = bSelectLevel ? GLOBE_TALK_SELECT_LEVEL : GLOBE_TALK_NEW_CITY;
  const int nStatus = user.GetLevelStatus(nSelectedLevel);
  if (nSelectedLevel == 1 && nStatus <= 1) nKind = GLOBE_TALK_NEW_GAME;
  if (bSelectLevel && nStatus > 1) nKind = GLOBE_TALK_SELECT_LEVEL;
  if (!bSelectLevel && nStatus > 0) nKind = GLOBE_TALK_CONTINUE;
  if (nSelectedLevel > 1 && !bCityOpen) nKind = GLOBE_TALK_NEW_CITY;
  if (nCareerLevel > kGlobeLevelCount) {
    bSelectLevel = true;
    nKind = user.AreAllLevelsPerfect() ? GLOBE_TALK_PERFECT : GLOBE_TALK_FINISHED;
  }
  return nKind;
}

void CGlobeGuide::Reset(int nKind) {
  m_nKind = nKind;
  m_nStep = 0;
  m_nStepTime = 0;
  m_bReminder = false;
  m_nReminderMs = kGlobeReminderMs;
}

void CGlobeGuide::Tick(int nFrameMs, IGlobeGuideHost& host) {
  if (nFrameMs < 0) nFrameMs = 0;
  if (m_bReminder) {
    m_nReminderMs -= nFrameMs;
    if (m_nReminderMs <= 0) {
      // The overshoot carries into the next interval: 10 ms left and a 40 ms frame give -30, then
      // 14970. A frame longer than a whole interval starts a full one instead. The result of Say
      // is not checked, so a refused reminder is dropped until the next interval.
      m_nReminderMs += kGlobeReminderMs;
      if (m_nReminderMs <= 0) m_nReminderMs = kGlobeReminderMs;
      host.Say("Glober_ClickPlayReminder", 0);
    }
  }
  m_nStepTime += nFrameMs;
  Step(host);
}

// At most one step finishes per call. Say stands last in its conditions because it has a side
// effect: it is tried once the rest holds, and if it refuses, the step stays and tries again next
// frame.
void CGlobeGuide::Step(IGlobeGuideHost& host) {
  const bool bFree = host.IsGuideFree();
  const int t = m_nStepTime;
  switch (m_nKind) {
    case GLOBE_TALK_NEW_GAME:
      if (m_nStep == 0 && bFree && host.Say("Glober_NewGame_0", 0)) {
        Advance();
      } else if (m_nStep == 1 && t > 4000) {
        // The level is opened before its city reveals, because a button made for a level with
        // status 0 is disabled.
        host.OpenSelectedLevel();
        host.RevealCity(1);
        Advance();
      } else if (m_nStep == 2 && bFree && !host.IsAnyCityRevealing() && host.Say("Glober_NewGame_2", 0)) {
        host.BlinkPlay(kGlobeBlinkPlayMs);
        Advance();
      } else if (m_nStep == 3 && t > 5000) {
        m_bReminder = true;
        Advance();
      }
      break;
    case GLOBE_TALK_NEW_CITY: {
      const int nLevel = host.GetSelectedLevel();
      if (m_nStep == 0 && t > 1000) {
        host.ShowGiftWithSparkles(host.GetCityOfLevel(nLevel - 1), 0);
        Advance();
      } else if (m_nStep == 1 && bFree && t > 2000 && host.Say("Glober_NewCity_1", 0)) {
        Advance();
      } else if (m_nStep == 2 && t > 5000) {
        host.OpenSelectedLevel();
        host.RevealCity(host.GetCityOfLevel(nLevel));
        Advance();
      } else if (m_nStep == 3 && bFree && !host.IsAnyCityRevealing() &&
                 host.Say(host.IsSelectLevelMode() ? "Glober_NewCity_3_SelectLevel" : "Glober_NewCity_3", 0)) {
        host.BlinkPlay(kGlobeBlinkPlayMs);
        Advance();
      } else if (m_nStep == 4 && t > 5000) {
        m_bReminder = true;
        Advance();
      }
      break;
    }
    case GLOBE_TALK_SELECT_LEVEL:
      if (m_nStep == 0 && bFree && host.Say("Glober_SelectLevel_0", 0)) {
        Advance();
      } else if (m_nStep == 1 && t > 5000) {
        m_bReminder = true;
        Advance();
      }
      break;
    case GLOBE_TALK_CONTINUE:
      if (m_nStep == 0 && t > 2000) {
        host.RevealCity(host.GetCityOfLevel(host.GetSelectedLevel()));
        Advance();
      } else if (m_nStep == 1 && bFree && !host.IsAnyCityRevealing() && host.Say("Glober_ContinueLevel_1", 1000)) {
        Advance();
      } else if (m_nStep == 2 && t > 5000) {
        host.BlinkPlay(kGlobeBlinkPlayMs);
        m_bReminder = true;
        Advance();
      }
      break;
    case GLOBE_TALK_FINISHED: StepFinished(host, false); break;
    case GLOBE_TALK_PERFECT: StepFinished(host, true); break;
    default: break;
  }
}

void CGlobeGuide::StepFinished(IGlobeGuideHost& host, bool bPerfect) {
  CUser& user = host.GetUser();
  const bool bFree = host.IsGuideFree();
  const int t = m_nStepTime;
  const char* s1 = bPerfect ? "Glober_FinishedGamePerfect_1" : "Glober_FinishedGame_1";
  const char* s2 = bPerfect ? "Glober_FinishedGamePerfect_2" : "Glober_FinishedGame_2";
  const char* s3 = bPerfect ? "Glober_FinishedGamePerfect_3" : "Glober_FinishedGame_3";
  switch (m_nStep) {
    case 0: {
      const bool bDone =
          bPerfect ? user.m_bDidFinishedGamePerfect : (user.m_bDidFinishedGame || user.m_bDidFinishedGamePerfect);
      // An award given before is not repeated: the script jumps to step 3 and says the last line
      // alone. The ordinary talk also accepts the perfect flag, while the perfect talk needs that
      // very flag.
      if (bDone) {
        m_nStep = 3;
        m_nStepTime = 0;
      } else if (t > 1000) {
        host.ShowGiftWithSparkles(kGlobeCityCount, 0);
        Advance();
      }
      break;
    }
    case 1:
      if (bFree && t > 2000 && host.Say(s1, 0)) Advance();
      break;
    case 2:
      // The award comes with the line, so both wait for the guide.
      if (bFree && t > 1000 && host.Say(s2, 0)) {
        host.ShowAward(bPerfect);
        Advance();
      }
      break;
    case 3:
      if (!host.IsAwardShown() && bFree && host.Say(s3, 0)) Advance();
      break;
    case 4:
      // The flag is set one tick after the last line was accepted; leaving earlier keeps it unset,
      // so the award can come again.
      if (bPerfect)
        user.m_bDidFinishedGamePerfect = true;
      else
        user.m_bDidFinishedGame = true;
      Advance();
      break;
    default: break;
  }
}
