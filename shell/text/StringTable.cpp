/*
 * Looks a text up by scanning the whole table from its start on each call, with nothing cached.
 * The first line whose id matches is unescaped straight into the caller's buffer, and the
 * resource's size, not a closing zero, bounds the scan.
 */
#include "shell/text/StringTable.h"

#include <cstddef>

#include "platform/core/resources.h"

namespace {

constexpr const char* kTableName = "STRINGS";
constexpr const char* kTableType = "STRTABLE";

// The unsigned number at p (digits only), or -1; p moves past it.
long ReadId(const char*& p, const char* end) {
  long n = 0;
  int digits = 0;
  // Nine digits at most keep n within a 32-bit long. A tenth digit is left at p, where LoadString
  // then finds no '=' and passes the line over.
  while (p < end && *p >= '0' && *p <= '9' && digits < 9) {
    n = n * 10 + (*p++ - '0');
    ++digits;
  }
  return digits ? n : -1;
}

}  // namespace

int LoadString(HINSTANCE hInstance, UINT nId, char* sOut, int nSize) {
  if (!sOut || nSize < 1) return 0;
  sOut[0] = 0;
  HRSRC res = FindResource(hInstance, kTableName, kTableType);
  if (!res) return 0;
  const char* data = static_cast<const char*>(LockResource(LoadResource(hInstance, res)));
  const size_t size = SizeofResource(hInstance, res);
  if (!data) return 0;
  const char* end = data + size;
  for (const char* line = data; line < end;) {
    const char* p = line;
    const char* eol = p;
    while (eol < end && *eol != '\n') ++eol;
    line = eol < end ? eol + 1 : end;
    const long id = ReadId(p, eol);
    if (id < 0 || static_cast<UINT>(id) != nId || p >= eol || *p != '=') continue;
    ++p;
    int n = 0;
    for (; p < eol && *p != '\r' && n < nSize - 1; ++p) {
      char c = *p;
      if (c == '\\' && p + 1 < eol) {
        ++p;
        c = *p == 'n' ? '\n' : *p == 't' ? '\t' : *p;
      }
      sOut[n++] = c;
    }
    sOut[n] = 0;
    return n;
  }
  return 0;
}
