// oggtone RECIPE OUT.ogg: renders a sound recipe into Ogg Vorbis (see OggTone.h).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/oggtone/OggTone.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: oggtone RECIPE.txt OUT.ogg\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "oggtone: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  oggtone::Rendered r;
  std::string error;
  if (!oggtone::RenderRecipe(text.str(), &r, &error)) {
    std::fprintf(stderr, "oggtone: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::vector<uint8_t> ogg;
  if (!oggtone::EncodeRendered(r, &ogg)) {
    std::fprintf(stderr, "oggtone: encoding failed\n");
    return 1;
  }
  // The bytes go to a side file next to the target and are renamed over it only when complete, so
  // a failed run leaves an earlier OUT.ogg as it was.
  const std::string part = std::string(argv[2]) + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  bool ok = f && std::fwrite(ogg.data(), 1, ogg.size(), f) == ogg.size();
  // fclose writes out what is still buffered and can fail too, so its result counts. It stands
  // before ok in the condition so that the file is closed even after a short write.
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(part.c_str(), argv[2]) != 0) {
    std::remove(part.c_str());
    std::fprintf(stderr, "oggtone: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
