// Window classes, windows, the message queue, accelerators, menus, key state,
// cursor and metrics. Single-threaded: the window thread owns all of it.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/backend_impl.h"
#include "platform/core/imm.h"
#include "platform/core/profile.h"
#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"

namespace {

// The string pointers inside wc are cleared at registration; name and menuName own the text, so a
// caller's strings need not outlive RegisterClass.
struct ClassRec {
  WNDCLASS wc{};
  std::string name;
  std::string menuName;
};

// Held by value in State::windows under the numeric value of hwnd. The class name, procedure and
// class style are copied in at creation, so a window does not point back into the class list.
struct WindowRec {
  HWND hwnd = nullptr;
  std::string className;
  WNDPROC proc = nullptr;
  UINT classStyle = 0;
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // outer rectangle, screen pixels
  HWND parent = nullptr;
  HMENU menu = nullptr;
  HINSTANCE instance = nullptr;
  bool visible = false;
  // Set on entry to DestroyWindow, so a second DestroyWindow call made from a WM_DESTROY handler
  // returns FALSE instead of recursing.
  bool destroying = false;
  bool minimized = false;
  intptr_t userData = 0;
};

// A queued message and the key change it makes to the message-time key
// state (GetKeyState) when it is read; GetAsyncKeyState changes at once.
struct Entry {
  MSG msg;
  // The key as injected, which can differ from the message's wParam: a left Shift press is sent as
  // VK_SHIFT but keeps VK_LSHIFT here, so the message-time state can track both sides.
  int vk = 0;
  int change = -1;         // -1 none, 0 up, 1 down
  unsigned imeSerial = 0;  // the input-method strings it carries (0 none)
};

// Allocated on the heap, with its address serving as the HACCEL. Growing State::accels moves the
// owning pointers and leaves the tables where they are.
struct AccelTable {
  std::vector<ACCEL> entries;
};

struct MenuRec {
  std::vector<::MenuItem> items;
};

struct State {
  std::vector<ClassRec> classes;
  // Map nodes stay put when other windows come and go, so a WindowRec pointer holds until its own
  // window is erased.
  std::map<uintptr_t, WindowRec> windows;
  // Handles rise in steps of 0x10 from just above kDesktop. ResetWindowSystem leaves this counter
  // alone, so a handle kept from before a reset does not match a window made after it.
  uintptr_t nextWindow = 0x10010;
  HWND main = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  std::deque<Entry> queue;
  // Quit is a flag and not a queue entry, which lets PeekMessage hand out WM_QUIT after the
  // matching queued messages are gone.
  bool quitPosted = false;
  int quitCode = 0;
  DWORD lastMessageTime = 0;
  std::map<std::string, std::vector<ACCEL>> namedAccels;
  std::map<std::string, std::vector<::MenuItem>> namedMenus;
  std::vector<std::unique_ptr<AccelTable>> accels;
  std::vector<std::unique_ptr<MenuRec>> menus;
  // In both key arrays bit 0x80 means down and bit 0x01 is the toggle that flips on a fresh press.
  BYTE keys[256] = {};     // now (GetAsyncKeyState)
  BYTE msgKeys[256] = {};  // as of the last message read (GetKeyState)
  POINT cursor{0, 0};      // client pixels of the main window
  // The cursor counts as shown while this is zero or more.
  int cursorCount = 0;
  HCURSOR cursorHandle = nullptr;
  bool clipped = false;
  RECT clip{};
  bool active = false;
  // Double-click detection.
  DWORD lastDownTime[2] = {0, 0};
  POINT lastDownPos[2] = {{0, 0}, {0, 0}};
  bool lastDownValid[2] = {false, false};
};

// The state is built on first use, so a call made during static initialisation, such as a menu
// registration, finds it ready.
State& S() {
  static State s;
  return s;
}

const HWND kDesktop = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000));
const HDC kDesktopDc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x20000));

// Folds ASCII letters alone, whatever the locale, and turns a null pointer into an empty string.
std::string Upper(const char* s) {
  std::string r = s ? s : "";
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// Resource names may be integer ids.
std::string ResName(const char* name) {
  if (!name) return std::string();
  // Integer ids share the string key space: id 101 becomes "#101", the same key that the text
  // "#101" gives.
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  return Upper(name);
}

// Returns null for a handle that is unknown or already destroyed. The pointer dies with the
// window, and any SendMessage can run code that destroys it, so look the window up again after
// sending if it may be gone.
WindowRec* Find(HWND hwnd) {
  auto it = S().windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == S().windows.end() ? nullptr : &it->second;
}

// Names compare without regard to case. The result points into a vector, so registering or
// unregistering a class can invalidate it.
ClassRec* FindClass(const char* name) {
  if (!name) return nullptr;
  for (auto& c : S().classes)
    if (strcasecmp(c.name.c_str(), name) == 0) return &c;
  return nullptr;
}

// The widest frame is tested first. WS_CAPTION is made of the WS_BORDER and WS_DLGFRAME bits, so
// it has to be compared as a whole mask; a plain test would also accept a window with just a thin
// border.
int FrameWidth(DWORD style) {
  if (style & WS_THICKFRAME) return qwin::kDialogFrame + 1;
  if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME)) return qwin::kDialogFrame;
  if (style & WS_BORDER) return 1;
  return 0;
}

// The result starts at 0,0, so callers read right and bottom as the client width and height. A
// 640x480 window with WS_BORDER and no menu gives 638x478. A window smaller than its frame gives 0
// instead of a negative size.
RECT ClientRectOf(const WindowRec& w) {
  int f = FrameWidth(w.style);
  int top = f + (((w.style & WS_CAPTION) == WS_CAPTION) ? qwin::kCaptionHeight : 0) + (w.menu ? qwin::kMenuHeight : 0);
  RECT r{0, 0, std::max<LONG>(0, w.rect.right - w.rect.left - 2 * f),
         std::max<LONG>(0, w.rect.bottom - w.rect.top - top - f)};
  return r;
}

// Uses the same top inset as ClientRectOf and AdjustWindowRectEx; the three must change together
// or sizes and mouse positions drift apart. With WS_BORDER and no menu, a window at 100,50 has its
// client origin at 101,51.
POINT ClientOrigin(const WindowRec& w) {
  int f = FrameWidth(w.style);
  int top = f + (((w.style & WS_CAPTION) == WS_CAPTION) ? qwin::kCaptionHeight : 0) + (w.menu ? qwin::kMenuHeight : 0);
  return POINT{w.rect.left + f, w.rect.top + top};
}

