// Level files: any bytes, as a career or casual level, give a level whose
// goals and texts can be read, and whose saved block reads back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gameplay/levels/LevelMgr.h"
#include "tests/fuzz/FuzzBytesRez.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static CFuzzBytesRez s_Rez;
  s_Rez.p = pData;
  s_Rez.n = nSize;
  static CLevelMgr s_Levels;
  s_Levels.SetFileSource(&s_Rez);
  const int nLevel = nSize ? 1 + pData[0] % 37 : 1;
  s_Levels.Load(nLevel, nSize > 1 ? pData[1] & 1 : 0);
  int nType = 0, n1 = 0, n2 = 0;
  for (int i = -1; i <= 8; ++i) s_Levels.GetGoal(i, nType, n1, n2);
  s_Levels.IsTutorialLevel();
  s_Levels.IsLastLevelOfCity();
  s_Levels.GetNextCityLevel();
  s_Levels.GetPrevCityLevel();
  s_Levels.GetTitle();
  std::vector<BYTE> saved(CLevelMgr::kSaveSize + 64);
  BYTE* pEnd = s_Levels.Save(saved.data(), saved.data() + saved.size());
  if (pEnd) {
    CLevelMgr back;
    if (back.Load(saved.data(), pEnd) != pEnd) __builtin_trap();
  }
  return 0;
}
