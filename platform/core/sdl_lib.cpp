/*
 * Opens the SDL2 shared library at run time and fills a table of function pointers from it.
 * LoadSdl runs LoadOnce a single time for all threads, and a failure is kept, not retried.
 */
#include "platform/core/sdl_lib.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace qwin {
namespace {

SdlLib g_lib;
std::atomic<bool> g_loaded{false};
// Written only inside call_once and read after it, so it needs no lock.
std::string g_error;

void LoadOnce() {
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    g_error = std::string("SDL2 cannot be loaded: ") + (why ? why : "libSDL2-2.0.so.0 not found");
    return;
  }
  // Filled locally, so g_lib never holds a partial table.
  SdlLib lib;
  bool ok = true;
// After the first missing function ok skips the other lookups, so the error names that one.
#define QWIN_SDL_LOOKUP(name)                                                           \
  if (ok && !(lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, #name)))) { \
    g_error = "SDL2 lacks " #name;                                                      \
    ok = false;                                                                         \
  }
  QWIN_SDL_FUNCTIONS(QWIN_SDL_LOOKUP)
#undef QWIN_SDL_LOOKUP
  if (!ok) {
    dlclose(handle);
    return;
  }
  g_lib = lib;  // the library stays loaded for the rest of the run
  // The release store follows the copy: a thread that sees true also sees the full table.
  g_loaded.store(true, std::memory_order_release);
}

std::once_flag g_once;

}  // namespace

bool LoadSdl(std::string* pError) {
  std::call_once(g_once, LoadOnce);
  const bool loaded = SdlLoaded();
  if (!loaded && pError) *pError = g_error;
  return loaded;
}

bool SdlLoaded() { return g_loaded.load(std::memory_order_acquire); }

const SdlLib& Sdl() {
  std::string error;
  if (!LoadSdl(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  return g_lib;
}

}  // namespace qwin
