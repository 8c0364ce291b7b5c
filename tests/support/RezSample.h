// The sample tree shared by the reader's tests and the packer's tests, and
// the checks that every archive of it must pass.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/RezBuilder.h"
#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Rez/RezMgr.h"

// GAME/IMAGES: A.PNG, B.PNG, LOGO.JPG, LOGO.PNG; INFO/GAME.QXF; README.
inline RezBuilder::Dir SampleTree() {
  RezBuilder::Dir root;
  root.items = {{"README", 0, "read me\n"}};
  RezBuilder::Dir game{"GAME", {}, {}};
  RezBuilder::Dir images{"IMAGES", {}, {}};
  images.items = {{"A", kTypePNG, "a-png"},
                  {"B", kTypePNG, "bb-png"},
                  {"LOGO", kTypeJPG, "logo-jpg"},
                  {"LOGO", kTypePNG, "logo-png-0123456789"}};
  // Copies the directory, so images must be complete by here, as game must be before it goes into
  // root.
  game.dirs.push_back(images);
  RezBuilder::Dir info{"INFO", {{"GAME", kTypeQXF, "[game]\nname=x\n"}}, {}};
  root.dirs = {game, info};
  return root;
}

inline std::string ItemText(CRezItem* pItem) {
  // A missing item gives a visible marker, while an item without data gives an empty string, so a
  // failed comparison shows which it was.
  if (!pItem) return "<none>";
  const uint8_t* p = pItem->GetData();
  // Built from the stored size and not up to a zero byte, so binary data compares in full.
  return p ? std::string(reinterpret_cast<const char*>(p), pItem->GetSize()) : std::string();
}

// Expects an archive of SampleTree, whoever wrote it. A failed ASSERT leaves only this function;
// the calling test runs on unless it checks for the failure.
inline void CheckSampleArchive(CRezMgr& mgr) {
  ASSERT_TRUE(mgr.IsOpen());
  CRezDir* pImages = mgr.GetDir("GAME/IMAGES");
  ASSERT_NE(pImages, nullptr);
  // Slash, backslash and underscore all separate names, case does not matter, and one leading, a
  // doubled inner or a trailing separator is accepted.
  for (const char* sPath : {"GAME_IMAGES", "/GAME\\IMAGES", "game_images", "GAME//IMAGES/"})
    EXPECT_EQ(mgr.GetDir(sPath), pImages) << sPath;
  // An empty path finds nothing, not even the root; two leading separators fail, and a bare name
  // is not searched for in deeper directories.
  for (const char* sPath : {"", "GAME/NONE", "//GAME", "IMAGES"}) EXPECT_EQ(mgr.GetDir(sPath), nullptr) << sPath;

  CRezItem* pLogo = mgr.GetItemByPath("GAME/IMAGES/LOGO.PNG");
  ASSERT_NE(pLogo, nullptr);
  // Pointers are compared, so each way of asking must reach the same item object and not just
  // equal data.
  EXPECT_EQ(mgr.GetItem("GAME/IMAGES/LOGO", kTypePNG), pLogo);
  EXPECT_EQ(mgr.GetItemByPath("game_images_logo.png"), pLogo);
  EXPECT_EQ(mgr.GetItemByPath("GAME/IMAGES/LOGO"), nullptr);  // type 0
  EXPECT_EQ(mgr.GetItemByPath("GAME/IMAGES/LOGO.PNGXX"), nullptr);
  EXPECT_EQ(mgr.GetItemByPath("GAME/IMAGES/"), nullptr);
  EXPECT_EQ(ItemText(pLogo), "logo-png-0123456789");
  CRezItem* pJpg = mgr.GetItemByPath("GAME/IMAGES/LOGO.JPG");
  ASSERT_NE(pJpg, nullptr);
  EXPECT_NE(pJpg, pLogo);
  EXPECT_EQ(pJpg->GetType(), kTypeJPG);
  EXPECT_EQ(ItemText(mgr.GetItemByPath("README")), "read me\n");
  EXPECT_EQ(ItemText(mgr.GetItemByPath("INFO\\GAME.QXF")), "[game]\nname=x\n");

  // Every item is visited once by iteration.
  int nItems = 0;
  for (CRezType* t = pImages->GetFirstType(); t; t = pImages->GetNextType(t))
    for (CRezItem* i = t->GetFirstItem(); i; i = t->GetNextItem(i)) ++nItems;
  // Three PNG items and one JPG; the two named LOGO count separately.
  EXPECT_EQ(nItems, 4);

  // Two half reads, then nothing.
  pLogo->FreeData();
  char sHalf[32] = {};
  // 19 / 2 = 9, the length of "logo-png-", which leaves 10 bytes for the second read.
  uint32_t nHalf = pLogo->GetSize() / 2;
  ASSERT_EQ(pLogo->Read(sHalf, nHalf, 0), nHalf);
  EXPECT_EQ(std::string(sHalf, nHalf), "logo-png-");
  // Without a position the read goes on where the last one ended; the explicit 0 above set the
  // start.
  ASSERT_EQ(pLogo->Read(sHalf, pLogo->GetSize() - nHalf), pLogo->GetSize() - nHalf);
  EXPECT_EQ(std::string(sHalf, pLogo->GetSize() - nHalf), "0123456789");
  // At the end of the item a read returns 0 bytes.
  EXPECT_EQ(pLogo->Read(sHalf, 4), 0u);

  // Pattern: the first match in bucket order, with its found name.
  CRezFileSource files(&mgr);
  char* sFound = nullptr;
  int nFoundSize = 0;
  void* pData = nullptr;
  int nSize = -1;
  ASSERT_TRUE(files.Load("GAME/IMAGES/*.PNG", &pData, &nSize, &sFound, &nFoundSize));
  // A comes before B in the tree, so this pins the archive's own search order; a change to that
  // order shows up here.
  EXPECT_STREQ(sFound, "GAME/IMAGES/B.PNG");
  // The size counts the closing zero: 17 characters + 1 = 18.
  EXPECT_EQ(nFoundSize, int(std::strlen("GAME/IMAGES/B.PNG")) + 1);
  EXPECT_EQ(std::string(static_cast<char*>(pData), nSize), "bb-png");
  // Load hands both buffers to the caller, the found name as well as the data.
  CRezFileSource::FreeBuffer(pData);
  CRezFileSource::FreeBuffer(sFound);
}
