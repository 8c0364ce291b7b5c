// bench-deps: zuv_parts
// A level-like frame of the engine as the game runs it headless: a tiled map
// on the work page, 150 moving colour-keyed sprites and 8 translucent ones
// drawn onto the back page by the sprite manager, the flip to the screen and
// the work page copied back (the game states' frame). Two maps: one that
// stays, and one that scrolls (the whole work page drawn anew each frame).
// Milliseconds a frame with region tracking on and off; medians of several
// runs with the spread.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/winapi.h"
#include "platform/ddraw/regions.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Parts/EngineParts.h"
#include "zuv32/libs/Sprites/Logic.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

constexpr int kW = 1024, kH = 768, kTile = 32, kSprites = 150, kGhosts = 8, kFrames = 600, kRuns = 5;

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// Sprites walk across the map and bounce at its edges.
int Walk(CSprite* p) {
  p->m_nX += (p->m_nId % 7) - 3 ? (p->m_nId % 7) - 3 : 1;
  p->m_nY += (p->m_nId % 5) - 2 ? (p->m_nId % 5) - 2 : 1;
  if (p->m_nX < 0) p->m_nX += kW;
  if (p->m_nY < 0) p->m_nY += kH;
  p->m_nX %= kW;
  p->m_nY %= kH;
  return 0;
}

double CpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

class Level {
 public:
  bool Start() {
    WNDCLASS wc = {};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "BenchLevel";
    RegisterClass(&wc);
    hwnd_ =
        CreateWindowEx(0, "BenchLevel", "Level", WS_OVERLAPPEDWINDOW, 0, 0, kW, kH, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd_) return false;
    ShowWindow(hwnd_, SW_SHOW);
    InstallEngineParts(engine_);
    // The game's flags when it runs full screen: shadows on, sprite timers capped.
    if (!engine_.Init(hwnd_, kW, kH, 32, 0x1080 | ENGINE_FLAG_SHADOWS)) return false;
    images_ = GetEngineImageMgr(engine_);
    if (!images_ || !images_->SetTransparentColor(255, 0, 255)) return false;
    for (int i = 0; i < 4; ++i) {
      CImageFrame* tile = images_->AddFrameOfSize(kTile, kTile, "LEVEL_TILES", i, false);
      if (!tile) return false;
      tile->GetSurface()->Fill(0x204060u + 0x182008u * static_cast<DWORD>(i));
      const RECT stripe = {0, i * 6, kTile, i * 6 + 4};
      tile->GetSurface()->FillRect(&stripe, 0x80A040);
    }
    CImageFrame* man = images_->AddFrameOfSize(40, 48, "LEVEL_PEOPLE", 1, true);
    if (!man) return false;
    man->GetSurface()->Fill(0xFF00FF);
    const RECT body = {8, 4, 32, 44};
    man->GetSurface()->FillRect(&body, 0xC08040);
    CImageFrame* ghost = images_->AddFrameOfSize(200, 100, "LEVEL_PANELS", 1, false);
    if (!ghost) return false;
    ghost->GetSurface()->Fill(0x3050A0);
    CLogicMgr* logics = engine_.GetLogicMgr();
    CLogic* walk = logics ? logics->RegisterLogic(Walk, "BenchWalk", 0) : nullptr;
    CSpriteMgr* sprites = engine_.GetSpriteMgr();
    if (!walk || !sprites) return false;
    for (int i = 0; i < kSprites + kGhosts; ++i) {
      CSprite* s = sprites->CreateSprite(i + 1, (i * 97) % kW, (i * 61) % kH, i, walk, 0);
      if (!s) return false;
      if (i < kSprites) {
        s->SetImage("LEVEL_PEOPLE", 1);
      } else {
        s->SetImage("LEVEL_PANELS", 1);
        s->m_dwDrawFlags |= DRAW_FLAG_TRANSLUCENT;
        s->m_nTranslucency = 128;
      }
    }
    DrawMap(0);
    return true;
  }

  void Stop() {
    engine_.Term();
    RemoveEngineParts(engine_);
    if (hwnd_) DestroyWindow(hwnd_);
  }

  // The map at a scroll offset, drawn whole onto the work page.
  void DrawMap(int offset) {
    CDirSurf* work = engine_.GetDisplay()->GetWork()->GetSurface();
    CImageSet* set = images_->FindSet("LEVEL_TILES");
    for (int ty = -1; ty <= kH / kTile; ++ty)
      for (int tx = -1; tx <= kW / kTile; ++tx) {
        CImageFrame* f = set->GetFrame(((tx + ty) & 3));
        const int x = tx * kTile + offset % kTile, y = ty * kTile + (offset / 2) % kTile;
        RECT src = {0, 0, kTile, kTile};
        if (x < 0) src.left = -x;
        if (y < 0) src.top = -y;
        if (x + kTile > kW) src.right = kW - x;
        if (y + kTile > kH) src.bottom = kH - y;
        if (src.left >= src.right || src.top >= src.bottom) continue;
        work->BltFastToShadow(std::max(x, 0), std::max(y, 0), f->GetSurface(), &src, DDBLTFAST_WAIT);
        work->BltFast(std::max(x, 0), std::max(y, 0), f->GetSurface(), &src, DDBLTFAST_WAIT);
      }
  }

  // The game states' frame (update, draw the sprites, flip, copy the work page back).
  double Run(bool scrolling, int frames) {
    CDisplay* display = engine_.GetDisplay();
    CEnginePage back(display->GetBack());
    CSpriteMgr* sprites = engine_.GetSpriteMgr();
    const double start = CpuMs();
    for (int i = 0; i < frames; ++i) {
      if (scrolling) DrawMap(i);
      sprites->Update(true);
      sprites->Draw(&back);
      display->Flip();
      display->CopyWorkToBack();
    }
    return (CpuMs() - start) / frames;
  }

 private:
  HWND hwnd_ = nullptr;
  CZuvEngine engine_;
  CImageMgr* images_ = nullptr;
};

struct Stat {
  double median, low, high;
};

Stat Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2, v.front(), v.back()};
}

}  // namespace

int main() {
  setenv("TESSARINE_BACKEND", "headless", 1);
  qwin::SetDesktopModeForTests({kW, kH, 32});
  Level level;
  if (!level.Start()) {
    std::printf("level bench: the engine did not start\n");
    return 1;
  }
  std::printf(
      "\nLevel-like frames (bench program: %d sprites and %d translucent panels over a tiled map, "
      "%d frames a run, processor time)\n",
      kSprites, kGhosts, kFrames);
  for (bool scrolling : {false, true})
    for (bool tracking : {true, false}) {
      qwin::SetRegionTracking(tracking);
      level.Run(scrolling, 30);  // settle
      std::vector<double> v;
      for (int r = 0; r < kRuns; ++r) v.push_back(level.Run(scrolling, kFrames));
      const Stat s = Of(v);
      std::printf("%-16s regions %-3s %8.4f ms a frame (spread %.4f .. %.4f), %6.0fx real time at 60 fps\n",
                  scrolling ? "scrolling map" : "map that stays", tracking ? "on" : "off", s.median, s.low, s.high,
                  (1000.0 / 60.0) / s.median);
    }
  qwin::SetRegionTracking(true);
  level.Stop();
  return 0;
}
