/*
 * Compiles short animation texts to bytes, parses them into CAni objects and steps a CAniPlayer
 * through them by hand. Play sets the sprite's image, loads the text as animation A and binds the
 * player without applying a frame, so the first Update does that. Each Update is given the elapsed
 * milliseconds, and the tests then read the sprite, the player's state or the returned event.
 * GetFrameIndex names the frame to be applied next, not the one in effect. The remaining tests
 * cover damaged animation data and saved player state.
 */
#include "zuv32/libs/Ani/Ani.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tools/anic/AniCompiler.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Sprites/LogicStream.h"
#include "zuv32/libs/Sprites/Sprite.h"

namespace {

// Five image frames, indices 10..14.
struct FakeSet : CSpriteFrameSet {
  std::string GetSetName() const override { return "SET"; }
  int GetFirstIndex() const override { return 10; }
  int GetLastIndex() const override { return 14; }
  // The player is judged by index alone, so no real image is needed.
  CSpriteFrame* GetFrameAt(int) const override { return nullptr; }
};

// A compile error is recorded as a test failure but does not stop the caller, which goes on with
// whatever bytes there are.
std::vector<uint8_t> Compile(const std::string& text) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(anic::CompileAni(text, &out, &error)) << error;
  return out;
}

class AniTest : public ::testing::Test {
 protected:
  // Returns null when the bytes are refused. Otherwise the manager takes ownership and the caller
  // gets a borrowed pointer.
  CAni* Load(const std::string& name, const std::string& text) {
    const std::vector<uint8_t> bytes = Compile(text);
    auto ani = std::make_unique<CAni>();
    if (!ani->Parse(&sounds, bytes.data(), bytes.size(), 0)) return nullptr;
    return mgr.AddAni(name.c_str(), std::move(ani));
  }
  // nFrame is the image the sprite shows before the animation touches it. Bind is called with
  // false, so the first frame waits for the next Update.
  void Play(const std::string& text, int nFrame = 10) {
    sprite.SetImageFromSet(&set, nFrame);
    ASSERT_NE(Load("A", text), nullptr);
    player.BindSprite(&sprite);
    ASSERT_TRUE(player.Bind("A", false));
  }
  FakeSet set;
  CSoundMgr sounds;
  CAniMgr mgr;
  CSprite sprite;
  // Declared last and so destroyed first, while the manager and sprite it points to still exist.
  CAniPlayer player{&mgr};
};

}  // namespace

TEST_F(AniTest, ParsesCompiledFixtures) {
  CAni* ani = Load("NULL", "images GAME_NULL\nframe image=4 loop=9\n");
  ASSERT_NE(ani, nullptr);
  EXPECT_EQ(ani->m_sImageSet, "GAME_NULL");
  ASSERT_EQ(ani->m_frames.size(), 1u);
  // A frame with no dur= adds 22 to the total.
  EXPECT_EQ(ani->m_nTotalMs, 22);
  EXPECT_EQ(ani->m_frames[0].m_nImageAction, 4);
  EXPECT_EQ(ani->m_frames[0].m_nLoopCode, 9);

  CAni* b = Load("B",
                 "flags 5\n"
                 "frame dur=100 event=-3 dx=-7 dy=8 move=2\n"
                 "frame dur=3 updates sounds=GAME_CLICK,GAME_HORN panned\n"
                 "frame dur=-1 value=12 loop=1\n");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->m_nFlags, 5u);
  ASSERT_EQ(b->m_frames.size(), 3u);
  // The first frame gives its 100 ms, three updates count 22 each and make 66, and a duration of
  // -1 counts as one 22.
  EXPECT_EQ(b->m_nTotalMs, 100 + 66 + 22);
  EXPECT_EQ(b->m_frames[0].m_nEvent, -3);
  EXPECT_EQ(b->m_frames[0].m_nDx, -7);
  EXPECT_EQ(b->m_frames[1].m_soundNames, (std::vector<std::string>{"GAME_CLICK", "GAME_HORN"}));
  EXPECT_EQ(b->m_frames[1].m_sounds, (std::vector<CSoundItem*>{nullptr, nullptr}));  // unknown: empty places
  EXPECT_EQ(b->m_frames[2].m_nValue, 12);
}

