// The message box on a headless screen: the fade over a test pattern (with
// pictures at its midpoint and end), the lifecycle and the keyboard answers,
// and the shared copy surfaces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/resources.h"
#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"
#include "platform/imagekit/QorImage.h"
#include "shell/dialogs/DialogControls.h"
#include "shell/dialogs/MessageBoxDraw.h"
#include "shell/dialogs/MessageBoxState.h"
#include "shell/dialogs/MessageBoxes.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/ShellDialogs.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/AppGlobals.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/text/LocalText.h"
#include "tests/support/Guards.h"
#include "tests/support/Shot.h"
#include "tests/support/StartScreens.h"
#include "tests/support/SurfacePage.h"
#include "tests/support/TestHosts.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

// The fixture starts with this windowed set of flags. Tests that present to a front page, or that
// change the colour depth, restart the engine with kFull, which lacks the windowed flag.
constexpr DWORD kWindowed = 0x1080 | ENGINE_FLAG_SHADOWS | ENGINE_FLAG_WINDOWED | ENGINE_FLAG_NO_SOUND;
constexpr DWORD kFull = 0x1080 | ENGINE_FLAG_SHADOWS | ENGINE_FLAG_NO_SOUND;
constexpr DWORD kPattern = 0xC86428;  // (200, 100, 40)
// The fill colours differ from each other and from the pattern, so a single pixel tells which
// picture ended up on top.
constexpr DWORD kDialog = 0x283C8C;
constexpr DWORD kHeader = 0xE6C828;
constexpr DWORD kOkNormal = 0x20C020;
// Centred on 1024 x 768, the board covers x 262 to 761 and y 234 to 533. The probe at 512 - 245 =
// 267 therefore lies five pixels inside its left edge, clear of text and buttons.
constexpr int kDialogW = 500, kDialogH = 300;

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

using testpage::ReadPixel;

// Channel 0 is the low byte, so for 0xRRGGBB the order is blue, green, red: 0xC86428 gives 40,
// 100, 200.
int Channel(DWORD c, int n) { return int((c >> (8 * n)) & 0xFF); }

// White text at full opacity: its fully covered pixels take weight
// gamma[255 x 255 / 256], a level or two short of the colour.
bool TextWhite(DWORD c) { return Channel(c, 0) >= 0xFA && Channel(c, 1) >= 0xFA && Channel(c, 2) >= 0xFA; }

// Compares channel by channel, because a small rounding error in red would be a huge difference
// between the packed values.
void ExpectNear(DWORD got, DWORD want, int tolerance, const char* what) {
  for (int n = 0; n < 3; ++n) EXPECT_NEAR(Channel(got, n), Channel(want, n), tolerance) << what << " channel " << n;
}

// The expected colour of a screen dimmed by nTranslucency, where 0 leaves it bright and 255 makes
// it black. The division rounds down: kPattern at 128 gives 200 x 127 / 255 = 99, then 49 and 19,
// which is 0x633113. Blending may round otherwise, so callers compare through ExpectNear.
DWORD Scaled(DWORD c, int nTranslucency) {
  DWORD out = 0;
  for (int n = 0; n < 3; ++n) out |= DWORD(Channel(c, n) * (255 - nTranslucency) / 255) << (8 * n);
  return out;
}

// Both pages are looked up again at each call. A test that restarts the engine must not keep a
// surface pointer from before.
CDirSurf* Work() { return GetZuvEngine().GetDisplay()->GetWork()->GetSurface(); }
CDirSurf* Back() { return GetZuvEngine().GetDisplay()->GetBack()->GetSurface(); }

// A covered screen of one known colour.
class CPatternState : public CGameState {
 public:
  bool Init(int nType, int a, int b, int c) override {
    CGameState::Init(nType, a, b, c);
    return Redraw(false);
  }
  // Fills both pages, so the covered screen is the same whether the dialog code takes it from the
  // back page or from the work page.
  bool Redraw(bool) override {
    Back()->Fill(colour);
    Work()->Fill(colour);
    return true;
  }
  // Static, so a test can change the picture without reaching the state object. It also outlives
  // the test, so whoever changes it has to put kPattern back.
  static inline DWORD colour = kPattern;
};

// The engine's lookup hook. It asks for the image manager at each call and answers null when there
// is none, so it stays valid across an engine restart.
CSpriteFrameSet* FindSet(const std::string& s, void*) {
  CImageMgr* m = GetGameImageMgr();
  return m ? m->FindSet(s.c_str()) : nullptr;
}

// One step of a fade as seen on the work page. dialog runs from 255, invisible, to 0, opaque; dim
// runs from 0, bright, to 128. corner is a pixel of the covered screen, and inside is one on the
// board.
struct Pass {
  bool in;
  int dialog, dim;
  DWORD corner, inside;
};

// Every pass of a fade, handed to the test's function.
class CFadePasses : public CDialogFadeObserver {
 public:
  explicit CFadePasses(std::function<void(bool, int, int)> fn) : m_fn(std::move(fn)) {}
  void OnFadePass(bool bIn, int nDialog, int nDim) override { m_fn(bIn, nDialog, nDim); }

 private:
  std::function<void(bool, int, int)> m_fn;
};

