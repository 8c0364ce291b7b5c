// bench-deps: game
// The game itself, headless: milliseconds from exec to the first frame and to
// the first frame after the start-up (the logo's first), and the cost of a frame of a scripted title run (the
// logo's frames are subtracted: a run that stops after the logo is the
// baseline). Each figure is the median of several runs, with the spread.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;
constexpr int kLogoMs = 12000;
constexpr int kTitleMs = 60000;

struct Run {
  bool ok = false;
  double firstFrame = 0, firstPicture = 0;
  long frames = 0;
  double wallMs = 0, cpuMs = 0;
  double gameMs = 0;
  double startupCpu = 0;
};

double NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

// fromMs: game time after the start-up before the frames count.
Run RunGame(const fs::path& work, const std::string& script, int fromMs) {
  Run r;
  fs::remove_all(work);
  fs::create_directories(work / "data");
  { std::ofstream(work / "script.txt") << script; }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TESSARINE_", 10) != 0) env.emplace_back(*e);
  env.push_back("TESSARINE_BACKEND=headless");
  env.push_back("TESSARINE_SCRIPT=" + (work / "script.txt").string());
  env.push_back("TESSARINE_DATA_HOME=" + (work / "data").string());
  env.push_back("TESSARINE_TIMING_FROM=" + std::to_string(fromMs));
  const std::string errPath = (work / "err.txt").string();
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char exe[] = TESS_GAME_EXE;
  char* argv[] = {exe, nullptr};
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "TESSARINE_TIMING=%.0f", NowNs());
  env.emplace_back(stamp);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe, &files, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return r;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  std::ifstream in(errPath);
  std::string line;
  int seen = 0;
  while (std::getline(in, line)) {
    double a = 0, b = 0, c = 0, d = 0, g = 0;
    long n = 0;
    if (line.rfind("timing: first frame after", 0) != 0 &&
        std::sscanf(line.c_str(), "timing: first frame %lf ms", &a) == 1) {
      r.firstFrame = a;
      ++seen;
    } else if (std::sscanf(line.c_str(), "timing: first frame after start-up %lf ms after exec, %lf ms", &a, &b) == 2) {
      r.firstPicture = a;
      r.startupCpu = b;
      ++seen;
    } else if (std::sscanf(line.c_str(),
                           "timing: %ld frames after the first: %lf ms (%lf ms a frame), %lf ms of processor "
                           "time (%lf ms a frame), %lf ms of game time",
                           &n, &a, &b, &c, &d, &g) == 6) {
      r.frames = n;
      r.wallMs = a;
      r.cpuMs = c;
      r.gameMs = g;
      ++seen;
    }
  }
  r.ok = seen == 3;
  return r;
}

struct Stat {
  double median = 0, low = 0, high = 0;
};

Stat Of(std::vector<double> v) {
  Stat s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  s.low = v.front();
  s.high = v.back();
  return s;
}

void Print(const char* what, const Stat& s, const char* unit, int digits) {
  std::printf("%-44s %9.*f %s  (spread %.*f .. %.*f, %d runs)\n", what, digits, s.median, unit, digits, s.low, digits,
              s.high, kRuns);
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / ("tessarine-bench-" + std::to_string(getpid()));
  char title[96];
  std::snprintf(title, sizeof title, "wait %d\nwait %d\nquit\n", kLogoMs, kTitleMs);
  std::vector<double> first, startup, startupCpu, wall, cpu, speed;
  for (int i = 0; i < kRuns; ++i) {
    const Run r = RunGame(root / "title", title, kLogoMs);
    if (!r.ok || r.frames <= 0) {
      std::printf("headless title run failed\n");
      fs::remove_all(root);
      return 1;
    }
    first.push_back(r.firstFrame);
    startup.push_back(r.firstPicture);
    startupCpu.push_back(r.startupCpu);
    wall.push_back(r.wallMs / static_cast<double>(r.frames));
    cpu.push_back(r.cpuMs / static_cast<double>(r.frames));
    speed.push_back(r.gameMs / r.wallMs);
  }
  fs::remove_all(root);
  std::printf("\nHeadless game (%ld processors)\n", sysconf(_SC_NPROCESSORS_ONLN));
  Print("start-up: exec to the first frame", Of(first), "ms", 1);
  Print("start-up: exec to the first frame after start-up", Of(startup), "ms", 1);
  Print("start-up: processor time to that frame", Of(startupCpu), "ms", 1);
  Print("title run: ms a frame (wall clock)", Of(wall), "ms", 4);
  Print("title run: ms a frame (processor time)", Of(cpu), "ms", 4);
  Print("title run: times real time (wall clock)", Of(speed), "x", 0);
  return 0;
}