TEST_F(AniTest, HostileItemsAreRefused) {
  const std::vector<uint8_t> good = Compile("images XY\nframe dur=1 sounds=A\nframe dur=2\n");
  CAni ani;
  ASSERT_TRUE(ani.Parse(nullptr, good.data(), good.size(), 0));
  // Returns a copy of the good item with the four bytes at offset at replaced, so each case has
  // just one fault.
  auto with = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  std::vector<uint8_t> noTerminator = good;
  // 32 bytes of header, 2 of the name XY, 20 of the frame record and 1 for the letter A, which
  // leaves the sound name without its ending zero.
  noTerminator.resize(32 + 2 + 20 + 1);  // cut inside the first frame's sound list
  const std::vector<std::vector<uint8_t>> bad = {
      std::vector<uint8_t>(good.begin(), good.begin() + 31),  // short header
      with(16, 0xFFFFFFF0),                                   // name length beyond the data
      with(12, 0x40000000),                                   // frame count beyond the data
      with(12, 3),                                            // one frame more than there is
      std::vector<uint8_t>(good.begin(), good.end() - 1),     // last record cut
      noTerminator,
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    EXPECT_FALSE(ani.Parse(nullptr, bad[i].data(), bad[i].size(), 0)) << i;
    // ani still holds two good frames when the first bad item arrives, so an empty list shows that
    // a failed Parse also drops the earlier content.
    EXPECT_TRUE(ani.m_frames.empty()) << i;
  }
  EXPECT_FALSE(ani.Parse(nullptr, nullptr, 0, 0));
}

TEST_F(AniTest, NullAnimationSetsTheFirstFrameAndStops) {
  Play("frame image=4 loop=9\n", 13);
  player.Update(0);
  EXPECT_EQ(sprite.m_nFrameIndex, 10);
  EXPECT_TRUE(player.IsStopped());
  // Changes the image by hand, so that a stopped player that still applied its frame would show by
  // setting 10 again.
  sprite.SetImageFromSet(&set, 12);
  player.Update(1000);
  EXPECT_EQ(sprite.m_nFrameIndex, 12);  // no longer advances
}

TEST_F(AniTest, ImageActionsWrapAndClamp) {
  // Actions 1 and 2 step forward and back and wrap at the ends, 3 sets the index in value, and 4
  // and 5 go to the first and last image. Actions 6 and 7 step by value but stop at the ends: 12 +
  // 3 would be 15 and becomes 14, 12 - 3 would be 9 and becomes 10. Action 0 leaves the image
  // alone.
  struct Case {
    const char* frame;
    int from;
    int to;
  } const cases[] = {
      {"image=1", 14, 10},          {"image=1", 11, 12},         {"image=2", 10, 14},
      {"image=3 value=13", 10, 13}, {"image=4", 13, 10},         {"image=5", 10, 14},
      {"image=6 value=3", 12, 14},  {"image=6 value=2", 10, 12}, {"image=7 value=3", 12, 10},
      {"image=7 value=1", 12, 11},  {"image=0", 12, 12},
  };
  for (const Case& c : cases) {
    // Drops the previous case's animation, since Play loads each one under the same name.
    mgr.Term();
    Play(std::string("frame loop=9 ") + c.frame + "\n", c.from);
    player.Update(0);
    EXPECT_EQ(sprite.m_nFrameIndex, c.to) << c.frame << " from " << c.from;
  }
}

TEST_F(AniTest, MovesAndMirroredRelativeMove) {
  // Move 1 sets the drawing offset, move 2 adds to the position and move 3 sets the position
  // outright.
  Play("frame move=1 dx=4 dy=5 dur=10\nframe move=2 dx=3 dy=-2 dur=10\nframe move=3 dx=100 dy=200 loop=9\n");
  sprite.m_nX = 50;
  sprite.m_nY = 60;
  sprite.m_dwDrawFlags |= DRAW_FLAG_MIRROR_LR;
  player.Update(0);
  EXPECT_EQ(sprite.m_nOffsetX, 4);
  EXPECT_EQ(sprite.m_nOffsetY, 5);
  player.Update(10);
  EXPECT_EQ(sprite.m_nOffsetX, 0);  // reset by the next frame
  // 50 - 3 = 47. Only the horizontal part is mirrored: y still gets its -2, from 60 to 58.
  EXPECT_EQ(sprite.m_nX, 47);       // mirrored: the move goes the other way
  EXPECT_EQ(sprite.m_nY, 58);
  player.Update(10);
  EXPECT_EQ(sprite.m_nX, 100);
  EXPECT_EQ(sprite.m_nY, 200);
}

