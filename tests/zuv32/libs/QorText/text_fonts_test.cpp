// Fonts from [font] blocks: the game's packed faces and the loading rules.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <ft2build.h>

#include "TextTestUtil.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Util/QorLog.h"
#include FT_FREETYPE_H

namespace {

// Joins the messages into one string, so a test can search for a piece of text without knowing
// which message holds it.
struct LogLines : CQorLogSink {
  std::string all;
  void Write(const char* s) override { all += s; }
};

// Opens the built game archive anew for each test. The members are declared in the order they
// depend on each other, so destruction in reverse keeps m_bytes alive longer than the manager and
// the file source that read from it.
class MainArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream f(TESS_BINARY_DIR "/assets/MAIN.rez", std::ios::binary);
    // A failed ASSERT in SetUp keeps the test body from running, so an unbuilt archive gives this
    // message and not a string of font errors.
    ASSERT_TRUE(f.good()) << "build the assets first";
    m_bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    ASSERT_TRUE(m_rez.OpenMemory(m_bytes.data(), m_bytes.size()));
    m_files.SetMgr(&m_rez);
    ASSERT_TRUE(m_info.Load("INFO/CONFIG.QXF", &m_files));
  }
  std::vector<char> m_bytes;
  CRezMgr m_rez;
  CRezFileSource m_files;
  CQorInfo m_info;
};

// Loads the fonts the way the game configuration lists them and asks for the face names in mixed
// case. A name that no longer resolves in the configuration fails here with that name as its
// label.
TEST_F(MainArchive, EveryFaceNameOfTheGameResolves) {
  CQorText text;
  LogLines log;
  text.SetLog(&log);
  ASSERT_TRUE(text.Init(&m_info, &m_files, "/usr/share/fonts", true));
  // The folder was passed without a slash at its end; Init adds one so that font paths can be
  // appended directly.
  EXPECT_EQ(text.GetSystemFontFolder(), "/usr/share/fonts/");
  ASSERT_NE(text.GetDefaultFont(), nullptr);
  EXPECT_EQ(text.GetDefaultFont()->m_sName, "Arial");
  const char* names[] = {"Arial",         "Primary", "PRIMARY", "Title",  "TITLE",   "Comic",      "comic",
                         "Comic Sans MS", "MAIL",    "tahoma",  "TAHOMA", "Cartoon", "DejaVu Sans"};
  for (const char* n : names) {
    CQorTextFont* f = text.FindFont(n);
    ASSERT_NE(f, nullptr) << n;
    EXPECT_DOUBLE_EQ(f->m_pFace->GetGamma(), 1.7) << n;
    // Every face draws.
    int l = 0, t = 0, r = 300, b = 60;
    // A null target lays out the text without drawing, which still needs a working face. The box
    // is written back through the four pointers, so it starts fresh for each name.
    EXPECT_TRUE(
        text.DrawTextToTarget(nullptr, "Tessarine 123", &l, &t, &r, &b, n, 0, 1000, 0, 255, 0, 0, 0, 0, 0, 0x40, 0))
        << n;
    EXPECT_GT(r - l, 40) << n;
  }
  // Looks at the family name inside the font itself, since finding the entry "Comic" alone would
  // not show that the right face stands behind it.
  EXPECT_NE(std::string(text.FindFont("Comic")->m_pFace->GetFace()->family_name).find("Comic"), std::string::npos);
  EXPECT_NE(log.all.find("CQorText::LoadFontsFromInfoFile bLoadDefaultFonts = 1\n"), std::string::npos);
  EXPECT_NE(log.all.find("Load font family = Liberation Sans"), std::string::npos);
  // A second Init on the same object is refused even with valid arguments, which is why the other
  // cases create a new CQorText.
  EXPECT_FALSE(text.Init(&m_info, &m_files, nullptr, true));  // only once
}

