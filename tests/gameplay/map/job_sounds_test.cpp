#include "gameplay/map/MapHost.h"
#include "tests/shell/cues/cue_fixture.h"

namespace {

using JobSoundsTest = CueFixture;

TEST_F(JobSoundsTest, LoopsStartFadeAndStop) {
  CMapHost host;
  host.SetLoopVolume(0, "GAME_MONEYADD", 40);
  EXPECT_EQ(Playing("GAME_MONEYADD"), 1);
  EXPECT_EQ(VolumeOf("GAME_MONEYADD"), Pct(40));
  host.SetLoopVolume(0, "GAME_MONEYADD", 100);  // playing: only the volume changes
  EXPECT_EQ(Playing("GAME_MONEYADD"), 1);
  EXPECT_EQ(VolumeOf("GAME_MONEYADD"), Pct(100));
  host.FadeLoop(0, "GAME_MONEYADD", 40, 500);
  Frames(600);
  EXPECT_EQ(VolumeOf("GAME_MONEYADD"), Pct(40));
  EXPECT_EQ(Playing("GAME_MONEYADD"), 1);  // still looping
  host.FadeOutLoop("GAME_MONEYADD", 500);
  Frames(600);
  EXPECT_EQ(Playing("GAME_MONEYADD"), 0);

  g_bSoundOn = false;
  host.SetLoopVolume(0, "GAME_MONEYADD", 100);
  EXPECT_EQ(Playing("GAME_MONEYADD"), 0);
  host.SetLoopVolume(0, "NO_SUCH_SOUND", 100);
  host.FadeOutLoop(nullptr, 0);
}

}  // namespace
