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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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
  bool played = false;    // a level's play began
};

double NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

// fromMs: game time after the start-up before the frames count. With a
// display the game runs in a real window, without a script, until it is
// asked to close (SIGINT).
struct Started {
  pid_t pid = 0;
  double spawnNs = 0;
  std::string errPath;
};

// Starts the game; sleep: the settings file asks for the sleep pacing
// ([Internal] EnableSleep=1) instead of the spin.
// seedData: a data folder whose contents the run starts with.
// mirror: a display on which the headless, scripted run shows its frames in
// a real X11 window too (the window check's mirror; TESSARINE_WINDOW_CHECK).
Started StartGame(const fs::path& work, const std::string& script, int fromMs, const std::string& display, bool sleep,
                  const fs::path& seedData = {}, const std::string& mirror = "") {
  Started g;
  fs::remove_all(work);
  fs::create_directories(work / "data");
  if (!seedData.empty()) fs::copy(seedData, work / "data", fs::copy_options::recursive);
  { std::ofstream(work / "script.txt") << script; }
  if (sleep) {
    // Into the seed's settings file, when it has one, under its own [Internal].
    const fs::path ini = work / "data" / "Quorvane" / "Tessarine" / "Tessarine.ini";
    fs::create_directories(ini.parent_path());
    std::string text;
    if (std::ifstream in(ini); in) text.assign(std::istreambuf_iterator<char>(in), {});
    const size_t at = text.find("[Internal]\n");
    if (at == std::string::npos)
      text = "[Internal]\nEnableSleep=1\n" + text;
    else
      text.insert(at + 11, "EnableSleep=1\n");
    std::ofstream(ini) << text;
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TESSARINE_", 10) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0 &&
        std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0)
      env.emplace_back(*e);
  if (display.empty()) {
    env.push_back("TESSARINE_BACKEND=headless");
    env.push_back("TESSARINE_SCRIPT=" + (work / "script.txt").string());
    if (!mirror.empty()) {
      env.push_back("TESSARINE_WINDOW_CHECK=1");
      env.push_back("SDL_VIDEODRIVER=x11");
      env.push_back("DISPLAY=" + mirror);
    }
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
  g.spawnNs = NowNs();
  // SIGINT asks a window run to close: a bench started in the background
  // would hand it on ignored.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t deflt;
  sigemptyset(&deflt);
  sigaddset(&deflt, SIGINT);
  posix_spawnattr_setsigdefault(&attr, &deflt);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  const int rc = posix_spawn(&g.pid, exe, &files, &attr, argv, envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) g.pid = 0;
  g.errPath = errPath;
  return g;
}

// Waits for the game's end (asking it to close first when stop) and reads its report.
Run FinishGame(const Started& g, bool stop) {
  Run r;
  if (g.pid <= 0) return r;
  if (stop) kill(g.pid, SIGINT);
  int status = 0;
  rusage use{};
  wait4(g.pid, &status, 0, &use);
  r.totalMs = (NowNs() - g.spawnNs) / 1e6;
  r.peakMb = static_cast<double>(use.ru_maxrss) / 1024.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  std::ifstream in(g.errPath);
  std::string line;
  int seen = 0;
  while (std::getline(in, line)) {
    double a = 0, b = 0, c = 0, d = 0, g = 0;
    long n = 0;
    if (line.rfind("PLAY developer action", 0) == 0 && line.find(" done at ") != std::string::npos &&
        line.find("action 99") == std::string::npos)  // constructions, not hires
      ++r.constructions;
    if (line.rfind("PLAY sub-state 2 at", 0) == 0) r.played = true;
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

void SleepMs(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

Run RunGame(const fs::path& work, const std::string& script, int fromMs) {
  return FinishGame(StartGame(work, script, fromMs, "", false), false);
}

constexpr int kScreenW = 1280, kScreenH = 1024;  // Xvfb's screen
constexpr double kStartWaitMs = 100;             // the program's own wait before its window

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
  std::string screen = std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24";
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

// openbox on the display, when it is installed (a window manager as a desktop
// has one); 0 otherwise.
pid_t StartOpenbox(const std::string& display) {
  char exe[] = "/usr/bin/openbox";
  if (access(exe, X_OK) != 0) return 0;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
  env.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {exe, nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe, &files, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return 0;
  SleepMs(500);
  return pid;
}

void StopServer(pid_t p) {
  if (p <= 0) return;
  kill(p, SIGTERM);
  waitpid(p, nullptr, 0);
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
// click; with build, two hires of workers bought with the level's money
// (career 35: 5 workers become 8) and then a Cottage ordered on every lot of
// the player's that the workers and materials allow. The frames count from
// LevelFromMs for 10 s.
constexpr int kLevelFromMs = 11000, kHireWaitMs = 8000;
int LevelFromMs(bool build) { return kLevelFromMs + (build ? 2 * kHireWaitMs : 0); }
std::string LevelScript(int level, bool build) {
  std::string s = "wait 3000\ncommand 49002 " + std::to_string(level) +
                  "\ncommand 40005\nwait 4000\nclick 512 542\nwait 3000\ncommand 42039\n";
  if (build) {
    // Hire packages 1 (two workers) and 0 (one), each after the last arrived.
    for (int package : {1, 0})
      s += "command 49001 " + std::to_string(9910 + package) + "\nwait " + std::to_string(kHireWaitMs) + "\n";
    for (int plot : {0, 1, 2, 3, 5, 9, 10, 11, 12, 14, 15, 19, 22})
      s += "command 49001 " + std::to_string(plot * 100 + 22) + "\n";
  }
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
    const Run r = RunGame(work, LevelScript(level, build), LevelFromMs(build));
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

// Frame cost against running jobs: career 35 entered as above, its
// workers and materials granted by the developer route, then a Cottage
// ordered on each of the first n of the player's empty lots. The frames
// count from one second after the orders for 10 s: the trucks' drive, the
// job starts and the running jobs.
constexpr int kJobCounts[] = {0, 3, 6, 12};
constexpr int kJobPlots[] = {0, 1, 2, 3, 5, 9, 10, 11, 12, 14, 15, 19};
std::string JobsScript(int jobs) {
  std::string s = "wait 3000\ncommand 49002 35\ncommand 40005\nwait 4000\nclick 512 542\nwait 3000\ncommand 42039\n";
  s += "command 49001 9960\n";
  for (int i = 0; i < jobs; ++i) s += "command 49001 " + std::to_string(kJobPlots[i] * 100 + 22) + "\n";
  return s + "wait 11000\nquit\n";
}

struct Jobs {
  Level rows[std::size(kJobCounts)];
  // What one more job costs: runs with the fewest running jobs and with the
  // most, taken in turns; a frame's processor time only grows with what else
  // the machine does, so the fastest run of each is the figure. Rounds are
  // added until that slope holds still.
  std::vector<double> fewest, most;
  bool slopeOk = true, slopeSteady = false;
  double slope = 0;
};
constexpr size_t kSlopeFirst = 1, kSlopeLast = std::size(kJobCounts) - 1;
constexpr int kMinRounds = 5, kMaxRounds = 15;

Jobs RunJobs(const fs::path& work) {
  Jobs j;
  for (size_t i = 0; i < std::size(kJobCounts); ++i) {
    Level& l = j.rows[i];
    for (int r = 0; r < kRuns && l.ok; ++r) {
      const Run run = RunGame(work, JobsScript(kJobCounts[i]), kLevelFromMs);
      if (!run.ok || run.frames <= 0) {
        l.ok = false;
        break;
      }
      l.cpuUs.push_back(run.cpuMs * 1000.0 / static_cast<double>(run.frames));
      l.constructions = run.constructions;
    }
  }
  const int span = kJobCounts[kSlopeLast] - kJobCounts[kSlopeFirst];
  double last = 0;
  for (int i = 0; i < kMaxRounds && !j.slopeSteady; ++i) {
    const Run lo = RunGame(work, JobsScript(kJobCounts[kSlopeFirst]), kLevelFromMs);
    const Run hi = RunGame(work, JobsScript(kJobCounts[kSlopeLast]), kLevelFromMs);
    if (!lo.ok || !hi.ok || lo.frames <= 0 || hi.frames <= 0) {
      j.slopeOk = false;
      break;
    }
    j.fewest.push_back(lo.cpuMs * 1000.0 / static_cast<double>(lo.frames));
    j.most.push_back(hi.cpuMs * 1000.0 / static_cast<double>(hi.frames));
    j.slope =
        (*std::min_element(j.most.begin(), j.most.end()) - *std::min_element(j.fewest.begin(), j.fewest.end())) / span;
    // Steady: above zero and within a tenth of the round before.
    j.slopeSteady = i + 1 >= kMinRounds && j.slope > 0 && std::fabs(j.slope - last) <= 0.1 * j.slope;
    last = j.slope;
  }
  return j;
}

// A frame is 17 ms of game time.
double RealTimes(double usFrame) { return usFrame > 0 ? 17000.0 / usFrame : 0; }

void PrintFrameCost(const char* what, const Stat& s) {
  std::printf("%-44s %9.1f us  %5.0fx real time  (spread %.1f .. %.1f)\n", what, s.median, RealTimes(s.median), s.low,
              s.high);
}

// The four frame costs against the goal, and the cost against running jobs.
void PrintFrameCosts(const Stat& title, const Level& career4, const Level& career35, const Jobs& jobs) {
  std::printf("\nFrame cost, headless (processor time; goal: 85 us a frame, 200x real time)\n");
  PrintFrameCost("title", title);
  if (career4.ok) PrintFrameCost("career 4", Of(career4.cpuUs));
  if (career35.ok) PrintFrameCost("career 35 with its constructions", Of(career35.cpuUs));
  const Level& six = jobs.rows[2];
  if (six.ok) PrintFrameCost("career 35 mid-level, 6 jobs running", Of(six.cpuUs));
  std::printf("\nCost against running jobs (career 35, %d runs each)\n", kRuns);
  double base = 0;
  for (size_t i = 0; i < std::size(kJobCounts); ++i) {
    const Level& l = jobs.rows[i];
    if (!l.ok) {
      std::printf("%2d jobs: the headless run failed\n", kJobCounts[i]);
      continue;
    }
    const Stat st = Of(l.cpuUs);
    if (i == 0) base = st.median;
    std::printf("%2d jobs (%2d accepted): %8.1f us a frame  %5.0fx real time", kJobCounts[i], l.constructions,
                st.median, RealTimes(st.median));
    if (i > 0 && kJobCounts[i] > 0) std::printf("  %5.1f us a job", (st.median - base) / kJobCounts[i]);
    std::printf("  (spread %.1f .. %.1f)\n", st.low, st.high);
  }
  // The first jobs also pay for what any job brings once (its pictures'
  // first decodes, its sounds' first plays): the slope from the fewest jobs
  // to the most is what one more job costs.
  if (!jobs.slopeOk || jobs.fewest.empty()) {
    std::printf("each job beyond %d, up to %d: the runs failed\n", kJobCounts[kSlopeFirst], kJobCounts[kSlopeLast]);
    return;
  }
  if (jobs.slope > 0)
    std::printf("each job beyond %d, up to %d: %5.2f us a frame  (the fastest of %zu runs each%s)\n",
                kJobCounts[kSlopeFirst], kJobCounts[kSlopeLast], jobs.slope, jobs.fewest.size(),
                jobs.slopeSteady ? "" : ", not yet steady");
  else
    std::printf("each job beyond %d, up to %d: under the noise of %zu runs each\n", kJobCounts[kSlopeFirst],
                kJobCounts[kSlopeLast], jobs.fewest.size());
}

bool HasExe(const char* path) { return access(path, X_OK) == 0; }

// Runs xdotool on the display; its standard output goes to out when given.
void Xdotool(const std::string& display, std::vector<std::string> args, const std::string& out = "") {
  std::vector<char*> argv;
  static char name[] = "xdotool";
  argv.push_back(name);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> keep;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) keep.emplace_back(*e);
  keep.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  for (std::string& e : keep) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, "/usr/bin/xdotool", &files, nullptr, argv.data(), envp.data()) == 0) waitpid(pid, nullptr, 0);
  posix_spawn_file_actions_destroy(&files);
}

// A left click at a point of the game's picture: the game's window is
// found by its title, and the picture fills it (full screen, no menu bar)
// scaled to fit with its aspect kept, as the window shows it.
void ClickAt(const std::string& display, const fs::path& work, int x, int y) {
  const std::string geometry = (work / "geometry.txt").string();
  Xdotool(display, {"search", "--name", "^Tessarine$", "getwindowgeometry", "--shell"}, geometry);
  std::ifstream in(geometry);
  std::string line;
  int wx = 0, wy = 0, ww = 1024, wh = 768;
  while (std::getline(in, line)) {
    std::sscanf(line.c_str(), "X=%d", &wx);
    std::sscanf(line.c_str(), "Y=%d", &wy);
    std::sscanf(line.c_str(), "WIDTH=%d", &ww);
    std::sscanf(line.c_str(), "HEIGHT=%d", &wh);
  }
  const double scale = std::min(ww / 1024.0, wh / 768.0);
  const double left = static_cast<double>((ww - std::lround(1024 * scale)) / 2);
  const double top = static_cast<double>((wh - std::lround(768 * scale)) / 2);
  const int ox = wx + static_cast<int>(left + (x + 0.5) * scale), oy = wy + static_cast<int>(top + (y + 0.5) * scale);
  // The pointer rests a moment before the press, as a hand's would.
  Xdotool(display, {"mousemove", std::to_string(ox), std::to_string(oy)});
  SleepMs(200);
  Xdotool(display, {"click", "1"});
}

// The window's processor time a frame, all threads, for the title and a
// level, with the spin and the sleep pacing.
struct Windows {
  enum { kTitleSpin, kTitleSleep, kLevelSpin, kLevelSleep, kCases };
  bool xvfb = false, xdotool = false, openbox = false;
  std::vector<double> ms[kCases];
  int failed[kCases] = {};
  std::vector<double> first, firstPicture;  // exec to the first frame, to the first after start-up
  std::vector<double> titlePeak;            // the title with EnableSleep=1, to its end

  void Print() const {
    static const char* names[kCases] = {"window, title, spin: ms a frame", "window, title, EnableSleep=1: ms a frame",
                                        "window, level 1, spin: ms a frame",
                                        "window, level 1, EnableSleep=1: ms a frame"};
    if (!xvfb) {
      std::printf("window: skipped, Xvfb is not installed\n");
      return;
    }
    std::printf("\nReal window under Xvfb (%dx%d, %s; processor time of all threads)\n", kScreenW, kScreenH,
                openbox ? "openbox" : "no window manager");
    for (int c = 0; c < kCases; ++c) {
      if ((c == kLevelSpin || c == kLevelSleep) && !xdotool) {
        std::printf("%s: skipped, xdotool is not installed\n", names[c]);
        continue;
      }
      if (ms[c].empty()) {
        std::printf("%s: the runs failed\n", names[c]);
        continue;
      }
      const Stat st = Of(ms[c]);
      std::printf("%-44s %9.3f ms  (spread %.3f .. %.3f, %zu runs%s)\n", names[c], st.median, st.low, st.high,
                  ms[c].size(), failed[c] ? ", some failed" : "");
    }
    // The start's own wait (the program waits 100 ms before its window) is
    // in every figure from the exec: named apart.
    auto row = [](const char* what, const std::vector<double>& v, double less) {
      if (v.empty()) return;
      const Stat st = Of(v);
      std::printf("%-44s %9.1f ms  (%.1f less the start's own %.0f ms wait; spread %.1f .. %.1f, %zu runs)\n", what,
                  st.median, st.median - less, less, st.low, st.high, v.size());
    };
    row("window: exec to the first picture", first, kStartWaitMs);
    row("window: exec to the first after start-up", firstPicture, kStartWaitMs);
    if (!titlePeak.empty()) {
      const Stat st = Of(titlePeak);
      std::printf("%-44s %9.1f MB  (spread %.1f .. %.1f, %zu runs)\n", "window, title 60 s, EnableSleep=1: peak",
                  st.median, st.low, st.high, titlePeak.size());
    }
  }
};

// Wall-clock milliseconds after the start of the clicks that bring a new
// player from the logo to career level 1 (as tests/app/new_player_start.txt
// does): the logo, Play Career, the globe's Play, the intro sign's Continue.
struct Click {
  int atMs, x, y;
};
// The Continue is clicked twice: a click while the sign still falls in is
// lost, and one after it has gone lands on grass.
constexpr Click kToLevel1[] = {
    {3500, 512, 384}, {12000, 287, 721}, {31500, 612, 746}, {37000, 512, 542}, {39500, 512, 542}};
// The title runs a minute after its logo.
constexpr int kWindowTitleFromMs = 12000, kWindowLevelFromMs = 42000, kWindowRunMs = 72000;
constexpr int kWindowRounds = 2;

Windows RunWindows(const fs::path& root) {
  Windows w;
  w.xdotool = HasExe("/usr/bin/xdotool");
  std::string displays[Windows::kCases];
  pid_t servers[Windows::kCases] = {};
  w.xvfb = true;
  pid_t managers[Windows::kCases] = {};
  for (int c = 0; c < Windows::kCases && w.xvfb; ++c) w.xvfb = (servers[c] = StartXvfb(displays[c])) != 0;
  for (int c = 0; c < Windows::kCases && w.xvfb; ++c) w.openbox = (managers[c] = StartOpenbox(displays[c])) != 0;
  for (int round = 0; w.xvfb && round < kWindowRounds; ++round) {
    Started games[Windows::kCases];
    for (int c = 0; c < Windows::kCases; ++c) {
      const bool level = c == Windows::kLevelSpin || c == Windows::kLevelSleep;
      if (level && !w.xdotool) continue;
      const bool sleep = c == Windows::kTitleSleep || c == Windows::kLevelSleep;
      games[c] = StartGame(root / ("window" + std::to_string(c)), "", level ? kWindowLevelFromMs : kWindowTitleFromMs,
                           displays[c], sleep);
    }
    const double start = NowNs();
    auto waitUntil = [&](int ms) {
      const double left = ms - (NowNs() - start) / 1e6;
      if (left > 0) SleepMs(static_cast<int>(left));
    };
    for (const Click& k : kToLevel1) {
      waitUntil(k.atMs);
      for (int c : {Windows::kLevelSpin, Windows::kLevelSleep})
        if (games[c].pid > 0) ClickAt(displays[c], root / ("window" + std::to_string(c)), k.x, k.y);
    }
    waitUntil(kWindowRunMs);
    for (int c = 0; c < Windows::kCases; ++c) {
      if (games[c].pid <= 0) continue;
      const Run r = FinishGame(games[c], true);
      const bool level = c == Windows::kLevelSpin || c == Windows::kLevelSleep;
      if (r.ok && r.frames > 0 && (!level || r.played)) {
        w.ms[c].push_back(r.cpuMs / static_cast<double>(r.frames));
        w.first.push_back(r.firstFrame);
        w.firstPicture.push_back(r.firstPicture);
        if (c == Windows::kTitleSleep) w.titlePeak.push_back(r.peakMb);
      } else {
        ++w.failed[c];
      }
    }
  }
  for (pid_t p : managers) StopServer(p);
  for (pid_t p : servers) StopServer(p);
  return w;
}

// Peak resident memory on three roads: the title (its first screens and ten
// seconds of the demo town), career 35 by the developer start with its
// constructions, and career 35 continued from a save in its middle through
// the title and the mode dialog, as a player does. Then the pictures the
// title decodes after its first minute.
struct MemoryRoads {
  enum { kTitle, kCareer, kContinued, kRoads };
  std::vector<double> peak[kRoads];
  bool failed[kRoads] = {};
  std::vector<double> decodes, again;  // a game second
  bool decodesFailed = false;
  // The same roads (the title a minute long) with EnableSleep=1, the
  // headless run's frames shown in an X11 window under Xvfb as well.
  bool xvfb = false, openbox = false;
  std::vector<double> window[kRoads];
  bool windowFailed[kRoads] = {};
};

// The save the continued road starts from: career 35 built on, then the
// in-game menu's Save and Quit and Quit to Title.
std::string SaveScript() {
  std::string s = LevelScript(35, true);
  s.resize(s.size() - std::string("quit\n").size());
  return s + "command 40019\nwait 2000\ncommand 44092\nwait 3000\ncommand 44088\nwait 6000\nquit\n";
}

constexpr int kDecodeFromMs = kLogoMs + 60000, kDecodeMs = 60000;

// Picture decodes in the counted frames of a run's report (all, and of
// pictures decoded before); false without that line.
bool ReadDecodes(const std::string& errPath, long& all, long& again) {
  std::ifstream in(errPath);
  std::string line;
  while (std::getline(in, line))
    if (std::sscanf(line.c_str(), "timing: %ld picture decodes (%ld of pictures decoded before)", &all, &again) == 2)
      return true;
  return false;
}

constexpr int kWindowRoadRuns = 3;
const char kToTitle[] = "wait 1500\nkey SPACE\nwait 1500\nkey SPACE\n";

// Three displays, one a road, each road's runs side by side.
void RunWindowRoads(const fs::path& root, const fs::path& seed, bool haveSave, const std::string& continued,
                    MemoryRoads& m) {
  std::string displays[MemoryRoads::kRoads];
  pid_t servers[MemoryRoads::kRoads] = {}, managers[MemoryRoads::kRoads] = {};
  m.xvfb = true;
  for (int r = 0; r < MemoryRoads::kRoads && m.xvfb; ++r) m.xvfb = (servers[r] = StartXvfb(displays[r])) != 0;
  for (int r = 0; r < MemoryRoads::kRoads && m.xvfb; ++r) m.openbox = (managers[r] = StartOpenbox(displays[r])) != 0;
  const std::string scripts[MemoryRoads::kRoads] = {std::string(kToTitle) + "wait 60000\nquit\n", LevelScript(35, true),
                                                    continued};
  for (int i = 0; m.xvfb && i < kWindowRoadRuns; ++i) {
    Started games[MemoryRoads::kRoads];
    for (int r = 0; r < MemoryRoads::kRoads; ++r) {
      if (r == MemoryRoads::kContinued && !haveSave) continue;
      games[r] = StartGame(root / ("window-road" + std::to_string(r)), scripts[r], 0, "", true,
                           r == MemoryRoads::kContinued ? seed : fs::path(), displays[r]);
    }
    for (int r = 0; r < MemoryRoads::kRoads; ++r) {
      if (games[r].pid <= 0) {
        m.windowFailed[r] = true;
        continue;
      }
      const Run run = FinishGame(games[r], false);
      if (run.ok && (r == MemoryRoads::kTitle || run.played))
        m.window[r].push_back(run.peakMb);
      else
        m.windowFailed[r] = true;
    }
  }
  for (pid_t p : managers) StopServer(p);
  for (pid_t p : servers) StopServer(p);
}

MemoryRoads RunMemoryRoads(const fs::path& root) {
  MemoryRoads m;
  const std::string title = std::string(kToTitle) + "wait 10000\nquit\n";
  const std::string continued =
      std::string(kToTitle) + "wait 2000\ncommand 24201\nwait 3000\ncommand 24100\nwait 12000\nquit\n";
  const fs::path seed = root / "save" / "data";
  const Run saved = RunGame(root / "save", SaveScript(), 0);
  const bool haveSave = saved.ok && saved.played;
  for (int i = 0; i < kRuns; ++i) {
    Run r = RunGame(root / "road-title", title, 0);
    if (r.ok)
      m.peak[MemoryRoads::kTitle].push_back(r.peakMb);
    else
      m.failed[MemoryRoads::kTitle] = true;
    r = RunGame(root / "road-career", LevelScript(35, true), 0);
    if (r.ok && r.played)
      m.peak[MemoryRoads::kCareer].push_back(r.peakMb);
    else
      m.failed[MemoryRoads::kCareer] = true;
    if (haveSave) {
      r = FinishGame(StartGame(root / "road-continued", continued, 0, "", false, seed), false);
      if (r.ok && r.played)
        m.peak[MemoryRoads::kContinued].push_back(r.peakMb);
      else
        m.failed[MemoryRoads::kContinued] = true;
    } else {
      m.failed[MemoryRoads::kContinued] = true;
    }
    char script[96];
    std::snprintf(script, sizeof script, "wait %d\nwait %d\nquit\n", kDecodeFromMs, kDecodeMs);
    const Started g = StartGame(root / "decodes", script, kDecodeFromMs, "", false);
    const std::string errPath = g.errPath;
    r = FinishGame(g, false);
    long all = 0, againN = 0;
    if (r.ok && r.gameMs > 0 && ReadDecodes(errPath, all, againN)) {
      m.decodes.push_back(static_cast<double>(all) * 1000.0 / r.gameMs);
      m.again.push_back(static_cast<double>(againN) * 1000.0 / r.gameMs);
    } else {
      m.decodesFailed = true;
    }
  }
  RunWindowRoads(root, seed, haveSave, continued, m);
  return m;
}

void PrintMemoryRoads(const MemoryRoads& m) {
  static const char* names[MemoryRoads::kRoads] = {"memory, title: peak resident (VmHWM)",
                                                   "memory, career 35 built on: peak resident",
                                                   "memory, career 35 continued: peak resident"};
  std::printf("\nPeak memory by road (goal: under 40 MB each)\n");
  for (int r = 0; r < MemoryRoads::kRoads; ++r) {
    if (m.peak[r].empty()) {
      std::printf("%s: the runs failed\n", names[r]);
      continue;
    }
    const Stat st = Of(m.peak[r]);
    std::printf("%-44s %9.1f MB  (spread %.1f .. %.1f, %zu runs%s)\n", names[r], st.median, st.low, st.high,
                m.peak[r].size(), m.failed[r] ? ", some failed" : "");
  }
  static const char* windowNames[MemoryRoads::kRoads] = {"window, title after 60 s: peak resident",
                                                         "window, career 35 built on: peak resident",
                                                         "window, career 35 continued: peak resident"};
  if (!m.xvfb) {
    std::printf("window roads: skipped, Xvfb is not installed\n");
  } else {
    std::printf(
        "In a window (X11 under Xvfb %dx%d, %s, EnableSleep=1; the headless script's frames shown in it; "
        "goal: under 45 MB each)\n",
        kScreenW, kScreenH, m.openbox ? "openbox" : "no window manager");
    for (int r = 0; r < MemoryRoads::kRoads; ++r) {
      if (m.window[r].empty()) {
        std::printf("%s: the runs failed\n", windowNames[r]);
        continue;
      }
      const Stat st = Of(m.window[r]);
      std::printf("%-44s %9.1f MB  (spread %.1f .. %.1f, %zu runs%s)\n", windowNames[r], st.median, st.low, st.high,
                  m.window[r].size(), m.windowFailed[r] ? ", some failed" : "");
    }
  }
  if (m.decodes.empty()) {
    std::printf("title after its first minute: the runs failed\n");
    return;
  }
  // A picture decoded for the first time, and one decoded again after its
  // frames were let go.
  std::vector<double> first;
  for (size_t i = 0; i < m.decodes.size(); ++i) first.push_back(m.decodes[i] - m.again[i]);
  const Stat once = Of(first), again = Of(m.again);
  std::printf("%-44s %9.3f     (spread %.3f .. %.3f, %zu runs%s)\n", "title after 1 min: first decodes a game second",
              once.median, once.low, once.high, first.size(), m.decodesFailed ? ", some failed" : "");
  std::printf("%-44s %9.3f     (spread %.3f .. %.3f; goal 0)\n", "title after 1 min: repeated decodes a game second",
              again.median, again.low, again.high);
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
  const Jobs jobs = RunJobs(root / "jobs");
  // The real window under Xvfb, four games side by side, each on a display
  // of its own: the title (after the logo and its wipe) and career level 1
  // reached by clicks (xdotool), each with the spin pacing and with the sleep.
  Windows windows = RunWindows(root);
  const MemoryRoads roads = RunMemoryRoads(root);
  fs::remove_all(root);
  std::printf("\nHeadless game (%ld processors)\n", sysconf(_SC_NPROCESSORS_ONLN));
  Print("start-up: exec to the first frame", Of(first), "ms", 1);
  Print("start-up: exec to the first frame after start-up", Of(startup), "ms", 1);
  Print("start-up: processor time to that frame", Of(startupCpu), "ms", 1);
  Print("title run: ms a frame (wall clock)", Of(wall), "ms", 4);
  Print("title run: ms a frame (processor time)", Of(cpu), "ms", 4);
  std::vector<double> cpuUs;
  for (double c : cpu) cpuUs.push_back(c * 1000.0);
  Print("title: us a frame (processor time)", Of(cpuUs), "us", 1);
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
  PrintFrameCosts(Of(cpuUs), career4, career35, jobs);
  windows.Print();
  PrintMemoryRoads(roads);
  return 0;
}
