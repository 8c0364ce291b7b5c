/*
 * Follows one looping sound through its start, a volume change, a fade down and a fade out, then
 * checks the cases in which no loop may start.
 */
#include "gameplay/map/MapEngine.h"
#include "tests/shell/cues/cue_fixture.h"

namespace {

using JobSoundsTest = CueFixture;

TEST_F(JobSoundsTest, LoopsStartFadeAndStop) {
  SetLoopSoundVolume("GAME_MONEYADD", 40);
  EXPECT_EQ(Playing("GAME_MONEYADD"), 1);
  EXPECT_EQ(VolumeOf("GAME_MONEYADD"), Pct(40));
  SetLoopSoundVolume("GAME_MONEYADD", 100);  // playing: only the volume changes
  EXPECT_EQ(Playing("GAME_MONEYADD"), 1);
  EXPECT_EQ(VolumeOf("GAME_MONEYADD"), Pct(100));
  FadeLoopSound("GAME_MONEYADD", 40, 500);
  Frames(600);
  EXPECT_EQ(VolumeOf("GAME_MONEYADD"), Pct(40));
  EXPECT_EQ(Playing("GAME_MONEYADD"), 1);  // still looping
  FadeOutLoopSound("GAME_MONEYADD", 500);
  Frames(600);
  EXPECT_EQ(Playing("GAME_MONEYADD"), 0);

  {
    // The scope has its own block so that it ends before the next check; otherwise the silence
    // there would not prove the effect of g_bSoundOn.
    const CQuietModelScope quiet;  // a saved game's spare records being read
    SetLoopSoundVolume("GAME_MONEYADD", 100);
    EXPECT_EQ(Playing("GAME_MONEYADD"), 0);
  }
  g_bSoundOn = false;
  SetLoopSoundVolume("GAME_MONEYADD", 100);
  EXPECT_EQ(Playing("GAME_MONEYADD"), 0);
  SetLoopSoundVolume("NO_SUCH_SOUND", 100);
  FadeOutLoopSound(nullptr, 0);
}

}  // namespace
