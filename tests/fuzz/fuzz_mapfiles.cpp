// Plot and layout files: the bytes as both, a map built from them over a host
// that draws nothing, and the plots it holds kept within the map.
#include <cstddef>
#include <cstdint>

#include "gameplay/map/MapHost.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/map/MapPlot.h"
#include "tests/fuzz/FuzzBytesRez.h"

namespace {
class CQuietHost : public CMapHost {
 public:
  bool LoadMapPicture(const char*) override { return true; }
  void ComposeMap() override {}
  void ShowMap() override {}
  void RedrawPlot(const CMapPlot&) override {}
  void RepaintMapStrip(const RECT&) override {}
  bool CreateSprite(int32_t, int, int, int, const char*) override { return true; }
  void RemoveSprites(int32_t) override {}
  bool SpriteExists(int32_t) const override { return false; }
  void RunSpriteLogicOnce(int32_t, uint32_t) override {}
  void SetLoopVolume(int, const char*, int) override {}
  void FadeLoop(int, const char*, int, int) override {}
  void FadeOutLoop(const char*, int) override {}
  bool MayorSay(const char*, int) override { return false; }
  bool IsMayorOnScreen() const override { return false; }
  bool SetGoalsLabel(const char*, int) override { return false; }
  int GetLevelTime() const override { return 0; }
  void PostCommand(int32_t, int32_t) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static CQuietHost s_Host;
  SetMapHost(&s_Host);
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
  SetMapHost(nullptr);
  return 0;
}
