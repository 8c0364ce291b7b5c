// Animation frames that play sounds through the sound manager.
#include <gtest/gtest.h>

#include "platform/core/timeapi.h"
#include "tests/support/RezBuilder.h"
#include "tests/support/WavFile.h"
#include "tools/anic/AniCompiler.h"
#include "zuv32/libs/Ani/Ani.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Sprites/Sprite.h"

namespace {

// Lends the sound manager a device that the test owns. The pointer stays null until the test sets
// it.
struct Host : CSoundHost {
  CSoundDevice* device = nullptr;
  CSoundDevice* GetSoundDevice() override { return device; }
};

}  // namespace

TEST(AniSounds, FramesPickAndPanTheirSounds) {
  qwin::UseVirtualClock(true);
  std::vector<uint8_t> ani;
  std::string error;
  ASSERT_TRUE(
      anic::CompileAni("frame dur=10 sounds=GAME_A,GAME_B panned\n"
                       "frame dur=10 sounds=GAME_NONE\n"
                       "frame dur=10 sounds=GAME_A drawn loop=9\n",
                       &ani, &error))
      << error;
  RezBuilder::Dir root;
  RezBuilder::Dir game{"GAME", {}, {}};
  RezBuilder::Dir sounds{"SOUNDS", {}, {}};
  sounds.items.emplace_back("A", kRezTypeWav, WavFixture(4410, '\x10'));
  sounds.items.emplace_back("B", kRezTypeWav, WavFixture(4410, '\x10'));
  RezBuilder::Dir anis{"ANIS", {}, {}};
  anis.items.emplace_back("TRUCK", kRezTypeAni, std::string(ani.begin(), ani.end()));
  anis.items.emplace_back("JUNK", kRezTypeAni, "short");
  // The directories are copied by value, so their items must be complete before this line, and
  // game must be complete before it goes into root.
  game.dirs = {sounds, anis};
  root.dirs = {game};
  const std::string archive = RezBuilder().Build(root);
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(archive.data(), archive.size()));

  CSoundDevice device;
  ASSERT_TRUE(device.Init(nullptr, DSSCL_PRIORITY, 0));
  Host host;
  host.device = &device;
  CSoundMgr soundMgr;
  soundMgr.SetHost(&host);
  ASSERT_TRUE(soundMgr.SetDevice(false));
  // Sounds are loaded before the animations because parsing turns sound names into item pointers,
  // and an unknown name leaves an empty place. The item names get the prefix and separator, so A
  // becomes GAME_A.
  ASSERT_EQ(soundMgr.AddSoundsFromDir(rez.GetDir("GAME_SOUNDS"), "GAME", "_"), 2);
  CAniMgr aniMgr;
  aniMgr.SetSoundMgr(&soundMgr);
  EXPECT_EQ(aniMgr.AddAnisFromDir(rez.GetDir("GAME_ANIS"), "GAME", "_"), 1);  // JUNK is refused
  ASSERT_NE(aniMgr.FindAni("GAME_TRUCK"), nullptr);

  CSprite sprite;
  sprite.m_nX = 853;  // a third of the display to the right of its middle
  CAniPlayer player(&aniMgr);
  player.BindSprite(&sprite);
  player.SeedSounds(1);  // first draw: (2745024 >> 16) & 0x7FFF = 41, odd: the second sound
  // With true the first frame is applied inside Bind, so its sound plays before any Update. The
  // sprite and the seed therefore have to be set earlier.
  ASSERT_TRUE(player.Bind("GAME_TRUCK", true));
  CDSndSound* a = soundMgr.FindSound("GAME_A")->GetSound();
  CDSndSound* b = soundMgr.FindSound("GAME_B")->GetSound();
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_TRUE(b->IsPlaying());
  LONG pan = 0;
  b->GetBuffer()->GetPan(&pan);
  // 10000 is DirectSound's full right, reached although the sprite is only part of the way to the
  // edge.
  EXPECT_EQ(pan, 10000);
  player.Update(10);  // unknown sound: nothing
  player.Update(10);  // sprite not drawn: nothing
  EXPECT_FALSE(a->IsPlaying());
  // Animations go before the sounds, since their frames hold plain pointers to the sound items.
  EXPECT_EQ(aniMgr.RemoveAnisByPrefix("GAME", "_"), 1);
  soundMgr.Clear();
  qwin::UseVirtualClock(false);
}