// A null hwnd accepts messages for any window and for none. The pair 0,0 means no message filter;
// otherwise both ends of the range are included.
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd && m.hwnd != hwnd) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// Sets a key's down bit (toggling on a press) and keeps the generic
// modifier codes following either side.
void ApplyKey(BYTE* k, int vk, bool down) {
  if (vk <= 0 || vk > 255) return;
  if (down) {
    // The toggle flips on the change from up to down, so auto-repeat presses of a held key leave
    // it alone.
    if (!(k[vk] & 0x80)) k[vk] ^= 0x01;
    k[vk] |= 0x80;
  } else {
    k[vk] &= static_cast<BYTE>(~0x80);
  }
  auto generic = [&](int g, int l, int r) {
    // The generic code is down while either side is down, and keeps its own toggle bit. With both
    // Shift keys held, releasing the left one leaves VK_SHIFT down because VK_RSHIFT still has
    // 0x80.
    if (vk == l || vk == r) k[g] = static_cast<BYTE>((k[g] & 0x01) | ((k[l] | k[r]) & 0x80));
  };
  generic(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  generic(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  generic(VK_MENU, VK_LMENU, VK_RMENU);
}

bool IsModifierKey(int vk) {
  switch (vk) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL: return true;
    default: return false;
  }
}

// Scans from the oldest entry, so messages that pass the filter come out in posting order while
// the others keep their places.
bool TakeMatching(MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove) {
  auto& q = S().queue;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!Matches(it->msg, hwnd, lo, hi)) continue;
    *out = it->msg;
    if (remove) {
      // The message-time key state advances when a message is removed, not when it is merely
      // peeked at; otherwise peeking twice at one press would apply it twice.
      if (it->change >= 0) ApplyKey(S().msgKeys, it->vk, it->change == 1);
      // Saved first because erase invalidates the iterator. The input-method code is told once the
      // entry has left the queue.
      const unsigned serial = it->imeSerial;
      q.erase(it);
      if (serial) qwin::detail::ImeMessageTaken(serial);
    }
    return true;
  }
  return false;
}

bool TakeQuit(MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove) {
  // WM_QUIT belongs to no window, so a call that filters by window does not see it.
  if (!S().quitPosted || hwnd) return false;
  if (!(lo == 0 && hi == 0) && !(WM_QUIT >= lo && WM_QUIT <= hi)) return false;
  *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(S().quitCode), 0, timeGetTime(), S().cursor};
  // A peek without removal leaves the flag set, so the quit is still there for the next read.
  if (remove) S().quitPosted = false;
  return true;
}

// Reads the current key state, so a button change must be applied before this is called: a
// button-down message then includes its own button and a button-up message does not.
WPARAM MouseKeys() {
  const BYTE* k = S().keys;
  WPARAM w = 0;
  if (k[VK_LBUTTON] & 0x80) w |= MK_LBUTTON;
  if (k[VK_RBUTTON] & 0x80) w |= MK_RBUTTON;
  if (k[VK_MBUTTON] & 0x80) w |= MK_MBUTTON;
  if (k[VK_SHIFT] & 0x80) w |= MK_SHIFT;
  if (k[VK_CONTROL] & 0x80) w |= MK_CONTROL;
  return w;
}

// Capture wins over focus, and focus over the main window. Handles that no longer name a window
// are passed over. The result is null when there is no main window to fall back on, so callers
// test it.
HWND InputTarget() {
  if (S().capture && Find(S().capture)) return S().capture;
  if (S().focus && Find(S().focus)) return S().focus;
  return S().main;
}

// The point comes in as client pixels of the main window while the clip rectangle is in screen
// pixels, so it is shifted to the screen, clamped and shifted back.
void ClampToClip(int& x, int& y) {
  if (!S().clipped || !S().main) return;
  WindowRec* w = Find(S().main);
  if (!w) return;
  POINT o = ClientOrigin(*w);
  const RECT& c = S().clip;
  // Right and bottom are exclusive. With the origin at 10 and a clip from 100 to 200, x = 250
  // becomes 260 on screen, is held to 199 and returns as 189. The inner max keeps the upper bound
  // from falling below the lower one for an empty clip, which std::clamp does not allow.
  int sx = std::clamp<int>(x + o.x, c.left, std::max<int>(c.left, c.right - 1));
  int sy = std::clamp<int>(y + o.y, c.top, std::max<int>(c.top, c.bottom - 1));
  x = sx - o.x;
  y = sy - o.y;
}

// Stamps the entry with the present time and S().cursor, so mouse injection stores the new cursor
// position before posting.
void PostRaw(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int vk = 0, int change = -1, unsigned imeSerial = 0) {
  S().queue.push_back(Entry{MSG{hwnd, msg, wParam, lParam, timeGetTime(), S().cursor}, vk, change, imeSerial});
}

}  // namespace

// ---- Classes and windows ---------------------------------------------------------
WORD RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return 0;
  // A second registration under the same name, in any letter case, is refused and the first one
  // stays in force.
  if (FindClass(wc->lpszClassName)) return 0;
  ClassRec c;
  c.wc = *wc;
  c.name = wc->lpszClassName;
  // An integer resource id is not a readable pointer, so just a real string is copied.
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) c.menuName = wc->lpszMenuName;
  S().classes.push_back(c);
  auto& back = S().classes.back();
  // The caller's strings may go away after this call. GetClassInfo fills these fields again from
  // the owned copies.
  back.wc.lpszClassName = nullptr;
  back.wc.lpszMenuName = nullptr;
  // Nonzero on success, so it can be told from the 0 of a failure; the first class gets 0xC001.
  return static_cast<WORD>(0xC000 + S().classes.size());
}

BOOL UnregisterClass(const char* className, HINSTANCE) {
  auto& v = S().classes;
  for (auto it = v.begin(); it != v.end(); ++it)
    if (strcasecmp(it->name.c_str(), className ? className : "") == 0) {
      // A class stays registered while a window still carries its name.
      for (auto& [h, w] : S().windows)
        if (strcasecmp(w.className.c_str(), it->name.c_str()) == 0) return FALSE;
      v.erase(it);
      return TRUE;
    }
  return FALSE;
}

