// The goals mini-bar at the top of the play screen: sprite 5901 shows the
// label with the goals' short texts, its child 5902 the bar's picture.
#pragma once

class CSprite;
class CLogicMgr;

int GoalMiniLogic(CSprite* pSprite);
int GoalMiniBarLogic(CSprite* pSprite);
// Registers both logics by name (over any earlier definitions).
bool AddGoalMiniBarLogics(CLogicMgr& logics);
