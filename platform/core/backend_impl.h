// Inside the platform layer only: what a back-end does for the window system.
#pragma once

#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/winapi.h"

namespace qwin::detail {

class Backend {
 public:
  virtual ~Backend() = default;
  // withScript: the program's own start (headless: load TESSARINE_SCRIPT).
  virtual bool Start(bool withScript, std::string* error, int* exitStatus) = 0;
  virtual void Stop() {}
  // The queue is empty: turn pending input into messages.
  virtual void Pump() = 0;
  // GetMessage found nothing: wait a little for input.
  virtual void Wait(DWORD ms) = 0;
  // Only the main window has a native window.
  virtual void MainWindowCreated(HWND, const char* /*title*/, int /*clientW*/, int /*clientH*/, int /*x*/, int /*y*/) {}
  virtual void MainWindowDestroyed(HWND) {}
  virtual void MainWindowShown(bool /*show*/) {}
  virtual void MainWindowTitle(const char*) {}
  // The main window's class icon, when it has a picture.
  virtual void MainWindowIcon(const IconImage&) {}
  virtual void MainWindowResized(int /*clientW*/, int /*clientH*/) {}
  // The main window's menu bar (items null: none).
  virtual void MainWindowMenu(const MenuItem* /*items*/, int /*count*/) {}
  virtual void CursorVisible(bool) {}
  virtual void WarpCursor(int /*clientX*/, int /*clientY*/) {}
  virtual int MessageBox(const char* text, const char* caption, UINT type) = 0;
  virtual void Present(HWND, const FrameImage&) {}
  virtual bool SetFullscreen(HWND, bool) { return true; }
  virtual bool IsFullscreen() const { return false; }
  virtual DesktopMode Desktop() = 0;
  // Before the main window exists: bring the key state (GetAsyncKeyState) up
  // to what the keyboard holds now.
  virtual void RefreshKeyboard() {}
  // The input method: whether the main window has a context, and where the
  // composition window goes (client pixels of the main window).
  virtual void TextInputAttached(bool /*attached*/) {}
  virtual void TextInputPlace(const RECT& /*area*/) {}
};

// The window that takes keyboard input (capture, focus, else the main
// window); null without one. PostInput queues a message for it that carries
// an input-method serial (0: none); false without such a window.
HWND InputWindow();
bool PostInput(UINT msg, WPARAM wParam, LPARAM lParam, unsigned imeSerial);

class Canvas;
// The input method's composition window while a composition shows text:
// drawn into cv, its top-left at (x, y) in pixels of a picture of w x h;
// false while none shows. Overlay draws it over such a picture of
// 0x00RRGGBB pixels (rows top-down).
bool DrawCompositionWindow(Canvas& cv, int w, int h, int& x, int& y);
void OverlayCompositionWindow(uint32_t* pixels, int w, int h);

// The active back-end, started without a script on first use.
Backend& ActiveImpl();
Backend* MakeHeadlessBackend();
Backend* MakeSdlBackend();

// The last presented frame as 0x00RRGGBB pixels, rows top-down.
struct StoredFrame {
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
};
bool ConvertFrame(const FrameImage& frame, StoredFrame& out);
// A frame's pixels as 0x00RRGGBB, by its masks or palette, a row piece at a time.
class FramePixels {
 public:
  // False for a frame that cannot be read.
  bool Reset(const FrameImage& frame);
  // Pixels x0 .. x1 - 1 of row y.
  void Row(int y, int x0, int x1, uint32_t* dst) const;

 private:
  uint32_t Rgb(uint32_t v) const;
  FrameImage f_;
  uint32_t rm_ = 0, gm_ = 0, bm_ = 0;
  int rs_ = 0, rb_ = 0, gs_ = 0, gb_ = 0, bs_ = 0, bb_ = 0;
  bool plain_ = false;
  uint32_t r_[256] = {}, g_[256] = {}, b_[256] = {};
};
void StoreFrame(HWND hwnd, const FrameImage& frame);
const StoredFrame* LastFrame();
// The last presented frame as it came (its own memory or the copy kept of it); null before the first.
const FrameImage* LastFrameImage();
// The picture a window shows, for its device context: its last presented
// frame, when the last frame went to that window. Writes change the picture;
// ShowWindowPicture presents it again when something was written.
StoredFrame* WindowPicture(HWND hwnd);
void NoteWindowPictureWritten();
void ShowWindowPicture();

// Where a picture goes in an output of that size: scaled to fit with its
// aspect kept and centred (black bars around it); whole tells whether the
// scale is a whole number (nearest-neighbour) or not (linear).
struct FitRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool whole = true;
};
FitRect FitPicture(int outW, int outH, int picW, int picH);
// An output pixel to the picture's pixel (outside the picture: beyond its edges).
void OutputToPicture(const FitRect& fit, int picW, int picH, double ox, double oy, int& x, int& y);

// The default answer of a message box of that type (its first button, or the
// one MB_DEFBUTTON2/3 names).
int DefaultMessageBoxAnswer(UINT type);
// The button ids of a message box type, in order.
std::vector<int> MessageBoxButtons(UINT type);

}  // namespace qwin::detail