// Starts a complete engine, text renderer and state manager for each test, with a pattern screen
// for the boxes to cover. The picture sets are plain colour fills, so the tests can check drawing
// by reading single pixels.
class DialogScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    qwin::UseVirtualClock(true);
    qwin::SetVirtualClock(1000);
    qwin::SetDesktopModeForTests({1024, 768, 32});
    WNDCLASS wc = {};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "DialogScreenTest";
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "DialogScreenTest", "Dialogs", WS_OVERLAPPEDWINDOW, 0, 0, 1024, 768, nullptr, nullptr,
                          nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    g_AppGlobals.mainWindow = hwnd;
    CEnginePartFactory images;
    images.pCreate = [](CZuvEngine*) -> CEngineObject* { return new CImageMgr; };
    // The factory has to be in place before StartEngine, which asks for the image manager right
    // after the engine's Init and gives up if it finds none.
    CZuvEngine::SetPartFactory(ENGINE_PART_IMAGES, images);
    GetZuvEngine().m_pfnFindFrameSet = FindSet;
    ASSERT_TRUE(StartEngine(32, kWindowed));

    ASSERT_TRUE(text.Init(nullptr, nullptr, nullptr, false));
    ASSERT_NE(text.LoadFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "Primary", false, 0,
                            true, 0, 1700),
              nullptr);
    ASSERT_NE(text.LoadFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", "Title", false, 0, true, 0,
                            1700),
              nullptr);
    // The guard is made only after the fonts have loaded and before any state or dialog runs, so
    // whatever asks for the game text finds a renderer that is ready.
    textGuard.emplace(GetGameText, SetGameText, &text);

    GetGameStateMgr().Init(nullptr);
    InstallDialogs();
    // The maker must be registered before SetState can create the title state. The registration
    // outlasts the state manager's Term: a later test enters STATE_TITLE again without repeating
    // it.
    RegisterStateMaker(STATE_TITLE, []() -> CGameState* { return new CPatternState; });
    ASSERT_TRUE(GetGameStateMgr().SetState(STATE_TITLE, 0, 0, GAMESTATE_NO_LOAD));
    // Start-up messages are thrown away here, so a test that reads the queue starts from an empty
    // one.
    Drain();
  }
  // Undoes SetUp from the top down: states go while the engine still runs, the dialog copies go
  // before the display that owns them, and the window goes last because the engine was started on
  // it.
  void TearDown() override {
    GetGameStateMgr().Term();
    ResetToStartScreens();
    // The parameters are one global object. A fresh one keeps a box left open by a failed test
    // from leaking its texts or flags into the next test.
    MessageBoxParams = CMessageBoxParams();
    CMessageBoxDraw::SetCopySurfaceMaker(nullptr);
    CMessageBoxDraw::TermStatics();
    GetZuvEngine().Term();
    // Puts the previous text host back while text is still alive; otherwise the global would point
    // at a destroyed member.
    textGuard.reset();
    g_AppGlobals.mainWindow = nullptr;
    DestroyWindow(hwnd);
    qwin::UseVirtualClock(false);
  }
  // Also used by tests that have terminated the engine and want another depth or mode. The picture
  // sets belong to the image manager, which is new after each Init, so they are built again here.
  bool StartEngine(int nDepth, DWORD nFlags) {
    if (!GetZuvEngine().Init(hwnd, 1024, 768, nDepth, nFlags)) return false;
    CImageMgr* images = GetGameImageMgr();
    // Magenta is the see-through colour. None of the fill colours used for the sets equals it, so
    // the frames stay solid.
    if (!images || !images->SetTransparentColor(255, 0, 255)) return false;
    MakeSet("GAME_MESSAGEBOXES", 1, kDialogW, kDialogH, kDialog);
    MakeSet("GAME_MESSAGEBOXHEADERS_DEFAULT", 1, 240, 40, kHeader);
    const char* buttons[] = {"GAME_BUTTONS_OK", "GAME_BUTTONS_CANCEL", "GAME_BUTTONS_YES", "GAME_BUTTONS_NO"};
    // Frame 1 is green and frames 2 to 4 are 0x202020, 0x303030 and 0x404040, so a pixel read from
    // a button names the frame that was drawn.
    for (const char* b : buttons)
      for (int f = 1; f <= 4; ++f) MakeSet(b, f, 100, 36, f == 1 ? kOkNormal : 0x101010 * DWORD(f));
    return true;
  }
  // Adds one frame to a named set. A failed ASSERT ends this helper and marks the test as failed,
  // but control still returns to the caller.
  void MakeSet(const char* sName, int nFrame, int w, int h, DWORD colour) {
    CImageFrame* f = GetGameImageMgr()->AddFrameOfSize(w, h, sName, nFrame, true);
    ASSERT_NE(f, nullptr);
    f->GetSurface()->Fill(colour);
    // With a mask of 255 a frame hides what lies under it completely. That is why the tests can
    // compare board and button pixels for exact equality.
    ASSERT_TRUE(f->GetSurface()->CreateAlphaMask(255));
  }
  // Removes the waiting messages of all the thread's windows without dispatching them. Called
  // before an action, it makes sure that Commands then reports only what that action posted.
  void Drain() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // The WM_COMMAND messages waiting for the window, as (command, lParam).
  std::vector<std::pair<int, LPARAM>> Commands() {
    // Reading removes the messages, so a second call returns just what was posted since. The
    // filter leaves other messages in the queue, and the order of posting is kept.
    std::vector<std::pair<int, LPARAM>> out;
    MSG m;
    while (PeekMessage(&m, hwnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) out.emplace_back(int(m.wParam), m.lParam);
    return out;
  }
  CState* Current() { return GetGameStateMgr().GetCurrentState(); }
  // Hands the command straight to the current state, bypassing the message queue. The result tells
  // whether the state accepted it, as the box refuses a command that is not one of its buttons.
  bool Close(int nCommand) { return Current()->OnCommand(0, nCommand, 0); }

  HWND hwnd = nullptr;
  CQorText text;
  // Optional because the guard can be made only once text has its fonts. It is declared after
  // text, so it is also destroyed first if TearDown has not already reset it.
  std::optional<HostGuard<CQorText>> textGuard;
};

