// Connects the gameplay model to the game: its screens and logic sets.
#pragma once

// Registers the play and mail screens and the gameplay's logic sets.
void InstallGameplay();

#include <cstddef>

class CLogicMgr;
struct LogicName;
// The screen-effect, level-end and person logics by name (nCount set).
const LogicName* GetGameplayEffectLogics(size_t* pCount);
// Registers the screen-effect, level-end and person logics; false without a
// registry.
bool AddGameplayEffectLogics(CLogicMgr* pLogics);
