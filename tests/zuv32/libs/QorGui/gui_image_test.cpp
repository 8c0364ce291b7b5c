// Image, toggle, slider and sprite buttons over a recording engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/RecordingSprites.h"
#include "tests/support/SpriteEngine.h"
#include "zuv32/libs/QorGui/QorGuiImage.h"

namespace {

// Each name is copied into a std::string, so a test can compare the order of sounds after the
// control's pointer has gone.
struct RecordingPlayer : CQorGuiSoundPlayer {
  std::vector<std::string> names;
  bool PlayByName(const char* s) override {
    names.push_back(s);
    return true;
  }
};

// The frame clock moves only when a test adds to it, which makes the fade values below exact.
DWORD g_now = 0;
DWORD FakeNow() { return g_now; }
int DoNothing(CSprite*) { return 0; }

// The base supplies the sprite manager, logic table, image links and draw list. Tests feed mouse
// events to gui, then look at drawn frame tags, sprite fields or sound names.
class GuiImageTest : public ::testing::Test, public TestSpriteEngine<CTestLinks> {
 protected:
  GuiImageTest() : TestSpriteEngine(true) {}
  void SetUp() override {
    setenv("TESSARINE_BACKEND", "headless", 1);
    logics.RegisterLogic(DoNothing, "DoNothing", 0);
    set = links.AddSet("GAME_BTN", 0, 4, 40, 20);
    QorGuiSetSoundPlayer(&player);
    QorGuiSetFrameClock(FakeNow);
    g_now = 5000;
    gui.Init(nullptr, nullptr);
  }
  void TearDown() override {
    // The controls go before the sprites, because removing a sprite control still writes to its
    // sprite: it flags it for deletion. The player is a member of this fixture, so the global
    // pointer to it must be reset before the fixture dies.
    gui.RemoveAll();
    mgr.Clear();
    QorGuiSetSoundPlayer(nullptr);
    QorGuiSetFrameClock(nullptr);
  }
  // The frames the draw list shows in its next presented frame.
  std::vector<int> Shown() {
    // Clearing the list after drawing keeps one call's records out of the next, so the result
    // holds just what was queued since the last call.
    CRecordingPage page;
    drawList.Draw(&page, nullptr);
    drawList.Clear();
    std::vector<int> tags;
    for (const DrawRecord& d : page.Draws) tags.push_back(d.nFrameTag);
    return tags;
  }

