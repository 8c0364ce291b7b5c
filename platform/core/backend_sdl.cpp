// The SDL2 back-end: the real window, its picture, keyboard, mouse, focus and
// message boxes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/backend_impl.h"
#include "platform/core/canvas.h"
#include "platform/core/imm.h"
#include "platform/core/loader_pages.h"
#include "platform/core/scale.h"
#include "platform/core/sdl_lib.h"
#include "platform/core/winapi.h"

namespace qwin {
namespace {

// A GL renderer that draws in software (Mesa's llvmpipe, softpipe, swrast)
// costs more than SDL's own software renderer.
bool IsSoftwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (Sdl().SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(Sdl().SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  const auto* name = reinterpret_cast<const char*>(getString(0x1F01 /* GL_RENDERER */));
  if (!name) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR"})
    if (std::strstr(name, soft)) return true;
  return false;
}

// A GPU's render node (/dev/dri/renderD*): without one a GL renderer draws in software.
bool HasRenderNode() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
    if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
}

// The texture format that holds a frame's own pixels; 0 when it has to be converted.
Uint32 TextureFormatOf(const FrameImage& f) {
  switch (f.bitsPerPixel) {
    case 32:
      if ((f.rMask == 0xFF0000 && f.gMask == 0xFF00 && f.bMask == 0xFF) || !(f.rMask | f.gMask | f.bMask))
        return SDL_PIXELFORMAT_RGB888;
      return 0;
    case 24:
      if ((f.rMask == 0xFF0000 && f.gMask == 0xFF00 && f.bMask == 0xFF) || !(f.rMask | f.gMask | f.bMask))
        return SDL_PIXELFORMAT_BGR24;
      return 0;
    case 16:
      if ((f.rMask == 0xF800 && f.gMask == 0x07E0 && f.bMask == 0x1F) || !(f.rMask | f.gMask | f.bMask))
        return SDL_PIXELFORMAT_RGB565;
      if (f.rMask == 0x7C00 && f.gMask == 0x03E0 && f.bMask == 0x1F) return SDL_PIXELFORMAT_RGB555;
      return 0;
    default: return 0;
  }
}

int VirtualKeyFromSdl(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
  if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + (k - SDLK_F1);
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
  switch (k) {
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT: return VK_LSHIFT;
    case SDLK_RSHIFT: return VK_RSHIFT;
    case SDLK_LCTRL: return VK_LCONTROL;
    case SDLK_RCTRL: return VK_RCONTROL;
    case SDLK_LALT: return VK_LMENU;
    case SDLK_RALT: return VK_RMENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_PLUS:
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
  }
}

class SdlBackend : public detail::Backend {
  // What the one texture holds against each recent source of frames (the
  // pages of a flip chain take turns): the tiles written into it since it
  // last held that source's picture. A frame's changes are told against its
  // own source's last present.
  struct Source {
    uint64_t id = 0;
    std::vector<uint8_t> written;  // per 32 x 32 tile of the frame
    unsigned used = 0;             // when it was last presented
  };
  static constexpr int kSources = 3;
  static constexpr int kTile = 32;

 public:
  ~SdlBackend() override { Stop(); }

  bool Start(bool, std::string* error, int* exitStatus) override {
    if (started_) return true;
    std::string loadError;
    if (!LoadSdl(&loadError)) {
      if (error) *error = loadError + "; set TESSARINE_BACKEND=headless to run without a window";
      if (exitStatus) *exitStatus = 1;
      return false;
    }
    Sdl().SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Composition strings longer than an editing event holds come whole.
    Sdl().SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    bool ok = Sdl().SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0 && Sdl().SDL_GetNumVideoDisplays() >= 1;
    // SDL falls back to a window-less driver when no display is reachable;
    // that counts as no display unless asked for by name.
    const char* driver = ok ? Sdl().SDL_GetCurrentVideoDriver() : nullptr;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (const char* c = std::getenv("TESSARINE_WINDOW_CHECK")) check_ = std::strcmp(c, "1") == 0;
    if (ok && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && std::strcmp(asked, driver) == 0)) {
      ok = false;
      Sdl().SDL_SetError("no window system found");
    }
    if (!ok) {
      if (error)
        *error = std::string("no display available (") + Sdl().SDL_GetError() +
                 "); set TESSARINE_BACKEND=headless to run without one";
      if (exitStatus) *exitStatus = 1;
      Sdl().SDL_Quit();
      return false;
    }
    started_ = true;
    return true;
  }

  void Stop() override {
    if (!started_) return;
    if (check_) std::fprintf(stderr, "window check: %ld frames compared, %ld differed\n", checked_, differed_);
    DestroyNative();
    Sdl().SDL_Quit();
    started_ = false;
  }

