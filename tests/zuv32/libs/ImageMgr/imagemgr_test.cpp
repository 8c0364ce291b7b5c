/*
 * Loads image sets from a resource archive built in memory and checks which sets and frames
 * result, how they are drawn and how they survive lost surfaces or a new display. The fixture
 * starts the display and the image manager, sets the transparent colour and opens an archive whose
 * folder and item names exercise the naming rules. Adding the archive's root then turns folders
 * into sets and items into numbered frames. Other tests bring small archives of their own, or add
 * frames by size with no archive at all. Sets and frames belong to the manager, so pointers to
 * them are used only while it still holds them.
 */
#include "zuv32/libs/ImageMgr/ImageMgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/core/backend.h"
#include "tests/support/Guards.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/PidWriter.h"
#include "tests/support/RezBuilder.h"
#include "tests/support/SurfacePage.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Util/QorLog.h"

using imgfix::Picture;
using imgfix::Rgba;

namespace {

// Asks the resource manager for the type code of the extension, so items built here carry the code
// that the archive side works with.
uint32_t PngType() {
  uint32_t t = 0;
  CRezMgr::ExtensionToType("PNG", 3, &t);
  return t;
}

// Encodes without alpha. The bytes go into a std::string by iterators, which keeps embedded zero
// bytes that a C string would end at.
std::string Png(const Picture& p) {
  const std::vector<uint8_t> v = imgfix::EncodePng(p, imgfix::PngKind::Rgb);
  return std::string(v.begin(), v.end());
}

Picture Solid(int w, int h, Rgba c) { return Picture{w, h, std::vector<Rgba>((size_t)w * h, c)}; }

using PageAdapter = testpage::SurfacePage;
using testpage::ReadPixel;

class ImageMgrTest : public ::testing::Test {
 protected:
  // The images are started before the transparent colour is set, and the archive is opened last,
  // from bytes that the fixture keeps.
  void SetUp() override {
    ASSERT_TRUE(testpage::StartImages(ddm, mgr, &engine));
    ASSERT_TRUE(mgr.SetTransparentColor(255, 0, 255));
    const uint32_t png = PngType();
    RezBuilder::Dir title{"TITLE", {}, {}};
    // The digits after the underscore give the frame number and the suffixes change the loading:
    // -IL leaves the frame for a later request, -NT omits the colour key and -SM puts the surface
    // in system memory. G_99999 carries a number that must be refused.
    title.items = {{"A_01", png, Png(imgfix::Asym3x2())},
                   {"A_03", png, Png(Solid(2, 2, {1, 2, 3, 255}))},
                   {"B_02-IL", png, Png(Solid(4, 4, {9, 9, 9, 255}))},
                   {"C_05-NT", png, Png(Solid(1, 1, {5, 5, 5, 255}))},
                   {"D_07-SM", png, Png(Solid(1, 1, {7, 7, 7, 255}))},
                   {"F_09-IL-nt", png, Png(Solid(1, 1, {8, 8, 8, 255}))},
                   {"G_99999", png, Png(Solid(1, 1, {8, 8, 8, 255}))}};
    RezBuilder::Dir buttons{"BUTTONS", {{"X_1", png, Png(Solid(1, 1, {1, 1, 1, 255}))}}, {}};
    // A folder without items must not produce a set.
    RezBuilder::Dir empty{"EMPTY", {}, {}};
    title.dirs = {buttons, empty};
    // TITLES begins with TITLE but has no separator after it, which tells a prefix match with "_"
    // from a bare string comparison.
    RezBuilder::Dir titles{"TITLES", {{"T_1", png, Png(Solid(1, 1, {2, 2, 2, 255}))}}, {}};
    RezBuilder::Dir root{"", {{"ROOTITEM_1", png, Png(Solid(1, 1, {3, 3, 3, 255}))}}, {title, titles}};
    archiveBytes = RezBuilder().Build(root);
    ASSERT_TRUE(archive.OpenMemory(archiveBytes.data(), archiveBytes.size()));
  }
  void TearDown() override {
    mgr.Term();
    ddm.Term(true);
  }
  CDirectDrawMgr ddm;
  CEngineLinks engine;
  CImageMgr mgr;
  // Declared before the archive, so it is destroyed after it: the archive was opened on a pointer
  // to these bytes.
  std::string archiveBytes;
  CRezMgr archive;
};

}  // namespace