// A written shot, read back; pixels as 0xRRGGBB with y counted from the top.
struct Shot {
  CQorImage image;
  // Fails if the file cannot be opened, is read short or does not decode as a PNG. An absent shot
  // thus ends the test at its ASSERT instead of giving meaningless pixels.
  bool Load(const std::string& sPath) {
    std::FILE* f = std::fopen(sPath.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> data(std::filesystem::file_size(sPath));
    const bool read = std::fread(data.data(), 1, data.size(), f) == data.size();
    std::fclose(f);
    return read && image.DecodePng(data.data(), data.size());
  }
  DWORD At(int x, int y) const {
    // The image counts its rows from the bottom, so y is turned over: in a 768-row shot, y = 10
    // reads row 757. This lets the tests use the same coordinates for shots and for the work page.
    const QorRGBA c = image.GetPixelColor(x, image.GetHeight() - 1 - y, false);
    return DWORD(c.red) << 16 | DWORD(c.green) << 8 | c.blue;
  }
};

// Records the pixels during each pass of the fade, then checks the start, middle and end, the
// finished work page and the two pictures saved on the way.
TEST_F(DialogScreen, FadeOverTheDimmedScreen) {
  std::vector<Pass> passes;
  CFadePasses observer([&passes](bool bIn, int nDialog, int nDim) {
    std::vector<Pass>* v = &passes;
    v->push_back({bIn, nDialog, nDim, ReadPixel(Work(), 10, 10), ReadPixel(Work(), 512 - 245, 384)});
    // True for one pass of the fade-in, the first at or below 128. The current pass is already in
    // the vector, so size() - 2 is the one before it. With passes at 140, 120 and 100 the picture
    // is taken at 120, since at 100 the previous pass is no longer above 128.
    const bool firstPastMiddle = bIn && nDialog <= 128 && (v->size() < 2 || (*v)[v->size() - 2].dialog > 128);
    if (firstPastMiddle) {
      EXPECT_TRUE(qwin::SaveLastFrameAsPng(ShotPath("dialog_fade_mid.png").c_str()));
    }
    if (bIn && nDialog == 0) {
      EXPECT_TRUE(qwin::SaveLastFrameAsPng(ShotPath("dialog_fade_end.png").c_str()));
    }
  });
  HostGuard<CDialogFadeObserver> guard(GetDialogFadeObserver, SetDialogFadeObserver, &observer);
  const DWORD start = timeGetTime();
  // The fade-in runs to its end inside this call, so the passes are complete when it returns. The
  // pictures have to be saved from within the observer, as the middle of the fade is gone by then.
  ASSERT_TRUE(ShowMessageBoxText(42064, "GAME_MESSAGEBOXHEADERS_DEFAULT", "Hello from the dialog", 42032, 0, 0, 0, true,
                                 16, true));
  EXPECT_GE(timeGetTime() - start, 250u);
  ASSERT_GE(passes.size(), 3u);

  // From invisible over the bright screen to opaque over the dimmed one.
  EXPECT_EQ(passes.front().dialog, 255);
  EXPECT_EQ(passes.front().dim, 0);
  ExpectNear(passes.front().corner, kPattern, 2, "start");
  const Pass* mid = nullptr;
  for (const Pass& p : passes)
    if (!mid && p.dialog <= 128) mid = &p;
  ASSERT_NE(mid, nullptr);
  // The dim level climbs to 128 while the dialog goes from 255 to 0, so it is about 64 halfway.
  // The first pass past the middle may lie somewhat beyond it, hence the room of 8.
  EXPECT_NEAR(mid->dim, 64, 8);
  ExpectNear(mid->corner, Scaled(kPattern, mid->dim), 3, "middle");
  EXPECT_NE(mid->inside, kDialog);  // still a mix of the dialog and the screen
  const Pass& end = passes.back();
  EXPECT_EQ(end.dialog, 0);
  EXPECT_EQ(end.dim, 128);
  ExpectNear(end.corner, Scaled(kPattern, 128), 3, "end");
  // The same level checked against a fixed colour, so that a mistake in Scaled could not hide one
  // in the fade. Scaled gives 0x633113, one below this value in each channel.
  ExpectNear(end.corner, 0x643214, 3, "about half");
  EXPECT_EQ(end.inside, kDialog);

  // The finished picture: header, body text and OK centred on the screen.
  CDirSurf* work = Work();
  // The header is 240 wide, so it starts at 512 - 120 = 392 and the probe at 394 is just inside
  // its left end. A header that is off centre or drawn too narrow would miss it.
  EXPECT_EQ(ReadPixel(work, 512 - 118, 384 - 150 + 48), kHeader);
  // The button is 100 wide and spans x 462 to 561. Probes at 467 and 557 catch both ends, so a
  // button shifted by more than a few pixels fails.
  EXPECT_EQ(ReadPixel(work, 512 - 45, 384 + 150 - 38), kOkNormal);
  EXPECT_EQ(ReadPixel(work, 512 + 45, 384 + 150 - 38), kOkNormal);
  // Counts nearly white pixels in a band 80 rows high around the screen's centre. The exact number
  // depends on how the font is rasterised, so the check asks only for clearly more than stray
  // pixels.
  int lit = 0;
  for (int y = 384 - 40; y < 384 + 40; ++y)
    for (int x = 300; x < 724; ++x) lit += TextWhite(ReadPixel(work, x, y));
  EXPECT_GT(lit, 50) << "body text";

  // What the shots show: the same, as presented.
  Shot shotEnd, shotMid;
  ASSERT_TRUE(shotEnd.Load(ShotPath("dialog_fade_end.png")));
  ASSERT_TRUE(shotMid.Load(ShotPath("dialog_fade_mid.png")));
  ASSERT_EQ(shotEnd.image.GetWidth(), 1024);
  ASSERT_EQ(shotEnd.image.GetHeight(), 768);
  ExpectNear(shotEnd.At(10, 10), 0x643214, 3, "shot: covered screen at about half");
  // This point mirrors (10, 10) in the opposite corner, which shows that the dimming reaches
  // across the whole screen.
  ExpectNear(shotEnd.At(1013, 757), 0x643214, 3, "shot: far corner");
  EXPECT_EQ(shotEnd.At(512 - 245, 384), kDialog);
  EXPECT_EQ(shotEnd.At(512 - 118, 384 - 150 + 48), kHeader);
  EXPECT_EQ(shotEnd.At(512, 384 + 150 - 38), kOkNormal);
  int shotLit = 0;
  for (int y = 384 - 40; y < 384 + 40; ++y)
    for (int x = 300; x < 724; ++x) shotLit += TextWhite(shotEnd.At(x, y));
  EXPECT_GT(shotLit, 50) << "shot: body text";
  ExpectNear(shotMid.At(10, 10), Scaled(kPattern, mid->dim), 3, "shot: middle");
  EXPECT_NE(shotMid.At(512 - 245, 384), kDialog);

  // Closing fades out again, back to the bright screen.
  passes.clear();
  // The fade-out also finishes inside the call. Its last pass has dim 0, meaning the covered
  // screen has its full brightness back.
  ASSERT_TRUE(Close(42032));
  ASSERT_FALSE(passes.empty());
  EXPECT_FALSE(passes.back().in);
  EXPECT_EQ(passes.back().dim, 0);
}

TEST_F(DialogScreen, LifecycleRestoresParamsAndGameTime) {
  // The game time is 5000 when the box opens and is moved to 9000 while it is open. Closing has to
  // bring back 5000, so time spent in a dialog does not count for the game.
  SetGameTime(5000);
  ASSERT_TRUE(ShowMessageBoxText(777, "A title", "Body one", 42036, 42037, 0, 0, false, 18, true));
  EXPECT_TRUE(IsDialogPushed());
  EXPECT_EQ(GetGameStateMgr().GetCurrentType(), STATE_MESSAGEBOX);
  EXPECT_STREQ(MessageBoxParams.sHeader, "A TITLE");  // English text headers are upper case
  // A second box while one is open does nothing, not even store its texts.
  EXPECT_FALSE(ShowMessageBoxText(888, "Other", "Body two", 42032, 0, 0, 0, false, 16, true));
  EXPECT_FALSE(ShowOkMessageText("x", true, 1));
  EXPECT_EQ(MessageBoxParams.nResultId, 777);
  EXPECT_STREQ(MessageBoxParams.sBody, "Body one");

  SetGameTime(9000);
  // An unknown command is refused and leaves the box open, since the Close that follows still
  // succeeds.
  EXPECT_FALSE(Current()->OnCommand(0, 40001, 0));  // not a dialog button
  Drain();
  ASSERT_TRUE(Close(42037));
  EXPECT_FALSE(IsDialogPushed());
  EXPECT_EQ(GetGameStateMgr().GetCurrentType(), STATE_TITLE);
  EXPECT_EQ(GetGameTime(), 5000u);
  // The closing message carries the caller's result id, not the button. Which button it was is
  // read from GetClickedCommand.
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, LPARAM>>{{kCmdMessageBoxClosed, 777}}));

  CMessageBoxParams defaults;
  // The clicked command is the one field that outlives the reset, because the receiver of the
  // closing message reads it after the box has gone.
  defaults.nClickedCommand = 42037;
  // Compares the whole arrays. A string comparison would stop at the first zero and miss leftovers
  // of the old text behind it.
  EXPECT_EQ(std::memcmp(MessageBoxParams.sHeader, defaults.sHeader, sizeof defaults.sHeader), 0);
  EXPECT_EQ(std::memcmp(MessageBoxParams.sBody, defaults.sBody, sizeof defaults.sBody), 0);
  EXPECT_EQ(std::memcmp(MessageBoxParams.nButton, defaults.nButton, sizeof defaults.nButton), 0);
  EXPECT_EQ(MessageBoxParams.bHeaderIsImage, defaults.bHeaderIsImage);
  EXPECT_EQ(MessageBoxParams.nResultId, 0);
  EXPECT_EQ(MessageBoxParams.nClickedCommand, 42037);
  EXPECT_EQ(MessageBoxParams.nBodyFontSize, 16);
  EXPECT_EQ(MessageBoxParams.nTitleFontSize, 20);
  EXPECT_TRUE(MessageBoxParams.bDim);
  EXPECT_EQ(MessageBoxParams.nDialogFrame, 1);
  EXPECT_EQ(MessageBoxParams.nDialogOffsetX, 0);
  EXPECT_EQ(MessageBoxParams.nDialogOffsetY, 0);
  EXPECT_EQ(MessageBoxParams.nBodyOffsetY, 0);
  EXPECT_EQ(MessageBoxParams.nFadeDimLevel, 128);
  EXPECT_FALSE(MessageBoxParams.bSnapshotTaken);
  EXPECT_FALSE(MessageBoxParams.bRecapture);
  EXPECT_EQ(MessageBoxParams.pCurrentDraw, nullptr);
  EXPECT_EQ(GetShellDialogs().GetClickedCommand(), 42037);

  // The next box opens normally.
  ASSERT_TRUE(ShowOkMessageText("Again", false, 5));
  EXPECT_TRUE(Close(42032));
}