TEST_F(AniTest, LoopCodes) {
  // Code 0 goes on, 1 goes on when the sprite shows image value, 2 when it shows the first image,
  // 3 the last, 4 any but the first and 5 any but the last; otherwise frame 0 comes again. Code 7
  // goes on and 9 stops. Codes 6 and 8 both lead to index 0 here, so these cases don't tell them
  // apart.
  struct Case {
    const char* frame0;
    int spriteFrame;
    int nextIndex;  // the frame to be applied next
    bool stopped;
  } const cases[] = {
      {"loop=0", 10, 1, false}, {"loop=1 value=12", 12, 1, false}, {"loop=1 value=12", 11, 0, false},
      {"loop=2", 10, 1, false}, {"loop=2", 11, 0, false},          {"loop=3", 14, 1, false},
      {"loop=3", 13, 0, false}, {"loop=4", 11, 1, false},          {"loop=4", 10, 0, false},
      {"loop=5", 13, 1, false}, {"loop=5", 14, 0, false},          {"loop=6", 10, 0, false},
      {"loop=7", 10, 1, false}, {"loop=8", 10, 0, false},          {"loop=9", 10, 0, true},
  };
  for (const Case& c : cases) {
    mgr.Term();
    // Two more frames follow, so a next index of 0 can't come from wrapping after the last frame.
    Play(std::string("frame dur=10 ") + c.frame0 + "\nframe dur=10\nframe dur=10 loop=0\n", c.spriteFrame);
    player.Update(0);
    EXPECT_EQ(player.GetFrameIndex(), c.nextIndex) << c.frame0 << " at " << c.spriteFrame;
    EXPECT_EQ(player.IsStopped(), c.stopped) << c.frame0;
  }
  // Code 7 jumps with no time left: frame 1 applies at the very next update.
  mgr.Term();
  Play("frame dur=50 loop=7 event=1\nframe dur=10 event=2 loop=9\n");
  player.Update(0);
  // The 50 ms duration is ignored for a frame with code 7.
  EXPECT_EQ(player.GetTimeLeft(), 0);
  player.Update(0);
  EXPECT_TRUE(player.IsStopped());
  // Wrap after the last frame.
  mgr.Term();
  Play("frame dur=10\nframe dur=10\n");
  player.Update(0);
  player.Update(10);
  EXPECT_EQ(player.GetFrameIndex(), 0);
  // Loop code 3 with image action 1 steps the images until the last shows.
  mgr.Term();
  Play("frame image=1 loop=3\nframe loop=9 event=5\n", 11);
  // Starting at image 11, the three updates show 12, 13 and 14, and only the last image lets the
  // index move to 1.
  for (int i = 0; i < 3; ++i) {
    player.Update(0);
    EXPECT_EQ(player.GetFrameIndex(), i < 2 ? 0 : 1) << i;
  }
  EXPECT_EQ(sprite.m_nFrameIndex, 14);
}

TEST_F(AniTest, DurationsSpeedsAndUpdateCounting) {
  Play("frame dur=100\nframe dur=2 updates\nframe dur=0 loop=9\n");
  // Speed multiplies the duration, so a larger value plays more slowly: 100 ms at 2.0 lasts 200.
  struct Step {
    float speed;
    int timeLeft;
  } const speeds[] = {{1.0f, 100}, {2.0f, 200}, {0.5f, 50}};
  for (const Step& s : speeds) {
    player.Start(mgr.FindAni("A"));
    player.SetSpeed(s.speed);
    player.Update(0);
    EXPECT_EQ(player.GetTimeLeft(), s.timeLeft) << s.speed;
  }
  player.Start(mgr.FindAni("A"));
  player.Update(0);
  player.Update(60);
  // 100 - 60 = 40, although the loop above ended at speed 0.5, so Start must have put the speed
  // back to 1.
  EXPECT_EQ(player.GetTimeLeft(), 40);
  player.Update(40);  // runs out: the next frame starts
  EXPECT_TRUE(player.IsCountingUpdates());
  // Frame 1 is in effect here, and 2 is the one that follows it.
  EXPECT_EQ(player.GetFrameIndex(), 2);
  player.Update(1000);  // an update counts one, whatever the time
  player.Update(1000);
  EXPECT_EQ(player.GetFrameIndex(), 2);
  player.Update(0);  // the 0 ms frame is left at the next update
  EXPECT_TRUE(player.IsStopped());
}

