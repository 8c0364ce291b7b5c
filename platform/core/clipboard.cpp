#include "platform/core/clipboard.h"

#include <SDL.h>

#include "platform/core/backend.h"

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
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return false;
  char* text = SDL_GetClipboardText();
  if (!text) return false;
  sOut = text;
  SDL_free(text);
  return !sOut.empty();
}

bool SetClipboardText(const std::string& sText) {
  if (IsHeadless()) {
    HeadlessClipboard() = sText;
    return true;
  }
  return SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(sText.c_str()) == 0;
}

}  // namespace qwin
