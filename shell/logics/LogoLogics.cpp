#include "shell/logics/LogoLogics.h"

#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Util/QorRand.h"

namespace {

constexpr int32_t kRunning = 15;

uint32_t g_nStarInterval = 0;
int g_nStarStep = 0;

int32_t& State(CSprite* p) { return p->m_Logic.m_nState; }
void WaitMs(CSprite* p, uint32_t nMs) { p->m_Logic.m_nTimer = nMs; }

}  // namespace

void ResetLogoStarCounters() {
  g_nStarInterval = 0;
  g_nStarStep = 0;
}

uint32_t GetLogoStarInterval() { return g_nStarInterval; }

int LogoBallLogic(CSprite* p) {
  if (!p) return 0;
  if (State(p) == LOGIC_STATE_NEW) {
    p->SetPosition(609, 398);
    p->SetImage("LOGO_BALL", 5);
    State(p) = kRunning;
  } else {
    // A frame from 1 to 4 unlike the current one, with at most two more tries.
    int pick = 1 + QorRand() % 4;
    for (int tries = 0; tries < 2 && pick == p->m_nFrameIndex; ++tries) pick = 1 + QorRand() % 4;
    p->SetImage("LOGO_BALL", pick);
  }
  WaitMs(p, 20);
  return 1;
}

int LogoStarLogic(CSprite* p) {
  static constexpr int kCycle[4] = {0, 2, 1, 3};
  if (!p) return 0;
  if (State(p) == LOGIC_STATE_NEW) {
    p->SetPosition(392, 285);
    p->SetImage("LOGO_STAR", 0);
    ResetLogoStarCounters();
    State(p) = kRunning;
  } else {
    g_nStarStep = (g_nStarStep + 1) % 4;
    p->SetImage("LOGO_STAR", kCycle[g_nStarStep]);
  }
  // Each wait one millisecond longer than the one before.
  WaitMs(p, ++g_nStarInterval);
  return 1;
}

int LogoUrlLogic(CSprite* p) {
  if (!p) return 0;
  if (State(p) == LOGIC_STATE_NEW) {
    p->SetPosition(512, 516);
    p->SetImage("LOGO_URL", 1);
    State(p) = kRunning;
  } else if (p->m_pImageSet) {
    CSpriteFrameSet* set = p->m_pImageSet;
    // Stays on the last frame; a hole in the set starts it over.
    if (p->m_nFrameIndex < set->GetLastIndex() && !p->SetImageFromSet(set, p->m_nFrameIndex + 1))
      p->SetImageFromSet(set, set->GetFirstIndex());
  }
  WaitMs(p, 80);
  return 1;
}