CDirSurf* NoSurface(CDirectDrawMgr*, int, int, int, LONG) { return nullptr; }

TEST_F(DialogScreen, FailedOpeningLeavesNothingBehind) {
  CDirectDrawMgr* mgr = GetZuvEngine().GetDirectDrawMgr();
  // Copies that already exist would be reused and the maker never asked, so they are released
  // first. The surface count is taken after that, as the level to return to.
  CMessageBoxDraw::TermStatics();
  const size_t surfaces = mgr->GetSurfaceCount();
  CMessageBoxDraw::SetCopySurfaceMaker(NoSurface);
  SetGameTime(4321);
  // Font size 30 and no dimming differ from the defaults of 16 and true, so the checks below prove
  // that a failed opening resets the parameters too.
  EXPECT_FALSE(ShowMessageBoxText(55, "Header", "Body", 42036, 42037, 0, 0, false, 30, false));
  EXPECT_FALSE(IsDialogPushed());
  EXPECT_EQ(GetGameStateMgr().GetCurrentType(), STATE_TITLE);
  EXPECT_EQ(GetGameTime(), 4321u);
  EXPECT_EQ(mgr->GetSurfaceCount(), surfaces);
  EXPECT_EQ(MessageBoxParams.sHeader[0], 0);
  EXPECT_EQ(MessageBoxParams.sBody[0], 0);
  EXPECT_EQ(MessageBoxParams.nButton[1], 0);
  EXPECT_EQ(MessageBoxParams.nResultId, 0);
  EXPECT_EQ(MessageBoxParams.nBodyFontSize, 16);
  EXPECT_TRUE(MessageBoxParams.bDim);
  EXPECT_EQ(MessageBoxParams.pCurrentDraw, nullptr);
  EXPECT_TRUE(Commands().empty());

  // Once the copies can be made, the next box opens.
  CMessageBoxDraw::SetCopySurfaceMaker(nullptr);
  ASSERT_TRUE(ShowOkMessageText("Now", true, 6));
  EXPECT_TRUE(IsDialogPushed());
  EXPECT_TRUE(Close(42032));
}

// Opens one box for each pair of buttons and sends it all five keys. A key posts the button's
// command but does not close the box, so a single opening serves the whole row.
TEST_F(DialogScreen, KeyTable) {
  struct Set {
    int b1, b2;
    int enter, space, esc, y, n;  // 0: nothing posted
  } sets[] = {
      {42032, 0, 42032, 42032, 42032, 0, 0},
      {42032, 42033, 42032, 42032, 42033, 0, 0},
      {42036, 42037, 42036, 42036, 42037, 42036, 42037},
  };
  for (const Set& s : sets) {
    ASSERT_TRUE(ShowMessageBoxText(4242, "K", "Keys", s.b1, s.b2, 0, 0, false, 16, true));
    Drain();
    const std::pair<int, int> keys[] = {
        {VK_RETURN, s.enter}, {VK_SPACE, s.space}, {VK_ESCAPE, s.esc}, {'Y', s.y}, {'N', s.n}};
    for (auto [key, want] : keys) {
      const bool handled = Current()->OnKeyDown(static_cast<WPARAM>(key), 0);
      const auto got = Commands();
      if (want) {
        EXPECT_TRUE(handled);
        // Here lParam is the result id given at the opening, so the receiver can tell which box
        // the key press belongs to.
        EXPECT_EQ(got, (std::vector<std::pair<int, LPARAM>>{{want, 4242}})) << "key " << key << " set " << s.b1;
      } else {
        EXPECT_TRUE(got.empty()) << "key " << key << " set " << s.b1;
      }
    }
    EXPECT_FALSE(Current()->OnKeyDown('Q', 0));
    ASSERT_TRUE(Close(s.b1));
    Drain();
  }
}

TEST_F(DialogScreen, ButtonsLaidOutAndClickedThroughTheMouse) {
  ASSERT_TRUE(ShowMessageBoxText(9, "T", "Two buttons", 42032, 42033, 0, 0, false, 16, true));
  auto* box = dynamic_cast<CMessageBoxState*>(Current());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetGui().GetCount(), 2);
  const int y = 384 + 150 - 38;
  CQorGuiControl* ok = box->GetGui().GetFirst();
  // GetFirst and GetNext share a position kept in the list, so the calls must come in this order
  // to give OK and then Cancel.
  CQorGuiControl* cancel = box->GetGui().GetNext();
  ASSERT_TRUE(ok && cancel);
  // Two buttons of 100 have their centres 120 apart, the width plus a gap of 20, which puts them
  // 60 to either side of 512.
  EXPECT_EQ(ok->GetCenterX(), 512 - 60);
  EXPECT_EQ(cancel->GetCenterX(), 512 + 60);
  EXPECT_EQ(ok->GetCenterY(), y);
  Drain();
  // Pressing and releasing over the same button posts its command. Nothing dispatches the queue
  // here, so the test takes the message out and passes it to Close itself.
  EXPECT_TRUE(Current()->OnLButtonDown(MK_LBUTTON, 512 + 60, y));
  Current()->OnLButtonUp(0, 512 + 60, y);
  const auto got = Commands();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front().first, 42033);
  EXPECT_TRUE(Close(got.front().first));
}

