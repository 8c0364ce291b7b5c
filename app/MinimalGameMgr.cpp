/*
 * Draws a test picture into a 1024 x 768 pixel buffer and shows it in the window. Init sizes the
 * buffer, Frame advances the counter that Present turns into the bar's position, and OnPaint
 * presents again without advancing it. Keys and commands end the run or switch full screen.
 */
#include "app/MinimalGameMgr.h"

#include "platform/core/backend.h"
#include "zuv32/libs/App/AppWnd.h"
#include "zuv32/libs/Util/QorLog.h"

namespace {
const int kWidth = 1024, kHeight = 768;
}

bool CMinimalGameMgr::Init(CAppWnd* pWnd, const char* sCommandLine) {
  if (!CGameMgrBase::Init(pWnd, sCommandLine)) return false;
  SetTargetFps(60);
  m_anPixels.assign(static_cast<size_t>(kWidth) * kHeight, 0);
  return true;
}

bool CMinimalGameMgr::Frame() {
  CGameMgrBase::Frame();
  ++m_dwFrames;
  // Logs only when the rate changes; 0 is skipped, and the initial -1 lets the first real rate
  // through.
  if (GetFps() != 0 && GetFps() != m_nLoggedFps) {
    m_nLoggedFps = GetFps();
    QorDebugPrintf("Frames per second: %d\n", m_nLoggedFps);
  }
  Present();
  return true;
}

bool CMinimalGameMgr::OnPaint() {
  Present();
  return true;
}

bool CMinimalGameMgr::OnKeyDown(WPARAM nVirtualKey, LPARAM) {
  // Escape ends the stand-in.
  if (nVirtualKey == VK_ESCAPE && GetApp()) GetApp()->Quit(0, 0);
  return true;
}

bool CMinimalGameMgr::OnCommand(int, int nId, LPARAM) {
  if (nId == 40009 && GetWnd()) {
    HWND h = GetWnd()->GetHwnd();
    qwin::SetWindowFullscreen(h, !qwin::IsWindowFullscreen(h));
    Present();
    return true;
  }
  if (nId == 40002 && GetApp()) {
    GetApp()->Quit(0, 0);
    return true;
  }
  return false;
}

void CMinimalGameMgr::Present() {
  if (!GetWnd()) return;
  // A dark blue field with a bar that moves one pixel a frame.
  int bar = static_cast<int>(m_dwFrames % kWidth);
  for (int y = 0; y < kHeight; ++y) {
    uint32_t* row = &m_anPixels[static_cast<size_t>(y) * kWidth];
    // Blue rises from 0x40 at the top to 0x7F at the bottom: 767 * 64 / 768 is 63, so nothing
    // carries into green.
    uint32_t base = 0x102040u + static_cast<uint32_t>(y * 64 / kHeight);
    for (int x = 0; x < kWidth; ++x) row[x] = (x >= bar && x < bar + 8) ? 0xE0C060u : base;
  }
  qwin::FrameImage f;
  f.pixels = m_anPixels.data();
  f.width = kWidth;
  f.height = kHeight;
  f.pitch = kWidth * 4;
  f.bitsPerPixel = 32;
  f.rMask = 0xFF0000;
  f.gMask = 0x00FF00;
  f.bMask = 0x0000FF;
  qwin::PresentFrame(GetWnd()->GetHwnd(), f);
}
