// The game-state base over a started game: the state's archive folder loaded
// under "NAME_" and removed by prefix, the flag word, the debugger lines of
// missing folders, the screen picture lookup and the screen-change guard.
#include "shell/gamemgr/GameState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/gamemgr/StateFactory.h"
#include "tests/shell/gamemgr/startup_fixture.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/PidWriter.h"
#include "tests/support/StartScreens.h"
#include "tools/anic/AniCompiler.h"
#include "zuv32/libs/Ani/Ani.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

// Copies by iterator range, so zero bytes inside binary data are kept and do not end the string.
template <class V>
std::string Bytes(const V& v) {
  return std::string(v.begin(), v.end());
}

std::string SpinAni() {
  std::vector<uint8_t> out;
  std::string error;
  // A compile error is reported with its text but does not stop the caller, which then gets
  // whatever bytes are in out.
  EXPECT_TRUE(anic::CompileAni("frame image=1 loop=0 dur=100\n", &out, &error)) << error;
  return Bytes(out);
}

// Screen pictures fill the 1024 x 768 page.
imgfix::Picture Screen() {
  imgfix::Picture p;
  p.w = 1024;
  p.h = 768;
  p.px.assign(size_t(p.w) * p.h, imgfix::Rgba{40, 90, 160, 255});
  return p;
}
std::string Png() { return Bytes(imgfix::EncodePng(Screen(), imgfix::PngKind::Rgb)); }

// TITLE: every sub-folder and the screen pictures; GLOBE: pictures only.
std::vector<RezBuilder::Dir> MakeStateFolders() {
  // A folder under IMAGES becomes one image set, so BUTTON with its single picture is later found
  // as TITLE_BUTTON.
  RezBuilder::Dir button{"BUTTON", {{"1", RezType("BMP"), Bytes(testpid::EncodeBmp(imgfix::Asym3x2(), 24))}}, {}};
  RezBuilder::Dir images{"IMAGES", {}, {button}};
  RezBuilder::Dir sounds{"SOUNDS", {{"CHIME", RezType("WAV"), SilentWav()}}, {}};
  RezBuilder::Dir anis{"ANIS", {{"SPIN", kRezTypeAni, SpinAni()}}, {}};
  const std::string broken = "not a picture";
  // The broken entries reveal the lookup order. FIRST can load only if PCX is taken before PNG,
  // and BOTH can fail only if JPG is taken before PNG and a bad file does not make the lookup move
  // on.
  RezBuilder::Dir screens{"SCREENS",
                          {{"ONLYPNG", RezType("PNG"), Png()},
                           {"BOTH", RezType("JPG"), broken},
                           {"BOTH", RezType("PNG"), Png()},
                           {"FIRST", RezType("PCX"), Bytes(imgfix::EncodePcx(Screen(), false))},
                           {"FIRST", RezType("PNG"), broken},
                           {"PLAIN", RezType("BMP"), Bytes(testpid::EncodeBmp(Screen(), 24))}},
                          {}};
  RezBuilder::Dir title{"TITLE", {}, {images, sounds, anis, screens}};
  RezBuilder::Dir globeSet{"CITY", {{"1", RezType("BMP"), Bytes(testpid::EncodeBmp(imgfix::Asym3x2(), 24))}}, {}};
  // GLOBE has neither SOUNDS nor ANIS on purpose; the missing-folder test counts the lines this
  // causes.
  RezBuilder::Dir globe{"GLOBE", {}, {RezBuilder::Dir{"IMAGES", {}, {globeSet}}}};
  return {title, globe};
}

// Made once: the screen pictures take a while to encode.
const std::vector<RezBuilder::Dir>& StateFolders() {
  // Built on the first call and then shared by the tests as a const reference, so a test that
  // needs more folders has to work on a copy.
  static const std::vector<RezBuilder::Dir> s_folders = MakeStateFolders();
  return s_folders;
}

// Adds nothing to CGameState, so the tests see the base class's own behaviour.
class CPlainState : public CGameState {};
CGameState* MakePlain() { return new CPlainState; }

// These three look a name up in the managers of the running game, and the tests call them only
// inside RunStartAndStop.
bool HasImages(const char* s) { return GetGameImageMgr()->FindSet(s) != nullptr; }
bool HasSound(const char* s) { return GetGameSoundMgr()->FindSound(s) != nullptr; }
bool HasAni(const char* s) { return GetGameAniMgr()->FindAni(s) != nullptr; }