TEST_F(MainArchive, DefaultAndFallbackRules) {
  CQorInfo info;
  // Six blocks, each for one rule: a plain font, two that both claim to be the default, one saved
  // by its altfile, one whose altfile is missing too, and one without a name.
  const char kFonts[] =
      "[font]\nname=Plain\nfile=FONTS/SANS.TTF\n"
      "[font]\nname=First\nfile=FONTS/SANS.TTF\ndefault=true\n"
      "[font]\nname=Second\nfile=FONTS/COMIC.TTF\ndefault=true\n"
      "[font]\nname=Broken\nfile=FONTS/NOPE.TTF\naltfile=FONTS/DEJAVU.TTF\n"
      "[font]\nname=Lost\nfile=FONTS/NOPE.TTF\naltfile=FONTS/NOPE2.TTF\n"
      "[font]\nfile=FONTS/DEJAVU.TTF\nwrap_on_chars=true\ngamma=1000\n";
  // The size of the array includes the closing NUL, which is not part of the text, hence the minus
  // 1.
  ASSERT_TRUE(info.LoadFromBuffer(kFonts, (int)sizeof(kFonts) - 1));
  CQorText text;
  LogLines log;
  text.SetLog(&log);
  ASSERT_TRUE(text.Init(&info, &m_files, nullptr, true));
  ASSERT_NE(text.GetDefaultFont(), nullptr);
  EXPECT_EQ(text.GetDefaultFont()->m_sName, "Second");  // the later default wins
  CQorTextFont* alt = text.FindFont("Broken");
  ASSERT_NE(alt, nullptr);
  EXPECT_DOUBLE_EQ(alt->m_pFace->GetGamma(), 3.0);
  EXPECT_EQ(text.FindFont("Lost"), nullptr);
  // A block without a name is entered under the names the font file carries, here its family
  // followed by its style.
  CQorTextFont* unnamed = text.FindFont("DejaVu Sans Book");
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->m_dwFlags, (DWORD)QORTEXTFONT_WRAP_ON_CHARS);
  // Six blocks minus "Lost", whose file and altfile both fail to load.
  EXPECT_EQ(text.GetFontCount(), 5u);
  EXPECT_NE(log.all.find("failed to load font FONTS/NOPE.TTF\n"), std::string::npos);
  // Logged twice: for "Broken", whose fallback loaded but did not become the
  // default, and for "Lost", whose fallback failed too.
  size_t nAlt = 0;
  // Searching on from one character past the last hit moves the loop forward; starting at the hit
  // itself would find it again without end.
  for (size_t at = log.all.find("failed to alternate font FONTS/NOPE.TTF\n"); at != std::string::npos;
       at = log.all.find("failed to alternate font FONTS/NOPE.TTF\n", at + 1))
    ++nAlt;
  EXPECT_EQ(nAlt, 2u);
  // With no default yet, a loaded fallback becomes it, silently.
  CQorInfo onlyAlt;
  const char kOnlyAlt[] = "[font]\nname=Only\nfile=FONTS/NOPE.TTF\naltfile=FONTS/DEJAVU.TTF\n";
  ASSERT_TRUE(onlyAlt.LoadFromBuffer(kOnlyAlt, (int)sizeof(kOnlyAlt) - 1));
  // A new text object is needed both because Init works once and because the default must still be
  // unset when the fallback loads.
  CQorText fallbackText;
  LogLines fallbackLog;
  fallbackText.SetLog(&fallbackLog);
  ASSERT_TRUE(fallbackText.Init(&onlyAlt, &m_files, nullptr, true));
  ASSERT_NE(fallbackText.GetDefaultFont(), nullptr);
  EXPECT_EQ(fallbackText.GetDefaultFont()->m_sName, "Only");
  EXPECT_EQ(fallbackLog.all.find("failed to alternate font"), std::string::npos);
  // Load order: the default pass first.
  EXPECT_EQ(text.FindFont("First"), text.FindFont("first"));

  // No info object: nothing to do; an info object without fonts: false.
  CQorText bare;
  EXPECT_TRUE(bare.Init(nullptr, nullptr, nullptr, false));
  // Without an info object there is nothing that could fail, so the call reports success even when
  // asked for default fonts.
  EXPECT_TRUE(bare.LoadFontsFromInfoFile(true));
  CQorInfo none;
  CQorText noFonts;
  ASSERT_TRUE(noFonts.Init(&none, &m_files, nullptr, false));
  EXPECT_FALSE(noFonts.LoadFontsFromInfoFile(false));
}

