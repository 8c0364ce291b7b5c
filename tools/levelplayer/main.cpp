// levelplayer: reads the game's query answers on standard input and writes
// its live script on standard output (run_levels.sh joins the two). The
// report goes to the file given with --report and to standard error.
//
//   levelplayer [--career FIRST LAST | --casual FIRST LAST] [--dev-start]
//               [--report FILE] [--verbose]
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
    } else {
      std::cerr << "levelplayer: unknown argument " << a << "\n";
      return 2;
    }
  }
  lp::Link link;
  lp::Player player(link, opt);
  const bool finished = player.Run();
  const std::string table = Table(player.Results());
  std::cerr << table;
  if (!report.empty()) {
    std::ofstream f(report);
    f << table;
  }
  int passed = 0;
  for (const auto& r : player.Results())
    if (r.result == "passed") ++passed;
  const int wanted = opt.last - opt.first + 1;
  if (!finished) std::cerr << "levelplayer: the game stopped before the last level ended\n";
  return finished && passed == wanted ? 0 : 1;
}