BOOL GetClassInfo(HINSTANCE, const char* className, WNDCLASS* out) {
  ClassRec* c = FindClass(className);
  if (!c || !out) return FALSE;
  *out = c->wc;
  // These point into the class record, so they hold as long as the class list is not changed.
  out->lpszClassName = c->name.c_str();
  out->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
  return TRUE;
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  // An unknown class fails before a handle is used up or the backend is called.
  ClassRec* c = FindClass(className);
  if (!c) return nullptr;
  qwin::detail::Backend& be = qwin::detail::ActiveImpl();
  qwin::DesktopMode desk = be.Desktop();
  if (width == CW_USEDEFAULT) width = std::min(desk.width, 1024);
  if (height == CW_USEDEFAULT) height = std::min(desk.height, 768);
  // A default x replaces y as well and centres the window, which is why the size is settled first.
  // On a 1920x1080 desktop the default 1024x768 window lands at 448,156.
  if (x == CW_USEDEFAULT) {
    x = (desk.width - width) / 2;
    y = (desk.height - height) / 2;
  }
  // The class menu is a fallback for a window that is not a child and was given no menu of its
  // own.
  if (!menu && !c->menuName.empty() && !(style & WS_CHILD)) menu = LoadMenu(instance, c->menuName.c_str());
  WindowRec w;
  w.hwnd = reinterpret_cast<HWND>(S().nextWindow);
  S().nextWindow += 0x10;
  w.className = c->name;
  w.proc = c->wc.lpfnWndProc;
  w.classStyle = c->wc.style;
  w.title = windowName ? windowName : "";
  w.style = style;
  w.exStyle = exStyle;
  w.rect = RECT{x, y, x + width, y + height};
  // The desktop counts as no parent, which makes the window a root for ResetWindowSystem.
  w.parent = (parent == kDesktop) ? nullptr : parent;
  w.menu = menu;
  w.instance = instance;
  HWND h = w.hwnd;
  // The record must be in the map before WM_CREATE is sent, since SendMessage finds the procedure
  // there and the handler may query its own window.
  S().windows[reinterpret_cast<uintptr_t>(h)] = w;
  bool isMain = false;
  // When there is no main window, the first one created without WS_CHILD takes that role and the
  // focus, and is the one announced to the backend. Later windows exist as records in this state.
  if (!S().main && !(style & WS_CHILD)) {
    S().main = h;
    S().focus = h;
    isMain = true;
    RECT cr = ClientRectOf(w);
    // The size passed is that of the client area, while x and y are the outer position.
    be.MainWindowCreated(h, w.title.c_str(), cr.right, cr.bottom, x, y);
    if (const qwin::IconImage* icon = qwin::GetIconImage(c->wc.hIcon)) be.MainWindowIcon(*icon);
    const MenuItem* items = nullptr;
    int count = 0;
    if (menu && qwin::GetMenuItems(menu, &items, &count)) be.MainWindowMenu(items, count);
  }
  CREATESTRUCT cs{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                  windowName, className, exStyle};
  // A result of -1 from WM_CREATE cancels the creation. The window still goes through
  // DestroyWindow, so it receives WM_DESTROY and the main role is given up again.
  if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  // The procedure may have destroyed the window while handling WM_CREATE.
  if (!Find(h)) return nullptr;
  // The record starts out hidden even when the style says visible, so this call sees a real change
  // and sends the first WM_SIZE and queues the first paint.
  if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  // Headless: the application is active from the start.
  if (isMain && qwin::IsHeadless()) qwin::InjectActivate(true);
  return h;
}

HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

// The order is children, WM_DESTROY, queued messages, backend, then the record. The record goes
// last, so the handler can still use the handle.
BOOL DestroyWindow(HWND hwnd) {
  WindowRec* w = Find(hwnd);
  if (!w || w->destroying) return FALSE;
  w->destroying = true;
  // Children first.
  std::vector<HWND> children;
  // Handles are collected first because the recursive calls erase from the map this loop walks.
  for (auto& [k, c] : S().windows)
    if (c.parent == hwnd) children.push_back(c.hwnd);
  for (HWND ch : children) DestroyWindow(ch);
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  // Unread messages for the window are dropped, but their key changes are applied first. Otherwise
  // a key whose release was still queued would stay down for GetKeyState.
  auto& q = S().queue;
  for (auto& e : q)
    if (e.msg.hwnd == hwnd && e.change >= 0) ApplyKey(S().msgKeys, e.vk, e.change == 1);
  q.erase(std::remove_if(q.begin(), q.end(), [hwnd](const Entry& e) { return e.msg.hwnd == hwnd; }), q.end());
  if (S().main == hwnd) {
    qwin::detail::ActiveImpl().MainWindowDestroyed(hwnd);
    S().main = nullptr;
  }
  if (S().focus == hwnd) S().focus = nullptr;
  if (S().capture == hwnd) S().capture = nullptr;
  S().windows.erase(reinterpret_cast<uintptr_t>(hwnd));
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hwnd) {
  WindowRec* w = Find(hwnd);
  return (w && w->visible) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  WindowRec* w = Find(hwnd);
  return (w && w->minimized) ? TRUE : FALSE;
}

// Returns whether the window was visible before the call, not whether the call worked.
BOOL ShowWindow(HWND hwnd, int cmd) {
  WindowRec* w = Find(hwnd);
  if (!w) return FALSE;
  BOOL was = w->visible ? TRUE : FALSE;
  bool show = cmd != SW_HIDE;
  w->visible = show;
  // A minimized window still counts as visible; any other command, hiding included, clears the
  // minimized mark.
  w->minimized = (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE);
  if (show)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~WS_VISIBLE;
  if (hwnd == S().main) qwin::detail::ActiveImpl().MainWindowShown(show);
  // WM_SIZE and a paint request follow a change from hidden to shown; showing a window that is
  // already visible sends neither.
  if (show && !was) {
    RECT cr = ClientRectOf(*w);
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cr.right, cr.bottom));
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  return was;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!Find(hwnd)) return FALSE;
  // A pending WM_PAINT is delivered at once.
  auto& q = S().queue;
  for (auto it = q.begin(); it != q.end(); ++it)
    if (it->msg.hwnd == hwnd && it->msg.message == WM_PAINT) {
      // Erased before the call, so an InvalidateRect made during painting queues a new WM_PAINT
      // instead of finding this one. The procedure may change the queue, so the loop stops without
      // touching the iterator again.
      q.erase(it);
      SendMessage(hwnd, WM_PAINT, 0, 0);
      break;
    }
  return TRUE;
}

