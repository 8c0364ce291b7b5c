// imagegen: the picture steps of the asset build.
//
//   imagegen frame PALETTE.md SPEC.set ITEM OUT.svg   SVG of one frame of an image-set description
//   imagegen subst PALETTE.md IN.svg OUT.svg          "{name}" palette colours put into a hand-made SVG
//   imagegen png IN.png OUT.PNG [hard] [hotspot X Y]  RGBA PNG without extra chunks; fully transparent
//                                                     pixels magenta; "hard": no half-transparent edges;
//                                                     "hotspot": the point placed on the sprite's position
//   imagegen jpg IN.png OUT.JPG [QUALITY]             baseline JPEG (default quality 90)
//   imagegen qxm PALETTE.md SPEC.set ITEM BASE OUT.QXM
//                                                     script of a captioned frame: the archive's picture
//                                                     BASE (the frame without its caption), then the caption
//   imagegen batch LIST                               each line of LIST one of the steps above, its words
//                                                     apart by tabs; every line runs, a failed one is named
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/imagegen/Palette.h"
#include "tools/imagegen/PngIo.h"
#include "tools/imagegen/SetSpec.h"
#include "tools/imagegen/Templates.h"

namespace {

bool ReadText(const char* sPath, std::string* pOut) {
  std::ifstream in(sPath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "imagegen: cannot read %s\n", sPath);
    return false;
  }
  std::stringstream s;
  s << in.rdbuf();
  *pOut = s.str();
  return true;
}

bool WriteText(const std::string& sPath, const std::string& sText) {
  const std::string part = sPath + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  bool ok = f && std::fwrite(sText.data(), 1, sText.size(), f) == sText.size();
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(part.c_str(), sPath.c_str()) != 0) {
    std::remove(part.c_str());
    std::fprintf(stderr, "imagegen: cannot write %s\n", sPath.c_str());
    return false;
  }
  return true;
}

bool LoadPalette(const char* sPath, imagegen::Palette* pOut) {
  std::string text, error;
  if (!ReadText(sPath, &text)) return false;
  if (!pOut->Load(text, &error)) {
    std::fprintf(stderr, "imagegen: %s: %s\n", sPath, error.c_str());
    return false;
  }
  return true;
}

// One frame of a set description, in the picture (sBase null) or the caption script form.
int Frame(const char* sPalette, const char* sSpec, const char* sItem, const char* sBase, const char* sOut) {
  imagegen::Palette palette;
  std::string text, error, out;
  imagegen::SetSpec spec;
  if (!LoadPalette(sPalette, &palette) || !ReadText(sSpec, &text)) return 1;
  if (!imagegen::ParseSetSpec(text, &spec, &error)) {
    std::fprintf(stderr, "imagegen: %s: %s\n", sSpec, error.c_str());
    return 1;
  }
  const imagegen::FrameSpec* f = spec.FindFrame(sItem);
  if (!f) {
    std::fprintf(stderr, "imagegen: %s has no frame %s\n", sSpec, sItem);
    return 1;
  }
  if (f->params.count("caption")) {
    // The build makes scripts only for sets with a caption line of their own.
    std::fprintf(stderr, "imagegen: %s frame %s: a caption belongs on its own line for the whole set\n", sSpec, sItem);
    return 1;
  }
  const bool ok = sBase ? imagegen::MakeCaptionQxm(spec.sTemplate, spec.ParamsFor(*f), palette, sBase, &out, &error)
                        : imagegen::MakeSvg(spec.sTemplate, spec.ParamsFor(*f), palette, &out, &error);
  if (!ok) {
    std::fprintf(stderr, "imagegen: %s frame %s: %s\n", sSpec, sItem, error.c_str());
    return 1;
  }
  return WriteText(sOut, out) ? 0 : 1;
}

int Subst(const char* sPalette, const char* sIn, const char* sOut) {
  imagegen::Palette palette;
  std::string text, error, out;
  if (!LoadPalette(sPalette, &palette) || !ReadText(sIn, &text)) return 1;
  if (!palette.Substitute(text, &out, &error)) {
    std::fprintf(stderr, "imagegen: %s: %s\n", sIn, error.c_str());
    return 1;
  }
  return WriteText(sOut, out) ? 0 : 1;
}

