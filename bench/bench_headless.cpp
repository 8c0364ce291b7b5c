// bench-deps: game
// The game itself, headless: milliseconds from exec to the first frame and to
// the first frame after the start-up (the logo's first), and the cost of a frame of a scripted title run (the
// logo's frames are subtracted: a run that stops after the logo is the
// baseline), and its peak resident memory. Then the real window under Xvfb
// (when it is installed): processor time of a frame, all threads. Each figure
// is the median of several runs, with the spread.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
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
  double peakMb = 0;
  double totalMs = 0;     // exec to the exit
  int constructions = 0;  // developer constructions the level accepted
};

double NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

// fromMs: game time after the start-up before the frames count. With a
// display (window) the game runs in a real window for stopAfterMs and is
// then asked to close (SIGINT), without a script.
Run RunGame(const fs::path& work, const std::string& script, int fromMs, const std::string& display = "",
            int stopAfterMs = 0) {
  Run r;
  fs::remove_all(work);
  fs::create_directories(work / "data");
  { std::ofstream(work / "script.txt") << script; }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TESSARINE_", 10) != 0) env.emplace_back(*e);
  if (display.empty()) {
    env.push_back("TESSARINE_BACKEND=headless");
    env.push_back("TESSARINE_SCRIPT=" + (work / "script.txt").string());
  } else {
    env.push_back("DISPLAY=" + display);
  }
  env.push_back("TESSARINE_DATA_HOME=" + (work / "data").string());
  env.push_back("TESSARINE_TIMING_FROM=" + std::to_string(fromMs));
  env.push_back("TESSARINE_PLAY_TRACE=1");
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
  const double spawnNs = NowNs();
  const int rc = posix_spawn(&pid, exe, &files, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return r;
  if (stopAfterMs > 0) {
    timespec wait{stopAfterMs / 1000, (stopAfterMs % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
    kill(pid, SIGINT);
  }
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  r.totalMs = (NowNs() - spawnNs) / 1e6;
  r.peakMb = static_cast<double>(use.ru_maxrss) / 1024.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  std::ifstream in(errPath);
  std::string line;
  int seen = 0;
  while (std::getline(in, line)) {
    double a = 0, b = 0, c = 0, d = 0, g = 0;
    long n = 0;
    if (line.rfind("PLAY developer action", 0) == 0 && line.find(" done at ") != std::string::npos &&
        line.find("action 99") == std::string::npos)
      ++r.constructions;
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

// Xvfb on a free display for the window runs; 0 when it is not installed.
pid_t StartXvfb(std::string& display) {
  const char* paths[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
  const char* exe = nullptr;
  for (const char* p : paths)
    if (access(p, X_OK) == 0) exe = p;
  if (!exe) return 0;
  int n = 150 + static_cast<int>(getpid() % 100);
  while (n < 400 && fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) ++n;
  display = ":" + std::to_string(n);
  std::string screen = "1280x1024x24";
  char arg0[] = "Xvfb";
  char s1[] = "-screen", s2[] = "0";
  std::vector<char*> argv = {arg0, display.data(), s1, s2, screen.data(), nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe, &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return 0;
  for (int i = 0; i < 50 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(n)); ++i) {
    timespec t{0, 100000000L};
    nanosleep(&t, nullptr);
  }
  return pid;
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

// A career level entered by the developer start, its intro sign closed by a
// click; with build, a Cottage ordered on every lot of the player's that the
// workers and money allow. The frames count from kLevelFromMs for 10 s.
constexpr int kLevelFromMs = 11000;
std::string LevelScript(int level, bool build) {
  std::string s = "wait 3000\ncommand 49002 " + std::to_string(level) +
                  "\ncommand 40005\nwait 4000\nclick 512 542\nwait 3000\ncommand 42039\n";
  if (build)
    for (int plot : {0, 1, 2, 3, 5, 9, 10, 11, 12, 14, 15, 19, 22})
      s += "command 49001 " + std::to_string(plot * 100 + 22) + "\n";
  return s + "wait 11000\nquit\n";
}

struct Level {
  std::vector<double> cpuUs, peak;
  int constructions = 0;
  bool ok = true;
};

Level RunLevel(const fs::path& work, int level, bool build) {
  Level l;
  for (int i = 0; i < kRuns; ++i) {
    const Run r = RunGame(work, LevelScript(level, build), kLevelFromMs);
    if (!r.ok || r.frames <= 0) {
      l.ok = false;
      return l;
    }
    l.cpuUs.push_back(r.cpuMs * 1000.0 / static_cast<double>(r.frames));
    l.peak.push_back(r.peakMb);
    l.constructions = r.constructions;
  }
  return l;
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / ("tessarine-bench-" + std::to_string(getpid()));
  char title[96];
  std::snprintf(title, sizeof title, "wait %d\nwait %d\nquit\n", kLogoMs, kTitleMs);
  std::vector<double> first, startup, startupCpu, wall, cpu, speed, peak;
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
    peak.push_back(r.peakMb);
  }
  // Start and quit: a script that quits at once.
  std::vector<double> startQuit;
  for (int i = 0; i < kRuns; ++i) {
    const Run r = RunGame(root / "quit", "quit\n", 0);
    startQuit.push_back(r.totalMs);
  }
  const Level career4 = RunLevel(root / "career4", 4, false);
  const Level career35 = RunLevel(root / "career35", 35, true);
  // The real window: the logo and the title's first seconds, 12 s a run.
  std::vector<double> windowCpu;
  std::string display;
  const pid_t xvfb = StartXvfb(display);
  for (int i = 0; xvfb && i < 3; ++i) {
    const Run r = RunGame(root / "window", "", 2000, display, 12000);
    if (r.ok && r.frames > 0) windowCpu.push_back(r.cpuMs / static_cast<double>(r.frames));
  }
  if (xvfb) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  fs::remove_all(root);
  std::printf("\nHeadless game (%ld processors)\n", sysconf(_SC_NPROCESSORS_ONLN));
  Print("start-up: exec to the first frame", Of(first), "ms", 1);
  Print("start-up: exec to the first frame after start-up", Of(startup), "ms", 1);
  Print("start-up: processor time to that frame", Of(startupCpu), "ms", 1);
  Print("title run: ms a frame (wall clock)", Of(wall), "ms", 4);
  Print("title run: ms a frame (processor time)", Of(cpu), "ms", 4);
  Print("title run: times real time (wall clock)", Of(speed), "x", 0);
  Print("title run: peak resident memory (VmHWM)", Of(peak), "MB", 1);
  Print("start and quit: exec to the exit", Of(startQuit), "ms", 1);
  if (career4.ok)
    Print("career 4: us a frame (processor time)", Of(career4.cpuUs), "us", 1);
  else
    std::printf("career 4: the headless run failed\n");
  if (career35.ok) {
    char what[64];
    std::snprintf(what, sizeof what, "career 35, %d building: us a frame (processor)", career35.constructions);
    Print(what, Of(career35.cpuUs), "us", 1);
    Print("career 35: peak resident memory (VmHWM)", Of(career35.peak), "MB", 1);
  } else {
    std::printf("career 35: the headless run failed\n");
  }
  std::printf("(a frame is 17 ms of game time: 200x real time is at most 85 us a frame)\n");
  if (!xvfb)
    std::printf("window: skipped, Xvfb is not installed\n");
  else if (windowCpu.empty())
    std::printf("window: the runs under Xvfb %s failed\n", display.c_str());
  else
    std::printf("%-44s %9.3f ms  (spread %.3f .. %.3f, %zu runs)\n", "window (Xvfb): processor ms a frame, all threads",
                Of(windowCpu).median, Of(windowCpu).low, Of(windowCpu).high, windowCpu.size());
  return 0;
}