class GameStateTest : public StartupFixture {
 protected:
  void SetUp() override {
    StartupFixture::SetUp();
    // The archive has to be in place before RunStartAndStop starts the game. SCORES and MENU get a
    // maker below but have no folder in it.
    SetMainArchive(StateFolders());
    for (int t : {int(STATE_TITLE), int(STATE_GLOBE), int(STATE_SCORES), int(STATE_MENU)})
      RegisterStateMaker(t, MakePlain);
    QorSetDebugSink(&debug);
  }
  void TearDown() override {
    // The sink is a member of this fixture, so it is unhooked before anything else is taken down
    // and before it is destroyed.
    QorSetDebugSink(nullptr);
    ResetToStartScreens();
    StartupFixture::TearDown();
  }
  bool Set(int nType, int c) { return GetGameStateMgr().SetState(nType, 0, 0, c); }
  // Gives null when there is no current state or it is not a CGameState.
  CGameState* Current() { return dynamic_cast<CGameState*>(GetGameStateMgr().GetCurrentState()); }
  size_t Count(const std::string& line) const {
    size_t n = 0;
    // Goes on one character after each hit, so overlapping hits count too: "aa" is found twice in
    // "aaa".
    for (size_t at = debug.text.find(line); at != std::string::npos; at = debug.text.find(line, at + 1)) ++n;
    return n;
  }

  // Also collects the text of start-up and shut-down, so tests clear it right before the part they
  // look at.
  CCapture debug;
};

// The prefix is the state's name, so sound CHIME of TITLE is registered as TITLE_CHIME. It lets a
// state remove its own resources on leaving without a list of them.
TEST_F(GameStateTest, FolderResourcesLiveUnderTheStatePrefix) {
  ASSERT_TRUE(RunStartAndStop([&] {
    ASSERT_TRUE(Set(STATE_TITLE, 0));
    EXPECT_STREQ(Current()->GetStateName(), "TITLE");
    EXPECT_NE(Current()->GetRezDir(), nullptr);
    EXPECT_TRUE(HasImages("TITLE_BUTTON"));
    EXPECT_TRUE(HasSound("TITLE_CHIME"));
    EXPECT_TRUE(HasAni("TITLE_SPIN"));
    // A dialog on top leaves the covered state's resources loaded.
    ASSERT_TRUE(GetGameStateMgr().PushState(STATE_MENU, 0, 0, 0));
    EXPECT_TRUE(HasImages("TITLE_BUTTON"));
    ASSERT_TRUE(GetGameStateMgr().PopState());
    // Leaving removes everything of the prefix.
    ASSERT_TRUE(Set(STATE_SCORES, 0));
    EXPECT_FALSE(HasImages("TITLE_BUTTON"));
    EXPECT_FALSE(HasSound("TITLE_CHIME"));
    EXPECT_FALSE(HasAni("TITLE_SPIN"));
  }));
}

TEST_F(GameStateTest, FlagWordSkipsTheLoadOrTheRemoval) {
  ASSERT_TRUE(RunStartAndStop([&] {
    ASSERT_TRUE(Set(STATE_TITLE, GAMESTATE_NO_LOAD));
    // The folder is looked up even with GAMESTATE_NO_LOAD; only the loading from it is skipped.
    EXPECT_NE(Current()->GetRezDir(), nullptr);
    EXPECT_FALSE(HasImages("TITLE_BUTTON"));
    EXPECT_FALSE(HasSound("TITLE_CHIME"));
    // The flags belong to the new state: it loads as usual, and GAMESTATE_NO_REMOVE takes effect
    // only when the next line leaves it.
    ASSERT_TRUE(Set(STATE_TITLE, GAMESTATE_NO_REMOVE));
    ASSERT_TRUE(Set(STATE_SCORES, 0));
    EXPECT_TRUE(HasImages("TITLE_BUTTON"));
    EXPECT_TRUE(HasSound("TITLE_CHIME"));
    EXPECT_TRUE(HasAni("TITLE_SPIN"));
  }));
}

