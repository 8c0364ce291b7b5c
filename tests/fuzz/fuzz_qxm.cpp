// QXM scripts: any bytes run as a script over a small archive of pictures
// and a text system, and must finish without touching memory they do not own.
// Inputs with numbers above 255 or over 1 KiB are skipped to keep pictures small.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/imagekit/QorImage.h"
#include "tests/fuzz/QxmFixture.h"
#include "zuv32/libs/Qxm/Qxm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  int value = 0;
  for (size_t i = 0; i < size; ++i) {
    value = (data[i] >= '0' && data[i] <= '9') ? value * 10 + (data[i] - '0') : 0;
    if (value > 255) return 0;
  }
  static qxmfuzz::QxmFixture* s_fix = new qxmfuzz::QxmFixture;
  QxmAlphaEnabled = size > 0 && (data[size - 1] & 1);
  CQorImage target;
  const std::vector<char> script(data, data + size);  // exactly the input's bytes
  RunQxmScript(&s_fix->files, script.data(), (int)script.size(), &target, 8, 24, &s_fix->text);
  return 0;
}