TEST_F(DialogScreen, ButtonRowsOfOneToFour) {
  // "No" is wider than the rest: two buttons still sit by the first one's width.
  GetGameImageMgr()->DeleteImageSetByName("GAME_BUTTONS_NO");
  // The set made at start-up had frames 100 wide. It is deleted first, so these frames of 140
  // replace it entirely.
  for (int f = 1; f <= 4; ++f) MakeSet("GAME_BUTTONS_NO", f, 140, 36, 0x303030);
  // Commands go in as given, and centres lists the expected x positions from left to right. Four
  // buttons stand 156 apart around 512, while three with a wide last one are uneven: 170 to the
  // left of the middle and 150 to the right.
  struct Row {
    int commands[4];
    std::vector<int> centres;
  } rows[] = {
      {{42032, 0, 0, 0}, {512}},
      {{42032, 42037, 0, 0}, {452, 572}},
      {{42032, 0, 42037, 0}, {452, 572}},  // gaps close up
      {{42032, 42033, 42037, 0}, {342, 512, 662}},
      {{42032, 42033, 42036, 42037}, {278, 434, 590, 746}},
  };
  for (const Row& r : rows) {
    const int* c = r.commands;
    ASSERT_TRUE(ShowMessageBoxText(1, "T", "Row", c[0], c[1], c[2], c[3], false, 16, true));
    auto* box = dynamic_cast<CMessageBoxState*>(Current());
    ASSERT_NE(box, nullptr);
    std::vector<int> xs;
    for (CQorGuiControl* b = box->GetGui().GetFirst(); b; b = box->GetGui().GetNext()) {
      xs.push_back(b->GetCenterX());
      EXPECT_EQ(b->GetCenterY(), 384 + 150 - 38);
    }
    EXPECT_EQ(xs, r.centres) << r.centres.size() << " buttons";
    ASSERT_TRUE(Close(c[0]));
  }
}

TEST_F(DialogScreen, MessageBoxWrappers) {
  CQorInfo info;
  const std::string lang =
      "[string]\nid=QXS_T\nval=Careful\n[string]\nid=QXS_B\nval=Sell the house?\n"
      "[string]\nid=MSG_ABOUT\nval=Tessarine %s, 100%%\n";
  ASSERT_TRUE(info.LoadFromBuffer(lang.data(), int(lang.size())));
  SetLocalTextSources(&info, nullptr);
  // The expected text follows from printf rules: %s becomes the version string and %% a single
  // percent sign.
  const std::string about = std::string("Tessarine ") + GetGameMgr().GetVersionString() + ", 100%";
  struct Row {
    const char* name;
    std::function<bool()> open;
    const char* header;
    bool headerIsImage;
    std::string body;
    // button1 and button2 are the button numbers kept in the parameters, not commands: 1 in the OK
    // boxes, 3 and 4 in the yes/no boxes, and 0 for no button.
    int button1, button2, reply;
    bool dim;
  } rows[] = {
      {"ok", [] { return ShowOkMessage("QXS_B", false, 11); }, "GAME_MESSAGEBOXHEADERS_DEFAULT", true,
       "Sell the house?", 1, 0, 11, false},
      {"ok titled", [] { return ShowOkMessageTitled("QXS_T", "QXS_B", true, 12); }, "CAREFUL", false, "Sell the house?",
       1, 0, 12, true},
      {"ok text", [] { return ShowOkMessageText("Plain words", true, 13); }, "GAME_MESSAGEBOXHEADERS_DEFAULT", true,
       "Plain words", 1, 0, 13, true},
      {"yes no text", [] { return ShowYesNoMessageText("Sure", "Really?", false, 14); }, "SURE", false, "Really?", 3, 4,
       14, false},
      {"yes no", [] { return ShowYesNoMessage("QXS_T", "QXS_B", true, 15); }, "CAREFUL", false, "Sell the house?", 3, 4,
       15, true},
      {"about", [] { return ShowAboutBox(); }, "GAME_MESSAGEBOXHEADERS_DEFAULT", true, about, 1, 0, kReplyNone, true},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(r.open()) << r.name;
    const CMessageBoxParams& p = MessageBoxParams;
    EXPECT_STREQ(p.sHeader, r.header) << r.name;
    EXPECT_EQ(p.bHeaderIsImage, r.headerIsImage) << r.name;
    EXPECT_EQ(std::string(p.sBody), r.body) << r.name;
    EXPECT_EQ(p.nButton[0], r.button1) << r.name;
    EXPECT_EQ(p.nButton[1], r.button2) << r.name;
    EXPECT_EQ(p.nResultId, r.reply) << r.name;
    EXPECT_EQ(p.bDim, r.dim) << r.name;
    EXPECT_EQ(p.nBodyFontSize, 16) << r.name;
    Drain();
    // Close needs a command, so the button number is translated first. For an OK box, number 1
    // leads to the command that closes it.
    ASSERT_TRUE(Close(GetDialogButtonCommand(r.button1)));
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, LPARAM>>{{kCmdMessageBoxClosed, r.reply}})) << r.name;
  }
  // A null text is refused before anything is pushed.
  EXPECT_FALSE(ShowOkMessageText(nullptr, true, 1));
  EXPECT_FALSE(IsDialogPushed());

  // An About text with other conversions is shown as written, never expanded.
  const std::string bad = "[string]\nid=MSG_ABOUT\nval=Tessarine %s %n %x\n";
  CQorInfo badInfo;
  ASSERT_TRUE(badInfo.LoadFromBuffer(bad.data(), int(bad.size())));
  SetLocalTextSources(&badInfo, nullptr);
  ASSERT_TRUE(ShowAboutBox());
  EXPECT_STREQ(MessageBoxParams.sBody, "Tessarine %s %n %x");
  ASSERT_TRUE(Close(42032));
  // Both text sources live on this test's stack, so the global pointers are cleared before they go
  // out of scope.
  SetLocalTextSources(nullptr, nullptr);
}

TEST_F(DialogScreen, RedrawTakesTheNewCoveredScreen) {
  CPatternState::colour = kPattern;
  ASSERT_TRUE(ShowMessageBoxText(21, "T", "Redraw", 42032, 0, 0, 0, false, 16, true));
  auto* box = dynamic_cast<CMessageBoxState*>(Current());
  ASSERT_NE(box, nullptr);
  ExpectNear(ReadPixel(Work(), 10, 10), Scaled(kPattern, 128), 3, "before");
  // The covered screen changes (a new mode, restored surfaces): the box
  // composes itself again over the new picture, buttons and all.
  CPatternState::colour = 0x40A0E0;
  ASSERT_TRUE(box->Redraw(true));
  // 0x40A0E0 at 128 comes to about 0x1F4F6F, far from the old dimmed pattern. A box still using
  // its earlier copy of the screen would fail here.
  ExpectNear(ReadPixel(Work(), 10, 10), Scaled(0x40A0E0, 128), 3, "after");
  EXPECT_EQ(ReadPixel(Work(), 512 - 245, 384), kDialog);
  EXPECT_EQ(ReadPixel(Work(), 512, 384 + 150 - 38), kOkNormal);
  // Still one button: the redraw replaces the controls and does not add a second set on top of the
  // old ones.
  EXPECT_EQ(box->GetGui().GetCount(), 1);
  EXPECT_FALSE(MessageBoxParams.bRecapture);
  ASSERT_TRUE(Close(42032));
  CPatternState::colour = kPattern;
}

