// assetgallery: contact sheets and a sound reel of an archive staging folder.
//
//   assetgallery sheets STAGE OUTDIR [BUILT]
//                                 OUTDIR/sheet-NN.svg, one column of image sets per page
//                                 (rsvg-convert turns them into PNG); QXM frames show their
//                                 pictures from BUILT
//   assetgallery qxm MAIN.rez BUILT  every QXM item of the archive built, as BUILT/<path>.png
//   assetgallery reel STAGE OUT.wav    every sound end to end; OUT.txt lists where each starts
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/gallery/Gallery.h"
#include "tools/gallery/QxmRender.h"
#include "tools/gallery/Reel.h"
#include "tools/imagegen/PngIo.h"

namespace {

bool WriteText(const std::string& sPath, const std::string& sText) {
  std::FILE* f = std::fopen(sPath.c_str(), "wb");
  bool ok = f && std::fwrite(sText.data(), 1, sText.size(), f) == sText.size();
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "gallery: cannot write %s\n", sPath.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && std::string(argv[1]) == "sheets")) {
    std::fprintf(stderr,
                 "usage: assetgallery sheets STAGE OUTDIR [BUILT] | assetgallery qxm MAIN.rez BUILT | "
                 "assetgallery reel STAGE OUT.wav\n");
    return 2;
  }
  const std::string cmd = argv[1], stage = argv[2], out = argv[3];
  if (cmd == "qxm") {
    int count = 0, failed = 0;
    std::string error;
    const bool ok = gallery::RenderQxmItems(
        stage,
        [&](const gallery::RenderedPicture& pic) {
          const std::filesystem::path file = std::filesystem::path(out) / (pic.sPath + ".png");
          imagegen::Image img{pic.nWidth, pic.nHeight, pic.rgba};
          std::error_code ec;
          std::filesystem::create_directories(file.parent_path(), ec);
          std::string why;
          if (pic.nResult < 0 || pic.rgba.empty() || !imagegen::WritePng(file.string(), img, &why)) {
            std::fprintf(stderr, "gallery: %s: script answer %d %s\n", pic.sPath.c_str(), pic.nResult, why.c_str());
            ++failed;
          }
          ++count;
        },
        &error);
    if (!ok) std::fprintf(stderr, "gallery: %s\n", error.c_str());
    std::printf("%d QXM pictures\n", count - failed);
    return ok ? 0 : 1;
  }
  if (cmd == "sheets") {
    const auto pages = gallery::MakeSheets(gallery::CollectImageSets(stage, argc == 5 ? argv[4] : ""), 1200, 1600);
    for (size_t i = 0; i < pages.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/sheet-%02zu.svg", i + 1);
      if (!WriteText(out + name, pages[i])) return 1;
    }
    std::printf("%zu sheets\n", pages.size());
    return 0;
  }
  if (cmd == "reel") {
    std::vector<gallery::ReelEntry> entries;
    std::string error;
    if (!gallery::MakeReel(stage, out, &entries, &error)) {
      std::fprintf(stderr, "gallery: %s\n", error.c_str());
      return 1;
    }
    std::string list;
    char line[512];
    for (const auto& e : entries) {
      std::snprintf(line, sizeof line, "%8.2f s  %6.2f s  %s\n", e.fStart, e.fLength, e.sName.c_str());
      list += line;
    }
    const std::string txt = out.size() > 4 ? out.substr(0, out.size() - 4) + ".txt" : out + ".txt";
    if (!WriteText(txt, list)) return 1;
    std::printf("%zu sounds\n", entries.size());
    return 0;
  }
  std::fprintf(stderr, "gallery: unknown command %s\n", cmd.c_str());
  return 2;
}