// The third argument of LoadFont chooses the system folder. Names are then taken relative to that
// folder, and the path text decides whether they are accepted.
TEST_F(MainArchive, SystemFontsStayInTheirFolder) {
  CQorText text;
  ASSERT_TRUE(text.Init(nullptr, &m_files, "/usr/share/fonts", false));
  EXPECT_NE(text.LoadFont("truetype/dejavu/DejaVuSans.ttf", "Sys", true, 0, false, 0, 1700), nullptr);
  // This path leads back to the very file loaded above, yet it is refused: a step up is not
  // allowed even when it would end inside the folder. The absolute path below names the same file
  // and fails as well.
  EXPECT_EQ(text.LoadFont("../fonts/truetype/dejavu/DejaVuSans.ttf", "Up", true, 0, false, 0, 1700), nullptr);
  EXPECT_EQ(text.LoadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Abs", true, 0, false, 0, 1700), nullptr);
  // Through the archive: an item that is not a font fails cleanly.
  EXPECT_EQ(text.LoadFont("INFO/CONFIG.QXF", "Bad", false, 0, false, 0, 1700), nullptr);
  // The same file loads elsewhere with 0 as the fourth argument, so the 7 is what makes this call
  // fail.
  EXPECT_EQ(text.LoadFont("FONTS/SANS.TTF", "Index", false, 7, false, 0, 1700), nullptr);
}

TEST_F(MainArchive, TextById) {
  CQorInfo info;
  const char kTexts[] = "[text]\nid=QXS_HELLO\nval=Hello\n[text]\nid=QXS_BYE\nval=Bye\n";
  ASSERT_TRUE(info.LoadFromBuffer(kTexts, (int)sizeof(kTexts) - 1));
  CQorText text;
  ASSERT_TRUE(text.Init(&info, &m_files, nullptr, false));
  ASSERT_NE(text.LoadFont("FONTS/SANS.TTF", "Arial", false, 0, false, 0, 1700), nullptr);
  text.SetDefaultFont(text.FindFont("Arial"));
  // The id is stored in capitals and found in lower case.
  EXPECT_STREQ(text.FindTextById("qxs_bye"), "Bye");
  CQorImage img;
  ASSERT_TRUE(img.Create(120, 40));
  int l = 0, t = 0, r = 120, b = 40;
  EXPECT_TRUE(text.DrawTextByIdToImage(&img, "QXS_HELLO", &l, &t, &r, &b, nullptr, 0, 1000, 0xFFFFFF, 255, 0, 0, 0, 0,
                                       0, 0x45, 0));
  EXPECT_LT(l, r);
  // The text is drawn in white, so a pixel with some red in it shows that ink arrived. This relies
  // on the new image starting without red.
  bool any = false;
  for (long y = 0; y < 40; ++y)
    for (long x = 0; x < 120; ++x) any |= img.GetPixelColor(x, y).red != 0;
  EXPECT_TRUE(any);
  // The first draw replaced the four values with its result, so they are set again before the next
  // call.
  l = 0, t = 0, r = 120, b = 40;
  EXPECT_FALSE(
      text.DrawTextByIdToImage(&img, "QXS_MISSING", &l, &t, &r, &b, nullptr, 0, 1000, 0, 255, 0, 0, 0, 0, 0, 0, 0));
}

}  // namespace

