// A single-line text entry with a blinking caret ("_" after the text).
#pragma once

#include "platform/core/wintypes.h"

class CTextField {
 public:
  static constexpr int kBufferSize = 512;
  // The longest text the buffers hold with the caret and the terminator.
  static constexpr int kMaxLength = kBufferSize - 2;

  // Empties the field; the maximum is cut to what the buffers hold. Callers
  // pass mode 0 and a caret period of 250 ms.
  void Init(int nMode, int x, int y, int nMaxLength, DWORD nCaretPeriod);
  // Appends one character (unfiltered); false when the field is full.
  bool AddChar(char ch);
  bool Backspace();
  // Runs the caret blink; call once a frame.
  void Update();
  // The text, with "_" while the caret is shown and in its visible phase.
  const char* GetDisplayText();
  void ToggleCaret();
  // The caret in its visible phase from now for a whole period.
  void ShowCaret();

  // Whether this field shows a caret at all (the focused field does).
  void SetCaretShown(bool b) {
    m_bCaretShown = b;
    m_bDirty = true;
  }
  bool IsCaretShown() const { return m_bCaretShown; }
  bool IsCaretVisible() const { return m_bCaretVisible; }
  bool IsDirty() const { return m_bDirty; }
  void SetDirty(bool b) { m_bDirty = b; }
  const char* GetText() const { return m_sText; }
  int GetLength() const { return m_nLength; }
  int GetMaxLength() const { return m_nMaxLength; }
  int GetMode() const { return m_nMode; }
  int GetX() const { return m_nX; }
  int GetY() const { return m_nY; }

 private:
  int m_nMode = 0;
  int m_nX = 0;
  int m_nY = 0;
  int m_nMaxLength = 0;
  DWORD m_nCaretPeriod = 250;
  char m_sText[kBufferSize] = {};
  char m_sDisplay[kBufferSize] = {};
  int m_nLength = 0;
  DWORD m_nNextToggle = 0;
  bool m_bCaretVisible = false;
  bool m_bCaretShown = false;
  bool m_bDirty = false;
};

// The input method's composition window: at a screen point (the caret of the
// text field with the focus), or back at the window's default place.
void PlaceCompositionWindow(int x, int y);
void ResetCompositionWindow();
// At the caret of a field whose text (without its caret) the dialog draws
// in the rectangle with the font, size (x 1/100) and text flags given: just
// right of the text, at the rectangle's top.
void PlaceCompositionAtCaret(const char* sText, const RECT& rc, const char* sFont, int nSize, DWORD dwFlags);
