// The game's own content: every named cue, music track and ambient loop the
// shell plays exists in the embedded MAIN archive and loads.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/EmbeddedResources.h"
#include "platform/core/resources.h"
#include "shell/cues/SoundCues.h"
#include "tests/shell/cues/cue_fixture.h"
#include "tests/support/Guards.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"

namespace {

// Plays the game's embedded sounds through the real cue functions and checks that each one
// resolves to a loaded sound. SetUp installs the resources, opens the archive, starts the device
// and decoder, loads two effect directories under name prefixes, and last installs the manager and
// archive as the ones the cues use. The effects test then inspects the items the cues return,
// while the music and ambient test relies on the players to fetch their own sounds from the
// archive. TearDown releases the sounds before the archive closes and the resources go.
class ShippedSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    TessInstallEmbeddedResources();
    // Needs the resources installed just above. The handle is only the number 1 cast to a pointer,
    // not a loaded module.
    ASSERT_TRUE(rez.Open(reinterpret_cast<HINSTANCE>(uintptr_t(1)), "MAIN"));
    ASSERT_TRUE(StartTestSounds(device, mgr, host));
    // Registered before the directories are loaded. The decoder is declared ahead of the manager,
    // so it is destroyed after it and the pointer handed over here stays valid for the manager's
    // whole life.
    ASSERT_TRUE(mgr.RegisterDecoder(&ogg));
    // As the start-up and the title screen load them.
    ASSERT_GT(mgr.AddSoundsFromDir(rez.GetDir("GAME_SOUNDS"), "GAME", "_"), 0);
    ASSERT_GT(mgr.AddSoundsFromDir(rez.GetDir("TITLE_SOUNDS"), "TITLE", "_"), 0);
    // The optional lets the installation begin here, once manager and archive are ready, and end
    // in TearDown while both still exist.
    cues.emplace(&mgr, &rez);
    g_bSoundOn = true;
  }
  void TearDown() override {
    // Stops playback, takes the manager away from the cues and clears it while the archive is
    // still open. Closing the archive first would pull it from under sounds that came from it.
    ReleaseCueSounds(mgr, cues);
    rez.Close();
    qwin::ClearResources();
  }

  CRezMgr rez;
  CSoundDevice device;
  CueHost host;
  COggVorbisDecoder ogg{false};
  CSoundMgr mgr;
  std::optional<CueSoundsGuard> cues;
};

