// anic TEXT OUT.ani: compiles an animation text (see AniCompiler.h).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/anic/AniCompiler.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: anic ANIMATION.txt OUT.ani\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "anic: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> ani;
  std::string error;
  if (!anic::CompileAni(text.str(), &ani, &error)) {
    std::fprintf(stderr, "anic: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // Written beside the target and renamed at the end, so a write that fails halfway leaves an
  // existing output file as it was.
  const std::string part = std::string(argv[2]) + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  bool ok = f && std::fwrite(ani.data(), 1, ani.size(), f) == ani.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // because buffered bytes may be written out only here.
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(part.c_str(), argv[2]) != 0) {
    std::remove(part.c_str());
    std::fprintf(stderr, "anic: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