TEST_F(ImageMgrTest, SetsFromTheArchiveTree) {
  // TITLE, TITLES and TITLE_BUTTONS count. The empty folder gives no set, and neither does the
  // item in the root, since with an empty prefix it has no set name.
  EXPECT_EQ(mgr.AddImageSetsFromDir(archive.GetRootDir(), "", "_"), 3);
  EXPECT_EQ(mgr.GetSetNames(), (std::vector<std::string>{"TITLE", "TITLES", "TITLE_BUTTONS"}));
  CImageSet* t = mgr.FindSet("TITLE");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetFirst(), 1);
  // Frames 1, 3, 5 and 7 are loaded. The last number is 7 and not 9, because the on-demand frames
  // 2 and 9 are not loaded yet.
  EXPECT_EQ(t->GetLast(), 7);
  EXPECT_EQ(t->GetFrame(2), nullptr);
  EXPECT_TRUE(t->HasOnDemandFrames());
  CImageFrame* a1 = t->GetFrame(1);
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(a1->GetWidth(), 3);
  // The hot spot is half the size, rounded down: 3 / 2 = 1 and 2 / 2 = 1.
  EXPECT_EQ(a1->GetHotX(), 1);
  EXPECT_EQ(a1->GetHotY(), 1);
  EXPECT_TRUE(a1->GetSurface()->HasColorKey());
  EXPECT_EQ(a1->GetSurface()->GetColorKey(), 0xFF00FF);
  EXPECT_EQ(a1->GetFastBltFlags(), 17u);
  EXPECT_TRUE(t->GetFrame(7)->GetSurface()->IsInSystemMemory());
  // On demand: frame 2 later; the "-nt" item without a colour key.
  CImageFrame* b2 = mgr.LoadFrame("TITLE", 2, &archive, "TITLE");
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(b2->GetWidth(), 4);
  EXPECT_TRUE(b2->GetSurface()->HasColorKey());
  // The item is F_09-IL-nt: suffixes can be combined, and lower case works too.
  CImageFrame* f9 = mgr.LoadFrame("TITLE", 9, &archive, "TITLE");
  ASSERT_NE(f9, nullptr);
  EXPECT_FALSE(f9->GetSurface()->HasColorKey());
  EXPECT_EQ(mgr.LoadFrame("NOSUCH", 1, &archive, "TITLE"), nullptr);
  // Adding an existing frame fails and keeps the first.
  EXPECT_EQ(mgr.AddFrameOfSize(5, 5, "TITLE", 1, false), nullptr);
  EXPECT_EQ(t->GetFrame(1), a1);
  // Removal by prefix: TITLE_BUTTONS goes, TITLES stays.
  EXPECT_EQ(mgr.RemoveImageSetsByPrefix("TITLE", "_"), 1);
  EXPECT_NE(mgr.FindSet("TITLES"), nullptr);
  EXPECT_EQ(mgr.FindSet("TITLE_BUTTONS"), nullptr);
}

TEST_F(ImageMgrTest, RootItemsOnlyUnderAPrefixAndBadFrameNumbers) {
  EXPECT_EQ(FrameNumberFromName("A_01"), 1);
  // A name without digits gives 0, while twelve digits exceed a 32-bit int and give -1 instead of
  // a wrapped number.
  EXPECT_EQ(FrameNumberFromName("NODIGITS"), 0);
  EXPECT_EQ(FrameNumberFromName("X_123456789012"), -1);
  // Collects log lines, so the test can compare the exact text and also see when a line went to a
  // different sink.
  struct Lines : CQorLogSink {
    void Write(const char* s) override { text += s; }
    std::string text;
  } lines;
  QorSetDebugSink(&lines);
  mgr.AddImageSetsFromDir(archive.GetRootDir(), "", "_");
  // The sink is a local object, so it is detached as soon as the load is over.
  QorSetDebugSink(nullptr);
  EXPECT_EQ(mgr.FindSet(""), nullptr);
  EXPECT_EQ(mgr.FindSet("TITLE")->GetFrame(99999), nullptr);  // refused, far above the cap
  EXPECT_EQ(lines.text, "ImageSet: frame number of item G_99999 out of range\n");
  // With a log of the manager's own the line goes there instead.
  Lines own;
  // The sets are removed so that the second load goes through the items again and reports the same
  // bad number once more.
  mgr.RemoveAll();
  mgr.SetLog(&own);
  QorSetDebugSink(&lines);
  mgr.AddImageSetsFromDir(archive.GetRootDir(), "", "_");
  QorSetDebugSink(nullptr);
  EXPECT_EQ(own.text, "ImageSet: frame number of item G_99999 out of range\n");
  // Still a single line: the second load wrote to the manager's own log and added nothing here.
  EXPECT_EQ(lines.text, "ImageSet: frame number of item G_99999 out of range\n");
  EXPECT_EQ(mgr.AddImageSetsFromPath(&archive, "NOSUCH"), 0);
}