  void MainWindowCreated(HWND hwnd, const char* title, int clientW, int clientH, int, int) override {
    DestroyNative();
    hwnd_ = hwnd;
    clientW_ = std::max(1, clientW);
    clientH_ = std::max(1, clientH);
    window_ = Sdl().SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientW_,
                                     clientH_ + MenuHeight(), SDL_WINDOW_HIDDEN);
    if (!window_) return;
    // A renderer the user named (SDL_RENDER_DRIVER) is kept as it is;
    // without a GPU render node any GL would draw in software: no GL at all.
    const char* asked = std::getenv("SDL_RENDER_DRIVER");
    if ((asked && *asked) || HasRenderNode())
      renderer_ = Sdl().SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ && !(asked && *asked) && IsSoftwareGl(renderer_)) {
      Sdl().SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
    // SDL's own software renderer draws into the window's memory; without the
    // hint SDL would show that memory through a GL texture of its own.
    if (!renderer_) {
      Sdl().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      renderer_ = Sdl().SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    SDL_RendererInfo info{};
    software_ = renderer_ && Sdl().SDL_GetRendererInfo(renderer_, &info) == 0 && info.name &&
                std::strcmp(info.name, "software") == 0;
    // SDL's software renderer draws into the window's memory: a window of
    // 0x00RRGGBB pixels takes the frame from where it is, with no texture.
    const SDL_Surface* out = software_ ? Sdl().SDL_GetWindowSurface(window_) : nullptr;
    direct_ = out && out->format && out->format->format == SDL_PIXELFORMAT_RGB888;
    Sdl().SDL_StartTextInput();
  }

  void MainWindowDestroyed(HWND) override {
    DestroyNative();
    hwnd_ = nullptr;
  }

  void MainWindowShown(bool show) override {
    if (!window_) return;
    if (show) {
      Sdl().SDL_ShowWindow(window_);
      Sdl().SDL_RaiseWindow(window_);
      Draw();
    } else {
      Sdl().SDL_HideWindow(window_);
    }
  }

  void MainWindowTitle(const char* title) override {
    if (window_) Sdl().SDL_SetWindowTitle(window_, title);
  }

  void MainWindowIcon(const IconImage& icon) override {
    if (!window_ || icon.rgba.empty()) return;
    SDL_Surface* s = Sdl().SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon.rgba.data()), icon.width,
                                                              icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    Sdl().SDL_SetWindowIcon(window_, s);
    Sdl().SDL_FreeSurface(s);
  }

  void MainWindowResized(int w, int h) override {
    clientW_ = std::max(1, w);
    clientH_ = std::max(1, h);
    if (window_ && !fullscreen_) Sdl().SDL_SetWindowSize(window_, clientW_, clientH_ + MenuHeight());
    Draw();
  }

  void MainWindowMenu(const MenuItem* items, int count) override {
    menu_.assign(items, items + (items && count > 0 ? count : 0));
    open_ = hover_ = -1;
    LayoutMenu();
    if (window_ && !fullscreen_) Sdl().SDL_SetWindowSize(window_, clientW_, clientH_ + MenuHeight());
    Draw();
  }

  void CursorVisible(bool visible) override { Sdl().SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

  void WarpCursor(int x, int y) override {
    if (!window_) return;
    int wx, wy;
    ToWindow(x, y, wx, wy);
    Sdl().SDL_WarpMouseInWindow(window_, wx, wy);
  }

  void Pump() override {
    SDL_Event e;
    bool any = false;
    while (Sdl().SDL_PollEvent(&e)) {
      Translate(e);
      any = true;
    }
    // An emptied composition string that no result followed: cancelled.
    if (endPending_) {
      endPending_ = false;
      ImeCompose("");
      Draw();
    }
    // Without the focus no frames run: nap instead of spinning a core.
    if (!any && window_ && !GetForegroundWindow()) Sdl().SDL_Delay(1);
  }

  void Wait(DWORD ms) override {
    SDL_Event e;
    if (Sdl().SDL_WaitEventTimeout(&e, static_cast<int>(ms))) Translate(e);
  }

  int MessageBox(const char* text, const char* caption, UINT type) override {
    std::vector<int> ids = detail::MessageBoxButtons(type);
    int def = detail::DefaultMessageBoxAnswer(type);
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (int id : ids) {
      SDL_MessageBoxButtonData b{};
      b.buttonid = id;
      b.text = ButtonText(id);
      if (id == def) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (id == IDCANCEL || id == IDNO || (ids.size() == 1)) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      buttons.push_back(b);
    }
    SDL_MessageBoxData data{};
    UINT icon = type & 0xF0;
    data.flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                 : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                          : SDL_MESSAGEBOX_INFORMATION;
    data.window = fullscreen_ ? nullptr : window_;
    data.title = caption;
    data.message = text;
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = -1;
    if (Sdl().SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) {
      std::fprintf(stderr, "%s: %s\n", caption, text);
      return pressed < 0 && Sdl().SDL_GetError()[0] == 0 ? IDCANCEL : def;
    }
    return pressed;
  }

  // The frame goes to the one texture at its own size, as 0x00RRGGBB; the
  // renderer scales it to the window. Only what differs from what the
  // texture holds is written: the frame's changes since its source was last
  // shown, and the tiles written for other sources since then (SDL's
  // software renderer keeps the texture in memory: those are compared first).
  // Straight into the window's memory there is no texture: the tiles are
  // told by a hash of what the window shows, and the frame is drawn from
  // where it is when any differs.
  void Present(HWND, const FrameImage& frame) override {
    if (!renderer_) return;
    detail::FramePixels px;
    if (!px.Reset(frame)) return;
    const int w = frame.width, h = frame.height;
    bool whole = !frame.changed || frame.source == 0 || frame.bitsPerPixel == 8;
    if ((!texture_ && !direct_) || texW_ != w || texH_ != h) {
      if (texture_) Sdl().SDL_DestroyTexture(texture_);
      texture_ = nullptr;
      if (!direct_)
        texture_ = Sdl().SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
      texW_ = w;
      texH_ = h;
      for (Source& c : sources_) c = Source{};
      shownHash_.clear();
      if (!texture_ && !direct_) return;
      whole = true;
    }
    tilesW_ = (w + kTile - 1) / kTile;
    tilesH_ = (h + kTile - 1) / kTile;
    const size_t tiles = static_cast<size_t>(tilesW_) * tilesH_;
    Source* src = SourceFor(frame.source, tiles, whole);
    // 0 leave, 1 write, 2 write when it differs
    need_.assign(tiles, 0);
    if (whole) {
      std::fill(need_.begin(), need_.end(), 1);
    } else {
      for (int i = 0; i < frame.changedCount; ++i) MarkTiles(frame.changed[i], 1);
      for (size_t t = 0; t < tiles; ++t)
        if (src->written[t] && !need_[t]) need_[t] = software_ ? 2 : 1;
    }
    const bool any = direct_ ? HashTiles(px) : WriteTiles(px);
    for (Source& c : sources_)
      if (&c != src && !c.written.empty())
        for (size_t t = 0; t < tiles; ++t) c.written[t] |= need_[t];
    std::fill(src->written.begin(), src->written.end(), 0);
    // The same picture as shown: nothing to present.
    if (any || !shown_) {
      Draw();
      // The window's libraries have all started by its first picture.
      if (!shown_) ReleaseCleanLibraryPages();
      shown_ = true;
    }
    if (check_) CheckPicture(frame);
  }

  // A tile of the frame as 0x00RRGGBB, hashed.
  uint64_t TileHash(const detail::FramePixels& px, int tx, int ty) {
    const SDL_Rect r = TileRect(tx, ty, 1);
    row_.resize(static_cast<size_t>(r.w));
    uint64_t hash = 0x9E3779B97F4A7C15ull;
    for (int y = 0; y < r.h; ++y) {
      px.Row(r.y + y, r.x, r.x + r.w, row_.data());
      for (uint32_t v : row_) {
        hash = (hash ^ v) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
      }
    }
    return hash;
  }

  // The direct picture's writes: the marked tiles whose hash is not that of
  // what the window shows. need_ is left holding 1 for each; true when any.
  bool HashTiles(const detail::FramePixels& px) {
    const bool fresh = shownHash_.empty();
    if (fresh) shownHash_.assign(need_.size(), 0);
    bool any = false;
    for (int ty = 0; ty < tilesH_; ++ty)
      for (int tx = 0; tx < tilesW_; ++tx) {
        const size_t t = static_cast<size_t>(ty) * tilesW_ + tx;
        if (!need_[t]) continue;
        const uint64_t hash = TileHash(px, tx, ty);
        need_[t] = fresh || hash != shownHash_[t];
        shownHash_[t] = hash;
        any = any || need_[t];
      }
    return any;
  }

  // The record of a source, made (and the frame taken whole) when it has none.
  Source* SourceFor(uint64_t id, size_t tiles, bool& whole) {
    ++presents_;
    Source* oldest = &sources_[0];
    for (Source& c : sources_) {
      if (c.id == id && id != 0 && c.written.size() == tiles) {
        c.used = presents_;
        return &c;
      }
      if (c.used < oldest->used) oldest = &c;
    }
    *oldest = Source{};
    oldest->id = id;
    oldest->written.assign(tiles, 0);
    oldest->used = presents_;
    whole = true;
    return oldest;
  }

  void MarkTiles(const RECT& c, uint8_t mark) {
    const int l = std::max<int>(c.left, 0) / kTile, t = std::max<int>(c.top, 0) / kTile;
    const int r = std::min<int>((std::min<int>(c.right, texW_) + kTile - 1) / kTile, tilesW_);
    const int b = std::min<int>((std::min<int>(c.bottom, texH_) + kTile - 1) / kTile, tilesH_);
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) need_[static_cast<size_t>(y) * tilesW_ + x] = mark;
  }