// Painting is by whole window: the rectangle is ignored, and a WM_PAINT already waiting covers the
// new request.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
  if (!Find(hwnd)) return FALSE;
  for (const Entry& e : S().queue)
    if (e.msg.hwnd == hwnd && e.msg.message == WM_PAINT) return TRUE;
  PostRaw(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  WindowRec* w = Find(hwnd);
  if (!w || !ps) return nullptr;
  // The window handle doubles as its device context; DcPicture turns it back into a window.
  ps->hdc = reinterpret_cast<HDC>(hwnd);
  ps->fErase = FALSE;
  ps->rcPaint = ClientRectOf(*w);
  return ps->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

BOOL SetWindowText(HWND hwnd, const char* text) {
  WindowRec* w = Find(hwnd);
  if (!w) return FALSE;
  w->title = text ? text : "";
  if (hwnd == S().main) qwin::detail::ActiveImpl().MainWindowTitle(w->title.c_str());
  return TRUE;
}

int GetWindowText(HWND hwnd, char* out, int outSize) {
  WindowRec* w = Find(hwnd);
  if (!out || outSize <= 0) return 0;
  out[0] = 0;
  if (!w) return 0;
  // One byte is kept for the terminator: the title "Settings" with outSize 5 gives "Sett" and
  // returns 4.
  int n = std::min<int>(static_cast<int>(w->title.size()), outSize - 1);
  std::memcpy(out, w->title.data(), static_cast<size_t>(n));
  out[n] = 0;
  return n;
}

BOOL GetClientRect(HWND hwnd, RECT* out) {
  WindowRec* w = Find(hwnd);
  if (!w || !out) return FALSE;
  *out = ClientRectOf(*w);
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* out) {
  if (!out) return FALSE;
  if (hwnd == kDesktop) {
    qwin::DesktopMode d = qwin::detail::ActiveImpl().Desktop();
    *out = RECT{0, 0, d.width, d.height};
    return TRUE;
  }
  WindowRec* w = Find(hwnd);
  if (!w) return FALSE;
  *out = w->rect;
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  WindowRec* w = Find(hwnd);
  if (!w) return FALSE;
  // Taken with the style the window has now. If SetWindowLongPtr changed the frame earlier, before
  // and after agree, and SWP_FRAMECHANGED is what makes the new client size known.
  RECT before = ClientRectOf(*w);
  // Saved before left and top move, because the size is the difference of the edges. A window
  // spanning 10 to 110 and moved to 50 without sizing must end at 150.
  LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  if (!(flags & SWP_NOMOVE)) {
    w->rect.left = x;
    w->rect.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    width = cx;
    height = cy;
  }
  w->rect.right = w->rect.left + width;
  w->rect.bottom = w->rect.top + height;
  RECT after = ClientRectOf(*w);
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if (!(flags & SWP_NOMOVE)) {
    POINT o = ClientOrigin(*w);
    // WM_MOVE carries the client origin on the screen, not the outer corner.
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
  }
  // The test is on the client size, so a plain move sends no WM_SIZE. The backend hears of the new
  // size before the window procedure does.
  if (after.right != before.right || after.bottom != before.bottom || (flags & SWP_FRAMECHANGED)) {
    if (hwnd == S().main) qwin::detail::ActiveImpl().MainWindowResized(after.right, after.bottom);
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.right, after.bottom));
  }
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* out) {
  WindowRec* w = Find(hwnd);
  if (!w || !out) return FALSE;
  out->flags = 0;
  // Minimized is tested first, since a minimized window is also marked visible.
  out->showCmd = w->minimized ? SW_SHOWMINIMIZED : (w->visible ? SW_SHOWNORMAL : SW_HIDE);
  out->ptMinPosition = POINT{-1, -1};
  out->ptMaxPosition = POINT{-1, -1};
  out->rcNormalPosition = w->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* p) {
  if (!p || !Find(hwnd)) return FALSE;
  const RECT& r = p->rcNormalPosition;
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
  ShowWindow(hwnd, static_cast<int>(p->showCmd));
  return TRUE;
}

intptr_t GetWindowLongPtr(HWND hwnd, int index) {
  WindowRec* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    // Going through LONG keeps the sign: a style with the top bit set, such as WS_POPUP, comes
    // back negative.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    case GWL_WNDPROC: return reinterpret_cast<intptr_t>(w->proc);
    default: return 0;
  }
}

intptr_t SetWindowLongPtr(HWND hwnd, int index, intptr_t value) {
  WindowRec* w = Find(hwnd);
  if (!w) return 0;
  // Read before the switch overwrites it. A result of 0 can mean an old value of 0 as well as an
  // unknown window or index.
  intptr_t old = GetWindowLongPtr(hwnd, index);
  switch (index) {
    // Just the stored bits change. Visibility and the backend are left as they are until
    // ShowWindow or SetWindowPos is called.
    case GWL_STYLE: w->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    case GWL_WNDPROC:
      // A null procedure is ignored, so the window keeps the one it had.
      if (value) w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    default: return 0;
  }
  return old;
}

// Both short forms narrow to LONG, so pointer-sized values belong with the Ptr forms.
LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }
LONG SetWindowLong(HWND hwnd, int index, LONG value) { return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value)); }

// The reverse of ClientRectOf: it grows a wanted client area to the outer rectangle. With
// WS_BORDER and no menu, 0,0,640,480 becomes -1,-1,641,481.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD) {
  if (!rect) return FALSE;
  int f = FrameWidth(style);
  rect->left -= f;
  rect->right += f;
  rect->top -= f + (((style & WS_CAPTION) == WS_CAPTION) ? qwin::kCaptionHeight : 0) + (menu ? qwin::kMenuHeight : 0);
  rect->bottom += f;
  return TRUE;
}