  CRecordingSet* set = nullptr;
  RecordingPlayer player;
  CQorGuiMgr gui;
};

TEST_F(GuiImageTest, ImageButtonGeometryLooksAndSounds) {
  auto* b = new CQorGuiImageButton;
  ASSERT_TRUE(b->InitImageByName(1, 100, 50, 900, &links, "GAME_BTN", 0, QORGUI_HOVERABLE | QORGUI_STICKY_HOVER));
  ASSERT_TRUE(gui.Add(b, true));
  // The 40 by 20 image is centred on (100, 50) and the edges are inclusive: left is 100 - 20 = 80
  // and right is 80 + 40 - 1 = 119.
  EXPECT_EQ(b->GetRect().left, 80);
  EXPECT_EQ(b->GetRect().top, 40);
  EXPECT_EQ(b->GetRect().right, 119);
  EXPECT_EQ(b->GetRect().bottom, 59);
  EXPECT_EQ(b->GetCenterX(), 100);
  EXPECT_EQ(b->GetCenterY(), 50);

  gui.Draw(true);
  EXPECT_EQ(Shown(), std::vector<int>{1});
  gui.OnMouseMove(0, 100, 50);
  EXPECT_EQ(player.names, std::vector<std::string>{"GAME_BUTTONGROW"});
  // An unforced draw still queues the button here, because hovering changed its look from frame 1
  // to frame 4.
  gui.Draw(false);
  EXPECT_EQ(Shown(), std::vector<int>{4});
  gui.OnMouseMove(0, 101, 50);  // still hovered: no second sound
  gui.OnLButtonDown(0, 100, 50);
  gui.Draw(false);
  EXPECT_EQ(Shown(), std::vector<int>{2});
  gui.OnLButtonUp(0, 100, 50);
  EXPECT_EQ(player.names, (std::vector<std::string>{"GAME_BUTTONGROW", "GAME_BUTTONCLICK"}));
  b->AddFlags(QORGUI_DISABLED);
  gui.Draw(true);
  EXPECT_EQ(Shown(), std::vector<int>{3});

  // This button stays on the stack because it is never given to the list, which deletes the
  // controls it owns.
  CQorGuiImageButton bad;
  EXPECT_FALSE(bad.InitImageByName(2, 0, 0, 1, &links, "GAME_NOPE", 0, 0));
  EXPECT_FALSE(bad.InitImageByName(2, 0, 0, 1, nullptr, "GAME_BTN", 0, 0));
}

// Hovering is tracked with QORGUI_HOVERABLE alone; the grow sound also needs QORGUI_STICKY_HOVER.
TEST_F(GuiImageTest, HoverWithoutStickyIsSilent) {
  auto* b = new CQorGuiImageButton;
  ASSERT_TRUE(b->InitImage(1, 100, 50, 900, &links, set, 0, QORGUI_HOVERABLE));
  ASSERT_TRUE(gui.Add(b, true));
  gui.OnMouseMove(0, 100, 50);
  EXPECT_TRUE(player.names.empty());
  EXPECT_EQ(gui.GetHovered(), b);
}

// Frame 1 is the off look and frame 2 the on look. One press and release flips the state once and
// plays one click.
TEST_F(GuiImageTest, ImageToggleFrames) {
  auto* t = new CQorGuiImageToggleButton;
  ASSERT_TRUE(t->InitImageByName(1, 100, 50, 10, 11, &links, "GAME_BTN", 0, QORGUI_HOVERABLE));
  ASSERT_TRUE(gui.Add(t, true));
  gui.Draw(true);
  EXPECT_EQ(Shown(), std::vector<int>{1});
  gui.OnLButtonDown(0, 100, 50);
  gui.OnLButtonUp(0, 100, 50);
  gui.Draw(true);
  EXPECT_EQ(Shown(), std::vector<int>{2});
  EXPECT_EQ(player.names, std::vector<std::string>{"GAME_BUTTONCLICK"});
}

TEST_F(GuiImageTest, ImageSliderDirectAndSpriteKnob) {
  links.AddSet("GAME_KNOB", 1, 2, 10, 20);
  auto* direct = new CQorGuiImageSlider;
  ASSERT_TRUE(direct->InitImageByName(1, -1, 5, -1, &links, "GAME_KNOB", 100, 300, 199, 300, 0, 9, 5, 150, 300, true,
                                      nullptr, 0, 0));
  ASSERT_TRUE(gui.Add(direct, true));
  // The hit area is the track widened by half the 10 by 20 knob: 100 - 5 = 95, 199 + 5 = 204, and
  // 300 - 10 to 300 + 10 vertically.
  EXPECT_EQ(direct->GetRect().left, 95);
  EXPECT_EQ(direct->GetRect().right, 204);
  EXPECT_EQ(direct->GetRect().top, 290);
  EXPECT_EQ(direct->GetRect().bottom, 310);
  gui.Draw(true);
  EXPECT_EQ(Shown(), (std::vector<int>{2, 1}));

  // With false in place of true the knob is a sprite, not a direct draw. It is looked up after the
  // first draw.
  auto* knob = new CQorGuiImageSlider;
  ASSERT_TRUE(knob->InitImageByName(2, -1, -1, -1, &links, "GAME_KNOB", 100, 400, 199, 400, 0, 9, 0, 150, 400, false,
                                    nullptr, 0, 0));
  ASSERT_TRUE(gui.Add(knob, true));
  gui.Draw(true);
  CSprite* s = knob->GetKnobSprite();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_nX, 100);
  knob->SetValue(5);
  gui.Draw(false);
  // A new value moves the existing sprite. Ten values share 100 pixels, so value 5 puts it at 100
  // + 5 * 10 = 150.
  EXPECT_EQ(knob->GetKnobSprite(), s);
  EXPECT_EQ(s->m_nX, 150);
  EXPECT_EQ(s->m_nY, 400);
  gui.RemoveById(2);
  // Removing the slider flags its sprite but does not free it at once, so s can still be read
  // here.
  EXPECT_TRUE(s->HasObjectFlags(OBJ_FLAG_DELETE));
}

