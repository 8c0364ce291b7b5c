// Connects the gameplay model to the game: its screens and logic sets.
#pragma once

// Registers the play and mail screens and the gameplay's logic sets.
void InstallGameplayHooks();

class CLogicMgr;
// Registers the screen-effect, level-end and person logics; false without a
// registry.
bool AddGameplayEffectLogics(CLogicMgr* pLogics);
