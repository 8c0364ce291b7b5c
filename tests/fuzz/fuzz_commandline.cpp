// The command line as the game reads it: the words of the program's
// arguments joined by blanks, the advanced-options switch found anywhere in
// it, and the application's copy cut to its 255 characters.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "shell/entry/WinMain.h"
#include "zuv32/libs/Util/QorStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize > 64 * 1024) return 0;
  // Arguments are separated by zero bytes, as the program is given them.
  std::string line;
  size_t start = 0;
  for (size_t i = 0; i <= nSize; ++i) {
    if (i < nSize && pData[i]) continue;
    if (start) line += ' ';
    line.append(reinterpret_cast<const char*>(pData) + start, i - start);
    start = i + 1;
  }
  const bool bWants = CommandLineWantsAdvancedOptions(line.c_str());
  const bool bHas = line.find("-ADV") != std::string::npos || line.find("-adv") != std::string::npos;
  if (bWants != bHas) __builtin_trap();
  if (CommandLineWantsAdvancedOptions(nullptr)) __builtin_trap();
  char copy[256];
  QorCopyCut(copy, sizeof copy, line.c_str());
  if (std::strlen(copy) > 255 || line.compare(0, std::strlen(copy), copy) != 0) __builtin_trap();
  return 0;
}
