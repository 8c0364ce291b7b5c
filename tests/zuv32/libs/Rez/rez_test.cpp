/*
 * Builds resource archives in memory, opens them through a CRezMgr and checks what can be looked
 * up, read and refused. RezBuilder turns a tree of directories and items into a byte string, and
 * the manager parses that string, directly or registered as a resource, into directories, type
 * groups and items. Further archives can be overlaid on an open one. CRezFileSource sits on top of
 * the manager and loads items by path or wildcard, and the last test feeds a translation table
 * through it. Damaged archives are made by overwriting 32-bit fields or bytes of a good one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/resources.h"
#include "tests/support/RezBuilder.h"
#include "tests/support/RezSample.h"
#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Util/QorTranslationTable.h"

namespace {

// A made-up handle; what matters is that it is not null, since Open with a null instance is
// expected to fail.
HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(uintptr_t(1)); }

// Opens the sample tree before each test. A failed assertion in SetUp makes GoogleTest skip the
// test body, so the bodies may use mgr without checking that it is open.
class RezTest : public ::testing::Test {
 protected:
  void SetUp() override {
    blob = builder.Build(SampleTree());
    ASSERT_TRUE(mgr.OpenMemory(blob.data(), blob.size()));
  }
  RezBuilder builder;
  std::string blob;
  // Declared after blob, so it is destroyed first and the archive bytes outlive the manager that
  // was opened on them.
  CRezMgr mgr;
};

TEST_F(RezTest, HandBuiltArchivePassesTheSampleChecks) { CheckSampleArchive(mgr); }

// The three size limits differ (12, 13, 14), so reading one header field in place of another shows
// up.
TEST_F(RezTest, HeaderFieldsAreKept) {
  EXPECT_STREQ(mgr.GetUserTitle(), "Test archive");
  EXPECT_EQ(mgr.GetVersion(), 1u);
  EXPECT_EQ(mgr.GetTime(), 1234567u);
  EXPECT_EQ(mgr.GetMaxKeys(), 3u);
  EXPECT_EQ(mgr.GetMaxDirNameSize(), 12u);
  EXPECT_EQ(mgr.GetMaxItemNameSize(), 13u);
  EXPECT_EQ(mgr.GetMaxCommentSize(), 14u);
  EXPECT_TRUE(mgr.IsSorted());
  EXPECT_EQ(mgr.GetRootDir()->GetTime(), 77u);
  EXPECT_STREQ(mgr.GetRootDir()->GetName(), "");
  // An underscore separates directories here: GAME_IMAGES names IMAGES inside GAME, as the parent
  // checks confirm.
  CRezDir* pImages = mgr.GetDir("GAME_IMAGES");
  EXPECT_STREQ(pImages->GetParent()->GetName(), "GAME");
  EXPECT_EQ(pImages->GetParent()->GetParent(), mgr.GetRootDir());
}

TEST_F(RezTest, OverlayReplacesOneItemAndKeepsTheOthers) {
  RezBuilder::Dir over;
  // Holds only LOGO.PNG, so the JPG of the same name and the other PNGs show whether replacement
  // is decided by directory, name and type together.
  RezBuilder::Dir game{"GAME", {}, {RezBuilder::Dir{"IMAGES", {{"LOGO", kTypePNG, "overlay"}}, {}}}};
  RezBuilder::Dir extra{"EXTRA", {{"NEW", kTypePNG, "new"}}, {}};
  over.dirs = {game, extra};
  RezBuilder b2;
  std::string blob2 = b2.Build(over, "Overlay");
  // Taken before the overlay and compared by address afterwards: an item that is not replaced must
  // keep its record, so pointers callers hold to it stay good.
  CRezItem* pOldJpg = mgr.GetItemByPath("GAME/IMAGES/LOGO.JPG");

  ASSERT_TRUE(mgr.OverlayMemory(blob2.data(), blob2.size(), true));
  EXPECT_EQ(ItemText(mgr.GetItemByPath("GAME/IMAGES/LOGO.PNG")), "overlay");
  EXPECT_EQ(mgr.GetItemByPath("GAME/IMAGES/LOGO.JPG"), pOldJpg);
  EXPECT_EQ(ItemText(mgr.GetItemByPath("GAME/IMAGES/A.PNG")), "a-png");
  EXPECT_EQ(ItemText(mgr.GetItemByPath("EXTRA/NEW.PNG")), "new");
  EXPECT_EQ(mgr.GetSourceCount(), 2u);
  // The title stays that of the first archive although the overlay was built with its own.
  EXPECT_STREQ(mgr.GetUserTitle(), "Test archive");

  // Without replacement the first archive's item wins.
  RezBuilder b3;
  // Type 0 stands for an item without an extension, so it is found by the bare path README.
  std::string blob3 = b3.Build(RezBuilder::Dir{"", {{"README", 0, "later"}}, {}});
  ASSERT_TRUE(mgr.OverlayMemory(blob3.data(), blob3.size(), false));
  EXPECT_EQ(ItemText(mgr.GetItemByPath("README")), "read me\n");
}

TEST(Rez, OverlayNeedsAnOpenArchive) {
  RezBuilder b;
  std::string blob = b.Build(SampleTree());
  CRezMgr mgr;
  EXPECT_FALSE(mgr.OverlayMemory(blob.data(), blob.size(), true));
  EXPECT_FALSE(mgr.IsOpen());
}

TEST(Rez, ItemPathOf1022CharactersIsFoundAnd1023IsNot) {
  std::string sDir(1000, 'D');
  // 1001 is the directory name plus the slash, leaving 21 characters for the longest path that is
  // found and 22 for the first that is not.
  std::string sName1022(1022 - 1001, 'N');
  std::string sName1023(1023 - 1001, 'M');
  RezBuilder::Dir root{"", {}, {RezBuilder::Dir{sDir, {{sName1022, kTypePNG, "x"}, {sName1023, kTypePNG, "y"}}, {}}}};
  RezBuilder b;
  std::string blob = b.Build(root);
  CRezMgr mgr;
  ASSERT_TRUE(mgr.OpenMemory(blob.data(), blob.size()));
  std::string p1022 = sDir + "/" + sName1022;
  std::string p1023 = sDir + "/" + sName1023;
  ASSERT_EQ(p1022.size(), 1022u);
  ASSERT_EQ(p1023.size(), 1023u);
  EXPECT_NE(mgr.GetItem(p1022.c_str(), kTypePNG), nullptr);
  // The item is in the archive that just opened, so the miss comes from the length of the path,
  // not from absent data.
  EXPECT_EQ(mgr.GetItem(p1023.c_str(), kTypePNG), nullptr);
  EXPECT_NE(mgr.GetDir(sDir.c_str()), nullptr);
  // A component past 1023 characters names nothing.
  EXPECT_EQ(mgr.GetDir(std::string(1024, 'D').c_str()), nullptr);
}

// A type packs the extension's characters with the last one in the lowest byte: P, N, G are 0x50,
// 0x4E, 0x47 and give 0x00504E47. Four characters such as QXMF fill the whole value.
TEST(Rez, TypeAndExtensionConvert) {
  struct Row {
    const char* ext;
    uint32_t type;
  } rows[] = {{"PNG", 0x00504E47}, {"JPG", 0x004A5047}, {"JP2", 0x004A5032},  {"PCX", 0x00504358},
              {"WAV", 0x00574156}, {"OGG", 0x004F4747}, {"QXMF", 0x51584D46}, {"", 0}};
  for (const Row& r : rows) {
    // Four characters at most, plus the terminating zero.
    char sExt[5];
    CRezMgr::TypeToExtension(r.type, sExt);
    EXPECT_STREQ(sExt, r.ext);
    // Starts at 1 so that the row with the empty extension passes only if 0 is really written.
    uint32_t nType = 1;
    ASSERT_TRUE(CRezMgr::ExtensionToType(r.ext, std::strlen(r.ext), &nType));
    EXPECT_EQ(nType, r.type) << r.ext;
  }
  uint32_t nType = 0;
  EXPECT_TRUE(CRezMgr::ExtensionToType("png", 3, &nType));
  EXPECT_EQ(nType, 0x00504E47u);
  // Five characters do not fit in 32 bits, so the conversion reports failure instead of cutting
  // the extension.
  EXPECT_FALSE(CRezMgr::ExtensionToType("JPEG2", 5, &nType));
}

TEST_F(RezTest, FileSourceLoadForms) {
  CRezFileSource files(&mgr);
  const char* sPath = "GAME/IMAGES/LOGO.PNG";
  // Size only.
  int nSize = -7;
  // With no data pointer the size is only an output: the -7 is ignored and replaced by the item's
  // 19 bytes.
  EXPECT_TRUE(files.Load(sPath, nullptr, &nSize));
  EXPECT_EQ(nSize, 19);
  // Allocated, cut to the caller's count.
  void* pData = nullptr;
  nSize = 4;
  ASSERT_TRUE(files.Load(sPath, &pData, &nSize));
  EXPECT_EQ(nSize, 4);
  // The string comparison also needs a zero after the four bytes, so an allocated buffer must be
  // terminated even when the item is cut.
  EXPECT_STREQ(static_cast<char*>(pData), "logo");
  // A buffer that Load allocates belongs to the caller and goes back through FreeBuffer.
  CRezFileSource::FreeBuffer(pData);
  // A count of 0 reads nothing.
  pData = nullptr;
  nSize = 0;
  EXPECT_TRUE(files.Load(sPath, &pData, &nSize));
  EXPECT_EQ(pData, nullptr);
  // A caller buffer needs its size.
  char sBuf[64] = {};
  pData = sBuf;
  EXPECT_FALSE(files.Load(sPath, &pData, nullptr));
  nSize = -1;  // a buffer of unknown size is not filled with the whole item
  EXPECT_FALSE(files.Load(sPath, &pData, &nSize));
  // Neither refused call may have touched the buffer.
  EXPECT_EQ(sBuf[0], 0);
  nSize = sizeof(sBuf);
  ASSERT_TRUE(files.Load(sPath, &pData, &nSize));
  EXPECT_EQ(nSize, 19);
  EXPECT_EQ(std::string(sBuf, 19), "logo-png-0123456789");
  // A found name cut to the caller's buffer.
  char sName[8];
  char* psName = sName;
  int nNameSize = sizeof(sName);
  // Eight bytes hold seven characters and the terminator, so the name is cut to GAME/IM and the
  // call still succeeds.
  EXPECT_TRUE(files.Load(sPath, nullptr, nullptr, &psName, &nNameSize));
  EXPECT_STREQ(sName, "GAME/IM");
  // Misses.
  char* sAlloc = nullptr;
  int nAllocSize = 5;
  // A pattern does not descend into sub-directories: *.PNG misses at the root although GAME/IMAGES
  // holds PNG items.
  for (const char* sMiss : {"GAME/IMAGES/*.TGA", "GAME/NONE/*.PNG", "*.PNG", "GAME/IMAGES/", "NOPE.PNG", ""}) {
    EXPECT_FALSE(files.Load(sMiss, nullptr, nullptr, &sAlloc, &nAllocSize)) << sMiss;
    EXPECT_EQ(sAlloc, nullptr);
  }
  // Patterns upper-case and use "?".
  ASSERT_TRUE(files.Load("game/images/l?go.j*", nullptr, &nSize, &sAlloc, &nAllocSize));
  // The directory part comes back as the caller wrote it, while the item name and extension come
  // from the archive.
  EXPECT_STREQ(sAlloc, "game/images/LOGO.JPG");
  EXPECT_EQ(nSize, 8);
  CRezFileSource::FreeBuffer(sAlloc);
  EXPECT_FALSE(CRezFileSource(nullptr).Load(sPath, nullptr, &nSize));
}

// The third argument of Read is the start position. From 2, a request for 100 bytes gets the 4
// that remain; from 7, past the end, it gets 0. Position 0 then starts over and leaves the read
// position at 1.
TEST_F(RezTest, ReadClampsAndRestarts) {
  CRezItem* pItem = mgr.GetItemByPath("GAME/IMAGES/B.PNG");
  char s[16] = {};
  EXPECT_EQ(pItem->Read(s, 100, 2), 4u);
  EXPECT_EQ(std::string(s, 4), "-png");
  EXPECT_EQ(pItem->Read(s, 100, 7), 0u);
  EXPECT_EQ(pItem->Read(s, 1, 0), 1u);
  EXPECT_EQ(pItem->GetReadPos(), 1u);
  EXPECT_EQ(pItem->Read(nullptr, 1), 0u);
}

TEST(Rez, OpensFromAResourceOnly) {
  RezBuilder b;
  std::string blob = b.Build(SampleTree());
  // The resource table is reached through free functions and so outlives a test; it is cleared
  // here and at the end to keep entries from leaking between tests.
  qwin::ClearResources();
  qwin::AddResource("TESTREZ", "REZFILE", blob.data(), blob.size());
  qwin::AddResource("EMPTY", "REZFILE", blob.data(), 0);
  CRezMgr mgr;
  EXPECT_FALSE(mgr.Open(nullptr, "TESTREZ"));
  EXPECT_FALSE(mgr.Open(Instance(), nullptr));
  EXPECT_FALSE(mgr.Open(Instance(), "MISSING"));
  EXPECT_FALSE(mgr.Open(Instance(), "EMPTY"));
  EXPECT_FALSE(mgr.Open(Instance(), "TESTREZ", "OTHER"));
  // None of the opens above succeeded, so there is still no base archive for the overlay to go on.
  EXPECT_FALSE(mgr.OpenOverlay(Instance(), "TESTREZ", true));
  // The resource name is matched without regard to case.
  ASSERT_TRUE(mgr.Open(Instance(), "testrez"));
  CheckSampleArchive(mgr);
  EXPECT_TRUE(mgr.OpenOverlay(Instance(), "TESTREZ", true));
  EXPECT_FALSE(mgr.OpenOverlay(Instance(), "MISSING", true));
  mgr.Close();
  EXPECT_FALSE(mgr.IsOpen());
  EXPECT_EQ(mgr.GetDir("GAME"), nullptr);
  EXPECT_EQ(mgr.GetItemByPath("README"), nullptr);
  qwin::ClearResources();
}

TEST(Rez, ItemRecordsComeFromPoolsOf100) {
  RezBuilder::Dir root;
  for (int i = 0; i < 150; ++i) root.items.push_back({"I" + std::to_string(i), kTypePNG, "d"});
  RezBuilder b;
  std::string blob = b.Build(root);
  CRezMgr mgr;
  // Reopening on the same manager drops the previous round's records, and each round overlays the
  // archive on itself, so 150 items are released or replaced again and again.
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(mgr.OpenMemory(blob.data(), blob.size()));
    ASSERT_TRUE(mgr.OverlayMemory(blob.data(), blob.size(), true));
    EXPECT_NE(mgr.GetItem("I149", kTypePNG), nullptr);
  }
  int n = 0;
  CRezType* t = mgr.GetRootDir()->GetTypeGroup(kTypePNG);
  for (CRezItem* i = t->GetFirstItem(); i; i = t->GetNextItem(i)) ++n;
  // 150 and not 300: a replaced item must not stay in its type group next to its replacement.
  EXPECT_EQ(n, 150);
}

// Each corruption must make the open fail, and an overlay of it must leave
// every lookup of the open archive as it was.
TEST(Rez, CorruptArchivesFailCleanly) {
  RezBuilder b;
  const std::string good = b.Build(SampleTree());
  // Offsets of the records that the builder noted while writing, keyed by path; an item's key also
  // carries its type in decimal.
  auto at = b.at;
  size_t nLogo = at["item:GAME/IMAGES/LOGO#" + std::to_string(kTypePNG)];
  size_t nImagesDir = at["dir:GAME/IMAGES"];
  size_t nGameDir = at["dir:GAME"];
  size_t nRoot = at["root"];
  // Each row damages one copy of the good archive. Header offsets 127, 131 and 135 hold the
  // version, root position and root size; in a record, +4 is the position, +8 the size and, for an
  // item, +24 the key count.
  struct Row {
    const char* what;
    std::function<void(std::string&)> mutate;
  } rows[] = {
      {"shorter than the header", [](std::string& s) { s.resize(167); }},
      {"byte 0", [](std::string& s) { s[0] = 10; }},
      {"byte 63", [](std::string& s) { s[63] = 13; }},
      {"byte 126", [](std::string& s) { s[126] = 0; }},
      {"version", [](std::string& s) { RezBuilder::Put32(s, 127, 2); }},
      {"root past the end", [](std::string& s) { RezBuilder::Put32(s, 131, uint32_t(s.size())); }},
      {"root size past the end", [&](std::string& s) { RezBuilder::Put32(s, 135, uint32_t(s.size() - nRoot + 1)); }},
      {"root position wraps", [](std::string& s) { RezBuilder::Put32(s, 131, 0xFFFFFFF0u); }},
      {"item data past the end", [&](std::string& s) { RezBuilder::Put32(s, nLogo + 8, uint32_t(s.size())); }},
      {"item position wraps", [&](std::string& s) { RezBuilder::Put32(s, nLogo + 4, 0xFFFFFFFFu); }},
      {"key count past the block", [&](std::string& s) { RezBuilder::Put32(s, nLogo + 24, 0x40000000u); }},
      {"name runs past the block",
       [&](std::string& s) {
         uint32_t n = uint32_t(s.size()) - uint32_t(nRoot);
         // One byte less than reaches from the root block to the end of the file, so a terminator
         // in the last byte falls outside the block.
         RezBuilder::Put32(s, 135, n - 1);
       }},
      {"record cut inside its fields", [&](std::string& s) { RezBuilder::Put32(s, 135, 10); }},
      {"block names itself",
       [&](std::string& s) {
         // GAME's record lies in the root block and now points back at it; following it without a
         // check would never end.
         RezBuilder::Put32(s, nGameDir + 4, uint32_t(nRoot));
         RezBuilder::Put32(s, nGameDir + 8, uint32_t(s.size() - nRoot));
       }},
      {"block names an ancestor",
       [&](std::string& s) {
         // The same loop one level deeper: root, GAME, IMAGES and back to root.
         RezBuilder::Put32(s, nImagesDir + 4, uint32_t(nRoot));
         RezBuilder::Put32(s, nImagesDir + 8, uint32_t(s.size() - nRoot));
       }},
      {"sub-directory past the end", [&](std::string& s) { RezBuilder::Put32(s, nGameDir + 8, 0x7FFFFFFFu); }},
  };
  // Has GAME but no IMAGES below it, so a bad overlay that was applied in part would show up as a
  // GAME_IMAGES that can be found.
  RezBuilder::Dir base{"", {{"KEEP", kTypePNG, "kept"}}, {RezBuilder::Dir{"GAME", {}, {}}}};
  RezBuilder bb;
  const std::string baseBlob = bb.Build(base);
  for (const Row& r : rows) {
    std::string bad = good;
    r.mutate(bad);
    CRezMgr mgr;
    EXPECT_FALSE(mgr.OpenMemory(bad.data(), bad.size())) << r.what;
    EXPECT_FALSE(mgr.IsOpen()) << r.what;
    ASSERT_TRUE(mgr.OpenMemory(baseBlob.data(), baseBlob.size()));
    EXPECT_FALSE(mgr.OverlayMemory(bad.data(), bad.size(), true)) << r.what;
    // A failed open on a manager that is already open must keep the current archive, not close it.
    EXPECT_FALSE(mgr.OpenMemory(bad.data(), bad.size())) << r.what;
    EXPECT_TRUE(mgr.IsOpen());
    EXPECT_EQ(ItemText(mgr.GetItemByPath("KEEP.PNG")), "kept") << r.what;
    EXPECT_EQ(mgr.GetDir("GAME_IMAGES"), nullptr) << r.what;
    EXPECT_EQ(mgr.GetSourceCount(), 1u) << r.what;
  }
  CRezMgr mgr;
  // 500 is more than the 168-byte header, so the length alone does not explain the refusal.
  EXPECT_FALSE(mgr.OpenMemory(nullptr, 500));
}

// Blocks that each name the next one twice would take 2^40 steps to walk.
TEST(Rez, SharedBlocksCannotMultiplyTheWalk) {
  RezBuilder b;
  std::string blob = b.Build(RezBuilder::Dir{});
  const int kLevels = 40;
  const uint32_t kRecord = 16 + 2;  // kind, position, size, time, "A\0"
  uint32_t nFirst = uint32_t(blob.size());
  for (int i = 0; i < kLevels; ++i) {
    // Each block is two records, 36 bytes, so level i + 1 starts 36 * (i + 1) bytes after the
    // first. A and B both get this position, which makes the block shared.
    uint32_t nNext = nFirst + uint32_t(i + 1) * 2 * kRecord;
    for (const char* sName : {"A", "B"}) {
      RezBuilder::Append32(blob, 1);
      RezBuilder::Append32(blob, nNext);
      // The last level names an empty block at the end of the file, which ends the chain within
      // bounds.
      RezBuilder::Append32(blob, i + 1 < kLevels ? 2 * kRecord : 0);
      RezBuilder::Append32(blob, 0);
      blob += sName;
      blob.push_back(0);
    }
  }
  // Points the header at the first appended block in place of the root that the builder wrote.
  RezBuilder::Put32(blob, 131, nFirst);
  RezBuilder::Put32(blob, 135, 2 * kRecord);
  CRezMgr mgr;
  EXPECT_FALSE(mgr.OpenMemory(blob.data(), blob.size()));
}

TEST(Rez, EmptyArchiveAndEmptyItems) {
  RezBuilder b;
  std::string blob = b.Build(RezBuilder::Dir{"", {{"EMPTY", kTypePNG, ""}}, {RezBuilder::Dir{"NOTHING", {}, {}}}});
  CRezMgr mgr;
  ASSERT_TRUE(mgr.OpenMemory(blob.data(), blob.size()));
  CRezItem* pItem = mgr.GetItemByPath("EMPTY.PNG");
  ASSERT_NE(pItem, nullptr);
  // An empty item is found but has no data: reads return 0, and Load succeeds with size 0 and no
  // buffer, unlike a missing item, where Load fails.
  EXPECT_EQ(pItem->GetData(), nullptr);
  char c;
  EXPECT_EQ(pItem->Read(&c, 1), 0u);
  CRezFileSource files(&mgr);
  void* pData = nullptr;
  int nSize = -1;
  EXPECT_TRUE(files.Load("EMPTY.PNG", &pData, &nSize));
  EXPECT_EQ(nSize, 0);
  EXPECT_EQ(pData, nullptr);
  EXPECT_NE(mgr.GetDir("NOTHING"), nullptr);

  std::string header = blob.substr(0, 168);
  // A root block of size 0 placed exactly at the end of a 168-byte file is valid and gives an
  // empty root directory.
  RezBuilder::Put32(header, 131, 168);
  RezBuilder::Put32(header, 135, 0);
  ASSERT_TRUE(mgr.OpenMemory(header.data(), header.size()));
  EXPECT_EQ(mgr.GetRootDir()->GetFirstSubDir(), nullptr);
}

}  // namespace

namespace {

TEST(Rez, TranslationTableLoadsThroughTheFileSource) {
  RezBuilder b;
  // The first line maps 0xE9 to 0x65 despite the capital X and the spaces around the comma; the
  // second names no target, so 0xC4 translates to itself.
  std::string blob = b.Build(RezBuilder::Dir{
      "",
      {},
      {RezBuilder::Dir{"INFO", {{"TRANS", 0x00545854, "0X00E9 , 0x0065\n0x00c4\n"}, {"EMPTY", 0x00545854, ""}}, {}}}});
  CRezMgr mgr;
  ASSERT_TRUE(mgr.OpenMemory(blob.data(), blob.size()));
  CRezFileSource files(&mgr);
  auto table = std::make_unique<CTranslationTable>();
  ASSERT_TRUE(table->Load(&files, "INFO/TRANS.TXT"));
  EXPECT_EQ(table->Translate(0xE9), 0x65);
  EXPECT_EQ(table->Translate(0xC4), 0xC4);
  // An empty file counts as a failed load, although the file source itself loads an empty item
  // successfully.
  EXPECT_FALSE(table->Load(&files, "INFO/EMPTY.TXT"));
  EXPECT_FALSE(table->Load(&files, "INFO/MISSING.TXT"));
  EXPECT_FALSE(table->Load(nullptr, "INFO/TRANS.TXT"));
  EXPECT_FALSE(table->Load(&files, nullptr));
}

}  // namespace
