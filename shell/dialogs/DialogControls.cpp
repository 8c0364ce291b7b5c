/*
 * Draws dialog buttons, check boxes and sliders, putting back the background beneath a control
 * before painting it again. Each control owns a CDialogBackground: the first draw captures the
 * pixels under it, and later draws restore them and then paint the current frame. Painting goes
 * through MessageBoxParams.pCurrentDraw, so nothing is drawn while no dialog has set it. The saved
 * surface is released when a control is reset or the surface turns stale, and the next draw
 * captures a new one.
 */
#include "shell/dialogs/DialogControls.h"

#include <algorithm>
#include <cstdlib>

#include "shell/dialogs/MessageBoxState.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

// Gives null if any link from engine to surface is absent, so callers test only the result.
CDirSurf* WorkPageOf(CZuvEngine* pEngine) {
  CDisplay* display = pEngine ? pEngine->GetDisplay() : nullptr;
  CEngineSurface* work = display ? display->GetWork() : nullptr;
  return work ? work->GetSurface() : nullptr;
}

CZuvEngine* EngineOf(CEngineLinks* pLinks) { return dynamic_cast<CZuvEngine*>(pLinks); }

CImageFrame* FrameOf(CSpriteFrameSet* pSet, int nFrame) {
  auto* set = dynamic_cast<CImageSet*>(pSet);
  return set ? set->GetFrame(nFrame) : nullptr;
}

// The common draw of a button or a check box: the old picture erased with
// the saved background (made on first use), then the frame centred on the
// control through the current dialog's compositor.
bool DrawControlFrame(CDialogBackground& saved, CEngineLinks* pEngine, CSpriteFrameSet* pSet, int nFrame, int cx,
                      int cy) {
  // Must come before saved.Get() below, or pixels from an outdated surface would be painted back.
  saved.DropIfStale(pEngine);
  CMessageBoxDraw* draw = MessageBoxParams.pCurrentDraw;
  CImageFrame* frame = FrameOf(pSet, nFrame);
  if (!draw || !frame) return false;
  const int w = frame->GetWidth(), h = frame->GetHeight();
  // The saved picture is centred by its own size, not by that of the current frame, so it returns
  // to the spot it came from even if frames differ in size. A width of 65 at cx 100 starts at 68
  // both times.
  if (CDirSurf* back = saved.Get())
    draw->DrawSurface(cx - back->GetWidth() / 2, cy - back->GetHeight() / 2, back, false);
  else
    saved.Capture(pEngine, cx - w / 2, cy - h / 2, w, h);
  // Painted only after the background was restored or captured.
  return draw->DrawFrameCentered(cx, cy, dynamic_cast<CImageSet*>(pSet), nFrame);
}

}  // namespace

// ---- Saved background ----

void CDialogBackground::Release() {
  // A surface from an earlier generation of the manager is only forgotten, not passed to
  // DeleteSurface. The generation is read through m_pOwner, so the manager must still exist here.
  if (m_pSurface && m_pOwner && m_pOwner->GetSurfaceGeneration() == m_nGeneration) m_pOwner->DeleteSurface(m_pSurface);
  Forget();
}

void CDialogBackground::Forget() {
  m_pSurface = nullptr;
  m_pOwner = nullptr;
}

void CDialogBackground::DropIfStale(CEngineLinks* pEngine) {
  if (!m_pSurface) return;
  // Three things make the copy stale: a requested recapture, a colour depth that differs from the
  // work page, and a lost DirectDraw surface, whose pixels are gone.
  bool stale = MessageBoxParams.bRecapture;
  CDirSurf* work = WorkPageOf(EngineOf(pEngine));
  if (work && work->GetBitsPerPixel() != m_pSurface->GetBitsPerPixel()) stale = true;
  if (m_pSurface->GetSurface() && m_pSurface->GetSurface()->IsLost() == DDERR_SURFACELOST) stale = true;
  if (stale) Release();
}