TEST_F(ShippedSounds, EveryCueHasItsSound) {
  using Cue = std::function<CSoundItem*()>;
  // The label only appears in failure messages. Cues that take an argument are wrapped in lambdas,
  // one for each value, so both branches are covered.
  const std::vector<std::pair<const char*, Cue>> cues = {
      {"BadClick", PlaySoundBadClick},
      {"DialogPopup", PlaySoundDialogPopup},
      {"GameplayTip", PlaySoundGameplayTip},
      {"GameplayTipNext", PlaySoundGameplayTipNext},
      {"PopupTip", PlaySoundPopupTip},
      {"Cheat", PlaySoundCheat},
      {"BonusSignUp", PlaySoundBonusSignUp},
      {"BonusSignDown", PlaySoundBonusSignDown},
      {"LevelEndSlideInStop", PlaySoundLevelEndSlideInStop},
      {"LevelEndSignFadeOut", PlaySoundLevelEndSignFadeOut},
      {"LevelEndSignDismiss", [] { return PlaySoundLevelEndSignDismiss(false); }},
      {"LevelEndSignDismissWithStars", [] { return PlaySoundLevelEndSignDismiss(true); }},
      {"LevelEndBonusSignZoomIn", PlaySoundLevelEndBonusSignZoomIn},
      {"LevelEndBonusSignAward", PlaySoundLevelEndBonusSignAward},
      {"GameOverSlideIn", PlaySoundGameOverSlideIn},
      {"GameOverSlideInStop", PlaySoundGameOverSlideInStop},
      {"GameOverSlideOut", PlaySoundGameOverSlideOut},
      {"GameOverFadeOut", PlaySoundGameOverFadeOut},
      {"PopupTipSignSlideIn", PlaySoundPopupTipSignSlideIn},
      {"PopupTipSignSlideStop", PlaySoundPopupTipSignSlideStop},
      {"PopupTipSignFadeOut", PlaySoundPopupTipSignFadeOut},
      {"WorkingDialog", PlaySoundWorkingDialog},
      {"LevelPass", PlaySoundLevelPass},
      {"LevelFail", PlaySoundLevelFail},
      {"BubbleAppear", PlaySoundBubbleAppear},
      {"BubbleLeave", PlaySoundBubbleLeave},
      {"BubbleDismiss", PlaySoundBubbleDismiss},
      {"PersonAppear", PlaySoundPersonAppear},
      {"PersonLeave", PlaySoundPersonLeave},
      {"BadBarButtonClick", PlaySoundBadBarButtonClick},
      {"SignFallStart", PlaySoundSignFallStart},
      {"SignFall", PlaySoundSignFall},
      {"SignDock", PlaySoundSignDock},
      {"SignConfettiAppear", PlaySoundSignConfettiAppear},
      {"GlobeButtonAppear", PlaySoundGlobeButtonAppear},
      {"GlobeCityNameAppear", PlaySoundGlobeCityNameAppear},
      {"GlobeGiftAppear", PlaySoundGlobeGiftAppear},
      {"GlobeAwardAppear", PlaySoundGlobeAwardAppear},
      {"TitleHouseStart", PlaySoundTitleHouseStart},
      {"TitleHouseRise", PlaySoundTitleHouseRise},
      {"TitleHouseStop", PlaySoundTitleHouseStop},
      {"JobDriveStart", PlaySoundJobDriveStart},
      {"JobWorkerArrive", PlaySoundJobWorkerArrive},
      {"MoneyAdd", PlaySoundMoneyAdd},
      {"TitleJobWorkerArrive", PlaySoundTitleJobWorkerArrive},
      {"GoalsCompleted", [] { return PlaySoundGoalsCompleted(false); }},
      {"GoalsCompletedLooped", [] { return PlaySoundGoalsCompleted(true); }},
  };
  for (const auto& [name, cue] : cues) {
    CSoundItem* item = cue();
    // A missing name gives a null item, and the assertion guards the dereference on the next line,
    // so the first missing cue ends the test.
    ASSERT_NE(item, nullptr) << name;
    EXPECT_NE(item->GetSound(), nullptr) << name;
  }
  for (const char* s : {"GAME_A_SHORT_SOUND", "GAME_HOUSE_COLLECTRENT1", "GAME_HOUSE_COLLECTRENT2",
                        "GAME_BAR_GOALCHECK", "GAME_BAR_GOALUNCHECK", "GAME_HOUSE_DAMAGEAPPEAR"})
    EXPECT_NE(mgr.FindSound(s), nullptr) << s;
}

TEST_F(ShippedSounds, MusicTracksAndAmbientLoopsLoadAndPlay) {
  for (int track : {kMusicTrackTitle, kMusicTrackGlobe, 1, 2}) {
    // SetUp loads no music directory, so finding the track in the manager afterwards shows that
    // PlayMusic loaded it. The fade time of 0 lets the playing state be checked at once.
    PlayMusic(track, 0);
    const std::string name = GetMusicTrackName(track);
    CSoundItem* item = mgr.FindSound(name.c_str());
    ASSERT_NE(item, nullptr) << name;
    ASSERT_NE(item->GetSound(), nullptr) << name;
    EXPECT_TRUE(item->GetSound()->IsPlaying()) << name;
    EXPECT_TRUE(item->GetSound()->GetLoop()) << name;
  }
  for (const char* a : {"AMBIENTS_BIRDSINPARK", "AMBIENTS_BURBBIRDS", "AMBIENTS_COUNTRYBIRDS"}) {
    // The same string serves as the archive path and as the name the sound is registered under.
    // Each call replaces the loop before it, so IsPlaying speaks of the newest one.
    EXPECT_TRUE(GetAmbientPlayer().Play(a, a, 0)) << a;
    EXPECT_TRUE(GetAmbientPlayer().IsPlaying()) << a;
  }
}

}  // namespace