TEST_F(DialogScreen, ClosingIntoAnotherDialogCrossFades) {
  std::vector<Pass> passes;
  CFadePasses observer([&passes](bool bIn, int nDialog, int nDim) {
    passes.push_back({bIn, nDialog, nDim, ReadPixel(Work(), 10, 10), 0});
  });
  HostGuard<CDialogFadeObserver> guard(GetDialogFadeObserver, SetDialogFadeObserver, &observer);
  ASSERT_TRUE(ShowOkMessageText("First", true, 1));
  auto* box = dynamic_cast<CMessageBoxState*>(Current());
  ASSERT_NE(box, nullptr);
  // Capturing the screen before the close announces that another dialog follows. The close then
  // skips its fade-out, and the next opening holds the dim at 128 throughout instead of starting
  // from a bright screen.
  box->CaptureScreen();
  EXPECT_TRUE(MessageBoxParams.bSnapshotTaken);
  passes.clear();
  ASSERT_TRUE(Close(42032));
  EXPECT_TRUE(passes.empty()) << "no fade-out";
  ASSERT_TRUE(ShowOkMessageText("Second", true, 2));
  ASSERT_FALSE(passes.empty());
  for (const Pass& p : passes) EXPECT_EQ(p.dim, 128);
  ExpectNear(passes.front().corner, Scaled(kPattern, 128), 3, "held dim");
  // The second opening uses the flag up, so a later box fades in the ordinary way again.
  EXPECT_FALSE(MessageBoxParams.bSnapshotTaken);
  EXPECT_TRUE(Close(42032));
}

TEST_F(DialogScreen, MissingPicturesFallBack) {
  // No header pictures at all: the game title is written in the header's place.
  GetGameImageMgr()->DeleteImageSetByName("GAME_MESSAGEBOXHEADERS_DEFAULT");
  ASSERT_TRUE(ShowMessageBoxText(3, "GAME_MESSAGEBOXHEADERS_NONE", "Body", 42032, 0, 0, 0, true, 16, true));
  int lit = 0;
  // Rows 259 to 293 surround the header's centre at 282, and the body text lies well below them.
  // White pixels here must come from the title.
  for (int y = 384 - 150 + 25; y < 384 - 150 + 60; ++y)
    for (int x = 300; x < 724; ++x) lit += TextWhite(ReadPixel(Work(), x, y));
  EXPECT_GT(lit, 30) << "title text";
  ASSERT_TRUE(Close(42032));

  // No board: the box opens without buttons and still answers the keyboard.
  GetGameImageMgr()->DeleteImageSetByName("GAME_MESSAGEBOXES");
  ASSERT_TRUE(ShowMessageBoxText(4, "T", "Body", 42032, 0, 0, 0, false, 16, true));
  auto* box = dynamic_cast<CMessageBoxState*>(Current());
  ASSERT_NE(box, nullptr);
  // Buttons are not made without a board to place them on. The keyboard still answers because the
  // button commands are held in the parameters.
  EXPECT_FALSE(box->AreButtonsCreated());
  Drain();
  EXPECT_TRUE(box->OnKeyDown(VK_RETURN, 0));
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, LPARAM>>{{42032, 4}}));
  EXPECT_TRUE(Close(42032));
}

TEST_F(DialogScreen, ControlsDrawTheirFramesThroughTheDialog) {
  MakeSet("GAME_CHECKBOXES", 1, 20, 20, 0x000001);
  MakeSet("GAME_CHECKBOXES", 2, 20, 20, 0x000002);
  MakeSet("GAME_CHECKBOXES", 3, 20, 20, 0x000003);
  MakeSet("GAME_CHECKBOXES", 4, 20, 20, 0x000004);
  MakeSet("GAME_SLIDERS", 1, 10, 10, 0x0000A1);
  MakeSet("GAME_SLIDERS", 2, 200, 4, 0x0000A2);
  CZuvEngine& engine = GetZuvEngine();
  CMessageBoxDraw draw;
  ASSERT_TRUE(draw.Begin(&engine, true, true, false));
  // Controls draw through this global pointer, which is set by hand as no box is open here. While
  // it is null, Draw returns false, as the slider shows at the end.
  MessageBoxParams.pCurrentDraw = &draw;
  CDirectDrawMgr* mgr = engine.GetDirectDrawMgr();
  Work()->Fill(0x111111);
  CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_DIALOG)->Fill(0x111111);

  CDialogButton button;
  ASSERT_TRUE(button.InitImageByName(1, 200, 100, 42032, &engine, "GAME_BUTTONS_OK", -1, 0x280));
  // The button saves the background under it at its first Draw, not at Init. That costs one
  // surface, which later draws reuse and Reset gives back, as the surface counts confirm.
  EXPECT_EQ(button.GetSavedBackground(), nullptr);
  const size_t before = mgr->GetSurfaceCount();
  ASSERT_TRUE(button.Draw());
  EXPECT_EQ(ReadPixel(Work(), 200, 100), kOkNormal);
  ASSERT_NE(button.GetSavedBackground(), nullptr);
  EXPECT_EQ(mgr->GetSurfaceCount(), before + 1);
  button.AddFlags(QORGUI_HOVERED);
  ASSERT_TRUE(button.Draw());
  EXPECT_EQ(ReadPixel(Work(), 200, 100), 0x404040u);
  // The hover flag is still set, and frame 3 appears in place of the hover frame 4: disabled takes
  // precedence.
  button.AddFlags(QORGUI_DISABLED);
  ASSERT_TRUE(button.Draw());
  EXPECT_EQ(ReadPixel(Work(), 200, 100), 0x303030u);
  // Taking the background again refills the surface the button already has. The count stays at
  // before + 1, so repeated redraws do not pile up surfaces.
  MessageBoxParams.bRecapture = true;  // the screen behind changed
  ASSERT_TRUE(button.Draw());
  MessageBoxParams.bRecapture = false;
  EXPECT_EQ(mgr->GetSurfaceCount(), before + 1);
  button.Reset();
  EXPECT_EQ(button.GetSavedBackground(), nullptr);
  EXPECT_EQ(mgr->GetSurfaceCount(), before);

  CDialogCheckBox box;
  ASSERT_TRUE(box.InitImageByName(2, 300, 100, 1, 2, &engine, "GAME_CHECKBOXES", -1, 0x80));
  box.AddFlags(QORGUI_HOVERED);
  ASSERT_TRUE(box.Draw());
  EXPECT_EQ(ReadPixel(Work(), 300, 100), 0x000001u) << "no hover frame";
  // A ticked box uses frame 2, which for a button is the pressed frame. Disabled gives frame 3
  // whether ticked or not, so a disabled box looks the same in both states.
  ASSERT_TRUE(box.SetState(1));
  ASSERT_TRUE(box.Draw());
  EXPECT_EQ(ReadPixel(Work(), 300, 100), 0x000002u);
  box.AddFlags(QORGUI_DISABLED);
  ASSERT_TRUE(box.Draw());
  EXPECT_EQ(ReadPixel(Work(), 300, 100), 0x000003u);

  CDialogSlider slider;
  ASSERT_TRUE(slider.InitImageByName(3, -1, -1, -1, &engine, "GAME_SLIDERS", 400, 200, 600, 200, 0, 100, 50, 500, 200,
                                     true, nullptr, -1, 0));
  ASSERT_TRUE(slider.Draw());
  // x = 420 is on the track but clear of the knob, so it shows frame 2. The knob, frame 1, is
  // drawn over the track and is probed at its own position.
  EXPECT_EQ(ReadPixel(Work(), 420, 200), 0x0000A2u);
  EXPECT_EQ(ReadPixel(Work(), slider.GetKnobX(), 200), 0x0000A1u);
  // draw is a local object, so the global pointer has to be cleared before the test ends.
  MessageBoxParams.pCurrentDraw = nullptr;
  EXPECT_FALSE(slider.Draw());
  draw.End();
}