// A set is stored and found by its whole name, however long: adding frames
// by name fills one set, and a name that only shares its start is another.
TEST_F(ImageMgrTest, LongSetNamesAreKeptWhole) {
  // Lengths 62 to 65 lie around 64, where a fixed buffer with its terminator would start to cut. 1
  // and 200 are far away on both sides.
  for (size_t len : {1u, 62u, 63u, 64u, 65u, 200u}) {
    SCOPED_TRACE(len);
    // Starts from an empty manager, because the list of names is compared as a whole for each
    // length.
    mgr.RemoveAll();
    const std::string name(len, 'N');
    ASSERT_NE(mgr.AddFrameOfSize(2, 2, name.c_str(), 1, false), nullptr);
    CImageSet* set = mgr.FindSet(name.c_str());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(std::string(set->GetName()), name);
    ASSERT_NE(mgr.AddFrameOfSize(3, 3, name.c_str(), 2, false), nullptr);
    // The same pointer and a count of 2 show that the second frame went into the existing set and
    // did not start another one.
    EXPECT_EQ(mgr.FindSet(name.c_str()), set);
    EXPECT_EQ(set->GetFrameCount(), 2);
    EXPECT_EQ(mgr.GetSetNames(), std::vector<std::string>{name});
    // Differs in its last character alone. If names were cut, both would lead to one set and the
    // frame count would be wrong.
    const std::string longer = name + "X";
    ASSERT_NE(mgr.AddFrameOfSize(4, 4, longer.c_str(), 1, false), nullptr);
    EXPECT_EQ(mgr.FindSet(name.c_str()), set);
    EXPECT_EQ(set->GetFrameCount(), 2);
    EXPECT_EQ(mgr.GetSetNames().size(), 2u);
    mgr.DeleteImageSetByName(longer.c_str());
    EXPECT_EQ(mgr.FindSet(longer.c_str()), nullptr);
    EXPECT_EQ(mgr.FindSet(name.c_str()), set);
  }
}

// Folders whose joined name passes 63 characters load, restore and load on
// demand under that joined name.
TEST_F(ImageMgrTest, DeepFolderSetsUnderTheirWholeName) {
  const uint32_t png = PngType();
  const std::string a(40, 'A'), b(40, 'B');
  RezBuilder::Dir inner{
      b, {{"P_1", png, Png(Solid(1, 1, {4, 5, 6, 255}))}, {"P_2-IL", png, Png(Solid(2, 2, {1, 1, 1, 255}))}}, {}};
  // The outer folder has no items of its own, so only the joined name becomes a set: 40 + 1 + 40 =
  // 81 characters.
  RezBuilder::Dir outer{a, {}, {inner}};
  RezBuilder::Dir root{"", {}, {outer}};
  const std::string bytes = RezBuilder().Build(root);
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(mgr.AddImageSetsFromDir(rez.GetRootDir(), "", "_"), 1);
  const std::string whole = a + "_" + b;
  CImageSet* set = mgr.FindSet(whole.c_str());
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(mgr.GetSetNames(), std::vector<std::string>{whole});
  // The set is named with the separator "_", while the folder in the archive is addressed with
  // "/". Both must lead to the same place for the frame to load.
  ASSERT_NE(mgr.LoadFrame(whole.c_str(), 2, &rez, (a + "/" + b).c_str()), nullptr);
  EXPECT_EQ(set->GetFrameCount(), 2);
  // Marks the surfaces as lost. The restore is given the same prefix and separator as the load,
  // since it finds the sets again by the names built from them.
  qwin::DDrawLoseAllSurfaces();
  EXPECT_EQ(mgr.RestoreImageSets(rez.GetRootDir(), "", "_"), 1);
  EXPECT_EQ(mgr.FindSet(whole.c_str()), set);
}

