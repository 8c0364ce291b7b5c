// Clipboard text as a text field takes it on paste: any bytes on the
// (headless) clipboard are read into a buffer of any size, always ended
// within it and a start of the clipboard's text, and only plain characters
// reach the field, never past its length. Links shell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/clipboard.h"
#include "shell/dialogs/TextField.h"
#include "shell/gameutil/GameUtil.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TESSARINE_BACKEND", "headless", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes: the buffer's size and the field's length.
  const int nBuffer = data[0] % 64 == 0 ? 256 : data[0] % 64;
  const int nMax = data[1] % 80;
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  if (!qwin::SetClipboardText(text)) std::abort();
  std::vector<char> buf(size_t(nBuffer) + 1, '\x7F');
  const bool bGot = GetClipboardText(buf.data(), nBuffer);
  const std::string whole = text.substr(0, text.find('\0'));
  if (bGot != !text.empty()) std::abort();
  if (buf[size_t(nBuffer)] != '\x7F') std::abort();  // nothing past the buffer
  if (!bGot) return 0;
  const size_t n = strnlen(buf.data(), size_t(nBuffer));
  if (n >= size_t(nBuffer) || whole.compare(0, n, buf.data(), n) != 0) std::abort();
  if (n != std::min(whole.size(), size_t(nBuffer - 1))) std::abort();
  CTextField field;
  field.Init(0, 0, 0, nMax, 250);
  for (const char* p = buf.data(); *p; ++p)
    if (*p >= ' ' && *p <= '~') field.AddChar(*p);
  if (field.GetLength() > nMax || int(std::strlen(field.GetText())) != field.GetLength()) std::abort();
  for (const char* p = field.GetText(); *p; ++p)
    if (*p < ' ' || *p > '~') std::abort();
  field.ShowCaret();
  const char* shown = field.GetDisplayText();
  if (std::strncmp(shown, field.GetText(), size_t(field.GetLength())) != 0) std::abort();
  return 0;
}
