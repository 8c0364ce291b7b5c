// The tutorial's arrows in the started game: where each direction puts
// them, how plain and sticky ones go, and a shot of all eight.
#include <gtest/gtest.h>

#include <filesystem>

#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/map/MapPlot.h"
#include "gameplay/people/Person.h"
#include "gameplay/tutorial/Tutorial.h"
#include "platform/core/backend.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/logics/GenericLogics.h"
#include "tests/screens/connection/dialog_fixture.h"
#include "tests/support/LogicHost.h"
#include "tests/support/MemoryRez.h"
#include "tests/support/Shot.h"
#include "tests/support/SurfacePage.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

class StandInPlay : public CGameState {};

class Arrows : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    RegisterStateMaker(STATE_PLAY, [] { return static_cast<CGameState*>(new StandInPlay()); });
    StartOn(STATE_PLAY);
    ASSERT_TRUE(AddTutorialLogics(GetZuvEngine().GetLogicMgr()));
  }
  void TearDown() override {
    CTutorial::RemoveArrows();
    GetMayor().Reset();
    DialogFixture::TearDown();
  }
  PlayValuesHost play;
  static std::vector<CSprite*> All() {
    std::vector<CSprite*> v;
    for (CSprite* p : GetZuvEngine().GetSpriteMgr()->GetList())
      if (p->GetId() == kTutArrowId && !p->HasObjectFlags(OBJ_FLAG_DELETE)) v.push_back(p);
    return v;
  }
};

TEST_F(Arrows, EachDirectionMovesTheArrowOffItsPointAsWritten) {
  const struct {
    int dir, dx, dy;
  } rows[] = {{1, 52, -52}, {2, 0, -52}, {3, -52, -52}, {4, -52, 0},
              {6, -52, 0},  {7, 52, 52}, {8, 0, 52},    {9, -52, 52}};
  for (const auto& r : rows) {
    CTutorial::RemoveArrows();
    ASSERT_TRUE(GetTutorial().ShowArrow(500, 400, r.dir, true, 0)) << r.dir;
    ASSERT_EQ(All().size(), 1u);
    EXPECT_EQ(All()[0]->m_nX, 500 + r.dx) << r.dir;
    EXPECT_EQ(All()[0]->m_nY, 400 + r.dy) << r.dir;
  }
  EXPECT_FALSE(GetTutorial().ShowArrow(500, 400, 5, true, 0)) << "no picture for 5";
}

// An arrow at a plot points down at it: its tip on the sign a plot in such a
// state shows, 24 pixels above the plot point, else on the lot's top edge; a
// lot under another in its column takes the tip below that one's picture.
TEST_F(Arrows, AnArrowAtAPlotStandsOverIt) {
  // The town's plots, as the map reads them from its files, each with a
  // Rambler of the player's in the given state.
  CMemoryRez rez;
  struct At {
    int state, x, y;
  };
  const struct {
    std::vector<At> plots;
    int tipY;
  } rows[] = {
      {{{PLOT_FORSALE, 500, 400}}, 376},
      {{{PLOT_DAMAGED, 500, 400}}, 376},
      {{{PLOT_NORMAL, 500, 400}}, 396},
      {{{PLOT_FORSALE, 500, 400}, {PLOT_NORMAL, 500, 260}}, 384},
  };
  CMapMgr& map = GetMapMgr();
  map.SetFileSource(&rez);
  for (const auto& r : rows) {
    std::string s = "[Plots]\nNumPlots=" + std::to_string(r.plots.size()) + "\n";
    for (size_t i = 0; i < r.plots.size(); ++i)
      s += "[Plot " + std::to_string(i + 1) + "]\nxMap=" + std::to_string(r.plots[i].x) +
           "\nyMap=" + std::to_string(r.plots[i].y) + "\n";
    rez.Add("MAPS_PLOTS_ARROWS.QXF", s);
    rez.Add("MAPS_LAYOUTS_ARROWS.QXF",
            "[Player Plots]\nHouseModel1=" + std::to_string(r.plots.size()) + "\n[Game Plots]\n");
    ASSERT_TRUE(map.Build("Normal", "Level01", "ARROWS", "ARROWS"));
    for (size_t i = 0; i < r.plots.size(); ++i) {
      CMapPlot* p = map.GetPlot(static_cast<int>(i));
      ASSERT_NE(p, nullptr);
      p->m_House.Set(p->m_nIndex, 1, 1);
      p->m_nState = r.plots[i].state;
    }
    CTutorial::RemoveArrows();
    ASSERT_TRUE(GetTutorial().ArrowAtPlot(0, true, 0));
    ASSERT_EQ(All().size(), 1u);
    EXPECT_EQ(All()[0]->m_nX, 500) << r.tipY;
    EXPECT_EQ(All()[0]->m_nY, r.tipY - 52) << r.tipY;  // direction 2 stands 52 above its point
  }
  map.Reset();
  map.SetFileSource(nullptr);
}