HWND GetDesktopWindow() { return kDesktop; }
HWND GetForegroundWindow() { return S().active ? S().main : nullptr; }
// Checks the handle and changes nothing; the active state is set by InjectActivate.
BOOL SetForegroundWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }
HWND GetActiveWindow() { return S().active ? S().main : nullptr; }
HWND SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  (void)hwnd;
  return old;
}
HWND SetFocus(HWND hwnd) {
  HWND old = S().focus;
  // Null is accepted and clears the focus, after which input falls back to the main window. An
  // unknown handle leaves the focus as it was. No focus messages are sent.
  if (!hwnd || Find(hwnd)) S().focus = hwnd;
  return old;
}
HWND GetFocus() { return S().focus; }
HWND SetCapture(HWND hwnd) {
  HWND old = S().capture;
  if (Find(hwnd)) S().capture = hwnd;
  return old;
}
BOOL ReleaseCapture() {
  S().capture = nullptr;
  return TRUE;
}
HWND GetCapture() { return S().capture; }

// ---- Messages -----------------------------------------------------------------
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are reserved on Windows, so 0xF063 still counts as
      // SC_CLOSE. WM_CLOSE is sent rather than destroying the window here, which lets its
      // procedure refuse.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
      if ((wParam & 0xFFF0) == SC_MINIMIZE) ShowWindow(hwnd, SW_MINIMIZE);
      if ((wParam & 0xFFF0) == SC_RESTORE) ShowWindow(hwnd, SW_RESTORE);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt is read from the current key state. The command is posted, so the close happens after
      // this key message has been handled.
      if (wParam == VK_F4 && (S().keys[VK_MENU] & 0x80)) PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_PAINT:
    case WM_ERASEBKGND: return 1;
    case WM_IME_COMPOSITION:
      // A result the window does not read itself arrives as WM_IME_CHAR, one
      // UTF-16 unit each, and from there as WM_CHAR.
      if (lParam & GCS_RESULTSTR) {
        // The first call has no buffer and asks for the length in bytes, halved to get UTF-16
        // units: 6 bytes make 3 units. The max turns a negative error result into an empty string.
        std::u16string result(static_cast<size_t>(std::max<LONG>(
                                  0, ImmGetCompositionStringW(ImmGetContext(hwnd), GCS_RESULTSTR, nullptr, 0))) /
                                  2,
                              u'\0');
        ImmGetCompositionStringW(ImmGetContext(hwnd), GCS_RESULTSTR, result.data(),
                                 static_cast<DWORD>(result.size() * 2));
        for (char16_t u : result) SendMessage(hwnd, WM_IME_CHAR, u, 1);
      }
      return 0;
    case WM_IME_CHAR: SendMessage(hwnd, WM_CHAR, wParam, 1); return 0;
    default: return 0;
  }
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A null window is allowed and queues a message that belongs to no window; DispatchMessage
  // ignores it, so the message loop must handle it itself.
  if (hwnd && !Find(hwnd)) return FALSE;
  PostRaw(hwnd, msg, wParam, lParam);
  return TRUE;
}

// The thread id is ignored because one queue serves the whole program.
BOOL PostThreadMessage(DWORD, UINT msg, WPARAM wParam, LPARAM lParam) {
  PostRaw(nullptr, msg, wParam, lParam);
  return TRUE;
}

