// One letter of the mail file: its text, cheque, levels and optional trigger.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/wintypes.h"

class CGoalBase;

class CMail {
 public:
  static constexpr size_t kMaxText = 511;
  // Text field in the saved block: the 512-byte field and two spare bytes.
  static constexpr size_t kSavedTextSize = 514;

  CMail();
  ~CMail();
  CMail(const CMail&) = delete;
  CMail& operator=(const CMail&) = delete;

  void Set(const char* sText, int nMoney, int nMinLevel, int nMaxLevel, int nFontAdjust);
  // Text, numbers and shown count; the copy has no trigger.
  void Copy(const CMail& other);
  void Clear();
  // True without a trigger; else the trigger's state after an update.
  bool IsTriggerComplete() const;
  bool HasTrigger() const { return m_pTrigger != nullptr; }
  CGoalBase* GetTrigger() const { return m_pTrigger.get(); }
  // Takes ownership (null removes the trigger).
  void SetTrigger(CGoalBase* pGoal);
  bool FitsLevel(int nLevel) const { return m_nMinLevel <= nLevel && nLevel <= m_nMaxLevel; }

  char m_sText[kMaxText + 1] = {};
  int32_t m_nMoney = 0;
  int32_t m_nFontAdjust = 0;
  int32_t m_nMinLevel = 0;
  int32_t m_nMaxLevel = 0;
  int32_t m_nTimesShown = 0;

 private:
  struct GoalDeleter {
    void operator()(CGoalBase* p) const;
  };
  std::unique_ptr<CGoalBase, GoalDeleter> m_pTrigger;
};
