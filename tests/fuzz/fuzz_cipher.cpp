// Text cipher: deciphering arbitrary text, and the round trip.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zuv32/libs/Cipher/QorEnc1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  // Half the text's length plus one, so the output buffer stays tight and grows with the input.
  std::vector<char> out(size / 2 + 1);
  QorEnc1DecryptText(text.c_str(), out.data(), int(out.size()), 0);
  QorEnc1DecryptReply(text.c_str(), out.data(), int(out.size()), 0);
  // The round trip needs at least one byte; empty input only exercises the two text calls above.
  if (size == 0) return 0;
  std::vector<char> enc(2 * size + 4);
  if (!QorEnc1EncryptBuffer(data, int(size), enc.data(), int(enc.size()), 0)) __builtin_trap();
  std::vector<uint8_t> back(size);
  int nLen = 0;
  // The length is compared before the bytes, so memcmp runs only when it matches.
  if (!QorEnc1DecryptBuffer(enc.data(), back.data(), int(back.size()), &nLen, 0) || size_t(nLen) != size ||
      std::memcmp(back.data(), data, size) != 0)
    __builtin_trap();
  return 0;
}