// A font of the archive is read from it as the face needs it, with no copy
// of the file, and draws what the same font read whole into memory draws.
TEST_F(MainArchive, ArchiveFontsAreReadInPlaceAndDrawAsFromMemory) {
  CQorText text;
  ASSERT_TRUE(text.Init(&m_info, &m_files, nullptr, false));
  CQorTextFont* read = text.LoadFont("FONTS/SANS.TTF", "Read", false, 0, false, 0, 1700);
  ASSERT_NE(read, nullptr);
  // An empty m_data shows that the font keeps no copy of the file, so the archive has to stay open
  // for as long as this font is used.
  EXPECT_TRUE(read->m_data.empty());
  CRezItem* item = m_rez.GetItemByPath("FONTS/SANS.TTF");
  ASSERT_NE(item, nullptr);
  // The buffer takes the full size of the item, and the read count is checked too: a short read
  // would leave zeros at the end and compare against a damaged font.
  std::vector<BYTE> whole(item->GetSize());
  ASSERT_EQ(item->Read(whole.data(), item->GetSize(), 0), item->GetSize());
  CQorTextFont* held = text.LoadFontFromMemory(whole, "Held", 0, 0, 1700);
  ASSERT_NE(held, nullptr);
  EXPECT_STREQ(read->m_pFace->GetFace()->family_name, held->m_pFace->GetFace()->family_name);
  MemPicture a(240, 60), b(240, 60);
  int l = 0, t = 0, r = 240, bt = 60;
  ASSERT_TRUE(text.DrawTextToTarget(&a.target, "Quick brown fox 0123", &l, &t, &r, &bt, "Read", 0, 1600, 0xFFFFFF, 255,
                                    2, 2, 0, 200, 0, 0, 0));
  // Both draws must begin with the same box. The first call changed it, and a different start
  // could shift the second text.
  l = 0, t = 0, r = 240, bt = 60;
  ASSERT_TRUE(text.DrawTextToTarget(&b.target, "Quick brown fox 0123", &l, &t, &r, &bt, "Held", 0, 1600, 0xFFFFFF, 255,
                                    2, 2, 0, 200, 0, 0, 0));
  // Two blank pictures would also be equal, so the first is checked for ink before the bytes are
  // compared.
  EXPECT_NE(a.Ink().right, INT_MIN);
  EXPECT_EQ(a.bits, b.bits);
  // A missing item falls back to the file source, which finds nothing either.
  EXPECT_EQ(text.LoadFont("FONTS/NONE.TTF", "None", false, 0, false, 0, 1700), nullptr);
}

// A damaged font whose one glyph spans about 80 ems: the glyph is drawn as
// nothing instead of being rendered thousands of pixels wide; the layout
// still answers.
TEST(DamagedFonts, AGlyphOfMoreThanSixteenEmsDrawsNothing) {
  std::ifstream in(std::string(TESS_SOURCE_DIR) + "/tests/fuzz/corpus/fuzz_fontfile/oversized_glyph", std::ios::binary);
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A stream that fails to open reads as empty, so a missing font file is caught here and not
  // mistaken for a font that fails to load.
  ASSERT_FALSE(bytes.empty());
  CQorText text;
  ASSERT_TRUE(text.Init(nullptr, nullptr, nullptr, false));
  // The bytes are moved into the call, so the local vector must not be used after this line.
  CQorTextFont* font = text.LoadFontFromMemory(std::move(bytes), "Damaged", 0, 0, 1700);
  ASSERT_NE(font, nullptr);
  text.SetDefaultFont(font);
  // Two sizes, 704 and 1920, so that the limit is seen to follow the size of the text and not one
  // fixed pixel width.
  for (const int size : {11 * 64, 30 * 64}) {
    SCOPED_TRACE(size);
    MemPicture pic(48, 24);
    int l = 0, t = 0, r = 48, b = 24;
    // The call still returns true: leaving out the glyph is not an error, and the layout is
    // finished without it.
    EXPECT_TRUE(text.DrawTextToTarget(&pic.target, "Tessarine 42", &l, &t, &r, &b, nullptr, 0, size, 0xFFFFFF, 255, 1,
                                      1, 0, 128, 0, 0, 0));
    EXPECT_EQ(pic.Ink().right, INT_MIN) << "nothing drawn";
  }
  text.Term();
}
