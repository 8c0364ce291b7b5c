// Plot and layout files: the bytes as both, a map built from them with the model
// quiet (no picture, no sprites), and the plots it holds kept within the map.
#include <cstddef>
#include <cstdint>

#include "gameplay/map/MapEngine.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/map/MapPlot.h"
#include "tests/fuzz/FuzzBytesRez.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const CQuietModelScope quiet;
  static CFuzzBytesRez s_Rez;
  s_Rez.p = pData;
  s_Rez.n = nSize;
  static CMapMgr s_Map;
  s_Map.SetFileSource(&s_Rez);
  if (s_Map.Build("CITY1", "MAP01", "LEVEL01", "LEVEL01")) {
    const int n = s_Map.GetPlotCount();
    if (n < 1 || n > kMaxPlots) __builtin_trap();
    for (int i = 0; i < kMaxPlots; ++i) s_Map.GetOrderedPlot(i);
    for (int i = 0; i < n; ++i) s_Map.HitTest(s_Map.GetPlot(i)->m_nX, s_Map.GetPlot(i)->m_nY);
  }
  s_Map.Reset();
  return 0;
}
