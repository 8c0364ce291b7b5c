/*
 * Finds a goal kind's number by walking a fixed table from the top and returning the first entry
 * that matches, so a padded lower-case "upgrade2" gives 102, while a null or unlisted name gives
 * -1.
 */
#include "gameplay/levels/GoalKindNames.h"

#include "zuv32/libs/Util/QorUtil.h"

int GoalKindFromName(const char* sName) {
  static const struct {
    const char* name;
    int id;
  } kKinds[] = {
      {"NONE", 0},       {"MONEY", 1},      {"HOUSE", 2},     {"COUNT", 3},    {"BLUEPRINT", 4},  {"TUTORIAL", 5},
      {"BUY", 6},        {"SELL", 7},       {"CONSTRUCT", 8}, {"RENT", 9},     {"PRIME", 10},     {"INSPECT", 11},
      {"PERMIT", 12},    {"PREMIER", 13},   {"DONATE", 14},   {"UPGRADE", 15}, {"FOURSTAR", 16},  {"FULL", 17},
      {"EMPTY", 18},     {"WORKERS", 19},   {"DEMOLISH", 20}, {"REPAIR", 21},  {"UPGRADE1", 101}, {"UPGRADE2", 102},
      {"UPGRADE3", 103}, {"UPGRADE4", 104},
  };
  if (!sName) return -1;
  for (const auto& k : kKinds)
    if (CompareTrimmed(sName, k.name, true) == 0) return k.id;
  return -1;
}