TEST_F(GuiImageTest, SpriteButtonFollowsItsControlAndFades) {
  auto* b = new CQorGuiSpriteButton;
  ASSERT_TRUE(b->InitSpriteByName(7, 200, 100, 10, 901, &links, "GAME_BTN", 0));
  ASSERT_TRUE(gui.Add(b, true));
  ASSERT_NE(logics.FindLogic(QORGUI_SPRITE_BUTTON_LOGIC), nullptr);
  CSprite* s = b->GetSprite();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetId(), 7);
  EXPECT_EQ(s->m_pFrame, set->Frame(0));

  b->MoveTo(210, 110, true);
  // The logic is called by hand in place of an engine tick; it brings the sprite to the control's
  // position.
  QorGuiSpriteButtonLogic(s);
  EXPECT_EQ(s->m_Logic.m_nState, 15);
  EXPECT_EQ(s->m_nX, 210);
  EXPECT_EQ(s->m_nY, 110);

  // Appear: hidden, then translucency 255 -> 0 over 650 ms.
  b->AddFlags(QORGUI_SPRITE_APPEAR);
  // The first pass consumes the request flag, hides the sprite and starts the fade clock in state
  // 10. Later passes measure from that moment.
  QorGuiSpriteButtonLogic(s);
  EXPECT_FALSE(b->HasFlags(QORGUI_SPRITE_APPEAR));
  EXPECT_TRUE(s->IsHidden());
  EXPECT_EQ(s->m_Logic.m_nState, 10);
  g_now += 325;
  QorGuiSpriteButtonLogic(s);
  EXPECT_FALSE(s->IsHidden());
  EXPECT_TRUE(s->m_dwDrawFlags & DRAW_FLAG_TRANSLUCENT);
  // Halfway, at 325 of 650 ms, 255 * 325 / 650 truncates to 127, and 255 - 127 leaves 128.
  EXPECT_EQ(s->m_nTranslucency, 128);
  g_now += 325;
  QorGuiSpriteButtonLogic(s);
  EXPECT_FALSE(s->m_dwDrawFlags & DRAW_FLAG_TRANSLUCENT);
  EXPECT_EQ(s->m_Logic.m_nState, 15);

  // Disappear: waits 250 ms, fades 0 -> 255 over 650 ms, then the control leaves.
  b->AddFlags(QORGUI_SPRITE_DISAPPEAR);
  QorGuiSpriteButtonLogic(s);
  EXPECT_EQ(s->m_Logic.m_nState, 11);
  EXPECT_EQ(s->m_Logic.m_nTimer, 250u);
  g_now += 250;
  QorGuiSpriteButtonLogic(s);
  EXPECT_EQ(s->m_nTranslucency, 0);
  g_now += 325;
  QorGuiSpriteButtonLogic(s);
  // Fading the other way, the same truncated 127 is added to 0, so the midpoint differs by one
  // from the fade in.
  EXPECT_EQ(s->m_nTranslucency, 127);
  g_now += 325;
  QorGuiSpriteButtonLogic(s);
  EXPECT_TRUE(s->IsHidden());
  EXPECT_EQ(s->m_Logic.m_nState, 5);
  EXPECT_TRUE(b->HasFlags(QORGUI_REMOVE));
  // The logic only marks the control with QORGUI_REMOVE; the list deletes it here. User slot 0,
  // which held the control's address, is then zero, so a late logic call cannot reach a deleted
  // control.
  gui.Update();
  EXPECT_EQ(gui.Find(7), nullptr);
  EXPECT_TRUE(s->HasObjectFlags(OBJ_FLAG_DELETE));
  EXPECT_EQ(s->m_Logic.m_aUser[0], 0u);
  QorGuiSpriteButtonLogic(s);  // a flagged sprite does nothing
}

TEST_F(GuiImageTest, FadeInThatMissedItsFramesStillShowsTheButton) {
  auto* b = new CQorGuiSpriteButton;
  ASSERT_TRUE(b->InitSprite(7, 200, 100, 10, 901, &links, set, QORGUI_SPRITE_APPEAR));
  ASSERT_TRUE(gui.Add(b, true));
  CSprite* s = b->GetSprite();
  QorGuiSpriteButtonLogic(s);
  EXPECT_TRUE(s->IsHidden());
  // The clock jumps far past the 650 ms fade, so no pass falls inside it. The finishing pass must
  // therefore unhide the sprite itself, or the button would stay invisible.
  g_now += 5000;
  QorGuiSpriteButtonLogic(s);
  EXPECT_FALSE(s->IsHidden());
  EXPECT_EQ(s->m_Logic.m_nState, 15);
}

TEST_F(GuiImageTest, SpriteButtonClickSetsFramesAndSounds) {
  auto* b = new CQorGuiSpriteButton;
  ASSERT_TRUE(b->InitSprite(7, 200, 100, 10, 901, &links, set, 0));
  ASSERT_TRUE(gui.Add(b, true));
  CSprite* s = b->GetSprite();
  gui.OnLButtonDown(0, 200, 100);
  // The sprite's frame is updated by the control's draw, so a draw has to follow the press and the
  // release before the frame is checked.
  gui.Draw(false);
  EXPECT_EQ(s->m_pFrame, set->Frame(2));
  gui.OnLButtonUp(0, 200, 100);
  gui.Draw(false);
  EXPECT_EQ(s->m_pFrame, set->Frame(1));
  EXPECT_EQ(player.names, std::vector<std::string>{"GAME_BUTTONCLICK"});

  CQorGuiSpriteButton withLogic;
  EXPECT_FALSE(withLogic.InitSpriteWithLogic(8, 0, 0, 0, 1, &links, "GAME_BTN", "NoSuchLogic", 0));
  EXPECT_TRUE(withLogic.InitSpriteWithLogic(8, 0, 0, 0, 1, &links, "GAME_BTN", "DoNothing", 0));
  // A logic function receives just the sprite, so the control's address is kept in user slot 0 as
  // the way back to it.
  EXPECT_EQ(withLogic.GetSprite()->m_Logic.m_aUser[0], reinterpret_cast<uintptr_t>(&withLogic));
}

}  // namespace
