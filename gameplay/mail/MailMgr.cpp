/*
 * Keeps the letters of one mode, filled from an info file or a save block, and chooses which one
 * to show. Letters whose trigger has completed go first, then a random untriggered one; both must
 * fit the level and be unshown. Choosing does not mark a letter, so the caller must raise
 * m_nTimesShown or the same letter can come again. A separate cursor steps through the whole list
 * in order.
 */
#include "gameplay/mail/MailMgr.h"

#include "gameplay/core/SaveBlock.h"
#include "gameplay/goals/GoalMgr.h"
#include "gameplay/goals/Goals.h"
#include "gameplay/levels/GoalKindNames.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/Util/QorUtil.h"

CMailMgr::CMailMgr() = default;
CMailMgr::~CMailMgr() = default;

CMailMgr& GetMailMgr() {
  static CMailMgr s_MailMgr;
  return s_MailMgr;
}

bool CMailMgr::Load(int nMode) {
  Clear();
  CQorInfo info;
  if (!LoadInfoFileLocalized(info, nMode == 1 ? kCasualMailFile : kCareerMailFile)) return false;
  AddFromInfo(info);
  return true;
}

// A block without text is skipped, while a full list ends the reading. A letter whose trigger
// cannot be set up still counts and stays in the list as an untriggered one.
int CMailMgr::AddFromInfo(const CQorInfo& info) {
  int nAdded = 0;
  for (size_t t = 0; t < info.GetTypeCount(); ++t) {
    const CQorInfoType* type = info.GetType(t);
    for (size_t b = 0; b < type->GetBlockCount(); ++b) {
      const CQorInfoBlock* block = type->GetBlock(b);
      int nMax = block->GetInt("MaxLevel", 9999);
      // A missing MaxLevel means 9999, but an explicit 0 becomes 99, since FitsLevel would
      // otherwise refuse every level from 1 up.
      if (nMax == 0) nMax = 99;
      CMail* mail = Add(block->GetString("Text", nullptr), block->GetInt("Money", 0), block->GetInt("MinLevel", 0),
                        nMax, block->GetInt("FontAdj", 0));
      if (!mail) {
        if (GetCount() >= kMaxLetters) return nAdded;
        continue;
      }
      ++nAdded;
      const int nKind = GoalKindFromName(block->GetString("TriggerGoal_Type", ""));
      if (nKind < 0) continue;
      // The goal belongs to this loop until SetTrigger takes it, so the failing path has to delete
      // it; deleting null is harmless.
      CGoalBase* goal = CGoalMgr::CreateGoal(nKind);
      if (goal && CGoalMgr::SetGoalData(goal, nKind, block->GetInt("TriggerGoal_Data1", 0),
                                        block->GetInt("TriggerGoal_Data2", 0)))
        mail->SetTrigger(goal);
      else
        delete goal;
    }
  }
  return nAdded;
}

// Each letter is allocated on its own, so the returned pointer survives growth of the vector and
// stays valid until Clear or a load replaces the list.
CMail* CMailMgr::Add(const char* sText, int nMoney, int nMinLevel, int nMaxLevel, int nFontAdjust) {
  if (!sText || GetCount() >= kMaxLetters) return nullptr;
  auto mail = std::make_unique<CMail>();
  mail->Set(sText, nMoney, nMinLevel, nMaxLevel, nFontAdjust);
  m_letters.push_back(std::move(mail));
  return m_letters.back().get();
}

void CMailMgr::Clear() {
  m_letters.clear();
  m_nCursor = 0;
}

// The trigger test comes last because it updates the goal; letters already shown or outside the
// level are not updated.
CMail* CMailMgr::FindTriggered(int nLevel) {
  for (auto& m : m_letters)
    if (m->HasTrigger() && m->m_nTimesShown == 0 && m->FitsLevel(nLevel) && m->IsTriggerComplete()) return m.get();
  return nullptr;
}

