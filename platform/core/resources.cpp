/*
 * Finds named, typed blocks of bytes in a fixed table and in a list of entries added at run time,
 * and hands them out through the Win32 resource calls. A handle from FindResource is the address
 * of the entry itself, from which SizeofResource and LoadResource read; no bytes are copied. When
 * the table's data lies in the executable, pages already read can be given back to the system and
 * are loaded again on the next touch.
 */
#include "platform/core/resources.h"

#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>

namespace qwin {
namespace {

// The entry points into the two strings beside it, so an OwnedEntry must stay where it was built.
struct OwnedEntry {
  std::string name, type;
  ResourceEntry entry;
};

const ResourceEntry* g_table = nullptr;
size_t g_count = 0;
bool g_bInExecutable = false;
std::deque<OwnedEntry>& Extra() {
  static std::deque<OwnedEntry> extra;
  return extra;
}

}  // namespace

void SetResourceTable(const ResourceEntry* entries, size_t count, bool bInExecutable) {
  g_table = entries;
  g_count = entries ? count : 0;
  g_bInExecutable = entries && bInExecutable;
}

namespace {
// Drops the pages wholly inside [start, end).
void DropPages(uintptr_t start, uintptr_t end) {
  static const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
  // Rounding inwards spares bytes that share a page with the range: with 4096-byte pages, 5000 to
  // 20000 drops 8192 to 16384.
  const uintptr_t first = (start + page - 1) & ~(page - 1), last = end & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}
}  // namespace

void ReleaseResourcePages() {
  // Dropped pages come back from the executable's file; ordinary heap memory would come back as
  // zeros.
  if (!g_bInExecutable) return;
  for (size_t i = 0; i < g_count; ++i) {
    const auto start = (uintptr_t)g_table[i].data;
    DropPages(start, start + g_table[i].size);
  }
}

void ReleaseResourceBytes(const void* data, size_t size) {
  if (!g_bInExecutable || !data) return;
  const auto start = (uintptr_t)data, end = start + size;
  for (size_t i = 0; i < g_count; ++i) {
    const auto entry = (uintptr_t)g_table[i].data;
    if (start < entry || end > entry + g_table[i].size) continue;
    // A touch maps the pages around it too (up to 64 KB): those go as well.
    constexpr uintptr_t kAround = 64 * 1024;
    // A small read (a header peek) lets them be: the next sweep takes them.
    constexpr size_t kMinBytes = 4096;
    // The widened range is clamped to the entry, so its neighbours' pages stay.
    const uintptr_t from = std::max(entry, start & ~(kAround - 1));
    const uintptr_t to = std::min(entry + g_table[i].size, (end + kAround - 1) & ~(kAround - 1));
    if (size >= kMinBytes) DropPages(from, to);
    return;
  }
}

void AddResource(const char* name, const char* type, const void* data, size_t size) {
  // Adding at the front lets the newest entry win, and a deque does not move the others, so
  // handles to them stay valid.
  auto& e = Extra().emplace_front();
  e.name = name ? name : "";
  e.type = type ? type : "";
  e.entry = ResourceEntry{e.name.c_str(), e.type.c_str(), data, size};
}

void ClearResources() {
  // Handles to added entries end here.
  Extra().clear();
  g_table = nullptr;
  g_count = 0;
  g_bInExecutable = false;
}

}  // namespace qwin

using qwin::ResourceEntry;

HRSRC FindResource(HMODULE, const char* name, const char* type) {
  if (!name || !type) return nullptr;
  // Added entries are searched first and so override the table.
  for (auto& e : qwin::Extra())
    if (strcasecmp(e.entry.name, name) == 0 && strcasecmp(e.entry.type, type) == 0)
      return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(&e.entry));
  for (size_t i = 0; i < qwin::g_count; ++i) {
    const ResourceEntry& e = qwin::g_table[i];
    if (strcasecmp(e.name, name) == 0 && strcasecmp(e.type, type) == 0)
      return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(&e));
  }
  return nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC res) {
  return res ? static_cast<DWORD>(reinterpret_cast<const ResourceEntry*>(res)->size) : 0;
}

HGLOBAL LoadResource(HMODULE, HRSRC res) {
  return res ? const_cast<void*>(reinterpret_cast<const ResourceEntry*>(res)->data) : nullptr;
}

const void* LockResource(HGLOBAL loaded) { return loaded; }
