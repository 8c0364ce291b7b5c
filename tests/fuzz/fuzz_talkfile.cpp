// Talk files as the game reads them (through the localised info-file loader),
// every line of every talk, and the library's saved positions over them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gameplay/people/Talks.h"
#include "shell/text/LocalText.h"
#include "tests/fuzz/FuzzBytesRez.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static CFuzzBytesRez s_Rez;
  s_Rez.p = pData;
  s_Rez.n = nSize;
  SetLocalTextSources(nullptr, &s_Rez);
  CTalkBook book;
  if (book.Load("Level1", "TALKS/LEVELS/LEVEL1.QXF")) {
    if (book.m_talks.size() > CTalkBook::kMaxTalks) __builtin_trap();
    for (CTalk& t : book.m_talks) {
      if (t.GetLineCount() > CTalk::kMaxLines) __builtin_trap();
      t.Shuffle(nSize);
      for (int i = 0; i < 2 * CTalk::kMaxLines && t.NextLine(); ++i) CTalkLibrary::GetDisplayTime(t.GetLine(i));
    }
  }
  // The library reads the same bytes as each of its six books: one input in
  // four takes it, so the runs stay fast.
  CTalkLibrary lib;
  if ((nSize & 3) == 0 && lib.Load(1, 1, 1)) {
    std::vector<BYTE> saved(64 * 1024);
    BYTE* pEnd = lib.Save(saved.data(), saved.data() + saved.size());
    if (pEnd && lib.Load(saved.data(), pEnd) != pEnd) __builtin_trap();
  }
  // The bytes as a saved block over the loaded library.
  lib.Load(pData, pData + nSize);
  SetLocalTextSources(nullptr, nullptr);
  return 0;
}