TEST_F(ImageMgrTest, DrawPrecedenceAndRestore) {
  mgr.AddImageSetsFromDir(archive.GetRootDir(), "", "_");
  // This frame pointer is used to the end of the test, so restoring and reloading must refill the
  // frame and not replace it.
  CImageFrame* a1 = mgr.FindSet("TITLE")->GetFrame(1);
  CDirSurf* page = ddm.CreateSurface(8, 8, 0, DDSCAPS_SYSTEMMEMORY, -1);
  ASSERT_NE(page, nullptr);
  PageAdapter adapter(page);
  CDrawObject obj;
  obj.SetPosition(1, 1);  // hot spot (1, 1): the frame's corner at (0, 0)
  // Hidden: nothing.
  obj.m_dwDrawFlags = DRAW_FLAG_HIDDEN;
  EXPECT_FALSE(a1->Draw(&obj, &adapter));
  EXPECT_EQ(obj.m_DrawState.drawn, -1);
  // Plain: the 3 x 2 picture, top-left red.
  obj.m_dwDrawFlags = 0;
  ASSERT_TRUE(a1->Draw(&obj, &adapter));
  EXPECT_EQ(obj.m_DrawState.drawn, 0);
  // The right edge is included, so a width of 3 from x 0 ends at 2.
  EXPECT_EQ(obj.m_DrawState.rc.right, 2);
  EXPECT_EQ(ReadPixel(page, 0, 0), 0xFF0000u);
  EXPECT_EQ(ReadPixel(page, 2, 0), 0x0000FFu);
  EXPECT_EQ(ReadPixel(page, 1, 1), 0x000000u);
  // Mirrored left-right: blue on the left.
  page->Fill(0x123456);
  obj.m_dwDrawFlags = DRAW_FLAG_MIRROR_LR;
  ASSERT_TRUE(a1->Draw(&obj, &adapter));
  EXPECT_EQ(ReadPixel(page, 0, 0), 0x0000FFu);
  EXPECT_EQ(ReadPixel(page, 2, 0), 0xFF0000u);
  // Clipped at the page edge: only the part inside is drawn.
  page->Fill(0);
  obj.m_dwDrawFlags = 0;
  // With the hot spot at (1, 1) the frame covers x 7 to 9. A page 8 wide holds only x 7, hence the
  // width of 1.
  obj.SetPosition(8, 8);
  ASSERT_TRUE(a1->Draw(&obj, &adapter));
  EXPECT_EQ(obj.m_DrawState.width, 1);
  EXPECT_EQ(ReadPixel(page, 7, 7), 0xFF0000u);
  // Entirely outside: not drawn.
  obj.SetPosition(100, 100);
  EXPECT_FALSE(a1->Draw(&obj, &adapter));
  // Deleted before the display manager is ended below, which takes its surfaces with it.
  ddm.DeleteSurface(page);

  // Restore after an injected loss gives the first load's pixels.
  const DWORD before = ReadPixel(a1->GetSurface(), 0, 0);
  qwin::DDrawLoseAllSurfaces();
  EXPECT_GE(mgr.RestoreImageSets(archive.GetRootDir(), "", "_"), 1);
  EXPECT_EQ(ReadPixel(a1->GetSurface(), 0, 0), before);
  // Reload after a mode switch: every surface gone, frames loaded again.
  ddm.Term(true);
  // The image manager keeps its sets while the display is rebuilt. Reloading needs the new display
  // first, as the frames get new surfaces from it.
  ASSERT_TRUE(ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
  EXPECT_GE(mgr.ReloadImageSets(archive.GetRootDir(), "", "_"), 1);
  ASSERT_NE(a1->GetSurface(), nullptr);
  EXPECT_EQ(ReadPixel(a1->GetSurface(), 0, 0), before);
}

TEST_F(ImageMgrTest, TransparentColourAt565) {
  // The display from SetUp is closed first, so the new one is created with the 16-bit layout and
  // depth set here.
  ddm.Term(true);
  qwin::DDrawSetSixteenBitLayout(565);
  qwin::SetDesktopModeForTests(qwin::DesktopMode{1024, 768, 16});
  ASSERT_TRUE(ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
  SetDisplayLayoutFromMasks(0xF800, 0x7E0, 0x1F);
  // The colour is set again because its packed value depends on the layout: in 565, red 31 is
  // 0xF800, green is 0 and blue 31 is 0x1F, together 0xF81F.
  ASSERT_TRUE(mgr.SetTransparentColor(255, 0, 255));
  EXPECT_EQ(GetImageTransparentColor(), 0xF81Fu);
  // Ending the manager clears the shared transparent colour. TearDown calls Term once more
  // afterwards.
  mgr.Term();
  EXPECT_EQ(GetImageTransparentColor(), 0u);
}

namespace {
// Makes a 2 x 1 picture with alpha whatever the data says; refuses empty data.
class FakeDecoder : public CImageDecoder {
 public:
  bool Decode(CQorImage& image, const void*, DWORD nSize) override {
    if (nSize == 0 || !image.Create(2, 1)) return false;
    // The alpha plane is created before the pixel is written, so that its alpha of 40 can be
    // stored. The second pixel is left as Create made it.
    image.AlphaCreate();
    image.SetPixelColor(0, 0, QorMakeRGBA(10, 20, 30, 40), true);
    return true;
  }
};
}  // namespace

TEST_F(ImageMgrTest, PluginDecoderItemsBecomeFramesWithAlpha) {
  std::optional<HostGuard<CImageDecoder>> decoderGuard;  // the loaders' decoder, put back after
  // Takes the getter, the setter and the decoder found now. Because it is set up before anything
  // is registered, the earlier decoder also returns when an assertion leaves the test early.
  decoderGuard.emplace(GetImageLoaderDecoder, SetImageLoaderDecoder, GetImageLoaderDecoder());
  FakeDecoder dec;
  // The type code comes from the extension, and the archive item below uses the same code. That
  // match is what leads the item to this decoder.
  ASSERT_TRUE(CRezMgr::ExtensionToType("QXM", 3, &dec.m_nType));
  std::snprintf(dec.m_sExt, sizeof(dec.m_sExt), "QXM");
  EXPECT_FALSE(mgr.RegisterDecoder(nullptr));
  ASSERT_TRUE(mgr.RegisterDecoder(&dec));
  EXPECT_EQ(ImageTypeFromItemType(dec.m_nType), IMAGE_TYPE_PLUGIN);
  // The content is never read by the decoder; it only has to be non-empty, as a size of 0 is
  // refused.
  RezBuilder::Dir root{"", {}, {RezBuilder::Dir{"PANEL", {{"P_01", dec.m_nType, "script"}}, {}}}};
  const std::string bytes = RezBuilder().Build(root);
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(mgr.AddImageSetsFromDir(rez.GetRootDir(), "", "_"), 1);
  CImageFrame* f = mgr.FindSet("PANEL")->GetFrame(1);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->GetSurface()->GetAlphaMask(), nullptr);
  EXPECT_EQ(f->GetSurface()->GetAlphaMask()[0], 40);
  // The colour (10, 20, 30) as 0x0A141E. The alpha of 40 is in the mask and has not been mixed
  // into the pixel.
  EXPECT_EQ(ReadPixel(f->GetSurface(), 0, 0), 0x0A141Eu);
  // A decoded kit image directly.
  CQorImage img;
  img.Create(1, 1);
  COffscreenSurf s;
  ASSERT_TRUE(CreateSurfaceFromImageData(IMAGE_TYPE_DECODED, &s, &ddm, &img, 0, 0, -1));
  s.Release();
  // Puts the earlier decoder back while dec still exists. dec was declared after the guard, so at
  // the end of the test it would be destroyed first.
  decoderGuard.reset();
}