TEST_F(DialogScreen, ButtonAndCheckBoxFramesWhilePressedAndBlinking) {
  CZuvEngine& engine = GetZuvEngine();
  MakeSet("GAME_CHECKBOXES", 1, 20, 20, 0x000001);
  MakeSet("GAME_CHECKBOXES", 2, 20, 20, 0x000002);
  MakeSet("GAME_CHECKBOXES", 3, 20, 20, 0x000003);
  MakeSet("GAME_CHECKBOXES", 4, 20, 20, 0x000004);
  CDialogButton button;
  ASSERT_TRUE(button.InitImageByName(1, 200, 100, 42032, &engine, "GAME_BUTTONS_OK", -1, 0x280));
  CDialogCheckBox box;
  ASSERT_TRUE(box.InitImageByName(2, 300, 100, 1, 2, &engine, "GAME_CHECKBOXES", -1, 0x80));
  EXPECT_EQ(button.GetDialogFrame(), 1);
  EXPECT_EQ(box.GetDialogFrame(), 1);

  // The blink phase alternates 4 and 1 while its time runs.
  button.StartBlink(1000, 100);
  box.StartBlink(1000, 100);
  std::vector<int> buttonFrames, boxFrames;
  // The blink was started with a length of 1000 and a step of 100. Each round moves the clock by
  // one step and calls Update, which flips the frame: 4 at 100, 1 at 200, 4 at 300, 1 at 400.
  for (int i = 0; i < 4; ++i) {
    qwin::AdvanceVirtualClock(100);
    button.Update();
    box.Update();
    buttonFrames.push_back(button.GetDialogFrame());
    boxFrames.push_back(box.GetDialogFrame());
  }
  EXPECT_EQ(buttonFrames, (std::vector<int>{4, 1, 4, 1}));
  EXPECT_EQ(boxFrames, (std::vector<int>{4, 1, 4, 1}));
  // At 500 of 1000 the blink is still running, so the zero after the press comes from the press
  // and not from time running out.
  qwin::AdvanceVirtualClock(100);
  button.Update();
  ASSERT_NE(button.GetBlinkTime(), 0);

  // A press shows frame 2 and stops the blink; release goes back to 1.
  button.OnLButtonDown(MK_LBUTTON, 0, 0);
  EXPECT_EQ(button.GetDialogFrame(), 2);
  EXPECT_EQ(button.GetBlinkTime(), 0);
  // Losing the capture counts as a release. The frame returns to 1, and the blink that the press
  // stopped does not resume.
  button.OnCapture(false);
  EXPECT_EQ(button.GetDialogFrame(), 1);
  // Disabled wins over everything.
  button.OnLButtonDown(MK_LBUTTON, 0, 0);
  button.AddFlags(QORGUI_DISABLED);
  EXPECT_EQ(button.GetDialogFrame(), 3);
  box.AddFlags(QORGUI_DISABLED);
  EXPECT_EQ(box.GetDialogFrame(), 3);
}

TEST_F(DialogScreen, FullScreenPresentShowsTheDirtyRectangleOnly) {
  // The states and the dialog copies are dropped before the engine they depend on, and then the
  // engine comes back in full-screen mode.
  GetGameStateMgr().Term();
  CMessageBoxDraw::TermStatics();
  GetZuvEngine().Term();
  ASSERT_TRUE(StartEngine(32, kFull));
  CDisplay* display = GetZuvEngine().GetDisplay();
  CDirSurf* front = display->GetFront()->GetSurface();
  ASSERT_NE(front, nullptr);
  CMessageBoxDraw draw;
  ASSERT_TRUE(draw.Begin(&GetZuvEngine(), false, false, false));
  // Blue on the front page and green on the work page make each presented pixel visible. Inside
  // 100 to 200 the front turns green, while (50, 50) and (250, 150) stay blue.
  front->Fill(0x0000FF);
  Work()->Fill(0x00FF00);
  draw.SetPresentRect(false, 100, 100, 200, 200);
  ASSERT_TRUE(draw.Present(true));
  EXPECT_EQ(ReadPixel(front, 150, 150), 0x00FF00u);
  EXPECT_EQ(ReadPixel(front, 50, 50), 0x0000FFu);
  EXPECT_EQ(ReadPixel(front, 250, 150), 0x0000FFu);
  // A rectangle with a value below 1 means the whole page.
  draw.SetPresentRect(false, 0, 100, 200, 200);
  ASSERT_TRUE(draw.Present(true));
  EXPECT_EQ(ReadPixel(front, 50, 50), 0x00FF00u);
  EXPECT_EQ(ReadPixel(front, 1000, 700), 0x00FF00u);
  draw.End();
}

TEST_F(DialogScreen, StringTableBody) {
  static const char table[] = "42=Saved game is damaged\n";
  // The size leaves out the terminating zero, so the resource holds just the text line that maps
  // 42 to its string.
  qwin::AddResource("STRINGS", "STRTABLE", table, sizeof table - 1);
  ASSERT_TRUE(ShowMessageBoxStringId(8, "GAME_MESSAGEBOXHEADERS_DEFAULT", 42, 42032, 0, 0, 0, true, 16, true));
  EXPECT_STREQ(MessageBoxParams.sBody, "Saved game is damaged");
  EXPECT_TRUE(MessageBoxParams.bHeaderIsImage);
  EXPECT_STREQ(MessageBoxParams.sHeader, "GAME_MESSAGEBOXHEADERS_DEFAULT");  // picture keys keep their case
  ASSERT_TRUE(Close(42032));
  // Id 43 is not in the table. The box still opens, with an empty body, so a missing string does
  // not swallow the message.
  ASSERT_TRUE(ShowMessageBoxStringId(9, "GAME_MESSAGEBOXHEADERS_DEFAULT", 43, 42032, 0, 0, 0, true, 16, true));
  EXPECT_STREQ(MessageBoxParams.sBody, "");
  ASSERT_TRUE(Close(42032));
}

// ---- The shared copies ----

int g_nMade = 0;
// Names the call that fails, counted from 1. As g_nMade is at least 1 when compared, 0 lets every
// call through.
int g_nFailAt = 0;
// Overrides the depth that was asked for, with 0 meaning no override. It lets a test plant copies
// that do not match the display.
int g_nDepth = 0;
// Stands in for the normal surface maker to count calls and fail a chosen one. The count runs on
// between uses, so a test sets g_nMade to 0 before each attempt.
CDirSurf* CountingMaker(CDirectDrawMgr* pMgr, int w, int h, int nDepth, LONG nKey) {
  if (++g_nMade == g_nFailAt) return nullptr;
  return pMgr->CreateSurface(w, h, g_nDepth ? g_nDepth : nDepth, 0, nKey);
}