CDirSurf* CDialogBackground::Capture(CEngineLinks* pEngine, int x, int y, int w, int h) {
  // Released first, so a repeated capture does not leak the surface held so far.
  Release();
  CZuvEngine* engine = EngineOf(pEngine);
  CDirectDrawMgr* mgr = engine ? engine->GetDirectDrawMgr() : nullptr;
  if (!mgr || w < 1 || h < 1) return nullptr;
  // The dialog's own copy is preferred as the source; the work page is used when there is none.
  CDirSurf* from = CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_DIALOG);
  if (!from) from = WorkPageOf(engine);
  if (!from) return nullptr;
  m_pSurface = mgr->CreateSurface(w, h, from->GetBitsPerPixel(), 0, static_cast<LONG>(GetImageTransparentColor()));
  if (!m_pSurface) return nullptr;
  m_pOwner = mgr;
  m_nGeneration = mgr->GetSurfaceGeneration();
  // A new surface has undefined contents. Filling it first means that a failed blit leaves the
  // transparent colour behind instead of random pixels.
  m_pSurface->Fill(GetImageTransparentColor());
  // Right and bottom are exclusive: x 10 with w 40 covers columns 10 to 49.
  const RECT src = {x, y, x + w, y + h};
  m_pSurface->BltFast(0, 0, from, &src, DDBLTFAST_WAIT);
  return m_pSurface;
}

void DialogControlsOnScreenChange(CQorGuiMgr& gui) {
  for (int i = 0; i < gui.GetCount(); ++i) {
    // The manager holds controls of several kinds, so the cast picks out those that handle this
    // event and passes over the rest.
    if (auto* button = dynamic_cast<CDialogButton*>(gui.GetAt(i))) button->OnScreenChange();
    if (auto* box = dynamic_cast<CDialogCheckBox*>(gui.GetAt(i))) box->OnScreenChange();
  }
}

void DialogControlsOnRestore(CQorGuiMgr& gui) {
  for (int i = 0; i < gui.GetCount(); ++i) {
    if (auto* button = dynamic_cast<CDialogButton*>(gui.GetAt(i))) button->OnRestore();
    if (auto* box = dynamic_cast<CDialogCheckBox*>(gui.GetAt(i))) box->OnRestore();
  }
}

// ---- Button ----

bool CDialogButton::InitImageByName(int nId, int x, int y, int nCommand, CEngineLinks* pEngine, const char* sSetName,
                                    int nSound, DWORD dwFlags) {
  // The control may get another place or picture, so the background saved for the old one is
  // dropped before the base class sets up the new.
  m_Saved.Release();
  return CQorGuiImageButton::InitImageByName(nId, x, y, nCommand, pEngine, sSetName, nSound, dwFlags);
}

bool CDialogButton::InitImage(int nId, int x, int y, int nCommand, CEngineLinks* pEngine, CSpriteFrameSet* pSet,
                              int nSound, DWORD dwFlags) {
  m_Saved.Release();
  return CQorGuiImageButton::InitImage(nId, x, y, nCommand, pEngine, pSet, nSound, dwFlags);
}

void CDialogButton::Term() { Reset(); }

void CDialogButton::Reset() {
  CQorGuiImageButton::Reset();
  ReleaseBackground();
}

void CDialogButton::ReleaseBackground() { m_Saved.Release(); }

int CDialogButton::GetDialogFrame() { return GetLookFrame(); }

bool CDialogButton::Draw() {
  // Leaves the redraw flag set, so the request is still pending once there is an image set. Past
  // this point the flag is cleared even if drawing fails.
  if (!m_pImageSet) return false;
  const bool ok = DrawControlFrame(m_Saved, m_pEngine, m_pImageSet, GetDialogFrame(), m_nCenterX, m_nCenterY);
  ClearFlags(QORGUI_REDRAW);
  return ok;
}

// ---- Check box ----

bool CDialogCheckBox::InitImageByName(int nId, int x, int y, int nCommandOff, int nCommandOn, CEngineLinks* pEngine,
                                      const char* sSetName, int nSound, DWORD dwFlags) {
  m_Saved.Release();
  return CQorGuiImageToggleButton::InitImageByName(nId, x, y, nCommandOff, nCommandOn, pEngine, sSetName, nSound,
                                                   dwFlags);
}

bool CDialogCheckBox::InitImage(int nId, int x, int y, int nCommandOff, int nCommandOn, CEngineLinks* pEngine,
                                CSpriteFrameSet* pSet, int nSound, DWORD dwFlags) {
  m_Saved.Release();
  return CQorGuiImageToggleButton::InitImage(nId, x, y, nCommandOff, nCommandOn, pEngine, pSet, nSound, dwFlags);
}

