/*
 * Gathers sprite logics under their names and hands them to the engine's logic registry. A fixed
 * table covers the generic and logo logics, while other parts contribute callbacks that are kept
 * in one shared list. AddLogics walks the table and then the list as it stands at that moment, so
 * a set added later is not registered by that call.
 */
#include "shell/logics/Logics.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "shell/logics/GenericLogics.h"
#include "shell/logics/LogoLogics.h"
#include "zuv32/libs/EngineBase/EngineObject.h"

namespace {

// The generic logics and the logo screen's; every other part of the game
// adds its own names as a logic set.
constexpr LogicName kLogicNames[] = {
    // Generic.
    {"AniCycle", AniCycle},
    {"DoNothing", DoNothing},
    {"AniCycleRemove", AniCycleRemove},
    {"DoNothingRemove", DoNothingRemove},
    {"AlphaCycle", AlphaCycle},
    {"FlyingObjectLogic", FlyingObjectLogic},
    {"DirectFlyingObjectLogic", DirectFlyingObjectLogic},
    {"PopupHintLogic", PopupHintLogic},
    {"PopupStaticHintLogic", PopupStaticHintLogic},
    {"PopupCursorHintLogic", PopupCursorHintLogic},
    {"AniAlphaForwardLogic", AniAlphaForwardLogic},
    {"AniAlphaForwardCustomLogic", AniAlphaForwardCustomLogic},
    {"FadeInOutSignLogic", FadeInOutSignLogic},
    {"AttentionFlashLogic", AttentionFlashLogic},
    {"AttentionContinueFlashLogic", AttentionContinueFlashLogic},
    {"FlashLogic", FlashLogic},
    {"TileFadeInLogic", TileFadeInLogic},
    {"GenericQorFuncBaseTXYLogic", GenericQorFuncBaseTXYLogic},
    {"AlphaTrailLogic", AlphaTrailLogic},
    {"PopupPartyHintLogic", PopupPartyHintLogic},
    {"DemolishCheatLogic", DemolishCheatLogic},
    {"MenuButtonLogic", MenuButtonLogic},
    // Logo screen.
    {"LogoBallLogic", LogoBallLogic},
    {"LogoStarLogic", LogoStarLogic},
    {"LogoUrlLogic", LogoUrlLogic},
};

// Built on the first call, so a set added during another file's static initialisation still finds
// a constructed list.
std::vector<LogicSetFn>& LogicSets() {
  static std::vector<LogicSetFn> sets;
  return sets;
}

}  // namespace

void AddLogicSet(LogicSetFn pfnSet) {
  std::vector<LogicSetFn>& sets = LogicSets();
  if (pfnSet && std::find(sets.begin(), sets.end(), pfnSet) == sets.end()) sets.push_back(pfnSet);
}

void RemoveLogicSet(LogicSetFn pfnSet) {
  std::vector<LogicSetFn>& sets = LogicSets();
  sets.erase(std::remove(sets.begin(), sets.end(), pfnSet), sets.end());
}

CLogicSetsScope::CLogicSetsScope() : m_Before(LogicSets()) {}

// The whole list is replaced, so sets removed during the scope come back as well.
CLogicSetsScope::~CLogicSetsScope() { LogicSets() = m_Before; }

// The pointer goes straight into the list's storage and may dangle after the next add, removal or
// scope end.
const LogicSetFn* GetLogicSets(size_t* pCount) {
  if (pCount) *pCount = LogicSets().size();
  return LogicSets().data();
}

const LogicName* GetLogicNames(size_t* pCount) {
  if (pCount) *pCount = std::size(kLogicNames);
  return kLogicNames;
}

bool AddLogics(CEngineLinks* pEngine) {
  CLogicMgr* mgr = pEngine ? pEngine->GetLogicMgr() : nullptr;
  if (!mgr) return false;
  bool ok = true;
  // The call stands left of "&& ok" so that one failure does not short-circuit the rest: if the
  // third name fails, the fourth is still registered and the result stays false.
  for (const LogicName& n : kLogicNames) ok = mgr->RegisterLogic(n.pfnLogic, n.sName, 0) != nullptr && ok;
  for (LogicSetFn pfnSet : LogicSets()) ok = pfnSet(*mgr) && ok;
  return ok;
}
