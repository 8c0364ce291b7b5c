// The logic registry's names: the shell's own table and the logic sets the
// other parts of the game add, each once, in any order.
#pragma once

#include <cstddef>
#include <vector>

#include "zuv32/libs/Sprites/Logic.h"

class CEngineLinks;

struct LogicName {
  const char* sName;
  SpriteLogicFn pfnLogic;
};

// A part's logics: registers its own names; false when one failed.
using LogicSetFn = bool (*)(CLogicMgr& logics);

// Adds a set to those AddLogics registers (a set added again is kept once).
// No two sets name the same logic, so the order they are added in does not
// matter.
void AddLogicSet(LogicSetFn pfnSet);
// Drops a set; one not added is let be.
void RemoveLogicSet(LogicSetFn pfnSet);
// The sets added so far, in the order they were added.
const LogicSetFn* GetLogicSets(size_t* pCount);

// Keeps the sets as they are when it is made and puts them back when it
// goes, so what a test adds leaves with it.
class CLogicSetsScope {
 public:
  CLogicSetsScope();
  ~CLogicSetsScope();
  CLogicSetsScope(const CLogicSetsScope&) = delete;
  CLogicSetsScope& operator=(const CLogicSetsScope&) = delete;

 private:
  std::vector<LogicSetFn> m_Before;
};

// Registers the shell's names, then every added set, with the engine's logic
// registry (definition flags 0); false without an engine or registry, or
// when a set failed.
bool AddLogics(CEngineLinks* pEngine);

// The shell's own names in registration order.
const LogicName* GetLogicNames(size_t* pCount);
