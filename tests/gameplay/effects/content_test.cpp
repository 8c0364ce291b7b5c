// The built archive holds every person's figure and blink frames (one per
// mood), both frames of every bubble kind and the frames the level-end,
// game-over and fireworks logics show.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gameplay/people/Person.h"
#include "zuv32/libs/Rez/RezMgr.h"

namespace {

// "GAME_PEOPLE_WORKER" -> "GAME/IMAGES/PEOPLE/WORKER"; "GLOBE_BUBBLE" -> "GLOBE/IMAGES/BUBBLE".
std::string FolderOf(const std::string& sSet) {
  // Only the first underscore separates the archive root from the rest; later ones become folder
  // levels.
  const size_t cut = sSet.find('_');
  std::string rest = sSet.substr(cut + 1);
  for (char& c : rest)
    if (c == '_') c = '/';
  return sSet.substr(0, cut) + "/IMAGES/" + rest;
}

// Reads the built archive into memory for each test. The bytes are held in a member declared
// before rez, so they are destroyed after it.
struct EffectsContent : ::testing::Test {
  void SetUp() override {
    std::ifstream in(std::string(TESS_BINARY_DIR) + "/assets/MAIN.rez", std::ios::binary);
    // A skip in SetUp also keeps the test body from running, so a build without assets reports
    // skipped tests, not failures.
    if (!in) GTEST_SKIP() << "no built archive";
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_TRUE(rez.OpenMemory(data.data(), data.size()));
  }
  // Looks a frame up by its full path: has("GLOBE_BUBBLE", 1) asks for
  // "GLOBE/IMAGES/BUBBLE/1.PNG".
  bool has(const std::string& sSet, int nFrame) const {
    const std::string path = FolderOf(sSet) + "/" + std::to_string(nFrame) + ".PNG";
    return rez.GetItemByPath(path.c_str()) != nullptr;
  }
  std::vector<char> data;
  CRezMgr rez;
};

TEST_F(EffectsContent, EveryFigureBlinkAndBubbleFrameIsBuilt) {
  CPerson p;
  for (int kind = PERSON_MAYOR_FIRST; kind <= PERSON_WORKER; ++kind) {
    // SetKind decides which image set the person names, so the lookups below would test the wrong
    // set if it failed.
    ASSERT_TRUE(p.SetKind(kind, false));
    for (int mood = 0; mood <= 4; ++mood) {
      EXPECT_TRUE(has(p.GetImageSet(), mood)) << p.GetImageSet() << " " << mood;
      EXPECT_TRUE(has(p.GetImageSet() + "_BLINKS", mood)) << p.GetImageSet() << " blink " << mood;
    }
  }
  for (int bubble = 0; bubble <= 3; ++bubble) {
    // The bubble kind is set directly on the last person; GetBubbleKind then gives the set name
    // for it.
    p.m_nBubbleKind = bubble;
    for (int frame = 0; frame <= 1; ++frame)
      EXPECT_TRUE(has(p.GetBubbleKind().sImageSet, frame)) << p.GetBubbleKind().sImageSet << " " << frame;
  }
}

TEST_F(EffectsContent, EverySignStarAndFireworksFrameIsBuilt) {
  struct Set {
    const char* sName;
    int nFirst, nLast;
  };
  // Both ends of a range are included, and numbering differs by set: the ratings start at 0, the
  // others at 1.
  const Set sets[] = {
      {"GAME_ENDLEVEL", 1, 2},
      {"GAME_GAMEOVER", 1, 2},
      {"GAME_RATINGS", 0, 5},
      {"GAME_ENDLEVEL_STARS_GOLD", 1, 20},
      {"GAME_LAYOUTS_PARTY_SIGNS", 1, 1},
      {"GAME_LAYOUTS_PARTY_SIGNS_LIGHTS", 1, 4},
      {"GAME_FIREWORKS_F", 1, 4},
      {"GAME_FIREWORKS_L", 1, 4},
      {"GAME_FIREWORKS_I", 1, 4},
      {"GAME_FIREWORKS_P", 1, 4},
      {"GAME_FIREWORKS_F_BREAKUP01", 1, 16},
      {"GAME_FIREWORKS_L_BREAKUP01", 1, 16},
      {"GAME_FIREWORKS_I_BREAKUP01", 1, 16},
      {"GAME_FIREWORKS_P_BREAKUP01", 1, 16},
  };
  for (const Set& s : sets)
    for (int f = s.nFirst; f <= s.nLast; ++f) EXPECT_TRUE(has(s.sName, f)) << s.sName << " " << f;
}

}  // namespace
