// The framework end to end: an engine with all its parts, one archive of
// images, sounds and animations, sprites run and drawn into presented frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"
#include "platform/ddraw/ddraw.h"
#include "tests/support/Guards.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/OggFile.h"
#include "tests/support/RezBuilder.h"
#include "tests/support/Shot.h"
#include "tests/zuv32/libs/World/WorldWriter.h"
#include "tools/anic/AniCompiler.h"
#include "zuv32/libs/Ani/Ani.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/DSndMgr/DSndMgr.h"
#include "zuv32/libs/Parts/EngineParts.h"
#include "zuv32/libs/QorGui/QorGuiImage.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Sprites/DrawList.h"
#include "zuv32/libs/Sprites/Logic.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Sprites/SpriteNum.h"
#include "zuv32/libs/World/TileWorld.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"
#include "zuv32/libs/Zuv/PaletteMgr.h"

namespace {

using imgfix::Rgba;

constexpr DWORD kFull = 0x1080 | ENGINE_FLAG_SHADOWS;
// Differs from kFull in the windowed flag alone.
constexpr DWORD kWindowed = kFull | ENGINE_FLAG_WINDOWED;
// Three of these steps make up one 60 ms frame of the test animation; the frame counts in the
// tests rest on that.
constexpr int kFrameMs = 20;

// The box animation's three frames and the digits 0-9, all distinct.
constexpr Rgba kBox[3] = {{220, 30, 30, 255}, {30, 200, 40, 255}, {40, 60, 230, 255}};
// Neighbouring digits differ by 20 in red and in green, more than the 9 that Near forgives, so a
// wrong digit cannot pass. Digit 7 is 180, 100, 176.
Rgba DigitColour(int d) { return Rgba{uint8_t(40 + 20 * d), uint8_t(240 - 20 * d), uint8_t(120 + 8 * d), 255}; }
constexpr int kBoxX = 200, kBoxY = 200, kNumX = 400, kNumY = 300;
// Digits start 12 pixels apart, at x = 400, 412, 424 and so on.
constexpr int kDigitW = 10, kDigitH = 14, kDigitSpacing = 2;

// One solid colour without alpha, so any pixel of the picture identifies it. The bytes are
// returned as a string because that is how the archive items hold them.
std::string Png(int w, int h, Rgba c) {
  const auto v = imgfix::EncodePng(imgfix::Picture{w, h, std::vector<Rgba>(size_t(w) * h, c)}, imgfix::PngKind::Rgb);
  return std::string(v.begin(), v.end());
}

// Takes three-letter extensions, as the length is fixed at 3.
uint32_t TypeOf(const char* ext) {
  uint32_t t = 0;
  CRezMgr::ExtensionToType(ext, 3, &t);
  return t;
}

// GAME/IMAGES/BOX (three frames) and DIGITS (0-9), GAME/SOUNDS/CLICK,
// GAME/ANIS/BLINK (first frame, next with the click, next and stop).
const std::string& Archive() {
  // Built on first use and kept for the whole run, so the tests can open it in memory without a
  // copy of their own.
  static const std::string bytes = [] {
    const uint32_t png = TypeOf("PNG");
    RezBuilder::Dir box{"BOX", {}, {}};
    // Names count from 1 and colours from 0: BOX_1 has kBox[0].
    for (int i = 0; i < 3; ++i) box.items.emplace_back("BOX_" + std::to_string(i + 1), png, Png(40, 40, kBox[i]));
    RezBuilder::Dir digits{"DIGITS", {}, {}};
    // Digit names count from 0, so the frame number equals the digit shown.
    for (int d = 0; d < 10; ++d)
      digits.items.emplace_back("DIGIT" + std::to_string(d), png, Png(kDigitW, kDigitH, DigitColour(d)));
    RezBuilder::Dir images{"IMAGES", {}, {box, digits}};
    const std::vector<uint8_t> tone = OggTone(22050, 0.4, "17640", {0.8});
    RezBuilder::Dir sounds{"SOUNDS", {{"CLICK", kRezTypeOgg, std::string(tone.begin(), tone.end())}}, {}};
    std::vector<uint8_t> ani;
    std::string error;
    // Each frame lasts 60 ms, and just the second names a sound, so a click tells that the
    // animation has reached it.
    const bool ok = anic::CompileAni(
        "images GAME_BOX\n"
        "frame image=4 dur=60\n"
        "frame image=1 dur=60 sounds=GAME_CLICK\n"
        "frame image=1 dur=60 loop=9\n",
        &ani, &error);
    // EXPECT, because ASSERT needs a function that returns void and this one returns the archive.
    EXPECT_TRUE(ok) << error;
    RezBuilder::Dir anis{"ANIS", {{"BLINK", kRezTypeAni, std::string(ani.begin(), ani.end())}}, {}};
    // Folders are built from the inside out. Their names joined by underscores form the paths the
    // tests use, such as GAME_IMAGES.
    RezBuilder::Dir game{"GAME", {}, {images, sounds, anis}};
    RezBuilder::Dir root{"", {}, {game}};
    return RezBuilder().Build(root);
  }();
  return bytes;
}

LRESULT TestProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

HWND MakeWindow() {
  // The window class is registered once per process, as a second registration under the same name
  // would fail. If the first one fails, later calls return null too.
  static const bool registered = [] {
    WNDCLASS wc = {};
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = "PartsTest";
    return RegisterClass(&wc) != 0;
  }();
  if (!registered) return nullptr;
  HWND h =
      CreateWindowEx(0, "PartsTest", "Parts", WS_OVERLAPPEDWINDOW, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(h, SW_SHOW);
  return h;
}

// Steps the sprite's animation by the frame's time step.
int AniLogic(CSprite* p) {
  // The cast gives null for a sprite without a player or with one of another type, and the sprite
  // is then left as it is. A negative time step counts as zero.
  if (auto* player = dynamic_cast<CAniPlayer*>(p->m_pAniPlayer.get()))
    player->Update(static_cast<DWORD>(std::max(0, CSpriteMgr::GetTimeStep())));
  return 0;
}

// One colour of the presented frame, read through its pixel masks.
Rgba FrontPixel(int x, int y) {
  IDirectDrawSurface* p = qwin::DDrawCurrentPrimary();
  // Without a primary surface the result is a default colour.
  if (!p) return {};
  const qwin::DDrawSurfaceData* d = p->Data();
  const int bytes = d->bitsPerPixel / 8;
  uint32_t v = 0;
  // Copies just the pixel's own bytes into the low end of v, which suits a little-endian machine;
  // a 16-bit pixel leaves the upper half zero.
  std::memcpy(&v, d->bits + size_t(y) * d->pitch + size_t(x) * bytes, bytes);
  // Shifts the channel down to bit 0 and scales it to 0..255. With a green mask of 0x7E0 the shift
  // is 5 and the maximum 63, so a stored 30 reads as 30 * 255 / 63 = 121. A zero mask has to
  // return early, or the search for its lowest bit would not end.
  auto channel = [v](uint32_t mask) -> uint8_t {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint32_t max = mask >> shift;
    return uint8_t(((v & mask) >> shift) * 255 / max);
  };
  return {channel(d->format.dwRBitMask), channel(d->format.dwGBitMask), channel(d->format.dwBBitMask), 255};
}

// Colours match within what a 16-bit display keeps.
::testing::AssertionResult Near(Rgba got, Rgba want) {
  // Five bits per channel cost a few steps: 47 without its low three bits is 5 of 31 and reads
  // back as 41.
  auto close = [](int a, int b) { return std::abs(a - b) <= 9; };
  if (close(got.r, want.r) && close(got.g, want.g) && close(got.b, want.b)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ") want ("
                                       << int(want.r) << "," << int(want.g) << "," << int(want.b) << ")";
}

bool AnyVoicePlaying(CSoundItem* item) {
  // A missing item, or one without a loaded sound, counts as silent.
  if (!item || !item->GetSound()) return false;
  for (CDSndVoice* v : item->GetSound()->GetVoices())
    if (v->IsPlaying()) return true;
  return false;
}

// Globals, because the progress callback captures nothing and the restore handler takes no
// arguments. SetUp zeroes them for each test.
int g_nProgress = 0;
int g_nRestores = 0;

// Start is Open followed by Load; tests that need the engine before anything is loaded call Open
// or Init themselves. The manager pointers are fetched after Init and go stale with Term.
class PartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qwin::DDrawClearFailures();
    qwin::DDrawSetSixteenBitLayout(565);
    qwin::SetDesktopModeForTests({1024, 768, 32});
    qwin::UseVirtualClock(true);
    // A fixed start time; the audio test subtracts the same 5000 to find its place in the capture.
    qwin::SetVirtualClock(5000);
    hwnd = MakeWindow();
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(rez.OpenMemory(Archive().data(), Archive().size()));
    g_nProgress = 0;
    g_nRestores = 0;
  }
  void TearDown() override {
    // The engine stops while its window and the archive still exist. Some tests have already
    // called Term, so this may be a second call.
    engine.Term();
    RemoveEngineParts(engine);
    // Part factories are static and shared by all engines, so they are emptied to keep one test's
    // setup out of the next.
    for (int i = 0; i < ENGINE_PART_COUNT; ++i) CZuvEngine::SetPartFactory(static_cast<EnginePart>(i), {});
    qwin::UseVirtualClock(false);
    DestroyWindow(hwnd);
  }

  // Installs the parts, starts the engine and loads the archive's GAME folder.
  void Start(int nDepth, DWORD nFlags) {
    Open(nDepth, nFlags);
    // A failed ASSERT leaves Open but not Start; without this check Load would run on null
    // managers.
    if (!HasFatalFailure()) Load();
  }
  void Open(int nDepth, DWORD nFlags) {
    // The factories have to be in place before Init, which creates the parts from them.
    InstallEngineParts(engine);
    ASSERT_TRUE(engine.Init(hwnd, 1024, 768, nDepth, nFlags)) << engine.GetErrorCode();
    images = GetEngineImageMgr(engine);
    sounds = GetEngineSoundMgr(engine);
    anis = GetEngineAniMgr(engine);
    ASSERT_TRUE(images && sounds && anis && GetEngineTileWorld(engine));
  }
  void Load() {
    ASSERT_TRUE(images->SetTransparentColor(255, 0, 255));
    // The decoder comes before the sounds that need it. Its address is handed over, so it has to
    // outlive the sound manager's use of it.
    sounds->RegisterDecoder(&ogg);
    // Counts during the image, sound and animation loads, then is taken off again.
    engine.SetProgressCallback([](CZuvEngine*) { ++g_nProgress; });
    // The prefix and separator are put before the folder name, so BOX becomes GAME_BOX.
    ASSERT_EQ(images->AddImageSetsFromDir(rez.GetDir("GAME_IMAGES"), "GAME", "_"), 2);
    // A disabled sound manager is expected to take in nothing, which is no failure.
    EXPECT_EQ(sounds->AddSoundsFromDir(rez.GetDir("GAME_SOUNDS"), "GAME", "_"), sounds->IsDisabled() ? 0 : 1);
    ASSERT_EQ(anis->AddAnisFromDir(rez.GetDir("GAME_ANIS"), "GAME", "_"), 1);
    engine.SetProgressCallback(nullptr);
    // Registered by name here, so MakeBox can create sprites that run it.
    engine.GetLogicMgr()->RegisterLogic(AniLogic, "TestAniLogic", 0);
    CDisplay* display = engine.GetDisplay();
    CEnginePage work(display->GetWork());
    ASSERT_TRUE(work.HasSurface());
    // Work and back page both start black; otherwise the first frame would be drawn over whatever
    // they held.
    ASSERT_TRUE(work.GetPageSurface()->Fill(0));
    ASSERT_TRUE(display->CopyWorkToBack());
  }

  // Null if the sprite could not be created, which callers check. Load must have run, for both the
  // logic and the animation are looked up by name.
  CSprite* MakeBox() {
    CSprite* box = engine.GetSpriteMgr()->CreateSpriteByLogicName(77, kBoxX, kBoxY, 10, "TestAniLogic", 0);
    if (box) box->SetAni("GAME_BLINK", true);
    return box;
  }

  // One game frame: logics, the draw list, the sprites, then the flip.
  void RunFrame() {
    CDisplay* display = engine.GetDisplay();
    CEnginePage back(display->GetBack()), work(display->GetWork());
    // Logics run before the drawing, so a frame shows the animation state of its own step.
    engine.GetSpriteMgr()->Update(true);
    engine.GetDrawListMgr()->Draw(&back, &work);
    engine.GetSpriteMgr()->Draw(&back);
    display->Flip();
    display->CopyWorkToBack();  // the background under the next frame
    // The clock moves at the end, so the logics, drawing and flip of one frame share the same
    // time.
    qwin::AdvanceVirtualClock(kFrameMs);
  }
  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) RunFrame();
  }

  void ExpectDigits(const std::string& digits) {
    // Samples each digit at its start position. For "4207" that is x = 400, 412, 424 and 436, all
    // at y = 300.
    for (size_t i = 0; i < digits.size(); ++i)
      EXPECT_TRUE(Near(FrontPixel(kNumX + int(i) * (kDigitW + kDigitSpacing), kNumY), DigitColour(digits[i] - '0')))
          << "digit " << i;
  }

  // What losing video memory does to the pictures of a set.
  void WipeFrames(const char* sSet) {
    CImageSet* set = images->FindSet(sSet);
    ASSERT_NE(set, nullptr);
    for (int i = set->GetFirst(); i <= set->GetLast(); ++i) {
      CImageFrame* f = set->GetFrame(i);
      // Numbers in a set may have gaps, so an empty place is skipped.
      if (!f || !f->GetSurface()) continue;
      // A frame may keep a second copy in its shadow surface. Both are cleared, or the picture
      // could come back from the copy without being loaded again.
      for (IDirectDrawSurface* p : {f->GetSurface()->GetSurface(), f->GetSurface()->GetShadow()}) {
        if (!p) continue;
        const qwin::DDrawSurfaceData* d = p->Data();
        std::memset(d->bits, 0, size_t(d->pitch) * size_t(d->height));
      }
    }
  }

  // For a person to look at; no test compares these pictures.
  void SaveFrame(const std::string& name) { WriteFrameShot(name); }

  HWND hwnd = nullptr;
  // Stays open for the whole test, because restoring and reloading read the pictures from it
  // again.
  CRezMgr rez;
  CZuvEngine engine;
  COggVorbisDecoder ogg;
  // These three belong to the engine and are never deleted here.
  CImageMgr* images = nullptr;
  CSoundMgr* sounds = nullptr;
  CAniMgr* anis = nullptr;
};

