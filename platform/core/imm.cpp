/*
 * Turns an input method's composition and commits into queued WM_IME_* messages and answers the
 * Imm* calls about them. ImeCompose and ImeCommit change the live state in the one ImeData and
 * post messages, each WM_IME_COMPOSITION with its own copy of the strings in pending.
 * ImeMessageTaken moves the copy with the message's serial into read, where
 * ImmGetCompositionStringW finds it, so a handler sees the text of its own message and not a newer
 * one. Keys that come during a composition can be held back; they are replayed after the commit,
 * the end or a timeout.
 */
#include "platform/core/imm.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "platform/core/backend_impl.h"
#include "platform/core/canvas.h"
#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"

// What an HIMC points to. There is a single instance, in ImeData, so all windows with a context
// share this position.
struct InputContext {
  COMPOSITIONFORM form{};
};

namespace qwin {
namespace {

// The strings one WM_IME_COMPOSITION carries.
struct Strings {
  unsigned serial = 0;
  std::u16string comp;
  int cursor = 0;
  std::u16string result;
};

struct ImeData {
  InputContext context;             // the thread's one context
  std::map<HWND, HIMC> associated;  // windows whose context was changed
  bool composing = false;
  HWND composeWindow = nullptr;
  std::u16string comp;  // as composed now
  int cursor = 0;
  std::deque<Strings> pending;  // posted, not yet read
  Strings read;                 // of the message being handled
  // Starts at 1 because messages without strings are posted with serial 0.
  unsigned nextSerial = 1;
  // Input that came after a key the input method passed on, in order.
  struct Held {
    bool key;
    unsigned code;
    bool down;
  };
  bool holding = false;
  DWORD holdStart = 0;
  std::vector<Held> held;
  // Committed when the hold ran out: the input method's own result of it,
  // when it comes, is dropped.
  std::u16string lateResult;
};

ImeData& D() {
  static ImeData d;
  return d;
}

bool Valid(HIMC himc) { return himc == &D().context; }

// Code points above 0xFFFF become two units: U+1F600 less 0x10000 is 0xF600, giving 0xD83D and
// 0xDE00. Surrogate values and anything above 0x10FFFF are left out.
std::u16string Utf16FromUtf8(const std::string& s) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.c_str());
  while (*p) {
    unsigned cp = NextUtf8CodePoint(p);
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else if (cp < 0xD800 || (cp > 0xDFFF && cp < 0x10000)) {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf8FromUtf16(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned cp = s[i];
    // A high unit followed by a low one is joined, and ++i steps over the second. A lone surrogate
    // falls through and is written as three bytes.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// The caret as a UTF-16 index from a count of code points (-1: the end).
int UnitsBefore(const std::u16string& s, int codePoints) {
  // For the units of "a", U+1F600, "b" and a count of 2 this returns 3, as the pair takes two
  // units. A count past the end stops at the size.
  if (codePoints < 0) return static_cast<int>(s.size());
  size_t i = 0;
  for (int n = 0; n < codePoints && i < s.size(); ++n) {
    const bool pair = s[i] >= 0xD800 && s[i] < 0xDC00 && i + 1 < s.size();
    i += pair ? 2 : 1;
  }
  return static_cast<int>(i);
}

// Copies d.comp and d.cursor, so both must be set before the call. The strings are queued only
// when the message was posted; otherwise they would wait for a message that is not coming.
void PostComposition(WPARAM wParam, LPARAM flags, const std::u16string& result) {
  ImeData& d = D();
  Strings st{d.nextSerial++, d.comp, d.cursor, result};
  if (detail::PostInput(WM_IME_COMPOSITION, wParam, flags, st.serial)) d.pending.push_back(std::move(st));
}

// The held input, delivered in its order after what was posted before.
void ReleaseHeld() {
  ImeData& d = D();
  if (!d.holding) return;
  // The hold is ended and the list emptied before anything is injected, so the replay does not run
  // on a list that is still in use.
  d.holding = false;
  std::vector<ImeData::Held> held;
  held.swap(d.held);
  for (const ImeData::Held& h : held) {
    if (h.key)
      InjectKey(static_cast<int>(h.code), h.down);
    else
      InjectChar(h.code);
  }
}

// Ends a running composition (without a result).
void EndComposition() {
  ImeData& d = D();
  if (!d.composing) return;
  d.composing = false;
  d.comp.clear();
  d.cursor = 0;
  // PostInput is given no window, so the messages are sent only while the composing window still
  // has the input. An empty WM_IME_COMPOSITION comes before the end message, and held input after
  // both.
  if (d.composeWindow == detail::InputWindow()) {
    PostComposition(0, 0, u"");
    detail::PostInput(WM_IME_ENDCOMPOSITION, 0, 0, 0);
  }
  d.composeWindow = nullptr;
  ReleaseHeld();
}

// Makes sure a composition runs in the window that has the input; false when there is none or its
// context is switched off. One left in another window is ended first, which also replays its held
// input.
bool Start() {
  ImeData& d = D();
  HWND target = detail::InputWindow();
  if (!target || !ImmGetContext(target)) return false;
  if (d.composing && d.composeWindow != target) EndComposition();
  if (!d.composing) {
    d.composing = true;
    d.composeWindow = target;
    d.comp.clear();
    d.cursor = 0;
    detail::PostInput(WM_IME_STARTCOMPOSITION, 0, 0, 0);
  }
  return true;
}

// An empty rectangle stands for the default place. A bare point becomes a strip 1 wide and 20
// high.
RECT PlaceOf(const COMPOSITIONFORM& f) {
  if (f.dwStyle == CFS_DEFAULT) return RECT{0, 0, 0, 0};
  if (f.dwStyle & CFS_RECT) return f.rcArea;
  return RECT{f.ptCurrentPos.x, f.ptCurrentPos.y, f.ptCurrentPos.x + 1, f.ptCurrentPos.y + 20};
}

}  // namespace

// Empty text ends the composition without a result, and returns true even if none was running. The
// cursor counts code points, negative meaning the end.
bool ImeCompose(const std::string& text, int cursor) {
  ImeData& d = D();
  std::u16string comp = Utf16FromUtf8(text);
  // A late result belongs to the composition before; after a new one starts, the same text has to
  // count as a commit of its own.
  if (!comp.empty() && !d.composing) d.lateResult.clear();
  if (comp.empty()) {
    if (!detail::InputWindow() || !ImmGetContext(detail::InputWindow())) return false;
    EndComposition();
    return true;
  }
  if (!Start()) return false;
  d.comp = comp;
  d.cursor = UnitsBefore(comp, cursor);
  PostComposition(comp.back(), GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS | GCS_DELTASTART, u"");
  return true;
}

// Posts the result, then the end message, then the held input, so the program gets the text before
// the keys typed after it. Start also supplies the start message when no composition came first.
// Returns true as well for a late result that is dropped, and false when the text went out as
// plain WM_CHAR messages.
bool ImeCommit(const std::string& text) {
  ImeData& d = D();
  if (ImeTakeLateResult(text)) return true;
  std::u16string result = Utf16FromUtf8(text);
  if (!Start()) {
    // The input method is off: the characters as typed.
    for (char16_t u : result) detail::PostInput(WM_CHAR, u, 1, 0);
    return false;
  }
  // Cleared before posting, so the message carries the result with an empty composition string.
  d.comp.clear();
  d.cursor = 0;
  d.composing = false;
  d.composeWindow = nullptr;
  PostComposition(result.empty() ? 0 : result[0], result.empty() ? 0 : GCS_RESULTSTR, result);
  detail::PostInput(WM_IME_ENDCOMPOSITION, 0, 0, 0);
  ReleaseHeld();
  return true;
}

// True means the key was taken and will be replayed through InjectKey. Only the press of a
// non-modifier key starts a hold, and only while text is being composed in the input window. From
// then on releases and modifiers are held too, which keeps the order.
bool ImeHoldKey(int vk, bool down, bool modifier) {
  ImeData& d = D();
  if (!d.holding) {
    if (!down || modifier || !d.composing || d.comp.empty() || d.composeWindow != detail::InputWindow()) return false;
    d.holding = true;
    d.holdStart = timeGetTime();
  }
  d.held.push_back(ImeData::Held{true, static_cast<unsigned>(vk), down});
  return true;
}

// Characters join a running hold but do not start one.
bool ImeHoldChar(unsigned ch) {
  ImeData& d = D();
  if (!d.holding) return false;
  d.held.push_back(ImeData::Held{false, ch, false});
  return true;
}

bool ImeHoldingInput() { return D().holding; }

void ImeHoldTimeout() {
  ImeData& d = D();
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 0x20, or
  // 32 ms.
  if (!d.holding || timeGetTime() - d.holdStart < kImeHoldMs) return;
  if (!d.composing || d.comp.empty()) {
    ReleaseHeld();
    return;
  }
  // Copied first because ImeCommit clears d.comp.
  const std::u16string text = d.comp;
  ImeCommit(Utf8FromUtf16(text));
  d.lateResult = text;
}

// True when text repeats what the timeout already committed. Any non-empty text outside a
// composition uses up the remembered one, matching or not, so later equal commits go through.
bool ImeTakeLateResult(const std::string& text) {
  ImeData& d = D();
  if (d.composing || d.lateResult.empty() || text.empty()) return false;
  const bool late = Utf16FromUtf8(text) == d.lateResult;
  d.lateResult.clear();
  return late;
}

ImeState GetImeState() {
  ImeData& d = D();
  ImeState s;
  HWND main = MainWindow();
  s.attached = main && ImmGetContext(main);
  s.composing = d.composing;
  s.text = Utf8FromUtf16(d.comp);
  s.cursor = 0;
  // Turns the UTF-16 index back into a count of code points by leaving out the second half of each
  // pair, the reverse of UnitsBefore.
  for (int i = 0; i < d.cursor && i < static_cast<int>(d.comp.size()); ++i)
    if (d.comp[i] < 0xDC00 || d.comp[i] >= 0xE000) ++s.cursor;
  s.form = d.context.form;
  return s;
}

void detail::ImeMessageTaken(unsigned serial) {
  ImeData& d = D();
  // Serials rise through the queue, so entries before this one belong to messages passed over and
  // are dropped. Serial 0 matches nothing and leaves read as it was.
  while (!d.pending.empty() && d.pending.front().serial <= serial) {
    if (d.pending.front().serial == serial) d.read = d.pending.front();
    d.pending.pop_front();
  }
}

// Assigned in place, so an HIMC handed out earlier still points at the context, now with a zeroed
// form.
void detail::ResetIme() { D() = ImeData(); }

// Sizes cv to the window and sets x and y to its place in a w by h picture. With nothing composed
// it returns false and leaves all three alone.
bool detail::DrawCompositionWindow(Canvas& cv, int w, int h, int& x, int& y) {
  const ImeData& d = D();
  if (!d.composing || d.comp.empty() || w <= 0 || h <= 0) return false;
  cv.OpenFont();
  const std::string text = Utf8FromUtf16(d.comp);
  const int pad = 4, height = 22;
  // A text 50 pixels wide gives 50 + 8 + 2 = 60.
  const int width = cv.TextWidth(text) + 2 * pad + 2;
  // At the point the window was given, else the client's bottom-left; kept inside the picture.
  const COMPOSITIONFORM& f = d.context.form;
  x = f.dwStyle == CFS_DEFAULT ? 8 : (f.dwStyle & CFS_RECT) ? f.rcArea.left : f.ptCurrentPos.x;
  // In the default place a picture 480 high gives 480 - 22 - 8 = 450.
  y = f.dwStyle == CFS_DEFAULT ? h - height - 8 : (f.dwStyle & CFS_RECT) ? f.rcArea.top : f.ptCurrentPos.y;
  // The inner max keeps the upper bound from falling below 0 when the window is wider than the
  // picture, which std::clamp does not allow.
  x = std::clamp(x, 0, std::max(0, w - width));
  y = std::clamp(y, 0, std::max(0, h - height));
  cv.Resize(width, height);
  cv.Fill(0, 0, width, height, kBox);
  cv.Frame(0, 0, width, height, kShadow, kShadow);
  cv.Text(pad, 15, text, kText);
  // The composed text underlined, the caret a line at its place.
  cv.Fill(pad, 18, width - pad, 19, kText);
  const int caret = pad + cv.TextWidth(Utf8FromUtf16(d.comp.substr(0, static_cast<size_t>(d.cursor))));
  cv.Fill(caret, 3, caret + 1, 19, kText);
  return true;
}

void detail::OverlayCompositionWindow(uint32_t* pixels, int w, int h) {
  static Canvas cv(1, 1);
  int x = 0, y = 0;
  if (!pixels || !DrawCompositionWindow(cv, w, h, x, y)) return;
  // x and y are at least 0 after the clamping, so only the right and bottom edges need cutting.
  for (int row = 0; row < cv.Height() && y + row < h; ++row)
    for (int col = 0; col < cv.Width() && x + col < w; ++col)
      pixels[static_cast<size_t>(y + row) * w + x + col] = cv.Pixels()[static_cast<size_t>(row) * cv.Width() + col];
}

// Moves p past one character, at least one byte. E2 82 AC gives 0x02, then 0x82, then 0x20AC. It
// stops at a byte that is no continuation, so a sequence cut short does not run past the closing
// zero; callers check for that zero first.
unsigned NextUtf8CodePoint(const unsigned char*& p) {
  unsigned cp = *p;
  const int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
  cp &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
  ++p;
  for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i) cp = (cp << 6) | (*p++ & 0x3F);
  return cp;
}

void InjectTypedUtf8(const char* sText) {
  const auto* p = reinterpret_cast<const unsigned char*>(sText);
  while (*p) {
    const unsigned cp = NextUtf8CodePoint(p);
    // Control characters and code points above 255 are dropped.
    if (cp >= 32 && cp < 256) InjectChar(cp);
  }
}

}  // namespace qwin

using qwin::D;

HIMC ImmGetContext(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return nullptr;
  auto it = D().associated.find(hwnd);
  // A window without an entry has the shared context; a null entry means the input method is
  // switched off for it.
  return it == D().associated.end() ? &D().context : it->second;
}

BOOL ImmReleaseContext(HWND, HIMC himc) { return qwin::Valid(himc) ? TRUE : FALSE; }

// Returns the context held before. Null can mean a refused call or a window that was switched off.
HIMC ImmAssociateContext(HWND hwnd, HIMC himc) {
  if (!hwnd || !IsWindow(hwnd) || (himc && !qwin::Valid(himc))) return nullptr;
  HIMC old = ImmGetContext(hwnd);
  if (old == himc) return old;
  qwin::ImeData& d = D();
  // Switching off the window being composed in gives up the text without a result.
  if (!himc && d.composing && d.composeWindow == hwnd) qwin::EndComposition();
  d.associated[hwnd] = himc;
  if (hwnd == qwin::MainWindow()) {
    qwin::detail::ActiveImpl().TextInputAttached(himc != nullptr);
    // ImmSetCompositionWindow tells the back-end only while the main window has the context, so a
    // place set in the meantime is passed on here.
    if (himc) qwin::detail::ActiveImpl().TextInputPlace(qwin::PlaceOf(himc->form));
  }
  return old;
}

// Answers from the message last taken, not from the live composition. The cursor is the return
// value itself; for strings an empty buffer asks for the size in bytes, with no closing zero
// counted or written.
LONG ImmGetCompositionStringW(HIMC himc, DWORD index, void* buf, DWORD bufBytes) {
  if (!qwin::Valid(himc)) return IMM_ERROR_GENERAL;
  const qwin::Strings& r = D().read;
  if (index == GCS_CURSORPOS) return r.cursor;
  const std::u16string* s = index == GCS_COMPSTR ? &r.comp : index == GCS_RESULTSTR ? &r.result : nullptr;
  if (!s) return IMM_ERROR_NODATA;
  const LONG bytes = static_cast<LONG>(s->size() * sizeof(char16_t));
  if (bufBytes == 0 || !buf) return bytes;
  // Rounded down to whole UTF-16 units: a 5-byte buffer gets 4 bytes.
  const DWORD n = std::min<DWORD>(bufBytes, static_cast<DWORD>(bytes)) & ~1u;
  std::memcpy(buf, s->data(), n);
  return static_cast<LONG>(n);
}

BOOL ImmSetCompositionWindow(HIMC himc, const COMPOSITIONFORM* form) {
  if (!qwin::Valid(himc) || !form) return FALSE;
  himc->form = *form;
  HWND main = qwin::MainWindow();
  if (main && ImmGetContext(main) == himc) qwin::detail::ActiveImpl().TextInputPlace(qwin::PlaceOf(*form));
  return TRUE;
}

BOOL ImmGetCompositionWindow(HIMC himc, COMPOSITIONFORM* form) {
  if (!qwin::Valid(himc) || !form) return FALSE;
  *form = himc->form;
  return TRUE;
}