int Png(const char* sIn, const char* sOut, bool bHard, const char* sHotX, const char* sHotY) {
  imagegen::Image img;
  std::string error;
  if (!imagegen::ReadPng(sIn, &img, &error)) {
    std::fprintf(stderr, "imagegen: %s\n", error.c_str());
    return 1;
  }
  if (sHotX && sHotY) {
    char* endX = nullptr;
    char* endY = nullptr;
    const long x = std::strtol(sHotX, &endX, 10), y = std::strtol(sHotY, &endY, 10);
    if (*sHotX == 0 || *endX != 0 || *sHotY == 0 || *endY != 0 || x < -4096 || x > 4096 || y < -4096 || y > 4096) {
      std::fprintf(stderr, "imagegen: bad hot spot %s %s\n", sHotX, sHotY);
      return 2;
    }
    img.bHotSpot = true;
    img.nHotX = static_cast<int>(x);
    img.nHotY = static_cast<int>(y);
  }
  imagegen::ApplyColourKey(&img, bHard ? 128 : 1, bHard);
  if (!imagegen::WritePng(sOut, img, &error)) {
    std::fprintf(stderr, "imagegen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int Jpg(const char* sIn, const char* sOut, int nQuality) {
  imagegen::Image img;
  std::string error;
  if (nQuality < 1 || nQuality > 100) {
    std::fprintf(stderr, "imagegen: quality must be 1..100\n");
    return 2;
  }
  if (!imagegen::ReadPng(sIn, &img, &error) || !imagegen::WriteJpeg(sOut, img, nQuality, 0xFFFFFF, &error)) {
    std::fprintf(stderr, "imagegen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: imagegen frame PALETTE.md SPEC.set ITEM OUT.svg\n"
               "       imagegen subst PALETTE.md IN.svg OUT.svg\n"
               "       imagegen png IN.png OUT.PNG [hard] [hotspot X Y]\n"
               "       imagegen jpg IN.png OUT.JPG [QUALITY]\n"
               "       imagegen qxm PALETTE.md SPEC.set ITEM BASE OUT.QXM\n"
               "       imagegen batch LIST\n");
  return 2;
}

// One step: argv[1] names it, as on the command line.
int Step(int argc, char** argv) {
  const std::string cmd = argv[1];
  if (cmd == "frame" && argc == 6) return Frame(argv[2], argv[3], argv[4], nullptr, argv[5]);
  if (cmd == "qxm" && argc == 7) return Frame(argv[2], argv[3], argv[4], argv[5], argv[6]);
  if (cmd == "subst" && argc == 5) return Subst(argv[2], argv[3], argv[4]);
  if (cmd == "png" && argc >= 4) {
    int i = 4;
    const bool bHard = i < argc && std::strcmp(argv[i], "hard") == 0;
    if (bHard) ++i;
    const char* sHotX = nullptr;
    const char* sHotY = nullptr;
    if (i + 2 < argc && std::strcmp(argv[i], "hotspot") == 0) {
      sHotX = argv[i + 1];
      sHotY = argv[i + 2];
      i += 3;
    }
    if (i == argc) return Png(argv[2], argv[3], bHard, sHotX, sHotY);
  }
  if (cmd == "jpg" && (argc == 4 || argc == 5)) return Jpg(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : 90);
  return Usage();
}

// Many steps in one run; the status is the worst of theirs.
int Batch(const char* sList) {
  std::string text;
  if (!ReadText(sList, &text)) return 1;
  std::istringstream lines(text);
  std::string line;
  int worst = 0;
  for (int n = 1; std::getline(lines, line); ++n) {
    if (line.empty()) continue;
    std::vector<std::string> words{"imagegen"};
    std::istringstream split(line);
    for (std::string w; std::getline(split, w, '\t');) words.push_back(w);
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    const int status = words.size() < 2 ? Usage() : Step(int(words.size()), args.data());
    if (status != 0) std::fprintf(stderr, "imagegen: %s line %d failed\n", sList, n);
    worst = std::max(worst, status);
  }
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (std::strcmp(argv[1], "batch") == 0) return argc == 3 ? Batch(argv[2]) : Usage();
  return Step(argc, argv);
}