// The parameter is the display depth in bits.
class PartsDepthTest : public PartsTest, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(PartsDepthTest, SpritesAnimationsNumbersAndSoundsReachTheFrame) {
  const int depth = GetParam();
  // Depth and process id keep runs that happen at the same time from writing to one file.
  const std::string capture =
      testing::TempDir() + "parts_capture_" + std::to_string(depth) + "_" + std::to_string(getpid()) + ".wav";
  std::remove(capture.c_str());
  // Set just around the engine's start, when the sound device opens, so that devices of later
  // tests do not capture.
  setenv("TESSARINE_AUDIO_CAPTURE", capture.c_str(), 1);
  Start(depth, kFull);
  unsetenv("TESSARINE_AUDIO_CAPTURE");
  ASSERT_EQ(engine.GetDisplay()->GetFront()->GetDepth(), depth);
  ASSERT_FALSE(sounds->IsDisabled());
  EXPECT_EQ(g_nProgress, 3 + 1);  // one call per image folder walked, one per sound

  CSprite* box = MakeBox();
  ASSERT_NE(box, nullptr);
  ASSERT_NE(dynamic_cast<CAniPlayer*>(box->m_pAniPlayer.get()), nullptr);
  EXPECT_EQ(box->m_pImageSet, images->FindSet("GAME_BOX"));  // the animation's set
  CSpriteNum* num = CSpriteNum::Create(5, 4207, "GAME_DIGITS", kNumX, kNumY, 20, 0, kDigitSpacing, 0);
  ASSERT_NE(num, nullptr);