TEST_F(DialogScreen, CopiesFollowTheDepthAndFailTogether) {
  CZuvEngine& engine = GetZuvEngine();
  CDirectDrawMgr* mgr = engine.GetDirectDrawMgr();
  CMessageBoxDraw::TermStatics();
  const size_t surfaces = mgr->GetSurfaceCount();

  // Made at another depth: the next Begin makes all three again.
  g_nMade = 0, g_nFailAt = 0, g_nDepth = 16;
  CMessageBoxDraw::SetCopySurfaceMaker(CountingMaker);
  ASSERT_TRUE(CMessageBoxDraw::InitStatics(&engine));
  EXPECT_EQ(CMessageBoxDraw::GetCopy(0)->GetBitsPerPixel(), 16);
  g_nDepth = 0;
  CMessageBoxDraw draw;
  ASSERT_TRUE(draw.Begin(&engine, true, true, false));
  for (int i = 0; i < CMessageBoxDraw::COPY_COUNT; ++i) EXPECT_EQ(CMessageBoxDraw::GetCopy(i)->GetBitsPerPixel(), 32);
  // Three more than at the start and not six, so the 16-bit copies were released when the 32-bit
  // ones were made.
  EXPECT_EQ(mgr->GetSurfaceCount(), surfaces + 3);
  draw.End();

  // A failure on the second leaves none.
  CMessageBoxDraw::TermStatics();
  EXPECT_EQ(mgr->GetSurfaceCount(), surfaces);
  // The first copy succeeds and the second fails. The surface count afterwards shows that the
  // first was given back as well.
  g_nMade = 0, g_nFailAt = 2;
  EXPECT_FALSE(CMessageBoxDraw::InitStatics(&engine));
  for (int i = 0; i < CMessageBoxDraw::COPY_COUNT; ++i) EXPECT_EQ(CMessageBoxDraw::GetCopy(i), nullptr);
  EXPECT_EQ(mgr->GetSurfaceCount(), surfaces);
  // Begin tries to make the copies again. Without this reset the count would go on from 2 to 3,
  // miss the failing call and let Begin succeed.
  g_nMade = 0;
  EXPECT_FALSE(draw.Begin(&engine, true, true, false));
  EXPECT_FALSE(draw.DrawSurface(0, 0, Back(), false));
  CMessageBoxDraw::SetCopySurfaceMaker(nullptr);

  // After a display-mode change the old copies are forgotten and made anew.
  ASSERT_TRUE(CMessageBoxDraw::InitStatics(&engine));
  GetGameStateMgr().Term();
  engine.Term();
  ASSERT_TRUE(StartEngine(16, kFull));
  ASSERT_TRUE(CMessageBoxDraw::ResetStatics(&engine));
  for (int i = 0; i < CMessageBoxDraw::COPY_COUNT; ++i) EXPECT_EQ(CMessageBoxDraw::GetCopy(i)->GetBitsPerPixel(), 16);
}

TEST_F(DialogScreen, StartUpMakesTheCopiesAfresh) {
  // A second start in one run: the copies of the first went with its display.
  CZuvEngine& engine = GetZuvEngine();
  ASSERT_TRUE(CMessageBoxDraw::InitStatics(&engine));
  GetGameStateMgr().Term();
  engine.Term();
  ASSERT_TRUE(StartEngine(32, kWindowed));
  // Counted on the restarted engine before any copies exist on it, so the three added by
  // ResetStatics stand out.
  const size_t surfaces = engine.GetDirectDrawMgr()->GetSurfaceCount();
  CMessageBoxDraw::ResetStatics(&engine);
  for (int i = 0; i < CMessageBoxDraw::COPY_COUNT; ++i) ASSERT_NE(CMessageBoxDraw::GetCopy(i), nullptr);
  EXPECT_EQ(engine.GetDirectDrawMgr()->GetSurfaceCount(), surfaces + 3);
  // The state manager was terminated along with the first run, so it needs Init and a title state
  // before a box can be pushed.
  GetGameStateMgr().Init(nullptr);
  ASSERT_TRUE(GetGameStateMgr().SetState(STATE_TITLE, 0, 0, GAMESTATE_NO_LOAD));
  ASSERT_TRUE(ShowOkMessageText("Second run", true, 3));
  EXPECT_TRUE(Close(42032));
}

// Uses a compositor without a box to check what it accepts. Before a successful Begin and after
// End it refuses to draw, and a Begin without an engine fails.
TEST_F(DialogScreen, CompositorRules) {
  CMessageBoxDraw draw;
  EXPECT_FALSE(draw.Present(true));
  EXPECT_FALSE(draw.DrawText(nullptr, "x", 0, 0, 10, 10, 10, 0, 0, nullptr, &text, 255, 0));
  EXPECT_FALSE(draw.Begin(nullptr, true, false, false));
  ASSERT_TRUE(draw.Begin(&GetZuvEngine(), false, false, false));
  EXPECT_EQ(draw.GetTarget(), Work());
  // A dirty rectangle is kept only when flip is off and all four edges are at least 1. A single
  // edge of 0 or -1, or a flip, falls back to the whole page.
  struct Rect {
    bool flip;
    int l, t, r, b;
    bool dirty;
  } rects[] = {{false, 1, 1, 10, 10, true},
               {false, 0, 1, 10, 10, false},
               {false, 5, 5, 10, -1, false},
               {true, 1, 1, 10, 10, false}};
  for (const Rect& r : rects) {
    draw.SetPresentRect(r.flip, r.l, r.t, r.r, r.b);
    EXPECT_EQ(draw.HasDirtyRect(), r.dirty);
  }
  CImageSet* set = GetGameImageMgr()->FindSet("GAME_BUTTONS_OK");
  EXPECT_FALSE(draw.DrawFrame(0, 0, set, 9));
  EXPECT_FALSE(draw.DrawFrame(0, 0, nullptr, 1));
  Work()->Fill(0);
  ASSERT_TRUE(draw.DrawFrameCentered(200, 100, set, 1));
  // A frame of 100 x 36 centred on (200, 100) starts at 200 - 50 = 150 and 100 - 18 = 82. The
  // pixel one to the left must still be black, which pins the rounding exactly.
  EXPECT_EQ(ReadPixel(Work(), 150, 82), kOkNormal);
  EXPECT_EQ(ReadPixel(Work(), 149, 82), 0u);
  EXPECT_TRUE(draw.HasDrawn());
  EXPECT_TRUE(draw.Present(false));
  // Present copies the work page onward and clears the drawn mark, so HasDrawn tells whether
  // anything was drawn since the last one.
  EXPECT_FALSE(draw.HasDrawn());
  EXPECT_EQ(ReadPixel(Back(), 150, 82), kOkNormal);
  draw.End();
  EXPECT_FALSE(draw.DrawFrame(0, 0, set, 1));
}

}  // namespace
