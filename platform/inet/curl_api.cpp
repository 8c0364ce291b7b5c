#include "platform/inet/curl_api.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace qwin::detail {
namespace {

// Atomic because it may be read while another thread is still inside the one-time opening.
std::atomic<bool> g_opened{false};

CURLcode NoGlobalInit(long) { return CURLE_FAILED_INIT; }
CURL* NoEasyInit() { return nullptr; }
CURLcode NoEasyCall(CURL*, CURLoption, ...) { return CURLE_FAILED_INIT; }
CURLcode NoEasyInfo(CURL*, CURLINFO, ...) { return CURLE_FAILED_INIT; }
CURLcode NoPerform(CURL*) { return CURLE_FAILED_INIT; }
void NoEasyCleanup(CURL*) {}
CURLM* NoMultiInit() { return nullptr; }
CURLMcode NoMultiHandle(CURLM*, CURL*) { return CURLM_BAD_HANDLE; }
// Zeroing the count lets a loop that waits for running transfers come to an end.
CURLMcode NoMultiPerform(CURLM*, int* running) {
  if (running) *running = 0;
  return CURLM_BAD_HANDLE;
}
CURLMsg* NoInfoRead(CURLM*, int* queued) {
  if (queued) *queued = 0;
  return nullptr;
}
CURLMcode NoPoll(CURLM*, curl_waitfd[], unsigned int, int, int*) { return CURLM_BAD_HANDLE; }
CURLMcode NoMulti(CURLM*) { return CURLM_BAD_HANDLE; }
// Returns the list it was given, so a caller that assigns the result back keeps its pointer.
curl_slist* NoAppend(curl_slist* list, const char*) { return list; }
void NoFreeAll(curl_slist*) {}

// Filled by position, so the order must follow the fields of CurlApi. Two stubs appear twice
// because the functions they replace share a signature.
constexpr CurlApi kMissing = {NoGlobalInit, NoEasyInit,    NoEasyCall,    NoEasyInfo,     NoPerform,  NoEasyCleanup,
                              NoMultiInit,  NoMultiHandle, NoMultiHandle, NoMultiPerform, NoInfoRead, NoPoll,
                              NoMulti,      NoMulti,       NoAppend,      NoFreeAll};

template <class F>
bool Take(void* lib, const char* name, F& out) {
  // out is left alone when the name is not found.
  void* p = dlsym(lib, name);
  if (!p) return false;
  out = reinterpret_cast<F>(p);
  return true;
}

CurlApi Open() {
  void* lib = nullptr;
  // The first name that opens wins. RTLD_NOW brings unresolved symbols to light here rather than
  // at a later call, and RTLD_LOCAL keeps the library's symbols from serving other libraries.
  for (const char* name : {"libcurl.so.4", "libcurl.so", "libcurl-gnutls.so.4"})
    if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
  if (!lib) {
    std::fprintf(stderr, "tessarine: libcurl cannot be opened: online requests fail\n");
    return kMissing;
  }
  CurlApi api = {};
  const bool ok =
      Take(lib, "curl_global_init", api.global_init) && Take(lib, "curl_easy_init", api.easy_init) &&
      Take(lib, "curl_easy_setopt", api.easy_setopt) && Take(lib, "curl_easy_getinfo", api.easy_getinfo) &&
      Take(lib, "curl_easy_perform", api.easy_perform) && Take(lib, "curl_easy_cleanup", api.easy_cleanup) &&
      Take(lib, "curl_multi_init", api.multi_init) && Take(lib, "curl_multi_add_handle", api.multi_add_handle) &&
      Take(lib, "curl_multi_remove_handle", api.multi_remove_handle) &&
      Take(lib, "curl_multi_perform", api.multi_perform) && Take(lib, "curl_multi_info_read", api.multi_info_read) &&
      Take(lib, "curl_multi_poll", api.multi_poll) && Take(lib, "curl_multi_wakeup", api.multi_wakeup) &&
      Take(lib, "curl_multi_cleanup", api.multi_cleanup) && Take(lib, "curl_slist_append", api.slist_append) &&
      Take(lib, "curl_slist_free_all", api.slist_free_all);
  // The order matters: global_init is called only once every name has been found. A partly filled
  // table is never handed out.
  if (!ok || api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    std::fprintf(stderr, "tessarine: libcurl lacks what the game needs: online requests fail\n");
    // Left open: a library that failed half-way may have started threads.
    return kMissing;
  }
  return api;
}

}  // namespace

// Threads arriving during the first call wait until the table is complete. It is not changed
// afterwards, so the reference stays good.
const CurlApi& Curl() {
  static CurlApi api;
  static std::once_flag once;
  std::call_once(once, [] {
    api = Open();
    g_opened = true;
  });
  return api;
}

bool CurlOpened() { return g_opened; }

}  // namespace qwin::detail