  RunFrames(2);
  EXPECT_TRUE(Near(FrontPixel(kBoxX, kBoxY), kBox[0]));
  // The 40 x 40 box covers 180..219 in both directions, so (181, 219) is inside near a corner.
  // Were it placed by its top left corner, this pixel would stay black.
  EXPECT_TRUE(Near(FrontPixel(kBoxX - 19, kBoxY + 19), kBox[0]));  // the hot spot is the centre
  ExpectDigits("4207");
  CSoundItem* click = sounds->FindSound("GAME_CLICK");
  ASSERT_NE(click, nullptr);
  EXPECT_FALSE(AnyVoicePlaying(click));

  // Third step: the animation's second frame, with its sound.
  RunFrames(2);
  // Four frames have run, enough to pass the first 60 ms but not the second.
  EXPECT_TRUE(Near(FrontPixel(kBoxX, kBoxY), kBox[1]));
  EXPECT_TRUE(AnyVoicePlaying(click));
  // Another 120 ms, twice the length of the second frame.
  RunFrames(6);
  EXPECT_TRUE(Near(FrontPixel(kBoxX, kBoxY), kBox[2]));
  RunFrames(6);  // stopped on its last frame
  EXPECT_TRUE(Near(FrontPixel(kBoxX, kBoxY), kBox[2]));

