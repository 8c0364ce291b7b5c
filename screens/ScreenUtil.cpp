/*
 * Small drawing, cursor, path and messaging helpers that keep no state of their own between calls.
 * Those that draw or create sprites look the engine up on each call and give up quietly when it,
 * or a page or picture they need, is not there. The wipe copies from the back page to the front,
 * so the next picture must be complete on the back page before it starts.
 */
#include "screens/ScreenUtil.h"

#include <algorithm>

#include "gameplay/effects/ScreenEffects.h"
#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilImages.h"
#include "zuv32/libs/DSndMgr/DSndMgr.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Parts/EngineParts.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Util/QorUtil.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

// Separators and the colon are refused, so the name cannot lead out of sFolder: "Pics" with
// "a.bmp" gives "Pics/a.bmp", while "../a.bmp" gives an empty string. An empty folder adds no
// slash, which leaves the bare name.
std::string ExternalPicturePath(const std::string& sFolder, const std::string& sName) {
  if (sName.empty() || sName == "." || sName == ".." || sName.find_first_of("/\\:") != std::string::npos) return "";
  std::string path = sFolder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += sName;
  return FileExists(path.c_str()) ? path : "";
}

bool RunBoxOutWipe(DWORD nMs) {
  if (nMs == 0) return true;
  CZuvEngine& engine = GetZuvEngine();
  CDisplay* display = engine.IsValid() ? engine.GetDisplay() : nullptr;
  CFrontSurface* front = display ? display->GetFront() : nullptr;
  CEngineSurface* back = display ? display->GetBack() : nullptr;
  if (!front || !back || !back->GetSurface()) return false;
  const int w = back->GetWidth(), h = back->GetHeight();
  const int cx = w / 2, cy = h / 2;
  // Each step shows one ring a pixel wide, and earlier rings stay on the front page. The larger
  // half decides the count: a 1024x768 page has halves 512 and 384, so 513 steps bring the left
  // edge to 0.
  const int steps = std::max(cx, cy) + 1;
  // Whole milliseconds only: 750 gives 1, and anything below 512 gives 0, which means no waiting
  // between rings.
  const DWORD stepMs = nMs / 512;
  DWORD previous = GetTickCount();
  for (int i = 0; i < steps; ++i) {
    // Clamped to the page, since the shorter direction reaches its edge before the longer one
    // does.
    const int l = std::max(0, cx - i), r = std::min(w - 1, cx + i);
    const int t = std::max(0, cy - i), b = std::min(h - 1, cy + i);
    // Right and bottom of a RECT are exclusive, hence the + 1 on the far sides.
    const RECT sides[4] = {{l, t, r + 1, t + 1}, {l, b, r + 1, b + 1}, {l, t, l + 1, b + 1}, {r, t, r + 1, b + 1}};
    for (const RECT& rc : sides) front->ShowSurfaceRect(back, &rc);
    const DWORD now = GetTickCount();
    const DWORD spent = std::min<DWORD>(now - previous, 60);
    previous = now;
    if (stepMs > spent) BusyWaitMs(stepMs - spent);
    // The wipe blocks its caller, so the sound device is kept updated from inside the loop.
    if (CSoundDevice* sound = engine.GetSoundDevice()) sound->UpdateEffects();
  }
  return true;
}

// ShowCursor lowers a counter and returns the new value; the cursor is hidden only below 0. From a
// count of 2 this takes three calls.
void HideCursorInFullScreen() {
  if (GetZuvEngine().IsWindowed()) return;
  // A display count that stops falling ends it too.
  for (int i = 0; i < 256; ++i)
    if (ShowCursor(FALSE) < 0) return;
}

// Posted rather than sent, so the caller returns before the command is handled; without a main
// window it is dropped.
void PostGameCommand(int nCommand, LPARAM lParam) {
  if (HWND hwnd = GetGameMainWindow()) PostMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(nCommand), lParam);
}

CSprite* MakeScreenSprite(int nId, int x, int y, int z, const char* sLogic, const char* sSet, int nFrame) {
  CZuvEngine& engine = GetZuvEngine();
  CSpriteMgr* sprites = engine.IsValid() ? engine.GetSpriteMgr() : nullptr;
  CSprite* s = sprites ? sprites->CreateSpriteByLogicName(nId, x, y, z, sLogic, 0) : nullptr;
  if (s && sSet) s->SetImage(sSet, nFrame);
  return s;
}

void DrawPictureCentred(const char* sSet, int nFrame, int x, int y) {
  CZuvEngine& engine = GetZuvEngine();
  CDisplay* display = engine.IsValid() ? engine.GetDisplay() : nullptr;
  CImageMgr* images = GetGameImageMgr();
  CImageSet* set = images ? images->FindSet(sSet) : nullptr;
  CImageFrame* f = set ? set->GetFrame(nFrame) : nullptr;
  if (!display || !f || !f->GetSurface()) return;
  // Halves round down: a picture 101 wide at x 512 covers 462 up to, but not including, 563.
  const int left = x - f->GetWidth() / 2, top = y - f->GetHeight() / 2;
  const RECT dst = {left, top, left + f->GetWidth(), top + f->GetHeight()}, src = {0, 0, f->GetWidth(), f->GetHeight()};
  for (CEngineSurface* page : {display->GetBack(), display->GetWork()})
    if (page && page->GetSurface()) BlitSurfaceRect(page->GetSurface(), dst, f->GetSurface(), &src, DDBLT_KEYSRC);
}