CMail* CMailMgr::PickForLevel(int nLevel) {
  if (m_letters.empty()) return nullptr;
  if (CMail* m = FindTriggered(nLevel)) return m;
  const int n = GetCount();
  // Starts at a random letter and wraps round once: with 5 letters and start 3 the order is 3, 4,
  // 0, 1, 2. The empty list has returned earlier, so n is not zero in the modulo.
  const int nStart = RandomInt(0, n - 1);
  for (int i = 0; i < n; ++i) {
    CMail* m = m_letters[(nStart + i) % n].get();
    if (m->m_nTimesShown == 0 && !m->HasTrigger() && m->FitsLevel(nLevel)) return m;
  }
  return nullptr;
}

// Ignores level, trigger and shown count. After the last letter the cursor rests at the count and
// further calls give null.
CMail* CMailMgr::Next() {
  if (m_nCursor < 0 || m_nCursor >= GetCount()) return nullptr;
  return m_letters[m_nCursor++].get();
}

CMail* CMailMgr::First() { return m_letters.empty() ? nullptr : m_letters.front().get(); }

BYTE* CMailMgr::Save(BYTE* p, BYTE* pEnd) const {
  CSaveOut head(p, pEnd);
  head.PutInt(GetCount());
  head.PutInt(m_nCursor);
  p = head.Finish();
  for (const auto& m : m_letters) {
    if (!p) return nullptr;
    CSaveOut out(p, pEnd);
    out.PutText(m->m_sText, CMail::kSavedTextSize);
    for (int32_t v : {m->m_nMoney, m->m_nMinLevel, m->m_nMaxLevel, m->m_nFontAdjust, m->m_nTimesShown}) out.PutInt(v);
    out.PutFlag(m->HasTrigger());
    // The goal's type goes before its own data, because Load needs it to create the right goal
    // before that goal can read the rest.
    if (m->HasTrigger()) out.PutInt(m->GetTrigger()->GetType());
    p = out.Finish();
    if (p && m->HasTrigger()) p = m->GetTrigger()->Save(p, pEnd);
  }
  return p;
}

const BYTE* CMailMgr::Load(const BYTE* p, const BYTE* pEnd) {
  CSaveIn head(p, pEnd);
  const int32_t nCount = head.GetInt();
  const int32_t nCursor = head.GetInt();
  // A cursor equal to the count is valid: that is where Next leaves it after the last letter.
  if (!head.Ok() || nCount < 0 || nCount > kMaxLetters || nCursor < 0 || nCursor > nCount) return nullptr;
  p = head.Finish();
  // Read into a fresh list so that bad data leaves the current one alone.
  std::vector<std::unique_ptr<CMail>> letters;
  for (int i = 0; i < nCount; ++i) {
    CSaveIn in(p, pEnd);
    auto m = std::make_unique<CMail>();
    char sText[CMail::kSavedTextSize];
    in.GetText(sText, sizeof sText);
    // Declarators are initialised from left to right, so these reads follow the order in which
    // Save wrote the numbers.
    const int32_t nMoney = in.GetInt(), nMin = in.GetInt(), nMax = in.GetInt(), nAdj = in.GetInt();
    const int32_t nShown = in.GetInt();
    const bool bTrigger = in.GetFlag();
    const int32_t nKind = bTrigger ? in.GetInt() : 0;
    if (!in.Ok()) return nullptr;
    m->Set(sText, nMoney, nMin, nMax, nAdj);
    m->m_nTimesShown = nShown;
    p = in.Finish();
    if (bTrigger) {
      CGoalBase* goal = CGoalMgr::CreateGoal(nKind);
      if (!goal) return nullptr;
      m->SetTrigger(goal);
      p = goal->Load(p, pEnd);
      if (!p) return nullptr;
    }
    letters.push_back(std::move(m));
  }
  m_letters = std::move(letters);
  m_nCursor = nCursor;
  return p;
}