  num->SetValue(93);
  RunFrames(2);
  ExpectDigits("93");
  // x = 424 held the third digit of 4207; it turns black because the empty background is copied
  // under each new frame.
  EXPECT_TRUE(Near(FrontPixel(kNumX + 2 * (kDigitW + kDigitSpacing), kNumY), Rgba{0, 0, 0, 255}))
      << "the old third digit is gone";
  SaveFrame("parts_frame_" + std::to_string(depth) + ".png");

  // A named sound through the manager, then heard in the device's mix.
  qwin::AdvanceVirtualClock(1000);
  const DWORD playedAt = timeGetTime();
  ASSERT_TRUE(sounds->PlayByName("GAME_CLICK"));
  EXPECT_FALSE(sounds->PlayByName("GAME_NOSUCH"));
  // 600 ms in frame-sized steps, longer than the sound, so the capture holds it to the end.
  for (int i = 0; i < 30; ++i) qwin::AdvanceVirtualClock(kFrameMs);
  // The engine ends before the file is read, so the device has finished writing it.
  engine.Term();
  std::ifstream in(capture, std::ios::binary);
  ASSERT_TRUE(in.good()) << capture;
  const std::vector<uint8_t> wav{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(wav.size(), 44u);
  // Loudest sample of the first channel between two times. At 44100 frames per second a
  // millisecond is 44.1 frames, hence 441 / 10; each frame has two 16-bit samples, low byte first,
  // after a 44-byte header. 1000 ms begins at byte 44 + 44100 * 4 = 176444. The loop also stops at
  // the end of the data.
  auto peak = [&](DWORD fromMs, DWORD toMs) {
    int m = 0;
    for (size_t f = size_t(fromMs) * 441 / 10; f < size_t(toMs) * 441 / 10 && 44 + f * 4 + 1 < wav.size(); ++f)
      m = std::max(m, std::abs(int(int16_t(wav[44 + f * 4] | (wav[44 + f * 4 + 1] << 8)))));
    return m;
  };
  const DWORD start = 5000;  // the capture starts with the device
  // 18 frames and the 1000 ms pause put the play at 1360 ms into the capture, so silence is
  // measured from 760 to 1340 ms and the click from 1380 to 1660 ms. The gaps around the play
  // leave room for mixing delay.
  EXPECT_LT(peak(playedAt - start - 600, playedAt - start - 20), 100) << "silence before";
  EXPECT_GT(peak(playedAt - start + 20, playedAt - start + 300), 8000) << "the click is mixed";
}

INSTANTIATE_TEST_SUITE_P(Depths, PartsDepthTest, ::testing::Values(32, 16));

namespace {

// The handler takes no arguments, so the test passes the engine and archive through these before
// installing it.
CZuvEngine* g_pRestoreEngine = nullptr;
CRezMgr* g_pRestoreRez = nullptr;

// As the game's handler: pages first, then the image sets, then the background.
int RestoreAll() {
  // Counted before the check, so failed attempts count too.
  ++g_nRestores;
  CDisplay* display = g_pRestoreEngine->GetDisplay();
  // Without the display's own surfaces there is no point in loading pictures; 0 reports the
  // failure.
  if (!display->CheckSurfaces()) return 0;
  GetEngineImageMgr(*g_pRestoreEngine)->RestoreImageSets(g_pRestoreRez->GetDir("GAME_IMAGES"), "GAME", "_");
  // The work page's contents are lost as well, so the black background has to be painted again.
  display->GetWork()->GetSurface()->Fill(0);
  return 1;
}

}  // namespace

TEST_F(PartsTest, ModeSwitchAndSurfaceLossKeepThePicture) {
  Start(32, kWindowed);
  ASSERT_NE(MakeBox(), nullptr);
  ASSERT_NE(CSpriteNum::Create(5, 1234567, "GAME_DIGITS", kNumX, kNumY, 20, 0, kDigitSpacing, 0), nullptr);
  // 240 ms, past the two 60 ms frames before the last one, where the animation stops. The expected
  // picture is therefore the same however many frames follow.
  RunFrames(12);
  auto expectPicture = [&](const char* sWhen) {
    SCOPED_TRACE(sWhen);
    EXPECT_TRUE(Near(FrontPixel(kBoxX, kBoxY), kBox[2]));
    ExpectDigits("1234567");
  };
  expectPicture("first");

  // Every surface is made again by a switch, so the sets load again.
  auto switchTo = [&](bool bWindowed) {
    // A failed ASSERT leaves just this lambda.
    ASSERT_TRUE(bWindowed ? engine.SwitchToWindowed() : engine.SwitchToFullScreen());
    EXPECT_EQ(engine.IsWindowed(), bWindowed);
    EXPECT_EQ(images->ReloadImageSets(rez.GetDir("GAME_IMAGES"), "GAME", "_"), 2);
    ASSERT_TRUE(engine.GetDisplay()->GetWork()->GetSurface()->Fill(0));
    RunFrames(3);
  };
  switchTo(false);
  expectPicture("full screen");

  // Lost surfaces: the first draw that meets one runs the restore handler.
  g_pRestoreEngine = &engine;
  g_pRestoreRez = &rez;
  engine.SetRestoreHandler(RestoreAll);
  // Marking surfaces as lost may leave their old pixels in memory. Wiping both sets makes sure a
  // right picture comes from the archive and not from leftovers.
  qwin::DDrawLoseAllSurfaces();
  WipeFrames("GAME_BOX");
  WipeFrames("GAME_DIGITS");
  RunFrames(3);
  // At least one, since more than one draw may meet a lost surface.
  EXPECT_GE(g_nRestores, 1);
  expectPicture("restored");
  SaveFrame("parts_frame_restored.png");

  switchTo(true);
  expectPicture("windowed again");
}

TEST_F(PartsTest, InstallingTwiceChangesNothing) {
  // The first of two installs on this engine; Start does the second through Open.
  InstallEngineParts(engine);
  Start(32, kWindowed);
  EXPECT_EQ(GetMainPartsEngine(), &engine);
  CSprite* box = MakeBox();
  ASSERT_NE(box, nullptr);
  EXPECT_NE(box->m_pAniPlayer, nullptr);
  EXPECT_EQ(engine.GetTileWorld(), GetEngineTileWorld(engine));
  // The world link and the tile world have to be one object, not two made by the repeated install.
  EXPECT_EQ(engine.GetWorldLink(), GetEngineTileWorld(engine));
  // A second start of the same engine after Term gets fresh parts that work the same.
  engine.Term();
  // Term drops the parts, so the pointers taken by Open are stale until Start fetches new ones.
  EXPECT_EQ(GetEngineImageMgr(engine), nullptr);
  EXPECT_EQ(engine.GetTileWorld(), nullptr);
  Start(32, kWindowed);
  ASSERT_NE(MakeBox(), nullptr);
  RunFrames(2);
  EXPECT_TRUE(Near(FrontPixel(kBoxX, kBoxY), kBox[0]));
}

TEST_F(PartsTest, SpritesAttachSoundsAndFollowTheFrameClock) {
  Start(32, kWindowed);
  // No animation: its sound frame would play the click too.
  CSprite* box = engine.GetSpriteMgr()->CreateSpriteByLogicName(77, kBoxX, kBoxY, 10, "TestAniLogic", 0);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->AttachObject("GAME_CLICK"));
  // The attached object is the manager's own item, not a copy.
  EXPECT_EQ(box->m_pAttached, static_cast<void*>(sounds->FindSound("GAME_CLICK")));
  EXPECT_FALSE(box->AttachObject("GAME_NONE"));
  EXPECT_FALSE(box->SetAni("GAME_NONE", false));

