// What the headless runs of tutorial level 1 share: the lines of a run's
// standard error, the tutorial steps its play trace names, and the steps of
// level 1's script in their order.
#pragma once

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) v.push_back(line);
  return v;
}

// "PLAY tutorial step 8:3 at 51234 ms" gives "8:3"; "" for other lines.
inline std::string TutorialStepOf(const std::string& line) {
  const std::string head = "PLAY tutorial step ";
  if (line.rfind(head, 0) != 0) return "";
  return line.substr(head.size(), line.find(' ', head.size()) - head.size());
}

// The MISSING lines of an audited run and the tutorial steps it traced.
struct TutorialRunLog {
  explicit TutorialRunLog(const std::string& err) {
    for (const std::string& line : SplitLines(err)) {
      if (line.rfind("MISSING ", 0) == 0) missing.push_back(line);
      if (!TutorialStepOf(line).empty()) steps.push_back(TutorialStepOf(line));
    }
  }
  std::vector<std::string> missing, steps;
};

// Level 1's script, every step once and in its order (counter:step).
inline const std::vector<std::string>& LevelOneSteps() {
  static const std::vector<std::string> v = {"4:0", "5:0", "5:1", "6:0", "6:1", "8:0",  "8:1",  "8:2", "8:3",
                                             "8:4", "8:5", "8:6", "8:7", "8:8", "26:3", "26:4", "26:5"};
  return v;
}
