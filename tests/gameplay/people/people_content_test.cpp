// The built archive holds every person's figure and blink frames (one per
// mood) and both frames of every bubble kind.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gameplay/Person.h"
#include "zuv32/libs/Rez/RezMgr.h"

namespace {

// "GAME_PEOPLE_WORKER" -> "GAME/IMAGES/PEOPLE/WORKER"; "GLOBE_BUBBLE" -> "GLOBE/IMAGES/BUBBLE".
std::string FolderOf(const std::string& sSet) {
  // Only the first underscore marks the place for IMAGES; later ones become slashes.
  // "GAME_PEOPLE_WORKER_BLINKS" cuts at 4 and gives "GAME/IMAGES/PEOPLE/WORKER/BLINKS", so blink
  // frames sit in a folder below the figure's.
  const size_t cut = sSet.find('_');
  std::string rest = sSet.substr(cut + 1);
  for (char& c : rest)
    if (c == '_') c = '/';
  return sSet.substr(0, cut) + "/IMAGES/" + rest;
}

TEST(PeopleContent, EveryFigureBlinkAndBubbleFrameIsBuilt) {
  std::ifstream in(std::string(TESS_BINARY_DIR) + "/assets/MAIN.rez", std::ios::binary);
  if (!in) GTEST_SKIP() << "no built archive";
  // The archive is read whole because OpenMemory takes a pointer and a size; declared before rez,
  // the bytes outlive it.
  const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(data.data(), data.size()));
  auto has = [&](const std::string& sSet, int nFrame) {
    const std::string path = FolderOf(sSet) + "/" + std::to_string(nFrame) + ".PNG";
    return rez.GetItemByPath(path.c_str()) != nullptr;
  };
  CPerson p;
  // The loop relies on the person kinds being consecutive numbers with the worker's as the last.
  for (int kind = PERSON_MAYOR_FIRST; kind <= PERSON_WORKER; ++kind) {
    ASSERT_TRUE(p.SetKind(kind, false));
    for (int mood = 0; mood <= 4; ++mood) {
      EXPECT_TRUE(has(p.GetImageSet(), mood)) << p.GetImageSet() << " " << mood;
      EXPECT_TRUE(has(p.GetImageSet() + "_BLINKS", mood)) << p.GetImageSet() << " blink " << mood;
    }
  }
  for (int bubble = 0; bubble <= 3; ++bubble) {
    // GetBubbleKind goes by this field, so it is set before the image set's name is read.
    p.m_nBubbleKind = bubble;
    for (int frame = 0; frame <= 1; ++frame)
      EXPECT_TRUE(has(p.GetBubbleKind().sImageSet, frame)) << p.GetBubbleKind().sImageSet << " " << frame;
  }
}

}  // namespace