  // GUI sounds go to the main engine's manager and honour its minimum interval
  // on the frame clock (the sprite manager's last step).
  RunFrame();
  sounds->FindSound("GAME_CLICK")->SetMinInterval(100);
  DWORD step = 0;
  ASSERT_TRUE(CSpriteMgr::GetLastStepTime(&step));
  EXPECT_EQ(QorGuiFrameClock(), step);
  ASSERT_NE(QorGuiGetSoundPlayer(), nullptr);
  EXPECT_TRUE(QorGuiGetSoundPlayer()->PlayByName("GAME_CLICK"));
  qwin::AdvanceVirtualClock(500);  // the clock moves, the frame clock does not
  // Refused although 500 ms have passed and the interval is 100: the frame clock still shows the
  // step of the first play.
  EXPECT_FALSE(QorGuiGetSoundPlayer()->PlayByName("GAME_CLICK"));
  // The new step reads a time 520 ms after the last one, so the interval is over.
  RunFrame();
  EXPECT_TRUE(QorGuiGetSoundPlayer()->PlayByName("GAME_CLICK"));

  // After the engine is gone nothing reaches it.
  engine.Term();
  RemoveEngineParts(engine);
  EXPECT_EQ(GetMainPartsEngine(), nullptr);
  EXPECT_EQ(QorGuiGetSoundPlayer(), nullptr);
  // Create takes no engine and relies on the main one; with that gone it returns null.
  EXPECT_EQ(CSpriteNum::Create(5, 1, "GAME_DIGITS", 0, 0, 0, 0, 0, 0), nullptr);
}

