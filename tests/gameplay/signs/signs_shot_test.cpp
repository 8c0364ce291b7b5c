// Each level sign at rest, and the confetti and money rain, in the started
// game over a stand-in play screen; the shots go to shots/signs/ in the
// build folder for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gameplay/core/PlayPorts.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/people/Person.h"
#include "gameplay/people/Talks.h"
#include "gameplay/signs/SignBase.h"
#include "gameplay/signs/SignMgr.h"
#include "platform/core/backend.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/GameObjects.h"
#include "tests/screens/connection/dialog_fixture.h"
#include "tests/support/Guards.h"
#include "tests/support/Shot.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorGui/QorGui.h"
#include "zuv32/libs/Sprites/Sprite.h"

namespace {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A play screen with its control list: the signs' buttons join it.
class StandInPlay : public CGameState {
 public:
  bool Init(int nType, int a, int b, int c) override {
    if (!CGameState::Init(nType, a, b, c)) return false;
    s_gui.Init(GetGameMainWindow(), nullptr);
    return true;
  }
  void Term() override {
    s_gui.RemoveAll();
    CGameState::Term();
  }
  bool Frame() override {
    s_gui.Update();
    s_gui.Draw(false);
    DrawFrame();
    return true;
  }
  bool OnLButtonDown(WPARAM k, int x, int y) override { return s_gui.OnLButtonDown(static_cast<DWORD>(k), x, y); }
  bool OnLButtonUp(WPARAM k, int x, int y) override { return s_gui.OnLButtonUp(static_cast<DWORD>(k), x, y); }
  static CQorGuiMgr s_gui;
};
CQorGuiMgr StandInPlay::s_gui;

class PlayGuiHooks : public CPlayView, public CPlayClock {
 public:
  CQorGuiMgr* GetGuiList() const override { return &StandInPlay::s_gui; }
  bool IsReturnToGlobe() const override { return bGlobe; }
  int GetPlaySubState() const override { return 2; }
  bool bGlobe = false;
  HostGuard<CPlayView> viewGuard{GetPlayView, SetPlayView, this};
  HostGuard<CPlayClock> clockGuard{GetPlayClock, SetPlayClock, this};
};

class SignShots : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    RegisterStateMaker(STATE_PLAY, [] { return static_cast<CGameState*>(new StandInPlay()); });
  }
  void TearDown() override {
    GetSignMgr().Destroy();
    GetTalkLibrary().Clear();
    ResetPeople();
    DialogFixture::TearDown();
  }
  void Level(int nLevel, int nMode) {
    GetLevelMgr().Load(nLevel, nMode);
    const LevelInfo& info = GetLevelMgr().GetInfo();
    GetTalkLibrary().Load(nLevel, info.hood, info.mayor);
    GetMayor().SetKind(info.mayor, false);
  }
  void Begin() {
    StartOn(STATE_PLAY);
    ASSERT_TRUE(AddSignLogics(GetZuvEngine().GetLogicMgr()));
  }
  // Shows the sign, lets it come to rest with its buttons and writes the shot.
  void ShowAndShoot(int nKind, const char* sShot, int nButtons = 1) {
    GetSignMgr().Destroy();
    ASSERT_TRUE(GetSignMgr().Show(nKind, 0));
    Frames(3400);
    CSprite* board = GetZuvEngine().GetSpriteMgr()->FindSprite(kSignBoardId);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->m_nY, kSignRestY);
    EXPECT_FALSE(board->IsHidden());
    EXPECT_EQ(StandInPlay::s_gui.GetCount(), nButtons) << sShot;
    Shot(sShot);
    // The button takes it away; the board fades and the sign goes.
    for (int id : {kCmdSignIntroContinue, kCmdSignPassContinue, kCmdSignGiftContinue, kCmdSignFailRetry})
      if (GetSignMgr().OnButton(id)) break;
    Frames(600);
    EXPECT_FALSE(GetZuvEngine().GetSpriteMgr()->FindSprite(kSignBoardId));
    Commands();
  }
  static void Shot(const char* sName) {
    const std::filesystem::path dir = ShotFolder() / "signs";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(qwin::SaveLastFrameAsPng((dir / sName).string().c_str())) << sName;
  }
  PlayGuiHooks hooks;
};

TEST_F(SignShots, EachSignAtRest) {
  Begin();
  Level(5, 0);
  ShowAndShoot(SIGN_INTRO, "intro.png");
  EXPECT_EQ(StandInPlay::s_gui.GetCount(), 0) << "the buttons went with the board";
  ShowAndShoot(SIGN_FAIL, "fail.png", 2);
  SetGameTime(1000);  // well inside the expert time: the gold star
  ShowAndShoot(SIGN_PASS, "pass-perfect.png");
  // Back to the globe from a level that is not its city's last: CONTINUE
  // and GLOBE; from the last one only CONTINUE.
  hooks.bGlobe = true;
  SetGameTime(400000000);
  ShowAndShoot(SIGN_PASS, "pass-globe.png", 2);
  Level(6, 0);
  ShowAndShoot(SIGN_PASS, "pass-last-of-city.png");
  hooks.bGlobe = false;
  Level(1, 0);
  ShowAndShoot(SIGN_PASS, "pass-tutorial.png");
  Level(3, 0);
  ShowAndShoot(SIGN_GIFT, "gift.png");
  Level(2, 1);
  SetGameTime(3723000);
  ShowAndShoot(SIGN_PASS, "pass-casual.png");
}

// Once a sign has gone its board gives its pixels back; the next sign
// composes the board anew and looks the same as the first.
TEST_F(SignShots, BoardGivesItsPixelsBackAndTheNextSignLooksTheSame) {
  Begin();
  Level(5, 0);
  ShowAndShoot(SIGN_INTRO, "intro-first.png");
  CImageMgr* images = GetGameImageMgr();
  CImageSet* set = images ? images->FindSet("GAME_SIGNS_MAYORMESSAGE") : nullptr;
  ASSERT_NE(set, nullptr);
  ASSERT_NE(set->GetFrame(1), nullptr);
  ASSERT_NE(GetSignMgr().GetSign(), nullptr);
  EXPECT_FALSE(set->GetFrame(1)->IsDeferred());
  GetSignMgr().Update();
  EXPECT_EQ(GetSignMgr().GetSign(), nullptr);
  EXPECT_TRUE(set->GetFrame(0)->IsDeferred());
  EXPECT_TRUE(set->GetFrame(1)->IsDeferred());
  ShowAndShoot(SIGN_INTRO, "intro-again.png");
  const std::filesystem::path dir = ShotFolder() / "signs";
  EXPECT_EQ(ReadBytes(dir / "intro-first.png"), ReadBytes(dir / "intro-again.png"));
}

TEST_F(SignShots, ConfettiAndMoneyRain) {
  Begin();
  Level(5, 0);
  GetSignMgr().StartConfetti();
  Frames(6500);
  Shot("confetti.png");
  GetSignMgr().StopConfetti(true);
  Level(2, 1);
  GetSignMgr().StartConfetti();
  Frames(6500);
  Shot("money.png");
  GetSignMgr().StopConfetti(false);
  Frames(5500);
  EXPECT_FALSE(GetSignMgr().ConfettiExists());
}

}  // namespace
