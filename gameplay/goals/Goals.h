// The goals of a level: one class per kind over CGoalBase, each with its
// completion test against the live game and its long and short texts.
#pragma once

#include <cstdint>
#include <string>

#include "gameplay/levels/GoalKindNames.h"
#include "platform/core/wintypes.h"

enum EGoalKind {
  GOAL_NONE = 0,
  GOAL_MONEY = 1,
  GOAL_HOUSE = 2,
  GOAL_COUNT = 3,
  GOAL_BLUEPRINT = 4,
  GOAL_TUTORIAL = 5,
  GOAL_BUY = 6,
  GOAL_SELL = 7,
  GOAL_CONSTRUCT = 8,
  GOAL_RENT = 9,
  GOAL_PRIME = 10,
  GOAL_INSPECT = 11,
  GOAL_PERMIT = 12,
  GOAL_PREMIER = 13,
  GOAL_DONATE = 14,
  GOAL_UPGRADE = 15,
  GOAL_FOURSTAR = 16,
  GOAL_FULL = 17,
  GOAL_EMPTY = 18,
  GOAL_WORKERS = 19,
  GOAL_DEMOLISH = 20,
  GOAL_REPAIR = 21,
  GOAL_UPGRADE1 = 101,
  GOAL_UPGRADE4 = 104
};

struct GoalKindInfo;

class CGoalBase {
 public:
  explicit CGoalBase(const GoalKindInfo& info) : m_Info(info) {}
  virtual ~CGoalBase();
  CGoalBase(const CGoalBase&) = delete;
  CGoalBase& operator=(const CGoalBase&) = delete;

  virtual void Term();
  virtual void Reset();
  virtual int GetType() const;
  virtual bool IsComplete() const { return complete; }
  virtual bool GetText(std::string& sOut) const;
  virtual bool GetShortText(std::string& sOut) const;
  virtual bool GetLevelText(std::string& sOut) const;
  virtual void AppendNeededText(std::string& sText, int nTarget, int nMissing) const;
  virtual bool Update(bool bSound);
  virtual BYTE* Save(BYTE* p, BYTE* pEnd) const;
  virtual const BYTE* Load(const BYTE* p, const BYTE* pEnd);
  virtual bool Evaluate() const;

  // How many data words the kind keeps (0..3).
  int GetDataCount() const;
  // The target count of a counting kind and its current value; false for
  // kinds without a count.
  bool GetProgress(int& nTarget, int& nCurrent) const;
  // Takes ownership of a trigger (null clears it).
  void SetTrigger(CGoalBase* pTrigger);
  CGoalBase* GetTrigger() const { return trigger; }

  bool complete = false;
  bool hidden = false;
  CGoalBase* trigger = nullptr;
  int32_t data1 = 0;
  int32_t data2 = 0;
  int32_t data3 = 0;

 protected:
  // The format (key, or the level's label) and its arguments made into text.
  bool MakeText(std::string& sOut, bool bShort) const;
  const GoalKindInfo& m_Info;
};

#define TESS_GOAL_CLASS(Name)     \
  class Name : public CGoalBase { \
   public:                        \
    Name();                       \
  };
TESS_GOAL_CLASS(CGoalNone)
TESS_GOAL_CLASS(CGoalMoney)
TESS_GOAL_CLASS(CGoalHouse)
TESS_GOAL_CLASS(CGoalCount)
TESS_GOAL_CLASS(CGoalBlueprint)
TESS_GOAL_CLASS(CGoalTutorial)
TESS_GOAL_CLASS(CGoalBuy)
TESS_GOAL_CLASS(CGoalSell)
TESS_GOAL_CLASS(CGoalConstruct)
TESS_GOAL_CLASS(CGoalRent)
TESS_GOAL_CLASS(CGoalPrime)
TESS_GOAL_CLASS(CGoalInspect)
TESS_GOAL_CLASS(CGoalPermit)
TESS_GOAL_CLASS(CGoalPremier)
TESS_GOAL_CLASS(CGoalDonate)
TESS_GOAL_CLASS(CGoalUpgrade)
TESS_GOAL_CLASS(CGoalFourStar)
TESS_GOAL_CLASS(CGoalFull)
TESS_GOAL_CLASS(CGoalEmpty)
TESS_GOAL_CLASS(CGoalWorkers)
TESS_GOAL_CLASS(CGoalDemolish)
TESS_GOAL_CLASS(CGoalRepair)
#undef TESS_GOAL_CLASS
