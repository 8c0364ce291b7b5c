#include "platform/core/openurl.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <mutex>
#include <strings.h>
#include <thread>

#include "platform/core/backend.h"

extern char** environ;

namespace qwin {
namespace {
std::mutex g_lock;
std::string g_last;

bool HasPrefix(const std::string& s, const char* p) { return strncasecmp(s.c_str(), p, std::strlen(p)) == 0; }
}  // namespace

bool IsOpenableUrl(const std::string& sUrl) {
  if (sUrl.empty() || sUrl.size() > 4096) return false;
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
  if (IsHeadless()) return true;
  std::string prog = "xdg-open";
  std::string arg = sUrl;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped in the background so that no zombie is left behind.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

std::string LastOpenedUrl() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_last;
}

}  // namespace qwin
