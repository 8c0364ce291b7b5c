// levelplayer: reads the game's query answers on standard input and writes
// its live script on standard output (run_levels.sh joins the two). The
// report goes to the file given with --report and to standard error.
//
//   levelplayer [--career FIRST LAST | --casual FIRST LAST] [--dev-start]
//               [--report FILE] [--verbose]
//               [--save-at MS [--exit-after-save]] [--continue] [--open-career]
//
// --save-at MS saves the level in play by Save and Quit once its level time
// reaches MS and continues it from the title with a player that remembers
// nothing of it; with --exit-after-save the game exits on the title instead
// (a later run with --continue goes on from the save).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "Link.h"
#include "Player.h"

namespace {

std::string Seconds(long long ms) {
  char s[32];
  std::snprintf(s, sizeof s, "%lld.%01lld", ms / 1000, (ms % 1000) / 100);
  return s;
}

std::string Table(const std::vector<lp::LevelResult>& results) {
  std::ostringstream out;
  out << "| level | result | level time (s) | expert time (s) | within expert | money at the end |\n";
  out << "|---|---|---|---|---|---|\n";
  for (const auto& r : results) {
    const bool expert = r.result == "passed" && r.expertS > 0 && r.levelMs <= r.expertS * 1000;
    out << "| " << r.level << " | " << r.result << " | " << Seconds(r.levelMs) << " | " << r.expertS << " | "
        << (expert ? "yes" : "no") << " | " << r.money << " |\n";
  }
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  lp::PlayerOptions opt;
  std::string report;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--career" || a == "--casual") && i + 2 < argc) {
      opt.casual = a == "--casual";
      opt.first = std::atoi(argv[++i]);
      opt.last = std::atoi(argv[++i]);
    } else if (a == "--dev-start") {
      opt.devStart = true;
    } else if (a == "--report" && i + 1 < argc) {
      report = argv[++i];
    } else if (a == "--verbose") {
      opt.verbose = true;
    } else if (a == "--save-at" && i + 1 < argc) {
      opt.saveAtMs = std::atoll(argv[++i]);
    } else if (a == "--exit-after-save") {
      opt.exitAfterSave = true;
    } else if (a == "--open-career") {
      opt.openCareer = true;
    } else if (a == "--continue") {
      opt.continueSaved = true;
    } else {
      std::cerr << "levelplayer: unknown argument " << a << "\n";
      return 2;
    }
  }
  // A run that continues a save does not save again.
  if (opt.continueSaved) opt.saveAtMs = 0;
  lp::Link link;
  lp::Player player(link, opt);
  bool finished = player.Run();
  std::vector<lp::LevelResult> results = player.Results();
  const bool saved = player.Saved();
  if (saved && !opt.exitAfterSave && link.Alive()) {
    // A new player goes on from the save: nothing of the first one's memory.
    lp::PlayerOptions next = opt;
    next.saveAtMs = 0;
    next.continueSaved = true;
    next.first = player.SavedLevel();
    lp::Player second(link, next);
    finished = second.Run();
    results.insert(results.end(), second.Results().begin(), second.Results().end());
  }
  const std::string table = Table(results);
  std::cerr << table;
  if (!report.empty()) {
    std::ofstream f(report);
    f << table;
  }
  int passed = 0;
  for (const auto& r : results)
    if (r.result == "passed") ++passed;
  if (opt.exitAfterSave && opt.saveAtMs > 0) {
    // This run ends at the save: it passed what came before it.
    if (!saved) std::cerr << "levelplayer: the level ended before its save point\n";
    return saved && static_cast<size_t>(passed) == results.size() ? 0 : 1;
  }
  const int wanted = opt.last - opt.first + 1;
  if (!finished) std::cerr << "levelplayer: the game stopped before the last level ended\n";
  return finished && passed == wanted ? 0 : 1;
}
