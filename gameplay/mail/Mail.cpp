/*
 * Holds a letter's text and numbers and owns its optional trigger goal, which is updated whenever
 * its state is asked for.
 */
#include "gameplay/mail/Mail.h"

#include <cstdio>

#include "gameplay/goals/Goals.h"

// The header only declares CGoalBase, so the delete must be here, where the full type is known.
void CMail::GoalDeleter::operator()(CGoalBase* p) const { delete p; }

CMail::CMail() = default;
CMail::~CMail() = default;

void CMail::Set(const char* sText, int nMoney, int nMinLevel, int nMaxLevel, int nFontAdjust) {
  std::snprintf(m_sText, sizeof m_sText, "%s", sText ? sText : "");
  m_nMoney = nMoney;
  m_nMinLevel = nMinLevel;
  m_nMaxLevel = nMaxLevel;
  m_nFontAdjust = nFontAdjust;
}

void CMail::Copy(const CMail& other) {
  // Without this test Clear would wipe the text before Set reads it.
  if (&other == this) return;
  Clear();
  Set(other.m_sText, other.m_nMoney, other.m_nMinLevel, other.m_nMaxLevel, other.m_nFontAdjust);
  m_nTimesShown = other.m_nTimesShown;
}

void CMail::Clear() {
  m_pTrigger.reset();
  m_sText[0] = 0;
  m_nMoney = m_nFontAdjust = m_nMinLevel = m_nMaxLevel = m_nTimesShown = 0;
}

bool CMail::IsTriggerComplete() const {
  if (!m_pTrigger) return true;
  m_pTrigger->Update(false);
  return m_pTrigger->IsComplete();
}

void CMail::SetTrigger(CGoalBase* pGoal) { m_pTrigger.reset(pGoal); }
