// The input method: input contexts, composition and result strings and the
// composition window's place, in the shape of the system calls the game
// makes. The back-ends feed it (SDL's editing and text events, the headless
// script's `compose` and `commit`); it reaches the focus window as
// WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION and WM_IME_ENDCOMPOSITION.
#pragma once

#include <string>

#include "platform/core/wintypes.h"

struct InputContext;
typedef InputContext* HIMC;

// WM_IME_COMPOSITION lParam bits and ImmGetCompositionString indexes.
#define GCS_COMPSTR 0x0008
#define GCS_COMPATTR 0x0010
#define GCS_CURSORPOS 0x0080
#define GCS_DELTASTART 0x0100
#define GCS_RESULTSTR 0x0800

// Composition window styles.
#define CFS_DEFAULT 0x0000
#define CFS_RECT 0x0001
#define CFS_POINT 0x0002
#define CFS_FORCE_POSITION 0x0020

#define IMM_ERROR_NODATA (-1)
#define IMM_ERROR_GENERAL (-2)

struct COMPOSITIONFORM {
  DWORD dwStyle;
  POINT ptCurrentPos;  // client pixels
  RECT rcArea;
};

// The context associated with the window (every window starts with the
// thread's one context); null while none is.
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC himc);
// Associates the context (null: none, the input method is off for that
// window) and returns the one it had. A composition running in the window
// ends when its context goes.
HIMC ImmAssociateContext(HWND hwnd, HIMC himc);
// GCS_COMPSTR / GCS_RESULTSTR: the string as UTF-16 of the WM_IME_COMPOSITION
// being handled; returns its size in bytes and copies at most bufBytes (0:
// only the size). GCS_CURSORPOS: the caret's place in the composition string.
LONG ImmGetCompositionStringW(HIMC himc, DWORD index, void* buf, DWORD bufBytes);
BOOL ImmSetCompositionWindow(HIMC himc, const COMPOSITIONFORM* form);
BOOL ImmGetCompositionWindow(HIMC himc, COMPOSITIONFORM* form);

namespace qwin {

// Back-end input through the focus window's context (texts are UTF-8).
// Compose: the composition string becomes text with the caret at cursor
// (code points; -1 = the end), starting a composition when none runs; an
// empty text cancels a running one. Commit: text is the result and the
// composition ends; without a context the text is typed as plain characters.
// Both return false when the window has no context (nothing composed).
bool ImeCompose(const std::string& text, int cursor = -1);
bool ImeCommit(const std::string& text);
// A key (not a modifier) that the input method passes on while a composition
// shows text comes before the composition's result, which the input method
// sends only after it. That key and all input after it (keys and
// characters) are held and delivered after the result, or after the
// composition's end without one. When neither comes within kImeHoldMs the
// composition is committed as it stands, the held input follows, and the
// input method's own result of that text, when it comes later, is dropped
// (ImeTakeLateResult, which ImeCommit asks too).
constexpr DWORD kImeHoldMs = 200;
// True when the key or character is held (InjectKey and InjectChar ask).
bool ImeHoldKey(int vk, bool down, bool modifier);
bool ImeHoldChar(unsigned ch);
// Input is being held behind a composition's result.
bool ImeHoldingInput();
// Commits and delivers once the hold has lasted kImeHoldMs (every pump).
void ImeHoldTimeout();
// True, once, for the late result of a composition that ImeHoldTimeout
// committed; any other result forgets it.
bool ImeTakeLateResult(const std::string& text);

// What the input method shows, for queries and the composition window.
struct ImeState {
  bool attached = false;   // the main window has a context
  bool composing = false;  // a composition runs
  std::string text;        // the composition string, UTF-8
  int cursor = 0;
  COMPOSITIONFORM form{};  // where the composition window goes
};
ImeState GetImeState();

// The next code point of NUL-terminated UTF-8 text at p, which it passes.
unsigned NextUtf8CodePoint(const unsigned char*& p);
// Typed UTF-8 text as the window's characters: one character for each code
// point the game's 8-bit text holds (blank to 255); the others are dropped.
void InjectTypedUtf8(const char* sText);

namespace detail {
// The window system: a WM_IME_COMPOSITION posted with serial is being read;
// its strings become what ImmGetCompositionString answers.
void ImeMessageTaken(unsigned serial);
// Drops every context and association (with ResetWindowSystem).
void ResetIme();
}  // namespace detail

}  // namespace qwin
