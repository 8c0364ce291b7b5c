// Resources linked into the executable, found by name and type (case-insensitive).
#pragma once

#include "platform/core/wintypes.h"

namespace qwin {

struct ResourceEntry {
  const char* name;  // e.g. "MAIN"
  const char* type;  // e.g. "REZFILE"
  const void* data;
  size_t size;
};

// Installs the table that FindResource searches. The executable installs its
// embedded table at start; tests install their own. The table is not copied.
// bInExecutable: the entries' bytes are read-only data of the executable
// file, which ReleaseResourcePages may drop from memory.
void SetResourceTable(const ResourceEntry* entries, size_t count, bool bInExecutable = false);
// Drops the resident pages of an executable's table entries from the
// process (they are read from the file again when next touched): the
// archives' bytes are needed only while something is loaded from them.
void ReleaseResourcePages();
// The same for the pages wholly inside [data, data + size) when they lie in
// one of those entries: a reader that copied them out gives them back at once.
void ReleaseResourceBytes(const void* data, size_t size);
// Adds one resource in front of the installed table (tests, overrides).
void AddResource(const char* name, const char* type, const void* data, size_t size);
void ClearResources();

}  // namespace qwin

HRSRC FindResource(HMODULE module, const char* name, const char* type);
DWORD SizeofResource(HMODULE module, HRSRC res);
HGLOBAL LoadResource(HMODULE module, HRSRC res);
const void* LockResource(HGLOBAL loaded);
