// SDL is loaded at its first use: a headless window, its frames and its
// clipboard run without it, and once loaded every function the game calls
// is found in the installed library.
#include "platform/core/sdl_lib.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "platform/core/backend.h"
#include "platform/core/clipboard.h"
#include "platform/core/winapi.h"

namespace {

bool SdlMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("libSDL2") != std::string::npos) return true;
  return false;
}

LRESULT CALLBACK_Quiet(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(SdlLib, AHeadlessRunNeverLoadsItAndALoadFindsEveryFunction) {
  setenv("TESSARINE_BACKEND", "headless", 1);
  qwin::ResetWindowSystem();
  WNDCLASS wc{};
  wc.lpfnWndProc = CALLBACK_Quiet;
  wc.lpszClassName = "SdlLibTest";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND h = CreateWindowEx(0, "SdlLibTest", "T", WS_CAPTION, 0, 0, 200, 150, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  ShowWindow(h, SW_SHOW);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  ASSERT_TRUE(qwin::SetClipboardText("plot 12"));
  std::string text;
  ASSERT_TRUE(qwin::GetClipboardText(text));
  EXPECT_EQ(text, "plot 12");
  DestroyWindow(h);
  qwin::ResetWindowSystem();
  EXPECT_FALSE(qwin::SdlLoaded());
  EXPECT_FALSE(SdlMapped());

  std::string error;
  ASSERT_TRUE(qwin::LoadSdl(&error)) << error;
  EXPECT_TRUE(qwin::SdlLoaded());
  EXPECT_TRUE(SdlMapped());
  EXPECT_NE(qwin::Sdl().SDL_Init, nullptr);
  EXPECT_NE(qwin::Sdl().SDL_free, nullptr);
}

}  // namespace