TEST_F(Arrows, TheDrawnTipTouchesThePointItShows) {
  // Each arrow drawn from the archive's picture onto a plain page: its ink
  // reaches the point within a few pixels and stops there.
  constexpr DWORD kBack = 0x204060;
  constexpr int kX = 500, kY = 400;
  CDirectDrawMgr* ddm = CDirectDrawMgr::GetCurrent();
  ASSERT_NE(ddm, nullptr);
  CDirSurf* page = ddm->CreateSurface(1024, 768, 0, 0, -1);
  ASSERT_NE(page, nullptr);
  testpage::SurfacePage target(page);
  const struct {
    int dir, dx, dy;  // the way the arrow points
  } rows[] = {{1, -1, 1}, {2, 0, 1}, {3, 1, 1}, {4, -1, 0}, {6, 1, 0}, {7, -1, -1}, {8, 0, -1}, {9, 1, -1}};
  for (const auto& r : rows) {
    CTutorial::RemoveArrows();
    ASSERT_TRUE(GetTutorial().ShowArrow(kX, kY, r.dir, true, 0)) << r.dir;
    CSprite* arrow = All().at(0);
    arrow->m_dwDrawFlags &= ~DRAW_FLAG_TRANSLUCENT;
    arrow->SetHidden(false);
    ASSERT_TRUE(page->Fill(kBack));
    ASSERT_NE(arrow->m_pFrame, nullptr);
    arrow->m_pFrame->Draw(arrow, &target);
    int inkNear = 0, inkBeyond = 0;
    for (int oy = -3; oy <= 3; ++oy)
      for (int ox = -3; ox <= 3; ++ox) {
        inkNear += testpage::ReadPixel(page, kX - 3 * r.dx + ox, kY - 3 * r.dy + oy) != kBack;
        inkBeyond += testpage::ReadPixel(page, kX + 6 * r.dx + ox, kY + 6 * r.dy + oy) != kBack;
      }
    EXPECT_GT(inkNear, 0) << "direction " << r.dir << ": the tip falls short of the point";
    EXPECT_EQ(inkBeyond, 0) << "direction " << r.dir << ": the arrow reaches past the point";
  }
  ddm->DeleteSurface(page);
}