// Calls the procedure directly, bypassing the queue and leaving the message-time key state and
// GetMessageTime alone. An unknown window gives 0.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WindowRec* w = Find(hwnd);
  if (!w || !w->proc) return 0;
  WNDPROC proc = w->proc;  // the record may move while the procedure runs
  return proc(hwnd, msg, wParam, lParam);
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT removeFlags) {
  if (!msg) return FALSE;
  bool remove = (removeFlags & PM_REMOVE) != 0;
  // Messages already queued are served without polling the backend.
  if (TakeMatching(msg, hwnd, lo, hi, remove)) return TRUE;
  // Both calls come before the second look at the queue, so input they add is returned by this
  // same call.
  qwin::detail::ActiveImpl().Pump();
  qwin::ImeHoldTimeout();
  if (TakeMatching(msg, hwnd, lo, hi, remove)) return TRUE;
  // Quit is tried last, so messages posted before or after PostQuitMessage are still delivered
  // first.
  if (TakeQuit(msg, hwnd, lo, hi, remove)) return TRUE;
  return FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT lo, UINT hi) {
  if (!msg) return FALSE;
  for (;;) {
    // WM_QUIT ends the usual message loop by returning FALSE; until something matches, this
    // function does not return.
    if (PeekMessage(msg, hwnd, lo, hi, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
    qwin::detail::ActiveImpl().Wait(5);
  }
}

void PostQuitMessage(int exitCode) {
  S().quitPosted = true;
  S().quitCode = exitCode;
}

// Posts no character message: characters arrive through InjectChar. The result just says whether
// this was a key press.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  return (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  // Stored before the call, so the procedure sees this message's time from GetMessageTime.
  S().lastMessageTime = msg->time;
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessageTime() { return S().lastMessageTime; }

// ---- Accelerators and menus ----------------------------------------------------
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
  if (!entries || count <= 0) return nullptr;
  auto t = std::make_unique<AccelTable>();
  t->entries.assign(entries, entries + count);
  HACCEL h = reinterpret_cast<HACCEL>(t.get());
  S().accels.push_back(std::move(t));
  return h;
}

HACCEL LoadAccelerators(HINSTANCE, const char* tableName) {
  auto it = S().namedAccels.find(ResName(tableName));
  if (it == S().namedAccels.end()) return nullptr;
  // Each load makes a separate table with its own handle, to be destroyed separately.
  return CreateAcceleratorTable(it->second.data(), static_cast<int>(it->second.size()));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  auto& v = S().accels;
  for (auto it = v.begin(); it != v.end(); ++it)
    if (reinterpret_cast<HACCEL>(it->get()) == table) {
      v.erase(it);
      return TRUE;
    }
  return FALSE;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg) {
  if (!hwnd || !table || !msg) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
  AccelTable* t = nullptr;
  for (auto& p : S().accels)
    if (reinterpret_cast<HACCEL>(p.get()) == table) t = p.get();
  if (!t) return 0;
  // Uses the modifiers as they stood when this message was read. If Ctrl has since been released
  // but its message is still queued, Ctrl+S still matches.
  const BYTE* k = S().msgKeys;
  bool shift = k[VK_SHIFT] & 0x80, ctrl = k[VK_CONTROL] & 0x80, alt = k[VK_MENU] & 0x80;
  for (const ACCEL& a : t->entries) {
    if (!(a.fVirt & FVIRTKEY)) {
      continue;  // character accelerators are not used
    }
    if (a.key != (msg->wParam & 0xFFFF)) continue;
    // The modifiers must match exactly: Ctrl+Shift+S does not trigger an entry for Ctrl+S.
    if (bool(a.fVirt & FSHIFT) != shift || bool(a.fVirt & FCONTROL) != ctrl || bool(a.fVirt & FALT) != alt) continue;
    // The high word 1 marks the command as coming from an accelerator. The handler may destroy the
    // table, so the loop is left straight afterwards.
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

HMENU CreateMenu() {
  S().menus.push_back(std::make_unique<MenuRec>());
  return reinterpret_cast<HMENU>(S().menus.back().get());
}

HMENU LoadMenu(HINSTANCE, const char* menuName) {
  auto it = S().namedMenus.find(ResName(menuName));
  if (it == S().namedMenus.end()) return nullptr;
  HMENU m = CreateMenu();
  // The items are copied, so a loaded menu does not depend on the registered one.
  reinterpret_cast<MenuRec*>(m)->items = it->second;
  return m;
}

BOOL DestroyMenu(HMENU menu) {
  auto& v = S().menus;
  for (auto it = v.begin(); it != v.end(); ++it)
    if (reinterpret_cast<HMENU>(it->get()) == menu) {
      // Windows using the menu are detached first, and the backend drops the main window's items,
      // so neither refers to the record once it is erased.
      for (auto& [h, w] : S().windows)
        if (w.menu == menu) {
          w.menu = nullptr;
          if (h == reinterpret_cast<uintptr_t>(S().main)) qwin::detail::ActiveImpl().MainWindowMenu(nullptr, 0);
        }
      v.erase(it);
      return TRUE;
    }
  return FALSE;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  WindowRec* w = Find(hwnd);
  if (!w) return FALSE;
  // The previous menu is not destroyed; it stays in State::menus until DestroyMenu or a reset.
  w->menu = menu;
  if (hwnd == S().main) {
    const MenuItem* items = nullptr;
    int count = 0;
    if (!menu || !qwin::GetMenuItems(menu, &items, &count)) items = nullptr, count = 0;
    qwin::detail::ActiveImpl().MainWindowMenu(items, count);
    // Gaining or losing a menu changes the client height by the menu height, so the backend gets
    // the new size. The window itself is sent no WM_SIZE.
    RECT cr = ClientRectOf(*w);
    qwin::detail::ActiveImpl().MainWindowResized(cr.right, cr.bottom);
  }
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  WindowRec* w = Find(hwnd);
  return w ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }

// ---- Keyboard, mouse, cursor -----------------------------------------------------
short GetAsyncKeyState(int vk) {
  qwin::detail::Backend& be = qwin::detail::ActiveImpl();
  // Before any window the keyboard is asked directly (Shift held at start).
  if (!S().main) be.RefreshKeyboard();
  if (vk < 0 || vk > 255) return 0;
  // Reports the down bit alone; a press that has already been released leaves no trace here.
  return (S().keys[vk] & 0x80) ? static_cast<short>(0x8000) : 0;
}

short GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  // The top bit makes the result negative while the key is down; bit 0 is the toggle. A key
  // pressed once and released returns 1.
  short r = (S().msgKeys[vk] & 0x80) ? static_cast<short>(0x8000) : 0;
  if (S().msgKeys[vk] & 0x01) r = static_cast<short>(r | 1);
  return r;
}

BOOL GetKeyboardState(BYTE* out) {
  if (!out) return FALSE;
  std::memcpy(out, S().msgKeys, 256);
  return TRUE;
}

HCURSOR LoadCursor(HINSTANCE, const char* name) {
  // The elements serve as distinct non-null handles and their contents are not used. Ids eight
  // apart share a handle, as 3 and 11 do.
  static int cursors[8];
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) return reinterpret_cast<HCURSOR>(&cursors[reinterpret_cast<uintptr_t>(name) % 8]);
  return reinterpret_cast<HCURSOR>(&cursors[0]);
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = S().cursorHandle;
  S().cursorHandle = cursor;
  return old;
}

HCURSOR GetCursor() { return S().cursorHandle; }

int ShowCursor(BOOL show) {
  int before = S().cursorCount;
  S().cursorCount += show ? 1 : -1;
  // The backend is told just when the count crosses between 0 and -1. Two hides from 0 reach -2,
  // so two shows are needed before the cursor returns.
  if ((before >= 0) != (S().cursorCount >= 0)) qwin::detail::ActiveImpl().CursorVisible(S().cursorCount >= 0);
  return S().cursorCount;
}

// The stored position is in client pixels of the main window and is shifted to the screen here;
// without a main window it is returned as stored.
BOOL GetCursorPos(POINT* out) {
  if (!out) return FALSE;
  *out = S().cursor;
  if (WindowRec* w = Find(S().main)) {
    POINT o = ClientOrigin(*w);
    out->x += o.x;
    out->y += o.y;
  }
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  WindowRec* w = Find(S().main);
  if (w) {
    POINT o = ClientOrigin(*w);
    x -= o.x;
    y -= o.y;
  }
  // Clamping expects client pixels, so it has to follow the conversion.
  ClampToClip(x, y);
  S().cursor = POINT{x, y};
  qwin::detail::ActiveImpl().WarpCursor(x, y);
  return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
  if (!rect) {
    S().clipped = false;
    return TRUE;
  }
  S().clipped = true;
  S().clip = *rect;
  // Setting a clip pulls the stored cursor inside it at once, not at the next mouse move.
  int x = S().cursor.x, y = S().cursor.y;
  ClampToClip(x, y);
  S().cursor = POINT{x, y};
  return TRUE;
}

BOOL GetClipCursor(RECT* out) {
  if (!out) return FALSE;
  if (S().clipped) {
    *out = S().clip;
  } else {
    qwin::DesktopMode d = qwin::detail::ActiveImpl().Desktop();
    *out = RECT{0, 0, d.width, d.height};
  }
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  WindowRec* w = Find(hwnd);
  if (!w || !pt) return FALSE;
  POINT o = ClientOrigin(*w);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  WindowRec* w = Find(hwnd);
  if (!w || !pt) return FALSE;
  POINT o = ClientOrigin(*w);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

// The frame, caption and menu values come from the same constants as FrameWidth and ClientRectOf,
// so a caller's own size arithmetic agrees with the real client area.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return qwin::detail::ActiveImpl().Desktop().width;
    case SM_CYSCREEN: return qwin::detail::ActiveImpl().Desktop().height;
    case SM_CYFULLSCREEN: return qwin::detail::ActiveImpl().Desktop().height - qwin::kCaptionHeight;
    case SM_CYCAPTION: return qwin::kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return qwin::kDialogFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return qwin::kDialogFrame + 1;
    case SM_CYMENU: return qwin::kMenuHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_MOUSEPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    case SM_CXDOUBLECLK:
    // The same distance that InjectMouseButton allows between the two presses.
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
  }
}