TEST_F(GameStateTest, MissingFoldersAreOnlyDebuggerLines) {
  ASSERT_TRUE(RunStartAndStop([&] {
    debug.text.clear();
    ASSERT_TRUE(Set(STATE_SCORES, 0));
    EXPECT_EQ(Current()->GetRezDir(), nullptr);
    // Without a folder the call adds nothing and gives 0. It also adds no second warning, since
    // the one for SCORES is counted once below.
    EXPECT_EQ(Current()->AddImageSets(), 0);
    ASSERT_TRUE(Set(STATE_GLOBE, 0));
    EXPECT_TRUE(HasImages("GLOBE_CITY"));
  }));
  EXPECT_EQ(Count("WARNING - Can't get rez dir for SCORES state!\n"), 1u);
  EXPECT_EQ(Count("Sounds sub-folder not found for GLOBE state. 0 sounds added\n"), 1u);
  EXPECT_EQ(Count("Anis sub-folder not found for GLOBE state. 0 anis added\n"), 1u);
  // GLOBE does have an IMAGES folder, so only its sounds and anis are reported missing.
  EXPECT_EQ(Count("Images sub-folder not found for GLOBE state"), 0u);
  EXPECT_EQ(Count("sub-folder not found for SCORES state"), 0u);  // no folder at all: no sub-folder lines
}

TEST_F(GameStateTest, ScreenPictureLookupOrder) {
  ASSERT_TRUE(RunStartAndStop([&] {
    ASSERT_TRUE(Set(STATE_TITLE, 0));
    CGameState* s = Current();
    struct Case {
      const char* name;
      bool loads;
    } cases[] = {
        {"ONLYPNG", true},  // found after the PCX and JPG lookups fail
        {"FIRST", true},    // the PCX wins over the broken PNG
        {"BOTH", false},    // the broken JPG wins over the PNG
        {"PLAIN", false},   // BMP is not a screen picture type
        {"NOTHERE", false}, {"", false},
    };
    // The screen name is checked only after a successful load; what it holds after a failed one is
    // left open.
    for (const Case& c : cases) {
      EXPECT_EQ(s->LoadScreen(c.name, 2, false), c.loads) << c.name;
      if (c.loads) {
        EXPECT_STREQ(s->GetScreenName(), c.name);
      }
    }
    EXPECT_TRUE(s->LoadScreen("ONLYPNG", 1, true));
    // A null name is refused in the same way as an unknown or empty one.
    EXPECT_FALSE(s->LoadScreen(nullptr, 1, false));
    ASSERT_TRUE(Set(STATE_SCORES, 0));
    EXPECT_FALSE(Current()->LoadScreen("ONLYPNG", 1, false));  // no folder
  }));
}

// Calls the other state's OnScreenChange while the first one's still runs.
class CNestingSink : public CQorLogSink {
 public:
  void Write(const char* s) override {
    text += s;
    // The title writes this line from inside its own OnScreenChange, so a call made here is sure
    // to be nested in the running one.
    if (pOther && std::string(s).find("TITLE image sets recreated") != std::string::npos) {
      CGameState* other = pOther;
      // Cleared before the nested call, since that call may write to this same sink and would
      // otherwise start another one.
      pOther = nullptr;
      bNested = other->OnScreenChange();
      // Read after the nested call has returned, so it shows that the inner call did not lower the
      // outer one's guard.
      bRunningInside = CGameState::IsScreenChangeRunning();
    }
  }
  std::string text;
  CGameState* pOther = nullptr;
  bool bNested = false;
  bool bRunningInside = false;
};

TEST_F(GameStateTest, ScreenChangeGuardAndBothStatesOfASwitch) {
  ASSERT_TRUE(RunStartAndStop([&] {
    ASSERT_TRUE(Set(STATE_TITLE, 0));
    // With GLOBE pushed over TITLE both states hold images, so the switch has a covered and a
    // current state to serve.
    ASSERT_TRUE(GetGameStateMgr().PushState(STATE_GLOBE, 0, 0, 0));
    auto* title = dynamic_cast<CGameState*>(GetGameStateMgr().GetCoveredState());
    CGameState* globe = Current();
    // The switch re-creates the covered state's images, then the current one's.
    debug.text.clear();
    ASSERT_TRUE(GetGameMgr().ToggleScreen());
    const size_t t = debug.text.find("1 TITLE image sets recreated due to screen change\n");
    const size_t g = debug.text.find("1 GLOBE image sets recreated due to screen change\n");
    // Both positions are checked before they are compared: npos is the largest size_t, so a
    // missing GLOBE line alone would still pass as the later one.
    EXPECT_NE(t, std::string::npos) << debug.text;
    EXPECT_NE(g, std::string::npos) << debug.text;
    EXPECT_LT(t, g);
    // A call made while another runs returns true and re-creates nothing.
    CNestingSink nesting;
    nesting.pOther = globe;
    QorSetDebugSink(&nesting);
    EXPECT_TRUE(title->OnScreenChange());
    // Put back before nesting goes out of scope, or the log would write to a destroyed object.
    QorSetDebugSink(&debug);
    EXPECT_TRUE(nesting.bNested);
    EXPECT_TRUE(nesting.bRunningInside);
    EXPECT_EQ(nesting.text.find("GLOBE image sets"), std::string::npos) << nesting.text;
    EXPECT_FALSE(CGameState::IsScreenChangeRunning());
    // The guard is down again afterwards.
    debug.text.clear();
    EXPECT_TRUE(globe->OnScreenChange());
    EXPECT_EQ(Count("1 GLOBE image sets recreated due to screen change\n"), 1u);
    // Without its images loaded a state has nothing to re-create.
    ASSERT_TRUE(GetGameStateMgr().PopState());
    ASSERT_TRUE(Set(STATE_GLOBE, GAMESTATE_NO_LOAD));
    debug.text.clear();
    EXPECT_TRUE(Current()->OnScreenChange());
    EXPECT_EQ(Count("GLOBE image sets recreated"), 0u);
    // Restoring succeeds too when no images are loaded.
    EXPECT_TRUE(Current()->OnRestore());
  }));
}