TEST_F(AniTest, EventValuesWithAndWithoutEventMode) {
  const char* text = "frame dur=20 event=6\nframe dur=20 event=9 loop=9\n";
  Play(text);
  EXPECT_EQ(player.Update(0), 6);
  // Without event mode every Update returns the current frame's event, not only the one that
  // starts the frame.
  EXPECT_EQ(player.Update(5), 6);
  EXPECT_EQ(player.Update(20), 9);

  mgr.Term();
  Play(text);
  player.SetEventMode(true);
  EXPECT_EQ(player.Update(0), 6);
  EXPECT_EQ(player.Update(5), 0);  // reported once
  EXPECT_EQ(player.Update(20), 9);
  EXPECT_EQ(player.Update(20), 0);
  CAniPlayer idle(&mgr);
  // A player with no animation bound returns -1, which differs from the 0 for no new event.
  EXPECT_EQ(idle.Update(10), -1);
}

TEST_F(AniTest, SaveAndLoadRoundTripAndHostileState) {
  Play("frame dur=30 event=1\nframe dur=40 event=2\nframe dur=50 event=3 loop=9\n");
  player.SetSpeed(0.5f);
  player.Update(0);
  // At speed 0.5 the first frame lasts 15 ms, so this uses it up exactly. The second frame is in
  // effect when the state is saved.
  player.Update(15);
  CQorMemStream out;
  ASSERT_TRUE(player.HandleMessage(&out, LOGIC_MSG_SAVE, 0, 0));
  // Eight values of four bytes, then a fixed 128-byte field for the animation's name.
  EXPECT_EQ(out.GetData().size(), 8u * 4 + 128);

  CAniPlayer back(&mgr);
  CQorMemStream in(out.GetData());
  ASSERT_TRUE(back.HandleMessage(&in, LOGIC_MSG_LOAD, 0, 0));
  // The stream holds a name and not a pointer, so the loading player needs a manager that has an
  // animation of that name.
  EXPECT_EQ(back.GetAni(), mgr.FindAni("A"));
  EXPECT_EQ(back.GetFrameIndex(), player.GetFrameIndex());
  EXPECT_EQ(back.GetTimeLeft(), player.GetTimeLeft());
  EXPECT_EQ(back.GetSpeed(), 0.5f);
  EXPECT_EQ(back.Update(0), player.Update(0));

  std::vector<uint8_t> bytes = out.GetData();
  const int32_t hugeIndex = 1000000;
  // The frame index is the first value in the record.
  std::memcpy(bytes.data(), &hugeIndex, 4);
  std::memset(bytes.data() + 32, 'Z', 128);  // a name with no terminator
  CQorMemStream hostile(bytes);
  CAniPlayer h(&mgr);
  // Loading still succeeds with an unusable name. The player is just left without an animation.
  ASSERT_TRUE(h.HandleMessage(&hostile, LOGIC_MSG_LOAD, 0, 0));
  EXPECT_EQ(h.GetAni(), nullptr);
  EXPECT_EQ(h.Update(10), -1);

  bytes = out.GetData();
  std::memcpy(bytes.data(), &hugeIndex, 4);
  CQorMemStream badIndex(bytes);
  ASSERT_TRUE(h.HandleMessage(&badIndex, LOGIC_MSG_LOAD, 0, 0));
  // With a good name but an index beyond the three frames, the player starts over at frame 0.
  EXPECT_EQ(h.GetFrameIndex(), 0);

  // 40 bytes hold the 32 of numbers but only 8 of the name, and a record cut short makes the load
  // fail.
  CQorMemStream cut(std::vector<uint8_t>(out.GetData().begin(), out.GetData().begin() + 40));
  EXPECT_FALSE(h.HandleMessage(&cut, LOGIC_MSG_LOAD, 0, 0));
  EXPECT_TRUE(h.HandleMessage(nullptr, LOGIC_MSG_BEFORE_SAVE, 0, 0));
}