// ---- Device contexts, message boxes, module ---------------------------------------
HGDIOBJ GetStockObject(int index) {
  static int objects[6];
  return (index >= 0 && index < 6) ? &objects[index] : nullptr;
}

HDC GetDC(HWND hwnd) {
  // The desktop context has no picture behind it: GetPixel and SetPixel return CLR_INVALID for it
  // and GetClipBox reports an empty region.
  if (!hwnd || hwnd == kDesktop) return kDesktopDc;
  return Find(hwnd) ? reinterpret_cast<HDC>(hwnd) : nullptr;
}

int ReleaseDC(HWND, HDC dc) {
  if (!dc) return 0;
  // Releasing a context is also what puts SetPixel drawing on show.
  GdiFlush();
  return 1;
}

namespace {
qwin::detail::StoredFrame* DcPicture(HDC dc) {
  if (!dc || dc == kDesktopDc) return nullptr;
  HWND hwnd = reinterpret_cast<HWND>(dc);
  return Find(hwnd) ? qwin::detail::WindowPicture(hwnd) : nullptr;
}
}  // namespace

COLORREF GetPixel(HDC dc, int x, int y) {
  qwin::detail::StoredFrame* f = DcPicture(dc);
  if (!f || x < 0 || y < 0 || x >= f->width || y >= f->height) return CLR_INVALID;
  // Rows follow one another at width pixels each, and the cast makes the product a size_t. A
  // stored pixel has red in the high byte while COLORREF has it in the low one: 0xFF8000 is
  // returned as 0x0080FF.
  const uint32_t v = f->pixels[static_cast<size_t>(y) * f->width + x];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  qwin::detail::StoredFrame* f = DcPicture(dc);
  if (!f || x < 0 || y < 0 || x >= f->width || y >= f->height) return CLR_INVALID;
  colour &= 0xFFFFFF;
  f->pixels[static_cast<size_t>(y) * f->width + x] =
      (uint32_t(GetRValue(colour)) << 16) | (uint32_t(GetGValue(colour)) << 8) | GetBValue(colour);
  // Just notes the change, so many pixels can be set before GdiFlush or ReleaseDC shows them.
  qwin::detail::NoteWindowPictureWritten();
  return colour;
}

int GetClipBox(HDC dc, RECT* out) {
  if (!dc || !out) return 0;
  const qwin::detail::StoredFrame* f = DcPicture(dc);
  *out = f ? RECT{0, 0, f->width, f->height} : RECT{0, 0, 0, 0};
  return f ? SIMPLEREGION : NULLREGION;
}

BOOL GdiFlush() {
  qwin::detail::ShowWindowPicture();
  return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* out) {
  if (!dc || !out) return FALSE;
  // The desktop font: 8-point sans serif at 96 dpi.
  *out = TEXTMETRIC{13, 11, 2, 0, 0, 5, 11};
  return TRUE;
}

int MessageBox(HWND, const char* text, const char* caption, UINT type) {
  return qwin::detail::ActiveImpl().MessageBox(text ? text : "", caption ? caption : "Error", type);
}

BOOL MessageBeep(UINT) { return TRUE; }

HMODULE GetModuleHandle(const char*) {
  static int module;
  return reinterpret_cast<HMODULE>(&module);
}

DWORD GetModuleFileName(HMODULE, char* out, DWORD size) {
  if (!out || size == 0) return 0;
  std::string p = qwin::ExecutablePath();
  // The size includes the terminator, so a longer path is cut to size - 1 bytes; the count
  // returned leaves the terminator out.
  DWORD n = static_cast<DWORD>(std::min<size_t>(p.size(), size - 1));
  std::memcpy(out, p.data(), n);
  out[n] = 0;
  return n;
}

DWORD GetCurrentThreadId() { return 1; }

namespace qwin {

void RegisterAcceleratorTable(const char* name, const ACCEL* entries, int count) {
  if (!name || !entries || count <= 0) return;
  // Registering a name again replaces its entries. Tables already loaded are copies and keep the
  // old ones.
  S().namedAccels[ResName(name)] = std::vector<ACCEL>(entries, entries + count);
}

void RegisterMenu(const char* name, const MenuItem* items, int count) {
  if (!name || !items || count <= 0) return;
  S().namedMenus[ResName(name)] = std::vector<MenuItem>(items, items + count);
}

bool GetMenuItems(HMENU menu, const MenuItem** items, int* count) {
  for (auto& m : S().menus)
    if (reinterpret_cast<HMENU>(m.get()) == menu) {
      // Points into the menu record, so the caller must not keep it past DestroyMenu. Either
      // output may be null, and neither is written when the menu is unknown.
      if (items) *items = m->items.data();
      if (count) *count = static_cast<int>(m->items.size());
      return true;
    }
  return false;
}

void InjectKey(int vk, bool down) {
  if (vk <= 0 || vk > 255) return;
  // A key the input-method code takes over stops here and changes no key state.
  if (ImeHoldKey(vk, down, IsModifierKey(vk))) return;
  BYTE* k = S().keys;
  // Read before ApplyKey overwrites it; it becomes the previous-state bit of the message.
  bool wasDown = k[vk] & 0x80;
  ApplyKey(k, vk, down);
  HWND target = InputTarget();
  if (!target) {
    // With no window to receive a message, nothing would carry the change to the message-time
    // state later, so it is applied at once.
    ApplyKey(S().msgKeys, vk, down);
    return;
  }
  bool alt = k[VK_MENU] & 0x80;
  // Alt without Ctrl makes a system key; Ctrl+Alt together does not. When Alt itself is released
  // its bit is already clear by now, hence the separate test for that case.
  bool sys = (alt && !(k[VK_CONTROL] & 0x80)) || vk == VK_F10 || (!down && (vk == VK_MENU || vk == VK_LMENU));
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // Repeat count 1, with bit 29 for Alt held, bit 30 for already down and bit 31 for a release. An
  // auto-repeat without Alt gives 0x40000001; a release sets both top bits.
  LPARAM lp = 1;
  if (alt) lp |= 1 << 29;
  if (wasDown) lp |= 1 << 30;
  if (!down) lp |= static_cast<LPARAM>(0xC0000000u);
  // The window gets the generic modifier code, while the entry keeps vk with its side for
  // ApplyKey.
  int sent = vk;
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) sent = VK_SHIFT;
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) sent = VK_CONTROL;
  if (vk == VK_LMENU || vk == VK_RMENU) sent = VK_MENU;
  PostRaw(target, msg, static_cast<WPARAM>(sent), lp, vk, down ? 1 : 0);
}

