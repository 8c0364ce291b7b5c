// Text the platform layer and the utilities read from outside: input
// scripts, UTF text, translation tables and wildcard patterns.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/script.h"
#include "zuv32/libs/Util/QorTranslationTable.h"
#include "zuv32/libs/Util/QorUtf.h"
#include "zuv32/libs/Util/QorUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<qwin::ScriptCommand> cmds;
  std::string err;
  qwin::ParseScript(text, cmds, &err);

  // Static, so each run loads over whatever the previous input left in the table.
  static CTranslationTable table;
  std::vector<char> exact(text.begin(), text.end());  // exact size, so over-reads show
  table.LoadFromBuffer(exact.data(), exact.size());

  std::string z = text.substr(0, std::strlen(text.c_str()));
  for (int mode : {QOR_UTF_STRICT, QOR_UTF_LENIENT}) {
    // Sizes 1 and 4 force longer text to be cut, while the last has a unit for every byte and the
    // ending zero.
    for (size_t n : {size_t(1), size_t(4), z.size() + 1}) {
      std::vector<UTF16> w(n);
      Utf8ToUtf16(z.c_str(), w.data(), n, mode);
      // Results are ignored on purpose of coverage: the buffers start zeroed, and each later step
      // reads whatever the one before it wrote.
      std::vector<UTF32> w32(n);
      Utf16ToUtf32(w.data(), w32.data(), n, mode);
      // A code point takes at most four bytes in UTF-8.
      std::vector<char> back(n * 4);
      Utf32ToUtf8(w32.data(), back.data(), back.size(), mode);
      std::vector<UTF16> w16(n);
      Utf32ToUtf16(w32.data(), w16.data(), n, mode);
    }
  }
  // The first half is the pattern, the rest the subject; an odd length gives the subject the extra
  // character, so "a*abc" splits into "a*" and "abc".
  size_t half = z.size() / 2;
  std::string pattern = z.substr(0, half), subject = z.substr(half);
  WildcardMatch(pattern.c_str(), subject.c_str());
  CompareTrimmed(pattern.c_str(), subject.c_str(), true);
  char out[16];
  CopyTrimmed(z.c_str(), static_cast<int>(z.size()), out, sizeof out);
  return 0;
}
