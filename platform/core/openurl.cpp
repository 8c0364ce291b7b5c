/*
 * Turns requests to open a link or start a program into a call of the one installed launcher. Each
 * request is checked first, then recorded under g_lock, then passed to Launch, so a refused one
 * leaves the last record as it was. DesktopLauncher is the launcher here that starts a real
 * process, with a detached thread waiting for its end.
 */
#include "platform/core/openurl.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "platform/core/backend.h"

extern char** environ;

namespace qwin {
namespace {
std::mutex g_lock;
std::string g_last;
std::vector<std::string> g_lastProgram;
ProgramLauncher g_launcher;

bool HasPrefix(const std::string& s, const char* p) { return strncasecmp(s.c_str(), p, std::strlen(p)) == 0; }

bool SpawnDetached(std::vector<std::string> args) {
  std::vector<char*> argv;
  // The pointers lead into args, the function's own copy, which outlives the spawn call.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  // Reaped in the background so that no zombie is left behind.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}
bool Launch(const std::vector<std::string>& argv) {
  ProgramLauncher launcher;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    // Copied out so that the launcher runs without g_lock and may itself call functions that take
    // it.
    launcher = g_launcher;
  }
  return launcher ? launcher(argv) : true;
}
}  // namespace

void SetProgramLauncher(ProgramLauncher launcher) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_launcher = std::move(launcher);
}

bool DesktopLauncher(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  if (IsHeadless()) return true;
  return SpawnDetached(argv);
}

bool IsOpenableUrl(const std::string& sUrl) {
  if (sUrl.empty() || sUrl.size() > 4096) return false;
  // Unsigned, so UTF-8 bytes from 128 up pass instead of comparing as negative.
  for (unsigned char c : sUrl) {
    if (c < 32 || c == 127) return false;
  }
  return HasPrefix(sUrl, "http://") || HasPrefix(sUrl, "https://") || HasPrefix(sUrl, "mailto:") ||
         HasPrefix(sUrl, "file:") || sUrl[0] == '/';
}

bool OpenUrl(const std::string& sUrl) {
  if (!IsOpenableUrl(sUrl)) return false;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_last = sUrl;
  }
  return Launch({"xdg-open", sUrl});
}

bool SpawnProgram(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  // A NUL inside would cut the argument short as a C string: "a\0b" would arrive as "a".
  for (const std::string& a : argv)
    if (a.find('\0') != std::string::npos) return false;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_lastProgram = argv;
  }
  return Launch(argv);
}

std::vector<std::string> LastSpawnedProgram() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_lastProgram;
}

std::string LastOpenedUrl() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_last;
}

}  // namespace qwin
