/*
 * Opens a packed archive, runs each QXM script in it and hands the result to a callback as RGBA
 * pixels. RenderQxmItems sets up the archive, its config and its fonts in that order, since each
 * step uses the one before. Walk then goes through the folders and calls back per item. Pictures
 * are passed on one at a time and not kept, so a callback that needs one later must copy it.
 */
#include "tools/gallery/QxmRender.h"

#include <fstream>
#include <iterator>

#include "platform/imagekit/QorImage.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/QorText/QorFontFace.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Qxm/Qxm.h"
#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Rez/RezMgr.h"

namespace gallery {
namespace {

// The items of a folder come before those of its subfolders. sPath is empty at the root and
// otherwise ends in a slash, so names can simply be appended.
void Walk(CRezDir* pDir, uint32_t nType, const std::string& sPath,
          const std::function<void(CRezItem*, const std::string&)>& fn) {
  if (CRezType* t = pDir->GetTypeGroup(nType))
    for (CRezItem* i = t->GetFirstItem(); i; i = t->GetNextItem(i)) fn(i, sPath + i->GetName() + ".QXM");
  for (CRezDir* d = pDir->GetFirstSubDir(); d; d = pDir->GetNextSubDir(d))
    Walk(d, nType, sPath + d->GetName() + "/", fn);
}

}  // namespace

bool RenderQxmItems(const std::string& sRezFile, const std::function<void(const RenderedPicture&)>& fn,
                    std::string* pError) {
  std::ifstream in(sRezFile, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CRezMgr rez;
  if (bytes.empty() || !rez.OpenMemory(bytes.data(), bytes.size())) {
    *pError = "cannot open the archive " + sRezFile;
    return false;
  }
  CRezFileSource files(&rez);
  CQorInfo info;
  if (!info.Load("INFO/CONFIG.QXF", &files)) {
    *pError = sRezFile + " has no INFO/CONFIG.QXF";
    return false;
  }
  // The result is not checked, so a failed load here does not end the run.
  info.Load("INFO/LANG-ENGLISH.QXF", &files);
  CQorText text;
  if (!QorTextInitFreeType() || !text.Init(&info, &files, "/usr/share/fonts/", true)) {
    *pError = "the fonts of " + sRezFile + " do not open";
    return false;
  }
  // This setting outlives the call, so its old value is put back after the walk. The error returns
  // above all come before the change.
  const bool saveAlpha = QxmAlphaEnabled;
  QxmAlphaEnabled = true;
  uint32_t qxm = 0;
  CRezMgr::ExtensionToType("QXM", 3, &qxm);
  Walk(rez.GetRootDir(), qxm, "", [&](CRezItem* pItem, const std::string& sPath) {
    RenderedPicture pic;
    pic.sPath = sPath;
    CQorImage img;
    const uint8_t* p = pItem->GetData();
    // An item without data is still reported, with an error code and no pixels, so the callback
    // must look at nResult and rgba.
    pic.nResult = p ? RunQxmScript(&files, reinterpret_cast<const char*>(p), (int)pItem->GetSize(), &img, 8, 24, &text)
                    : QXM_ERR_HEADER;
    if (img.IsValid()) {
      pic.nWidth = (int)img.GetWidth(), pic.nHeight = (int)img.GetHeight();
      pic.rgba.reserve(size_t(pic.nWidth) * pic.nHeight * 4);
      const bool alpha = img.AlphaIsValid();
      // Starts at the highest y because the image counts its rows from the bottom, while rgba runs
      // from the top. Without an alpha channel each pixel gets 255, opaque.
      for (long y = pic.nHeight - 1; y >= 0; --y)
        for (long x = 0; x < pic.nWidth; ++x) {
          const QorRGBA c = img.GetPixelColor(x, y, false);
          pic.rgba.insert(pic.rgba.end(), {c.red, c.green, c.blue, alpha ? img.AlphaGet(x, y) : uint8_t(255)});
        }
    }
    fn(pic);
  });
  QxmAlphaEnabled = saveAlpha;
  text.Term();
  return true;
}

}  // namespace gallery
