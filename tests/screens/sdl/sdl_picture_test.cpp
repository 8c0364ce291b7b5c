// The SDL window's picture: frames from two pages that take turns, each
// telling only what changed on it, leave the window showing the last frame,
// at the game's own size and scaled to a larger window, also when a page
// comes again with nothing changed on it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/core/backend_impl.h"
#include "platform/core/winapi.h"

namespace {

constexpr int kW = 1024, kH = 768;

// A page's memory: a gradient with a square on it.
struct Page {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<size_t>(kW) * kH);
  void Draw(int squareX, uint32_t colour) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) pixels[static_cast<size_t>(y) * kW + x] = (x * 255 / kW) << 16 | (y * 255 / kH) << 8;
    for (int y = 300; y < 340; ++y)
      for (int x = squareX; x < squareX + 40; ++x) pixels[static_cast<size_t>(y) * kW + x] = colour;
  }
};

SDL_Window* WindowTitled(const char* title) {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::strcmp(SDL_GetWindowTitle(w), title) == 0) return w;
  return nullptr;
}

// Pixels of the window's picture area that are not the reference's.
long Differing(SDL_Surface* window, SDL_Surface* want) {
  long wrong = 0;
  for (int y = 0; y < want->h; ++y) {
    const auto* g = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(window->pixels) + y * window->pitch);
    const auto* e = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(want->pixels) + y * want->pitch);
    for (int x = 0; x < want->w; ++x) wrong += ((g[x] ^ e[x]) & 0xFFFFFF) != 0;
  }
  return wrong;
}

struct Case {
  const char* name;
  int clientW, clientH;  // the window; the picture fills it
};

class SdlPicture : public testing::TestWithParam<Case> {};

TEST_P(SdlPicture, TheWindowShowsTheLastFrameOfPagesThatTakeTurns) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  // SDL is one per process: the window system's own back-end, when an
  // earlier test started it, goes first, so that this one's stop leaves no
  // back-end standing on a library that was shut down under it.
  qwin::StopBackend();
  const Case c = GetParam();
  std::unique_ptr<qwin::detail::Backend> sdl(qwin::detail::MakeSdlBackend());
  std::string why;
  int status = 0;
  ASSERT_TRUE(sdl->Start(false, &why, &status)) << why;
  auto* hwnd = reinterpret_cast<HWND>(0x51);
  sdl->MainWindowCreated(hwnd, c.name, c.clientW, c.clientH, 0, 0);
  sdl->MainWindowShown(true);
  SDL_Window* window = WindowTitled(c.name);
  ASSERT_NE(window, nullptr);

  // The square moves 64 pixels a frame; each page tells the square's place
  // when it was last shown and its place now. Last, the first page comes
  // again with nothing changed on it: the window shows it, not the second.
  Page pages[2];
  int shownAt[2] = {-1, -1};
  int x = 100;
  for (int frame = 0; frame < 13; ++frame, x += 64) {
    const int p = frame % 2;
    const bool again = frame == 12;
    if (!again) pages[p].Draw(x, frame == 11 ? 0xFF0000 : 0x0000FF);
    qwin::FrameImage f;
    f.pixels = pages[p].pixels.data();
    f.width = kW;
    f.height = kH;
    f.pitch = kW * 4;
    f.bitsPerPixel = 32;
    f.rMask = 0xFF0000;
    f.gMask = 0xFF00;
    f.bMask = 0xFF;
    f.source = static_cast<uint64_t>(p) + 1;
    RECT changed[2] = {{x, 300, x + 40, 340}, {shownAt[p], 300, shownAt[p] + 40, 340}};
    f.changed = changed;
    f.changedCount = again ? 0 : shownAt[p] < 0 ? 1 : 2;
    if (!again) shownAt[p] = x;
    qwin::detail::StoreFrame(hwnd, f);
    sdl->Present(hwnd, f);
  }

  // The last frame scaled as SDL scales it: a plain copy at its own size, else linear.
  SDL_Surface* last =
      SDL_CreateRGBSurfaceWithFormatFrom(pages[0].pixels.data(), kW, kH, 32, kW * 4, SDL_PIXELFORMAT_RGB888);
  SDL_Surface* want = SDL_CreateRGBSurfaceWithFormat(0, c.clientW, c.clientH, 32, SDL_PIXELFORMAT_RGB888);
  ASSERT_TRUE(last && want);
  if (c.clientW == kW)
    ASSERT_EQ(SDL_BlitSurface(last, nullptr, want, nullptr), 0);
  else
    ASSERT_EQ(SDL_SoftStretchLinear(last, nullptr, want, nullptr), 0);
  SDL_Surface* shown = SDL_GetWindowSurface(window);
  ASSERT_NE(shown, nullptr);
  ASSERT_GE(shown->w, c.clientW);
  ASSERT_GE(shown->h, c.clientH);
  EXPECT_EQ(Differing(shown, want), 0);
  SDL_FreeSurface(want);
  SDL_FreeSurface(last);

  // The pages go: the last frame is kept as a copy of its own.
  qwin::FrameSourceGone(1);
  qwin::FrameSourceGone(2);
  sdl->MainWindowDestroyed(hwnd);
  sdl->Stop();
}

INSTANTIATE_TEST_SUITE_P(Sizes, SdlPicture, testing::Values(Case{"own size", kW, kH}, Case{"scaled", 1280, 960}),
                         [](const testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.name[0] == 'o' ? "OwnSize" : "Scaled");
                         });

}  // namespace
