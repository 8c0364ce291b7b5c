// The step tables of the tutorial levels 1-3, their reminders, and the
// hints of the later career levels that introduce a feature.
#pragma once

#include <string>
#include <vector>

class CTutorial;

using TutCond = bool (*)(CTutorial& t);
using TutAct = void (*)(CTutorial& t);

// One step of a level's script: it waits for its condition (and Free(n)
// when freeMs is above 0), says its talk, then acts once and advances its
// counter. While it waits, a prompt may be said (when Free) with its own
// action, or the special part runs.
struct TutStep {
  int counter;
  int step;
  TutCond wait;
  int freeMs;
  const char* talk;
  int delay;
  bool sticky;
  TutAct then;
  const char* prompt;  // sticky, said when Free while the wait fails
  TutAct onPrompt;
  TutAct meanwhile;  // the special waiting part, every tick while the wait fails
  TutAct every;      // every tick before the step's test
  bool end;          // the end of the script (after "then")
};

const std::vector<TutStep>& GetTutorialSteps(int nLevel);
// The step counters of a level's script (a skip sets them to 99).
std::vector<int> GetTutorialScriptCounters(int nLevel);
// Runs the current step of the level's script; false when none is left.
bool RunTutorialSteps(CTutorial& t, int nLevel);
void RunTutorialReminders(CTutorial& t, int nLevel);
bool RunTutorialLevelHints(CTutorial& t, int nLevel);
// The reminder a hovering step of the level says again while the pointer is
// elsewhere (null for none).
const char* GetTutorialHoverReminder(int nLevel);
// The talks of the reminders and hints of a level (not the script's).
std::vector<std::string> GetTutorialHintTalks(int nLevel, int nMode);