TEST_F(PartsTest, ChildEngineSharesImagesAndAnimations) {
  Start(32, kWindowed);
  CZuvEngine child;
  ASSERT_TRUE(child.InitChild(&engine));
  EXPECT_EQ(GetEngineImageMgr(child), images);
  EXPECT_EQ(GetEngineAniMgr(child), anis);
  ASSERT_NE(GetEngineTileWorld(child), nullptr);
  // Images and animations are shared with the parent, but the tile world is the child's own, so
  // each can hold a different world.
  EXPECT_NE(GetEngineTileWorld(child), GetEngineTileWorld(engine));
  EXPECT_EQ(child.GetTileWorld(), GetEngineTileWorld(child));
  EXPECT_NE(child.FindFrameSet("GAME_BOX"), nullptr);
  EXPECT_NE(child.FindSoundObject("GAME_CLICK"), nullptr);
  CSprite* s = child.GetSpriteMgr()->CreateSpriteByLogicName(9, 50, 50, 0, "TestAniLogic", 0);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->SetAni("GAME_BLINK", true));
  EXPECT_EQ(s->m_pImageSet, images->FindSet("GAME_BOX"));
  // The child ends before its parent, whose managers it borrows.
  child.Term();
  EXPECT_EQ(GetEngineImageMgr(child), nullptr);
  EXPECT_EQ(GetEngineImageMgr(engine), images);  // the parent keeps its parts
}

