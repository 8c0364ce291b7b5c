/*
 * Holds a line of typed text with a blinking caret, and places the input method's composition
 * window beside such text. Init comes first and leaves the caret switched off until SetCaretShown;
 * typing and erasing restart the blink, and Update flips it by the tick clock. Changes to text or
 * caret raise the dirty flag, which only SetDirty lowers again.
 */
#include "shell/dialogs/TextField.h"

#include <algorithm>
#include <cstring>

#include "platform/core/imm.h"
#include "platform/core/timeapi.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtilText.h"
#include "zuv32/libs/QorText/QorText.h"

void CTextField::Init(int nMode, int x, int y, int nMaxLength, DWORD nCaretPeriod) {
  m_sText[0] = 0;
  m_sDisplay[0] = 0;
  m_nLength = 0;
  m_bCaretVisible = false;
  m_bCaretShown = false;
  m_nMode = nMode;
  m_nX = x;
  m_nY = y;
  // A request for 600 becomes 510; zero or less gives a field that refuses every character.
  m_nMaxLength = std::clamp(nMaxLength, 0, kMaxLength);
  m_nCaretPeriod = nCaretPeriod;
  m_nNextToggle = GetTickCount() + nCaretPeriod;
  m_bDirty = true;
}

bool CTextField::AddChar(char ch) {
  // A zero character would end the string early while m_nLength still counted it.
  if (m_nLength >= m_nMaxLength || ch == 0) return false;
  m_sText[m_nLength++] = ch;
  m_sText[m_nLength] = 0;
  ShowCaret();
  m_bDirty = true;
  return true;
}

bool CTextField::Backspace() {
  if (m_nLength <= 0) return false;
  m_sText[--m_nLength] = 0;
  ShowCaret();
  m_bDirty = true;
  return true;
}

void CTextField::ShowCaret() {
  m_bCaretVisible = true;
  m_nNextToggle = GetTickCount() + m_nCaretPeriod;
  m_bDirty = true;
}

void CTextField::ToggleCaret() {
  m_bCaretVisible = !m_bCaretVisible;
  m_bDirty = true;
}

void CTextField::Update() {
  const DWORD now = GetTickCount();
  // Wrap-safe: the toggle time has been reached when the difference is not negative.
  if (static_cast<int32_t>(now - m_nNextToggle) >= 0) {
    ToggleCaret();
    // Counted from now, not from the missed time, so a long frame causes one flip and not a burst.
    m_nNextToggle = now + m_nCaretPeriod;
  }
}

// The result points into the field's own buffer and is overwritten by the next call.
const char* CTextField::GetDisplayText() {
  // The length never passes kMaxLength, so the caret and the terminator fit.
  std::memcpy(m_sDisplay, m_sText, size_t(m_nLength));
  int n = m_nLength;
  if (m_bCaretShown && m_bCaretVisible) m_sDisplay[n++] = '_';
  m_sDisplay[n] = 0;
  return m_sDisplay;
}

namespace {
void SetCompositionForm(DWORD dwStyle, int x, int y) {
  HWND hwnd = GetGameMainWindow();
  HIMC himc = hwnd ? ImmGetContext(hwnd) : nullptr;
  if (!himc) return;
  COMPOSITIONFORM form{};
  form.dwStyle = dwStyle;
  form.ptCurrentPos = POINT{x, y};
  ImmSetCompositionWindow(himc, &form);
  ImmReleaseContext(hwnd, himc);
}
}  // namespace

void PlaceCompositionWindow(int x, int y) { SetCompositionForm(CFS_POINT, x, y); }
void ResetCompositionWindow() { SetCompositionForm(CFS_DEFAULT, 0, 0); }

void PlaceCompositionAtCaret(const char* sText, const RECT& rc, const char* sFont, int nSize, DWORD dwFlags) {
  constexpr int kGap = 2;
  int x = rc.left + kGap;
  CQorText* text = GetGameText();
  if (text && sText && *sText) {
    // Working copies, because DrawText takes the edges by address. With rc from 100 to 300, a
    // measured right edge of 180 puts the window at 182; an edge of 300 or more falls back to 102.
    int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    if (text->DrawText(nullptr, nullptr, nullptr, sText, &l, &t, &r, &b, sFont, nSize, nSize, 0, 255, 0, 0, 0, 0, 0,
                       dwFlags | QORTEXT_MEASURE, 0) &&
        r > rc.left && r < rc.right)
      x = r + kGap;
  }
  PlaceCompositionWindow(x, rc.top);
}