void InjectChar(unsigned ch) {
  if (ImeHoldChar(ch)) return;
  HWND target = InputTarget();
  if (!target) return;
  // Alt alone makes a system character. Ctrl+Alt, which is how AltGr appears on many layouts,
  // still types a plain WM_CHAR.
  bool alt = (S().keys[VK_MENU] & 0x80) && !(S().keys[VK_CONTROL] & 0x80);
  PostRaw(target, alt ? WM_SYSCHAR : WM_CHAR, ch, 1);
}

void InjectMouseMove(int x, int y) {
  ClampToClip(x, y);
  S().cursor = POINT{x, y};
  HWND target = InputTarget();
  // Moves are queued one by one and not merged, each with the button state of its moment.
  if (target) PostRaw(target, WM_MOUSEMOVE, MouseKeys(), MAKELPARAM(x, y));
}

void InjectMouseButton(int button, bool down, int x, int y) {
  // The double-click arrays have two slots, for left and right.
  if (button < 0 || button > 1) return;
  ClampToClip(x, y);
  S().cursor = POINT{x, y};
  int vk = button == 0 ? VK_LBUTTON : VK_RBUTTON;
  ApplyKey(S().keys, vk, down);
  HWND target = InputTarget();
  if (!target) {
    ApplyKey(S().msgKeys, vk, down);
    return;
  }
  UINT msg;
  if (!down) {
    msg = button == 0 ? WM_LBUTTONUP : WM_RBUTTONUP;
  } else {
    msg = button == 0 ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
    WindowRec* w = Find(target);
    DWORD now = timeGetTime();
    // A press at 1000 ms at 10,10 and another at 1400 ms at 13,12 make a double click: 400 is
    // within 500, and 3 and 2 are within 4. The times are unsigned, so the difference stays right
    // when the clock wraps.
    bool dbl = w && (w->classStyle & CS_DBLCLKS) && S().lastDownValid[button] &&
               now - S().lastDownTime[button] <= GetDoubleClickTime() && std::abs(x - S().lastDownPos[button].x) <= 4 &&
               std::abs(y - S().lastDownPos[button].y) <= 4;
    if (dbl) {
      msg = button == 0 ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
      // Forgetting the pair makes a third quick press an ordinary one that can start a new pair.
      S().lastDownValid[button] = false;
    } else {
      S().lastDownValid[button] = true;
      S().lastDownTime[button] = now;
      S().lastDownPos[button] = POINT{x, y};
    }
  }
  PostRaw(target, msg, MouseKeys(), MAKELPARAM(x, y), vk, down ? 1 : 0);
}

void InjectActivate(bool active) {
  // Repeating the present state posts nothing, and without a main window there is nobody to
  // notify.
  if (S().active == active || !S().main) return;
  S().active = active;
  if (!active) {
    // Keys held while the focus leaves are released.
    for (int vk = 1; vk < 256; ++vk) {
      // Clears the down bit and keeps the toggle, so Caps Lock survives a switch away. No key-up
      // messages are posted for these keys.
      S().keys[vk] &= static_cast<BYTE>(~0x80);
      S().msgKeys[vk] &= static_cast<BYTE>(~0x80);
    }
  }
  PostRaw(S().main, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

void ResetInputState() {
  std::memset(S().keys, 0, sizeof S().keys);
  std::memset(S().msgKeys, 0, sizeof S().msgKeys);
  S().cursor = POINT{0, 0};
  S().clipped = false;
  S().lastDownValid[0] = S().lastDownValid[1] = false;
}

HWND MainWindow() { return S().main; }

HWND detail::InputWindow() { return InputTarget(); }

bool detail::PostInput(UINT msg, WPARAM wParam, LPARAM lParam, unsigned imeSerial) {
  HWND target = InputTarget();
  if (!target) return false;
  // Carries no key change. A nonzero serial is handed to ImeMessageTaken when the message is
  // removed from the queue.
  PostRaw(target, msg, wParam, lParam, 0, -1, imeSerial);
  return true;
}
// A pending quit is a flag and is not counted.
size_t QueuedMessageCount() { return S().queue.size(); }

void ResetWindowSystem() {
  // Collected first because DestroyWindow erases from the map. Starting at windows without a
  // parent lets each take its children along.
  std::vector<HWND> all;
  for (auto& [k, w] : S().windows)
    if (!w.parent) all.push_back(w.hwnd);
  for (HWND h : all) DestroyWindow(h);
  S().windows.clear();
  S().classes.clear();
  // Cleared after the windows are destroyed, because a WM_DESTROY handler may post messages or ask
  // to quit, and neither may leak into the next run.
  S().queue.clear();
  S().quitPosted = false;
  S().main = S().focus = S().capture = nullptr;
  S().namedAccels.clear();
  S().namedMenus.clear();
  S().accels.clear();
  S().menus.clear();
  S().cursorCount = 0;
  S().active = false;
  ResetInputState();
  detail::ResetIme();
}

}  // namespace qwin
