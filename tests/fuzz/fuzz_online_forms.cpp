// Form values and simpbin replies from arbitrary bytes, and their round trips.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "online/FormValues.h"
#include "online/Simpbin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<char> out(size / 3 + 2);
  // Text before the first '|' becomes the key, while the whole text is still searched as the form:
  // "a|b" looks up "a".
  size_t cut = text.find('|');
  std::string key = cut == std::string::npos ? "rank" : text.substr(0, cut);
  GetFormValue(text.c_str(), key.c_str(), out.data(), int(out.size()));
  UnescapeFormValue(text.c_str(), out.data(), int(out.size()));
  // This call is given the input's length, so bytes after an embedded zero are passed too, unlike
  // the two calls above.
  SimpbinDecryptReply(text.data(), out.data(), int(size), 0, int(out.size()));
  std::string plain = text.c_str();  // up to the first zero
  // Four output characters per input byte leave room for %XX escapes, plus one for the ending
  // zero.
  std::vector<char> esc(plain.size() * 4 + 1), back(plain.size() + 1);
  if (!EscapeFormValue(plain.c_str(), esc.data(), int(esc.size())) ||
      !UnescapeFormValue(esc.data(), back.data(), int(back.size())) || plain != back.data())
    __builtin_trap();
  if (plain.empty()) return 0;
  std::vector<uint8_t> enc(plain.size() + 1);
  std::vector<char> dec(plain.size() + 1);
  // Comparing one byte more than the text's length checks the ending zero as well.
  if (!SimpbinEncryptBuffer(plain.c_str(), enc.data(), int(plain.size()), 0) ||
      !SimpbinDecryptBuffer(enc.data(), dec.data(), int(enc.size()), 0) ||
      std::memcmp(dec.data(), plain.c_str(), plain.size() + 1) != 0)
    __builtin_trap();
  return 0;
}