  // Whether the texture's pixels of a tile are the frame's (software renderer only).
  bool TileHolds(const detail::FramePixels& px, int tx, int ty) {
    const SDL_Rect r = TileRect(tx, ty, 1);
    void* locked = nullptr;
    int pitch = 0;
    if (Sdl().SDL_LockTexture(texture_, &r, &locked, &pitch) != 0) return false;
    row_.resize(static_cast<size_t>(r.w));
    bool same = true;
    for (int y = 0; same && y < r.h; ++y) {
      px.Row(r.y + y, r.x, r.x + r.w, row_.data());
      const auto* held =
          reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked) + static_cast<size_t>(y) * pitch);
      for (int x = 0; x < r.w; ++x)
        if ((held[x] ^ row_[static_cast<size_t>(x)]) & 0xFFFFFF) {
          same = false;
          break;
        }
    }
    Sdl().SDL_UnlockTexture(texture_);
    return same;
  }

  SDL_Rect TileRect(int tx, int ty, int count) const {
    SDL_Rect r{tx * kTile, ty * kTile, 0, 0};
    r.w = std::min(texW_, (tx + count) * kTile) - r.x;
    r.h = std::min(texH_, (ty + 1) * kTile) - r.y;
    return r;
  }

  // Writes the marked tiles, a run along a row of tiles at a time; need_ is
  // left holding 1 for each tile written. True when any was.
  bool WriteTiles(const detail::FramePixels& px) {
    bool any = false;
    for (int ty = 0; ty < tilesH_; ++ty) {
      uint8_t* row = &need_[static_cast<size_t>(ty) * tilesW_];
      for (int tx = 0; tx < tilesW_; ++tx)
        if (row[tx] == 2) row[tx] = TileHolds(px, tx, ty) ? 0 : 1;
      for (int tx = 0; tx < tilesW_;) {
        if (!row[tx]) {
          ++tx;
          continue;
        }
        int end = tx;
        while (end < tilesW_ && row[end]) ++end;
        const SDL_Rect r = TileRect(tx, ty, end - tx);
        void* locked = nullptr;
        int pitch = 0;
        if (Sdl().SDL_LockTexture(texture_, &r, &locked, &pitch) == 0) {
          for (int y = 0; y < r.h; ++y)
            px.Row(r.y + y, r.x, r.x + r.w,
                   reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) + static_cast<size_t>(y) * pitch));
          Sdl().SDL_UnlockTexture(texture_);
          any = true;
        }
        tx = end;
      }
    }
    return any;
  }

  bool SetFullscreen(HWND, bool on) override {
    if (!window_) return false;
    if (Sdl().SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
    fullscreen_ = on;
    open_ = -1;
    if (!on) {
      Sdl().SDL_SetWindowSize(window_, clientW_, clientH_ + MenuHeight());
      Sdl().SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    Draw();
    return true;
  }

  bool IsFullscreen() const override { return fullscreen_; }

  void RefreshKeyboard() override {
    Sdl().SDL_PumpEvents();
    const Uint8* keys = Sdl().SDL_GetKeyboardState(nullptr);
    const SDL_Keymod mod = Sdl().SDL_GetModState();
    bool left = (mod & KMOD_LSHIFT) || (keys && keys[SDL_SCANCODE_LSHIFT]);
    bool right = (mod & KMOD_RSHIFT) || (keys && keys[SDL_SCANCODE_RSHIFT]);
    // SDL learns the keyboard from its own windows' focus; before the first
    // window the X server is asked.
    QueryX11Shift(left, right);
    if (left != leftShift_) InjectKey(VK_LSHIFT, left);
    if (right != rightShift_) InjectKey(VK_RSHIFT, right);
    leftShift_ = left;
    rightShift_ = right;
  }

  void TextInputAttached(bool attached) override {
    attached_ = attached;
    endPending_ = false;
    if (!attached && Sdl().SDL_IsTextInputActive()) {
      // The input method drops what it was composing; plain text goes on.
      Sdl().SDL_StopTextInput();
      Sdl().SDL_StartTextInput();
    }
  }

  void TextInputPlace(const RECT& area) override {
    if (area.right <= area.left || area.bottom <= area.top) {
      Sdl().SDL_SetTextInputRect(nullptr);
      return;
    }
    int l, t, r, b;
    ToWindow(area.left, area.top, l, t);
    ToWindow(area.right, area.bottom, r, b);
    SDL_Rect rect{l, t, std::max(1, r - l), std::max(1, b - t)};
    Sdl().SDL_SetTextInputRect(&rect);
  }

  DesktopMode Desktop() override {
    DesktopMode d;
    SDL_DisplayMode m;
    if (Sdl().SDL_GetDesktopDisplayMode(0, &m) == 0) {
      d.width = m.w;
      d.height = m.h;
      int bytes = SDL_BYTESPERPIXEL(m.format);
      d.bitsPerPixel = bytes >= 4 ? 32 : bytes * 8;
    }
    return d;
  }

 private:
  static const char* ButtonText(int id) {
    switch (id) {
      case IDOK: return "OK";
      case IDCANCEL: return "Cancel";
      case IDABORT: return "Abort";
      case IDRETRY: return "Retry";
      case IDIGNORE: return "Ignore";
      case IDYES: return "Yes";
      case IDNO: return "No";
      default: return "?";
    }
  }

  void DestroyNative() {
    if (texture_) Sdl().SDL_DestroyTexture(texture_);
    for (Source& c : sources_) c = Source{};
    shownHash_.clear();
    direct_ = false;
    shown_ = false;
    if (barTex_) Sdl().SDL_DestroyTexture(barTex_);
    if (dropTex_) Sdl().SDL_DestroyTexture(dropTex_);
    if (imeTex_) Sdl().SDL_DestroyTexture(imeTex_);
    barTex_ = dropTex_ = imeTex_ = nullptr;
    if (renderer_) Sdl().SDL_DestroyRenderer(renderer_);
    if (window_) Sdl().SDL_DestroyWindow(window_);
    texture_ = nullptr;
    software_ = false;
    renderer_ = nullptr;
    window_ = nullptr;
    texW_ = texH_ = 0;
    fullscreen_ = false;
  }

  // The picture's size: the presented frame, else the client area.
  void PictureSize(int& w, int& h) const {
    w = HavePicture() ? texW_ : clientW_;
    h = HavePicture() ? texH_ : clientH_;
  }

  bool HavePicture() const { return texture_ || (direct_ && texW_ > 0); }

  // Scaled to fit with its aspect kept, centred; black bars around it.
  SDL_Rect DestRect(bool* whole) const {
    int ow = clientW_, oh = clientH_;
    if (renderer_) Sdl().SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    int pw, ph;
    PictureSize(pw, ph);
    int bar = MenuHeight();
    detail::FitRect f = detail::FitPicture(ow, oh - bar, pw, ph);
    if (whole) *whole = f.whole;
    return SDL_Rect{f.x, f.y + bar, f.w, f.h};
  }

  void Draw() {
    if (!renderer_) return;
    Sdl().SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (HavePicture()) {
      bool whole = true;
      SDL_Rect dst = DestRect(&whole);
      ClearAround(dst);
      if (direct_) {
        DrawDirect(dst, whole);
      } else {
        Sdl().SDL_SetTextureScaleMode(texture_, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        Sdl().SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
      }
    } else {
      Sdl().SDL_RenderClear(renderer_);
    }
    DrawMenu();
    DrawComposition();
    Sdl().SDL_RenderPresent(renderer_);
  }

  // The last frame into the window's memory, scaled as SDL's software
  // renderer scales a texture: a plain copy at its own size, the nearest
  // pixel at a whole scale, else linear.
  void DrawDirect(const SDL_Rect& dst, bool whole) {
    const FrameImage* f = detail::LastFrameImage();
    SDL_Surface* out = Sdl().SDL_GetWindowSurface(window_);
    if (!f || !out || f->width != texW_ || f->height != texH_) return;
    const void* pixels = f->pixels;
    int pitch = f->pitch;
    if (!(f->bitsPerPixel == 32 && TextureFormatOf(*f) == SDL_PIXELFORMAT_RGB888)) {
      const detail::StoredFrame* last = detail::LastFrame();
      if (!last) return;
      pixels = last->pixels.data();
      pitch = last->width * 4;
    }
    SDL_Surface* in = Sdl().SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), texW_, texH_, 32, pitch,
                                                               SDL_PIXELFORMAT_RGB888);
    if (!in) return;
    // The bars go first.
    Sdl().SDL_RenderFlush(renderer_);
    SDL_Rect d = dst;
    if (d.w == texW_ && d.h == texH_)
      Sdl().SDL_UpperBlit(in, nullptr, out, &d);
    else if (whole)
      Sdl().SDL_UpperBlitScaled(in, nullptr, out, &d);
    else
      Sdl().SDL_SoftStretchLinear(in, nullptr, out, &d);
    Sdl().SDL_FreeSurface(in);
  }

  // Black around the picture. SDL's software renderer keeps what it drew
  // last, so only the bars beside the picture are filled there.
  void ClearAround(const SDL_Rect& pic) {
    if (!software_) {
      Sdl().SDL_RenderClear(renderer_);
      return;
    }
    int ow = clientW_, oh = clientH_;
    Sdl().SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const SDL_Rect bars[] = {{0, 0, ow, pic.y},
                             {0, pic.y + pic.h, ow, oh - pic.y - pic.h},
                             {0, pic.y, pic.x, pic.h},
                             {pic.x + pic.w, pic.y, ow - pic.x - pic.w, pic.h}};
    for (const SDL_Rect& b : bars)
      if (b.w > 0 && b.h > 0) Sdl().SDL_RenderFillRect(renderer_, &b);
  }

  // TESSARINE_WINDOW_CHECK=1: the texture about to be shown must hold the
  // presented frame, pixel for pixel. SDL's software renderer shows the
  // texture's own memory; another renderer draws it at its own size into a
  // target that is read back.
  void CheckPicture(const FrameImage& frame) {
    const bool direct = frame.bitsPerPixel == 32 && TextureFormatOf(frame) == SDL_PIXELFORMAT_RGB888;
    const detail::StoredFrame* f = direct ? nullptr : detail::LastFrame();
    const int w = direct ? frame.width : f ? f->width : 0, h = direct ? frame.height : f ? f->height : 0;
    if (w <= 0 || !HavePicture() || texW_ != w || texH_ != h) return;
    const auto* want =
        direct ? static_cast<const uint8_t*>(frame.pixels) : reinterpret_cast<const uint8_t*>(f->pixels.data());
    const int wantPitch = direct ? frame.pitch : w * 4;
    if (direct_) {
      CheckWindowMemory(frame, want, wantPitch);
      return;
    }
    SDL_RendererInfo info{};
    Uint32 format = 0;
    Sdl().SDL_QueryTexture(texture_, &format, nullptr, nullptr, nullptr);
    void* locked = nullptr;
    int lockedPitch = 0;
    if (Sdl().SDL_GetRendererInfo(renderer_, &info) == 0 && info.name && std::strcmp(info.name, "software") == 0 &&
        format == SDL_PIXELFORMAT_RGB888 && Sdl().SDL_LockTexture(texture_, nullptr, &locked, &lockedPitch) == 0) {
      Compare(static_cast<const uint8_t*>(locked), lockedPitch, want, wantPitch, w, h);
      Sdl().SDL_UnlockTexture(texture_);
      return;
    }
    std::vector<uint32_t> shown(static_cast<size_t>(w) * h);
    SDL_Texture* target = Sdl().SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) return;
    const SDL_Rect all{0, 0, w, h};
    bool ok = Sdl().SDL_SetRenderTarget(renderer_, target) == 0;
    Sdl().SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    ok = ok && Sdl().SDL_RenderCopy(renderer_, texture_, nullptr, &all) == 0 &&
         Sdl().SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_RGB888, shown.data(), w * 4) == 0;
    Sdl().SDL_SetRenderTarget(renderer_, nullptr);
    Sdl().SDL_DestroyTexture(target);
    if (ok) Compare(reinterpret_cast<const uint8_t*>(shown.data()), w * 4, want, wantPitch, w, h);
  }

  // Straight into the window's memory: at the frame's own size the window
  // holds it; scaled, every tile's hash must be that of what it shows.
  void CheckWindowMemory(const FrameImage& frame, const uint8_t* want, int wantPitch) {
    const SDL_Rect d = DestRect(nullptr);
    const SDL_Surface* out = Sdl().SDL_GetWindowSurface(window_);
    if (!out) return;
    if (d.w == texW_ && d.h == texH_ && d.x >= 0 && d.y >= 0 && d.x + d.w <= out->w && d.y + d.h <= out->h) {
      Compare(static_cast<const uint8_t*>(out->pixels) + static_cast<size_t>(d.y) * out->pitch + d.x * 4, out->pitch,
              want, wantPitch, texW_, texH_);
      return;
    }
    detail::FramePixels px;
    if (!px.Reset(frame) || shownHash_.size() != static_cast<size_t>(tilesW_) * tilesH_) return;
    ++checked_;
    long wrong = 0;
    for (int ty = 0; ty < tilesH_; ++ty)
      for (int tx = 0; tx < tilesW_; ++tx)
        if (TileHash(px, tx, ty) != shownHash_[static_cast<size_t>(ty) * tilesW_ + tx]) ++wrong;
    if (wrong && ++differed_ <= 20)
      std::fprintf(stderr, "window check: frame %ld differs in %ld tiles\n", checked_, wrong);
  }

  // Two pictures of 0x??RRGGBB pixels; the first mismatches are reported.
  void Compare(const uint8_t* got, int gotPitch, const uint8_t* want, int wantPitch, int w, int h) {
    ++checked_;
    long wrong = 0;
    int l = w, t = h, r = -1, b = -1;
    for (int y = 0; y < h; ++y) {
      const auto* g = reinterpret_cast<const uint32_t*>(got + static_cast<size_t>(y) * gotPitch);
      const auto* e = reinterpret_cast<const uint32_t*>(want + static_cast<size_t>(y) * wantPitch);
      if (std::memcmp(g, e, static_cast<size_t>(w) * 4) == 0) continue;
      for (int x = 0; x < w; ++x) {
        if (((g[x] ^ e[x]) & 0xFFFFFF) == 0) continue;
        ++wrong;
        l = std::min(l, x);
        t = std::min(t, y);
        r = std::max(r, x);
        b = std::max(b, y);
      }
    }
    if (!wrong) return;
    if (++differed_ <= 20)
      std::fprintf(stderr, "window check: frame %ld differs in %ld pixels within (%d,%d)-(%d,%d)\n", checked_, wrong, l,
                   t, r + 1, b + 1);
  }

  // Window points <-> the picture's pixels (1024 x 768 for the game).
  float PointScale() const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    if (window_) Sdl().SDL_GetWindowSize(window_, &ww, &wh);
    if (renderer_) Sdl().SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    (void)wh;
    (void)oh;
    return ww > 0 ? static_cast<float>(ow) / static_cast<float>(ww) : 1.0f;
  }

  void ToPicture(int wx, int wy, int& x, int& y) const {
    SDL_Rect d = DestRect(nullptr);
    int pw, ph;
    PictureSize(pw, ph);
    float s = PointScale();
    detail::OutputToPicture(detail::FitRect{d.x, d.y, d.w, d.h, true}, pw, ph, wx * s, wy * s, x, y);
  }

  void ToWindow(int x, int y, int& wx, int& wy) const {
    SDL_Rect d = DestRect(nullptr);
    int pw, ph;
    PictureSize(pw, ph);
    float s = PointScale();
    wx = static_cast<int>((d.x + (x + 0.5f) * d.w / pw) / s);
    wy = static_cast<int>((d.y + (y + 0.5f) * d.h / ph) / s);
  }

  void Translate(const SDL_Event& e) {
    HWND main = MainWindow();
    // The text event that comes right after a key's own event is that key's.
    const bool keyText = keyText_;
    keyText_ = false;
    switch (e.type) {
      case SDL_QUIT:
        if (main) PostMessage(main, WM_CLOSE, 0, 0);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            if (main) PostMessage(main, WM_CLOSE, 0, 0);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: InjectActivate(true); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: InjectActivate(false); break;
          case SDL_WINDOWEVENT_EXPOSED:
            Draw();
            if (main) InvalidateRect(main, nullptr, FALSE);
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED: Draw(); break;
          default: break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        int vk = VirtualKeyFromSdl(e.key.keysym.sym);
        if (!vk) break;
        if (open_ >= 0 && vk == VK_ESCAPE) {
          if (e.type == SDL_KEYDOWN) CloseMenu();
          break;
        }
        bool down = e.type == SDL_KEYDOWN;
        InjectKey(vk, down);
        if (!down) break;
        // A key the input method passed on during a composition: the text it
        // types is no result of the composition (that comes after it).
        const SDL_Keycode sym = e.key.keysym.sym;
        keyText_ = ImeHoldingInput() && !(sym & SDLK_SCANCODE_MASK) && sym >= SDLK_SPACE && sym != SDLK_DELETE;
        bool ctrl = GetAsyncKeyState(VK_CONTROL) & 0x8000;
        // Characters that text input does not deliver.
        if (vk == VK_RETURN)
          InjectChar('\r');
        else if (vk == VK_ESCAPE)
          InjectChar(27);
        else if (vk == VK_BACK)
          InjectChar(8);
        else if (vk == VK_TAB)
          InjectChar(9);
        else if (ctrl && vk >= 'A' && vk <= 'Z')
          InjectChar(static_cast<unsigned>(vk - 'A' + 1));
        break;
      }
      case SDL_TEXTEDITING:
      case SDL_TEXTEDITING_EXT: {
        const bool ext = e.type == SDL_TEXTEDITING_EXT;
        const char* text = ext ? e.editExt.text : e.edit.text;
        if (attached_ && text && *text) {
          endPending_ = false;
          ImeCompose(text, ext ? e.editExt.start : e.edit.start);
          Draw();
        } else if (attached_ && GetImeState().composing) {
          endPending_ = true;
        }
        if (ext) Sdl().SDL_free(e.editExt.text);
        break;
      }
      case SDL_TEXTINPUT: {
        // The result of a composition.
        if (attached_ && !keyText && GetImeState().composing) {
          endPending_ = false;
          ImeCommit(e.text.text);
          Draw();
          break;
        }
        // The input method's late result of a composition committed when
        // its result did not come in time.
        if (attached_ && !keyText && ImeTakeLateResult(e.text.text)) break;
        InjectTypedUtf8(e.text.text);
        break;
      }
      case SDL_MOUSEMOTION: {
        if (MenuMouse(e.motion.x, e.motion.y, 0)) break;
        int x, y;
        ToPicture(e.motion.x, e.motion.y, x, y);
        InjectMouseMove(x, y);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
        if (button < 0) break;
        if (button == 0 && MenuMouse(e.button.x, e.button.y, e.type == SDL_MOUSEBUTTONDOWN ? 1 : 2)) break;
        int x, y;
        ToPicture(e.button.x, e.button.y, x, y);
        InjectMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN, x, y);
        break;
      }
      default: break;
    }
  }

  // ---- The menu bar: drawn above the picture in a window, hidden in full screen.
  struct TopMenu {
    std::string text;
    size_t first = 0, end = 0;  // its items in menu_
    int x0 = 0, x1 = 0;
  };

  int MenuHeight() const { return (!tops_.empty() && !fullscreen_) ? kMenuHeight : 0; }

  void LayoutMenu() {
    tops_.clear();
    if (menu_.empty()) return;
    bar_.OpenFont();
    int x = 4;
    for (size_t i = 0; i < menu_.size(); ++i) {
      if (menu_[i].level != 0) continue;
      TopMenu t;
      t.text = detail::CaptionText(menu_[i].text);
      t.first = i + 1;
      t.end = t.first;
      while (t.end < menu_.size() && menu_[t.end].level != 0) ++t.end;
      t.x0 = x;
      t.x1 = x + bar_.TextWidth(t.text) + 16;
      x = t.x1;
      tops_.push_back(t);
    }
  }

  static void SplitItem(const std::string& text, std::string& left, std::string& right) {
    size_t tab = text.find('\t');
    left = detail::CaptionText(text.substr(0, tab));
    right = tab == std::string::npos ? std::string() : text.substr(tab + 1);
  }

  // Rows of the open menu: item index and top edge; the total height.
  int DropLayout(std::vector<std::pair<size_t, int>>& rows, int& width) {
    rows.clear();
    width = 140;
    if (open_ < 0) return 0;
    const TopMenu& t = tops_[static_cast<size_t>(open_)];
    int y = 3;
    for (size_t i = t.first; i < t.end; ++i) {
      rows.push_back({i, y});
      std::string l, r;
      SplitItem(menu_[i].text, l, r);
      width = std::max(width, drop_.TextWidth(l) + drop_.TextWidth(r) + 56);
      y += menu_[i].text.empty() ? 8 : 20;
    }
    return y + 3;
  }

  void CloseMenu() {
    open_ = hover_ = -1;
    Draw();
  }

  void OpenMenu(int index) {
    open_ = index;
    hover_ = -1;
    drop_.OpenFont();
    if (HWND main = MainWindow()) SendMessage(main, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(main)), 0);
    Draw();
  }

  int TopAt(int x) const {
    for (size_t i = 0; i < tops_.size(); ++i)
      if (x >= tops_[i].x0 && x < tops_[i].x1) return static_cast<int>(i);
    return -1;
  }

  // kind 0 move, 1 press, 2 release; true when the menu took the event.
  bool MenuMouse(int x, int y, int kind) {
    int bar = MenuHeight();
    if (!bar) return false;
    if (open_ < 0) {
      if (y >= bar) return menuPress_ && kind == 2 ? (menuPress_ = false, true) : false;
      if (kind == 1) {
        int t = TopAt(x);
        if (t >= 0) OpenMenu(t);
        menuPress_ = true;
      }
      if (kind == 2) menuPress_ = false;
      return true;
    }
    std::vector<std::pair<size_t, int>> rows;
    int width = 0;
    int height = DropLayout(rows, width);
    int left = tops_[static_cast<size_t>(open_)].x0;
    int item = -1;
    if (x >= left && x < left + width && y >= bar && y < bar + height)
      for (const auto& [i, top] : rows)
        if (!menu_[i].text.empty() && y - bar >= top && y - bar < top + 20) item = static_cast<int>(i);
    if (kind == 0) {
      if (y < bar) {
        int t = TopAt(x);
        if (t >= 0 && t != open_) OpenMenu(t);
      } else if (item != hover_) {
        hover_ = item;
        Draw();
      }
      return true;
    }
    if (kind == 1) {
      menuPress_ = true;
      if (y < bar) {
        int t = TopAt(x);
        if (t == open_ || t < 0)
          CloseMenu();
        else
          OpenMenu(t);
      } else if (item < 0) {
        CloseMenu();
      }
      return true;
    }
    // Release over an item chooses it.
    menuPress_ = false;
    if (item >= 0) {
      UINT id = menu_[static_cast<size_t>(item)].id;
      CloseMenu();
      if (HWND main = MainWindow()) PostMessage(main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    }
    return true;
  }

  void Upload(detail::Canvas& cv, SDL_Texture*& tex, int& tw, int& th) {
    if (!tex || tw != cv.Width() || th != cv.Height()) {
      if (tex) Sdl().SDL_DestroyTexture(tex);
      tex = Sdl().SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, cv.Width(),
                                    cv.Height());
      tw = cv.Width();
      th = cv.Height();
    }
    if (tex) Sdl().SDL_UpdateTexture(tex, nullptr, cv.Pixels().data(), cv.Width() * 4);
  }

  void DrawMenu() {
    int bar = MenuHeight();
    if (!bar || !renderer_) return;
    int ow = clientW_, oh = 0;
    Sdl().SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (bar_.Width() != ow || bar_.Height() != bar) bar_.Resize(ow, bar);
    bar_.Fill(0, 0, ow, bar, detail::kFace);
    bar_.Fill(0, bar - 1, ow, bar, detail::kShadow);
    for (size_t i = 0; i < tops_.size(); ++i) {
      bool open = static_cast<int>(i) == open_;
      if (open) bar_.Fill(tops_[i].x0, 1, tops_[i].x1, bar - 2, detail::kHighlight);
      bar_.Text(tops_[i].x0 + 8, 14, tops_[i].text, open ? detail::kLight : detail::kText);
    }
    Upload(bar_, barTex_, barW_, barH_);
    SDL_Rect br{0, 0, ow, bar};
    if (barTex_) Sdl().SDL_RenderCopy(renderer_, barTex_, nullptr, &br);
    if (open_ < 0) return;
    std::vector<std::pair<size_t, int>> rows;
    int width = 0;
    int height = DropLayout(rows, width);
    if (drop_.Width() != width || drop_.Height() != height) drop_.Resize(width, height);
    drop_.Fill(0, 0, width, height, detail::kFace);
    drop_.Frame(0, 0, width, height, detail::kLight, detail::kShadow);
    for (const auto& [i, top] : rows) {
      if (menu_[i].text.empty()) {
        drop_.Fill(4, top + 3, width - 4, top + 4, detail::kShadow);
        continue;
      }
      bool hot = static_cast<int>(i) == hover_;
      if (hot) drop_.Fill(2, top, width - 2, top + 20, detail::kHighlight);
      std::string l, r;
      SplitItem(menu_[i].text, l, r);
      uint32_t c = hot ? detail::kLight : detail::kText;
      drop_.Text(20, top + 14, l, c);
      if (!r.empty()) drop_.Text(width - 12 - drop_.TextWidth(r), top + 14, r, c);
    }
    Upload(drop_, dropTex_, dropW_, dropH_);
    SDL_Rect dr{tops_[static_cast<size_t>(open_)].x0, bar, width, height};
    if (dropTex_) Sdl().SDL_RenderCopy(renderer_, dropTex_, nullptr, &dr);
  }

  // The input method's composition window over the picture, at its own size.
  void DrawComposition() {
    int pw, ph, x, y;
    PictureSize(pw, ph);
    if (!renderer_ || !detail::DrawCompositionWindow(ime_, pw, ph, x, y)) return;
    Upload(ime_, imeTex_, imeW_, imeH_);
    const SDL_Rect d = DestRect(nullptr);
    SDL_Rect r{d.x + x * d.w / std::max(1, pw), d.y + y * d.h / std::max(1, ph), ime_.Width(), ime_.Height()};
    if (imeTex_) Sdl().SDL_RenderCopy(renderer_, imeTex_, nullptr, &r);
  }

  detail::Canvas ime_{1, 1};
  SDL_Texture* imeTex_ = nullptr;
  int imeW_ = 0, imeH_ = 0;

  std::vector<MenuItem> menu_;
  std::vector<TopMenu> tops_;
  int open_ = -1;
  int hover_ = -1;
  bool menuPress_ = false;
  detail::Canvas bar_{1, 1};
  detail::Canvas drop_{1, 1};
  SDL_Texture* barTex_ = nullptr;
  SDL_Texture* dropTex_ = nullptr;
  int barW_ = 0, barH_ = 0, dropW_ = 0, dropH_ = 0;

  // Whether a Shift key is down on the X server (SDL's video driver x11):
  // libX11 is asked through SDL's loader, so nothing links against it.
  static void QueryX11Shift(bool& left, bool& right) {
    const char* driver = Sdl().SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    void* lib = Sdl().SDL_LoadObject("libX11.so.6");
    if (!lib) return;
    using Open = void* (*)(const char*);
    using Close = int (*)(void*);
    using ToCode = unsigned char (*)(void*, unsigned long);
    using Keymap = int (*)(void*, char*);
    auto open = reinterpret_cast<Open>(Sdl().SDL_LoadFunction(lib, "XOpenDisplay"));
    auto close = reinterpret_cast<Close>(Sdl().SDL_LoadFunction(lib, "XCloseDisplay"));
    auto toCode = reinterpret_cast<ToCode>(Sdl().SDL_LoadFunction(lib, "XKeysymToKeycode"));
    auto keymap = reinterpret_cast<Keymap>(Sdl().SDL_LoadFunction(lib, "XQueryKeymap"));
    if (open && close && toCode && keymap)
      if (void* dpy = open(nullptr)) {
        char map[32] = {};
        keymap(dpy, map);
        auto down = [&](unsigned long keysym) {
          const unsigned code = toCode(dpy, keysym);
          return code != 0 && (map[code / 8] & (1 << (code % 8))) != 0;
        };
        left = left || down(0xFFE1);    // Shift_L
        right = right || down(0xFFE2);  // Shift_R
        close(dpy);
      }
    Sdl().SDL_UnloadObject(lib);
  }

  bool attached_ = true;  // the main window has an input context
  bool endPending_ = false;
  bool keyText_ = false;  // the last event was a held key's own
  bool leftShift_ = false, rightShift_ = false;

  bool started_ = false;
  bool check_ = false;
  long checked_ = 0, differed_ = 0;
  HWND hwnd_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;  // the picture at its own size
  int texW_ = 0, texH_ = 0;
  bool shown_ = false;  // the window shows the texture's picture
  Source sources_[kSources];
  unsigned presents_ = 0;
  int tilesW_ = 0, tilesH_ = 0;
  std::vector<uint8_t> need_;        // per tile: what this present writes
  std::vector<uint32_t> row_;        // a converted row piece
  bool software_ = false;            // SDL's software renderer
  bool direct_ = false;              // the picture straight into the window's memory
  std::vector<uint64_t> shownHash_;  // per tile: the hash of what the window shows
  int clientW_ = 1024, clientH_ = 768;
  bool fullscreen_ = false;
};

}  // namespace

detail::Backend* detail::MakeSdlBackend() { return new SdlBackend(); }

}  // namespace qwin
