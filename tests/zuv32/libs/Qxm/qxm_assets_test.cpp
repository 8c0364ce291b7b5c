// Every QXM item of the packed MAIN archive builds a picture with the game's
// fonts and texts.
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/zuv32/libs/Qxm/QxmTestUtil.h"

namespace {

// Walks the packed archive depth first and runs each QXM item it meets as a script, with one text
// system and one file source shared by them all. A script passes when its result is not an error
// and its image is valid. The path built up on the way serves to name the script in failure
// messages.
void ForEachItem(CRezDir* pDir, uint32_t nType, const std::string& sPath,
                 const std::function<void(CRezItem*, const std::string&)>& fn) {
  if (CRezType* t = pDir->GetTypeGroup(nType))
    for (CRezItem* i = t->GetFirstItem(); i; i = t->GetNextItem(i)) fn(i, sPath + i->GetName());
  for (CRezDir* d = pDir->GetFirstSubDir(); d; d = pDir->GetNextSubDir(d))
    ForEachItem(d, nType, sPath + d->GetName() + "/", fn);
}

TEST(QxmAssets, EveryPackedScriptBuildsAPicture) {
  std::ifstream f(TESS_BINARY_DIR "/assets/MAIN.rez", std::ios::binary);
  ASSERT_TRUE(f.good()) << "build the assets first";
  const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(bytes.data(), bytes.size()));
  CRezFileSource files(&rez);
  CQorInfo info;
  ASSERT_TRUE(info.Load("INFO/CONFIG.QXF", &files));
  info.Load("INFO/LANG-ENGLISH.QXF", &files);
  CQorText text;
  ASSERT_TRUE(text.Init(&info, &files, "/usr/share/fonts", true));
  const bool saveAlpha = QxmAlphaEnabled;
  // Set after the last ASSERT of the test body, so no early return can skip putting the old value
  // back.
  QxmAlphaEnabled = true;
  int count = 0;
  ForEachItem(rez.GetRootDir(), qxmtest::TypeOf("QXM"), "", [&](CRezItem* pItem, const std::string& sName) {
    const uint8_t* p = pItem->GetData();
    ASSERT_NE(p, nullptr) << sName;
    CQorImage img;
    // 0 is no error: a script of comments alone runs no command. The IsValid check below catches
    // such an empty result.
    EXPECT_GE(RunQxmScript(&files, reinterpret_cast<const char*>(p), (int)pItem->GetSize(), &img, 8, 24, &text), 0)
        << sName;
    EXPECT_TRUE(img.IsValid()) << sName;
    ++count;
  });
  QxmAlphaEnabled = saveAlpha;
  RecordProperty("scripts", count);
}

}  // namespace
