/*
 * Reads and writes the clipboard's text through SDL, or through one string in memory when the
 * back-end is headless. Without SDL's video subsystem running, both calls fail outside headless
 * mode.
 */
#include "platform/core/clipboard.h"

#include "platform/core/backend.h"
#include "platform/core/sdl_lib.h"

namespace qwin {

namespace {
std::string& HeadlessClipboard() {
  static std::string s;
  return s;
}
}  // namespace

bool GetClipboardText(std::string& sOut) {
  sOut.clear();
  if (IsHeadless()) {
    sOut = HeadlessClipboard();
    return !sOut.empty();
  }
  if (!SdlLoaded() || !Sdl().SDL_WasInit(SDL_INIT_VIDEO) || !Sdl().SDL_HasClipboardText()) return false;
  char* text = Sdl().SDL_GetClipboardText();
  if (!text) return false;
  sOut = text;
  // SDL allocated this buffer, so it goes back through SDL's own free once copied.
  Sdl().SDL_free(text);
  return !sOut.empty();
}

bool SetClipboardText(const std::string& sText) {
  if (IsHeadless()) {
    HeadlessClipboard() = sText;
    return true;
  }
  return SdlLoaded() && Sdl().SDL_WasInit(SDL_INIT_VIDEO) && Sdl().SDL_SetClipboardText(sText.c_str()) == 0;
}

}  // namespace qwin
