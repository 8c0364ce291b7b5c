// The goals of the level being played: up to four, some hidden until their
// trigger goal is met, checked every frame, with the goals mini-bar.
#pragma once

#include <cstdint>
#include <string>

#include "gameplay/goals/Goals.h"
#include "platform/core/wintypes.h"

class CRezFileSource;

constexpr int kMaxGoals = 4;

class CGoalMgr {
 public:
  static constexpr int kMiniBarSpriteId = 5901;
  static constexpr int kMiniLabelSpriteId = 5902;

  CGoalMgr() { Reset(); }
  ~CGoalMgr();

  static CGoalBase* CreateGoal(int nKind);
  static bool SetGoalData(CGoalBase* pGoal, int nKind, int nData1, int nData2);

  void Reset();
  void Clear();
  bool Setup();
  bool Add(int nKind, int nData1, int nData2);
  bool SetupTriggers();
  void Check();
  bool AllComplete() const;
  bool AllCompleteExceptRent() const;
  bool AllVisibleComplete() const;
  bool HasKind(int nKind) const;
  int CompleteCount() const;
  int IndexOf(const CGoalBase* pGoal) const;
  void RefreshMiniLabel();
  // The label text RefreshMiniLabel cuts into the mini-bar (UTF-8).
  std::string MakeMiniLabelText() const;
  // The font size RefreshMiniLabel cuts the label at (smaller for a long one).
  static int MiniLabelSize(const std::string& sLabel) { return sLabel.size() > 128 ? 775 : 850; }
  // The label RefreshMiniLabel last cut (empty since the last reset).
  const std::string& GetMiniLabel() const { return m_sMiniLabel; }

  int GetCount() const { return m_nCount; }
  CGoalBase* GetGoal(int i) const { return (i >= 0 && i < m_nCount) ? m_apGoals[i] : nullptr; }

  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

  // Where the career level files come from; null: the game's archives.
  void SetFileSource(CRezFileSource* pRez) { m_pRez = pRez; }

  int32_t m_nCursor;
  bool m_bForceIncomplete;
  bool m_bForceComplete;

 private:
  template <class F>
  bool AllMatch(F f) const;
  void ReleaseGoals();

  CGoalBase* m_apGoals[kMaxGoals];
  int32_t m_nCount;
  std::string m_sMiniLabel;
  CRezFileSource* m_pRez = nullptr;
};

CGoalMgr& GetGoalMgr();
