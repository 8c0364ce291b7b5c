// The goals mini-bar at the top of the play screen: sprite 5901 shows the
// label with the goals' short texts, its child 5902 the bar's picture.
#pragma once

class CSprite;
class CLogicMgr;

int GoalMiniLogic(CSprite* pSprite);
int GoalMiniBarLogic(CSprite* pSprite);
// Registers both logics by name (over any earlier definitions).
bool AddGoalMiniBarLogics(CLogicMgr& logics);
// The label text cut into the mini-bar's picture (the game's image set
// "GAME_GOALS_MINI") at the given font size; false when its frames are missing.
bool SetGoalsMiniLabel(const char* sUtf8, int nSize);