void CDialogCheckBox::Term() { Reset(); }

void CDialogCheckBox::Reset() {
  CQorGuiImageToggleButton::Reset();
  ReleaseBackground();
}

void CDialogCheckBox::ReleaseBackground() { m_Saved.Release(); }

int CDialogCheckBox::GetDialogFrame() const {
  // The order decides which look wins: disabled beats checked, and checked beats blinking. A
  // disabled, checked box shows frame 3; a checked box that blinks stays on frame 2, so only an
  // unchecked one alternates between 4 and 1.
  if (m_dwFlags & QORGUI_DISABLED) return 3;
  if (m_nState == 1) return 2;
  if (m_nBlinkTime) return (m_dwFlags & QORGUI_BLINK_ON) ? 4 : 1;
  return 1;
}

bool CDialogCheckBox::Draw() {
  if (!m_pImageSet) return false;
  const bool ok = DrawControlFrame(m_Saved, m_pEngine, m_pImageSet, GetDialogFrame(), m_nCenterX, m_nCenterY);
  ClearFlags(QORGUI_REDRAW);
  return ok;
}

// ---- Slider ----

bool CDialogSlider::InitImageByName(int nId, int nCmdBegin, int nCmdChange, int nCmdEnd, CEngineLinks* pEngine,
                                    const char* sSetName, int x0, int y0, int x1, int y1, int nMin, int nMax,
                                    int nValue, int nTrackX, int nTrackY, bool bDrawTrack, HWND hwndClip, int nSound,
                                    DWORD dwFlags) {
  return CQorGuiImageSlider::InitImageByName(nId, nCmdBegin, nCmdChange, nCmdEnd, pEngine, sSetName, x0, y0, x1, y1,
                                             nMin, nMax, nValue, nTrackX, nTrackY, bDrawTrack, hwndClip, nSound,
                                             dwFlags);
}

bool CDialogSlider::InitImage(int nId, int nCmdBegin, int nCmdChange, int nCmdEnd, CEngineLinks* pEngine,
                              CSpriteFrameSet* pSet, int x0, int y0, int x1, int y1, int nMin, int nMax, int nValue,
                              int nTrackX, int nTrackY, bool bDrawTrack, HWND hwndClip, int nSound, DWORD dwFlags) {
  return CQorGuiImageSlider::InitImage(nId, nCmdBegin, nCmdChange, nCmdEnd, pEngine, pSet, x0, y0, x1, y1, nMin, nMax,
                                       nValue, nTrackX, nTrackY, bDrawTrack, hwndClip, nSound, dwFlags);
}

void CDialogSlider::Term() {
  CQorGuiImageSlider::Term();
  ReleaseBackground();
}

void CDialogSlider::Reset() {
  CQorGuiImageSlider::Reset();
  ReleaseBackground();
}

bool CDialogSlider::Draw() {
  auto* set = dynamic_cast<CImageSet*>(m_pImageSet);
  CMessageBoxDraw* draw = MessageBoxParams.pCurrentDraw;
  if (!set || !draw) return false;
  bool ok = true;
  // The knob's travel: from one end less half a knob to the other end plus half.
  m_Saved.DropIfStale(m_pEngine);
  // The smaller end is used because the ends may be given in either order. With ends at 200 and
  // 100, a knob 20 wide and half width 10, left is 90 and w is 120, which covers the knob at both
  // ends.
  const int left = std::min(m_nX0, m_nX1) - m_nKnobHalfW, top = std::min(m_nY0, m_nY1) - m_nKnobHalfH;
  const int w = std::abs(m_nX1 - m_nX0) + m_nKnobW, h = std::abs(m_nY1 - m_nY0) + m_nKnobH;
  if (CDirSurf* back = m_Saved.Get())
    draw->DrawSurface(left, top, back, false);
  else
    m_Saved.Capture(m_pEngine, left, top, w, h);
  // The track goes down before the knob so that the knob lies on top.
  if (m_bDrawDirect) ok = draw->DrawFrameCentered(m_nTrackX, m_nTrackY, set, 2);
  // The knob's draw stands before "&& ok", so it is painted even when the track failed, and the
  // failure is still returned.
  ok = draw->DrawFrameCentered(m_nKnobX, m_nKnobY, set, 1) && ok;
  ClearFlags(QORGUI_REDRAW);
  return ok;
}