TEST_F(PartsTest, WithoutSoundEverythingElseRuns) {
  Start(32, kWindowed | ENGINE_FLAG_NO_SOUND);
  EXPECT_EQ(engine.GetSoundDevice(), nullptr);
  EXPECT_TRUE(sounds->IsDisabled());
  EXPECT_FALSE(sounds->PlayByName("GAME_CLICK"));
  // The GUI's player still exists without a device; it just refuses to play.
  EXPECT_FALSE(QorGuiGetSoundPlayer()->PlayByName("GAME_CLICK"));
  ASSERT_NE(MakeBox(), nullptr);
  RunFrames(12);  // the animation's sound frame finds no sound
  EXPECT_TRUE(Near(FrontPixel(kBoxX, kBoxY), kBox[2]));
}

TEST_F(PartsTest, ImageLoadsFollowThePaletteOfAnEightBitDisplay) {
  // The loaders' palette is kept by copy; the one found goes back after.
  const PALETTEENTRY* pFound = GetImageLoaderPalette();
  // Copies the 256 entries up front, because the pointer may not stay valid once the palette
  // changes. With no palette found, null is put back at the end.
  const RestoreGuard palette(
      [kept = pFound ? std::vector<PALETTEENTRY>(pFound, pFound + 256) : std::vector<PALETTEENTRY>()] {
        SetImageLoaderPalette(kept.empty() ? nullptr : kept.data());
      });
  // Open without Load, since Load asserts that both image sets come in, and here they cannot
  // before a palette exists.
  Open(8, kFull);
  ASSERT_EQ(engine.GetDisplay()->GetFront()->GetDepth(), 8);
  SetImageLoaderPalette(nullptr);
  EXPECT_EQ(images->AddImageSetsFromDir(rez.GetDir("GAME_IMAGES"), "GAME", "_"), 0) << "no palette yet";
  BYTE rgb[768] = {};
  // Entry i is the grey i, i, i, so a palette index can be read directly as a brightness.
  for (int i = 0; i < 256; ++i) rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = BYTE(i);
  CPaletteItem* grey = engine.GetPaletteMgr()->AddPaletteFromRGB(rgb, "GREY", 0);
  ASSERT_NE(grey, nullptr);
  // Cleared again, so the palette found below can only have come from Apply.
  SetImageLoaderPalette(nullptr);
  ASSERT_TRUE(grey->Apply());
  const PALETTEENTRY* pal = GetImageLoaderPalette();
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(pal[200].peRed, 200);
  // Pictures loaded now are mapped through it.
  EXPECT_EQ(images->AddImageSetsFromDir(rez.GetDir("GAME_IMAGES"), "GAME", "_"), 2);
  CImageFrame* f = images->FindSet("GAME_DIGITS")->GetFrame(1);
  ASSERT_NE(f, nullptr);
  BYTE* bits = f->GetSurface()->Lock();
  ASSERT_NE(bits, nullptr);
  const Rgba want = DigitColour(1);
  // Digit 1 is 60, 220, 128. The grey with the least squared distance is the mean, 408 / 3 = 136,
  // which is also its index in this palette.
  EXPECT_EQ(bits[0], (want.r + want.g + want.b) / 3) << "the nearest grey";
  f->GetSurface()->Unlock();

  // On a true-colour display the loaders have no display palette.
  engine.Term();
  Start(32, kFull);
  ASSERT_TRUE(engine.GetPaletteMgr()->AddPaletteFromRGB(rgb, "GREY", 0)->Apply());
  EXPECT_EQ(GetImageLoaderPalette(), nullptr);
}