TEST(GameState, TermResetsTheState) {
  CPlainState s;
  // This state stands alone, with no manager and no started game, so it is told to load nothing.
  ASSERT_TRUE(s.Init(STATE_TITLE, 1, 2, GAMESTATE_NO_LOAD));
  EXPECT_EQ(s.GetType(), int(STATE_TITLE));
  s.Term();
  // After Term the type is -1, which has no name, so GetStateName falls back to "Unknown" below.
  EXPECT_EQ(s.GetType(), -1);
  EXPECT_EQ(s.GetRezDir(), nullptr);
  EXPECT_STREQ(s.GetScreenName(), "");
  EXPECT_STREQ(s.GetStateName(), "Unknown");
  EXPECT_TRUE(s.Redraw(false));
}

}  // namespace

namespace {

// Lit pixels of the back page above and from a row.
std::pair<int, int> LitRows(int nFrom) {
  CDisplay* d = GetZuvEngine().GetDisplay();
  CDirSurf* s = d && d->GetBack() ? d->GetBack()->GetSurface() : nullptr;
  // -1 marks a missing surface or a failed lock. The caller expects exactly 0 above the row, so it
  // cannot be mistaken for an empty page.
  if (!s) return {-1, -1};
  LONG pitch = 0;
  BYTE* bits = s->Lock(&pitch);
  if (!bits) return {-1, -1};
  const int bpp = s->GetBytesPerPixel();
  std::pair<int, int> lit{0, 0};
  for (int y = 0; y < s->GetHeight(); ++y)
    for (int x = 0; x < s->GetWidth(); ++x) {
      // The pitch is the length of a row in bytes and may be more than width times pixel size, so
      // rows are stepped by it.
      const BYTE* p = bits + y * pitch + x * bpp;
      // With 4 bytes per pixel the second byte alone decides; at other depths the first two bytes
      // are joined with OR. Row nFrom itself counts as below.
      if ((bpp == 4 ? p[1] : p[0] | p[1]) > 128) ++(y < nFrom ? lit.first : lit.second);
    }
  s->Unlock();
  return lit;
}

TEST_F(GameStateTest, FrameRateTextSitsAtTheBottomLeft) {
  // The font comes from the system, and the test is skipped where it is not installed.
  const std::string font = TempDir::Read("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  if (font.empty()) GTEST_SKIP() << "no Liberation Sans";
  std::vector<RezBuilder::Dir> dirs = StateFolders();
  dirs.push_back(RezBuilder::Dir{"FONTS", {{"SANS", RezType("TTF"), font}}, {}});
  // Takes the place of the archive from SetUp, now with the font folder that the config line below
  // points to.
  SetMainArchive(dirs);
  TempDir::Write(tmp.Folder() + "config.qxf", "[font]\nname=Arial\nfile=FONTS/SANS.TTF\ndefault=true\n");
  ASSERT_TRUE(RunStartAndStop([&] {
    ASSERT_TRUE(Set(STATE_SCORES, 0));
    CDisplay* d = GetZuvEngine().GetDisplay();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->GetBack(), nullptr);
    // The page is blanked first, so every lit pixel found later comes from DrawFps.
    d->GetBack()->GetSurface()->Fill(0);
    Current()->DrawFps(" test");
    // 768 - 40 = 728, so rows 0 to 727 must stay dark and the text must lie in the bottom 40 rows.
    const auto [above, below] = LitRows(768 - 40);
    EXPECT_EQ(above, 0);
    EXPECT_GT(below, 30);
  }));
}

}  // namespace
