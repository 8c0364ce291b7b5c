// The presentation side of the active back-end (SDL2 window or headless).
#pragma once

#include <vector>

#include "platform/core/wintypes.h"

namespace qwin {

enum class BackendKind { Sdl, Headless };

// Chosen once at start from TESSARINE_BACKEND ("headless"; anything else: SDL2).
BackendKind ActiveBackend();
bool IsHeadless();

// A finished picture of the primary surface. 8-bit frames carry a 256-entry
// palette of 0x00RRGGBB values; other depths are described by their masks.
struct FrameImage {
  const void* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes per row, rows top-down
  int bitsPerPixel = 0;
  uint32_t rMask = 0, gMask = 0, bMask = 0;
  const uint32_t* palette = nullptr;
  // What changed since the previous frame of the same source: changedCount
  // rectangles (null = the whole frame). source names the memory the frame
  // comes from; a frame from another source is taken whole.
  const RECT* changed = nullptr;
  int changedCount = 0;
  uint64_t source = 0;
};

// The memory of a source is about to change without a present or to be freed:
// a last frame that points at it takes a copy.
void FrameSourceGone(uint64_t source);

// Shows the frame in the window (SDL: scaled to fit in full screen). Every
// back-end keeps a copy of the last frame for SaveLastFrameAsPng.
void PresentFrame(HWND hwnd, const FrameImage& frame);
// Writes the last presented frame as a 24-bit PNG; false when nothing was presented.
bool SaveLastFrameAsPng(const char* path);
bool HasPresentedFrame();
// The program's start-up is over (its first screen is set); with
// TESSARINE_TIMING set the run then reports its frame times.
void NoteStartupComplete();
// An archive picture was decoded (again: it had been decoded before and gave
// its pixels back); a timed run (TESSARINE_TIMING) reports how many were
// decoded in the frames it counts.
void NotePictureDecoded(bool bAgain);

// Desktop full screen (the picture scaled with its aspect kept) or a window of
// exactly the client size it was created with.
bool SetWindowFullscreen(HWND hwnd, bool fullscreen);
bool IsWindowFullscreen(HWND hwnd);

struct DesktopMode {
  int width = 1024;
  int height = 768;
  int bitsPerPixel = 32;
};
DesktopMode GetDesktopMode();
// Tests set the desktop the display checks see.
void SetDesktopModeForTests(const DesktopMode& mode);

// The picture of an icon that LoadIcon found as a PNG resource of type
// "ICON" under its name; null for any other icon handle.
struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top-down
};
const IconImage* GetIconImage(HICON icon);

}  // namespace qwin