TEST_F(PartsTest, PannedSoundsMeasureTheDisplay) {
  InstallEngineParts(engine);
  // Init is called directly, since Open fixes the display at 1024 x 768 and the sums below need a
  // width of 800.
  ASSERT_TRUE(engine.Init(hwnd, 800, 600, 32, kFull));
  sounds = GetEngineSoundMgr(engine);
  sounds->RegisterDecoder(&ogg);
  ASSERT_EQ(sounds->AddSoundsFromDir(rez.GetDir("GAME_SOUNDS"), "GAME", "_"), 1);
  CSoundItem* click = sounds->FindSound("GAME_CLICK");
  // Plays at x and reads the pan from the last voice in the list. If the play is refused, the
  // starting value of 1 comes back.
  auto panOf = [&](int x) {
    LONG pan = 1;
    if (click->PlayPanned(x)) click->GetSound()->GetVoices().back()->GetBuffer()->GetPan(&pan);
    return pan;
  };
  // No world view: the centre is half of 800, the range a third of it.
  EXPECT_EQ(panOf(600), -CDSndMgr::VolumeTable(100 - 200 * 100 / 266));
  // A world: its view's position is the centre, also at its left edge.
  CWorldWriter writer;
  WorldPlaneSpec plane;
  plane.tilesW = 40;
  writer.planes.push_back(plane);
  const std::vector<uint8_t> world = writer.Body();
  CTileWorld* tiles = GetEngineTileWorld(engine);
  ASSERT_NE(tiles, nullptr);
  ASSERT_TRUE(tiles->LoadFromData(world.data(), world.size()));
  ASSERT_NE(tiles->GetMainPlane(), nullptr);
  // A view at 0 puts x = 600 far beyond the range of 266, so the table index stops at 0. A
  // distance of 100 gives 37 and thus index 63. With the view at 700 and x = 400 the sound lies
  // 300 to the left, also out of range, and the sign turns round.
  const struct {
    float viewX;
    int x;
    LONG pan;
  } cases[] = {{0, 600, -CDSndMgr::VolumeTable(0)},
               {600, 600, 0},
               {500, 600, -CDSndMgr::VolumeTable(100 - 37)},
               {700, 400, CDSndMgr::VolumeTable(100 - 100)}};
  for (const auto& c : cases) {
    // The view has to move before the play, because the pan is worked out when the sound starts.
    tiles->GetMainPlane()->SetPosition(c.viewX, 0);
    EXPECT_EQ(panOf(c.x), c.pan) << c.viewX;
  }
}