TEST_F(Arrows, TabAndButtonArrowsFindTheDrawnEdgeOfTheirPicture) {
  // A tab header's picture leaves a clear margin above the tab, and a
  // button's rounded corner lies inside its box: the point an arrow is given
  // is the first drawn pixel walking down from the box's top (a tab) or
  // along the diagonal from its corner (a button).
  constexpr DWORD kBack = 0x204060;
  CDirectDrawMgr* ddm = CDirectDrawMgr::GetCurrent();
  ASSERT_NE(ddm, nullptr);
  CDirSurf* page = ddm->CreateSurface(1024, 768, 0, 0, -1);
  ASSERT_NE(page, nullptr);
  testpage::SurfacePage target(page);
  const struct {
    const char* set;
    int frame, x, y;  // the sprite's place
    bool diagonal;
  } rows[] = {
      {"GAME_BAR_TABS_MONEY", 2, 84, 618, false},  {"GAME_BAR_TABS_MATERIALS", 2, 409, 618, false},
      {"GAME_BAR_TABS_MONEY", 3, 84, 618, false},  {"GAME_BAR_BUTTONS_SELL", 1, 512, 704, true},
      {"GAME_BAR_BUTTONS_BUY", 4, 512, 704, true},
  };
  for (const auto& r : rows) {
    CSprite* p = fx::Spawn(kTutArrowId + 1, r.x, r.y, 10, "DoNothing");
    ASSERT_NE(p, nullptr);
    p->SetImage(r.set, r.frame);
    RECT box;
    ASSERT_TRUE(GetSpriteRect(p, box)) << r.set;
    const int dx = r.diagonal ? 1 : 0;
    const int sx = r.diagonal ? box.left : r.x;
    POINT pt{};
    ASSERT_TRUE(FindSpriteDrawnPoint(p, sx, box.top, dx, 1, pt)) << r.set << " " << r.frame;
    ASSERT_TRUE(page->Fill(kBack));
    p->m_pFrame->Draw(p, &target);
    EXPECT_NE(testpage::ReadPixel(page, pt.x, pt.y), kBack) << r.set << ": drawn at the point";
    EXPECT_EQ(testpage::ReadPixel(page, pt.x - 2 * dx, pt.y - 2), kBack) << r.set << ": clear before it";
    if (!r.diagonal) {
      EXPECT_GT(pt.y, box.top) << r.set << ": below the box's top";
    }
    p->AddObjectFlags(OBJ_FLAG_DELETE);
  }
  ddm->DeleteSurface(page);
}

TEST_F(Arrows, PlainOnesGoWithTheLineStickyOnesWithAClick) {
  // A click on the map, or on a control (which takes it from the map), ends
  // a sticky arrow; a right click or a key does not.
  const struct {
    DWORD input;
    bool gone;
  } rows[] = {{LOGIC_INPUT_LBUTTON, true},
              {LOGIC_INPUT_CONTROL_CLICK, true},
              {LOGIC_INPUT_RBUTTON, false},
              {LOGIC_INPUT_KEY, false}};
  for (const auto& r : rows) {
    CTutorial::RemoveArrows();
    ASSERT_TRUE(GetTutorial().ShowArrow(300, 300, 2, false, 0));
    ASSERT_TRUE(GetTutorial().ShowArrow(600, 300, 2, true, 0));
    Frames(1500);
    ASSERT_EQ(All().size(), 1u) << "the mayor says nothing: the plain arrow has gone";
    EXPECT_EQ(All()[0]->m_Logic.m_anVars[1], 1);
    EXPECT_FALSE(All()[0]->IsHidden());
    play.input = r.input;
    Frames(16);
    play.input = 0;
    Frames(400);
    EXPECT_EQ(All().empty(), r.gone) << r.input;
  }
}

TEST_F(Arrows, HideArrowsFadesEveryArrowOnce) {
  for (int dir : {1, 2, 3, 4, 6, 7, 8, 9}) {
    const int x = 140 + (dir % 5) * 180, y = dir < 5 ? 250 : 520;
    ASSERT_TRUE(GetTutorial().ShowArrow(x, y, dir, true, dir == 9 ? 5000 : 0));
  }
  Frames(1000);
  const std::filesystem::path dir = ShotFolder() / "tutorial";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(qwin::SaveLastFrameAsPng((dir / "arrows.png").string().c_str()));
  EXPECT_EQ(All().size(), 8u);
  GetTutorial().HideArrows();
  Frames(100);
  GetTutorial().HideArrows();  // a fading arrow is left to finish
  Frames(300);
  ASSERT_EQ(All().size(), 1u) << "the one still waiting to appear";
  EXPECT_TRUE(All()[0]->IsHidden());
  Frames(4000);
  EXPECT_TRUE(All().empty()) << "and it never shows";
}

}  // namespace
