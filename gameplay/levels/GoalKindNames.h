// Goal kinds by the names the level, trigger and mail files use.
#pragma once

// The kind's id ("MONEY" 1 ... "UPGRADE4" 104), names compared trimmed and
// without case; -1 for any other text.
int GoalKindFromName(const char* sName);
