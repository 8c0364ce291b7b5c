// SDL, loaded at its first use: a run without a window (the headless
// back-end) maps neither it nor the libraries it needs (sound servers, X11,
// Wayland). Calls go through Sdl(): Sdl().SDL_Init(...).
#pragma once

#include <string>

#include <SDL.h>

namespace qwin {

// clang-format off
#define QWIN_SDL_FUNCTIONS(X) \
  X(SDL_CloseAudioDevice) \
  X(SDL_CreateRGBSurfaceWithFormatFrom) \
  X(SDL_CreateRenderer) \
  X(SDL_CreateTexture) \
  X(SDL_CreateWindow) \
  X(SDL_Delay) \
  X(SDL_DestroyRenderer) \
  X(SDL_DestroyTexture) \
  X(SDL_DestroyWindow) \
  X(SDL_FreeSurface) \
  X(SDL_GL_GetProcAddress) \
  X(SDL_GetAudioDeviceName) \
  X(SDL_GetAudioDriver) \
  X(SDL_GetClipboardText) \
  X(SDL_GetCurrentAudioDriver) \
  X(SDL_GetCurrentVideoDriver) \
  X(SDL_GetDesktopDisplayMode) \
  X(SDL_GetError) \
  X(SDL_GetKeyboardState) \
  X(SDL_GetModState) \
  X(SDL_GetNumAudioDevices) \
  X(SDL_GetNumAudioDrivers) \
  X(SDL_GetNumVideoDisplays) \
  X(SDL_GetRendererInfo) \
  X(SDL_GetRendererOutputSize) \
  X(SDL_GetWindowID) \
  X(SDL_GetWindowSize) \
  X(SDL_HasClipboardText) \
  X(SDL_HideWindow) \
  X(SDL_Init) \
  X(SDL_InitSubSystem) \
  X(SDL_IsTextInputActive) \
  X(SDL_LoadFunction) \
  X(SDL_LoadObject) \
  X(SDL_LockTexture) \
  X(SDL_OpenAudioDevice) \
  X(SDL_PauseAudioDevice) \
  X(SDL_PollEvent) \
  X(SDL_PumpEvents) \
  X(SDL_QueryTexture) \
  X(SDL_Quit) \
  X(SDL_QuitSubSystem) \
  X(SDL_RaiseWindow) \
  X(SDL_RenderClear) \
  X(SDL_RenderCopy) \
  X(SDL_RenderFillRect) \
  X(SDL_RenderPresent) \
  X(SDL_RenderReadPixels) \
  X(SDL_SetClipboardText) \
  X(SDL_SetError) \
  X(SDL_SetHint) \
  X(SDL_SetRenderDrawColor) \
  X(SDL_SetRenderTarget) \
  X(SDL_SetTextInputRect) \
  X(SDL_SetTextureScaleMode) \
  X(SDL_SetWindowFullscreen) \
  X(SDL_SetWindowIcon) \
  X(SDL_SetWindowPosition) \
  X(SDL_SetWindowSize) \
  X(SDL_SetWindowTitle) \
  X(SDL_ShowCursor) \
  X(SDL_ShowMessageBox) \
  X(SDL_ShowWindow) \
  X(SDL_StartTextInput) \
  X(SDL_StopTextInput) \
  X(SDL_UnloadObject) \
  X(SDL_UnlockTexture) \
  X(SDL_UpdateTexture) \
  X(SDL_WaitEventTimeout) \
  X(SDL_WarpMouseInWindow) \
  X(SDL_WasInit) \
  X(SDL_free)
// clang-format on

struct SdlLib {
#define QWIN_SDL_POINTER(name) decltype(&::name) name = nullptr;
  QWIN_SDL_FUNCTIONS(QWIN_SDL_POINTER)
#undef QWIN_SDL_POINTER
};

// Loads the library once; false with the reason when it or one of its
// functions is missing.
bool LoadSdl(std::string* pError = nullptr);
// Whether it is loaded (before, nothing of SDL has run).
bool SdlLoaded();
// The library's functions, loaded first when they are not; a run that needs
// them and cannot load them ends with the reason.
const SdlLib& Sdl();

}  // namespace qwin
