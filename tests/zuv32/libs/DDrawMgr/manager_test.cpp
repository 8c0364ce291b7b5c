/*
 * Checks the DirectDraw manager's life cycle and the global state around it: mode sorting,
 * creation with injected failures, pixel layout, surface ownership, error reports and the choice
 * of blitter. The tests that need a manager run on the shared fixture or on local managers, while
 * the sorting and blitter tests call static or free functions directly. Much of the state is
 * process-wide, such as the current manager, the debug sink, the report switches and the blit
 * level, so the tests reset it before or after use.
 */
#include <string>
#include <vector>

#include "ddrawmgr_fixture.h"
#include "zuv32/libs/DDrawMgr/PixelLayout.h"
#include "zuv32/libs/Util/QorLog.h"

namespace {

struct CaptureSink : CQorLogSink {
  std::string text;
  void Write(const char* s) override { text += s; }
};

DDSURFACEDESC ModeDesc(int w, int h, int bpp) {
  DDSURFACEDESC d = {};
  d.dwWidth = w;
  d.dwHeight = h;
  d.ddpfPixelFormat.dwRGBBitCount = bpp;
  return d;
}

// Width decides first, then height, then depth: in the second case 1024x600 comes before 1024x768,
// and the two 1024x768 modes are ordered 8 before 32 bits. The empty case checks that sorting no
// modes is accepted.
TEST(ModeSort, AscendingByWidthHeightDepth) {
  struct Case {
    std::vector<std::array<int, 3>> in, out;
  };
  const Case cases[] = {
      {{{800, 600, 16}, {640, 480, 32}, {640, 480, 16}}, {{640, 480, 16}, {640, 480, 32}, {800, 600, 16}}},
      {{{1024, 768, 32}, {1024, 600, 8}, {1024, 768, 8}, {640, 480, 8}},
       {{640, 480, 8}, {1024, 600, 8}, {1024, 768, 8}, {1024, 768, 32}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<DDSURFACEDESC> modes;
    for (auto& m : c.in) modes.push_back(ModeDesc(m[0], m[1], m[2]));
    CDirectDrawMgr::SortDisplayModes(modes);
    ASSERT_EQ(modes.size(), c.out.size());
    for (size_t i = 0; i < modes.size(); ++i) {
      EXPECT_EQ(modes[i].dwWidth, static_cast<DWORD>(c.out[i][0]));
      EXPECT_EQ(modes[i].dwHeight, static_cast<DWORD>(c.out[i][1]));
      EXPECT_EQ(modes[i].ddpfPixelFormat.dwRGBBitCount, static_cast<DWORD>(c.out[i][2]));
    }
  }
}

class ManagerTest : public DDrawMgrFixture {};

TEST_F(ManagerTest, CreateWithEachInjectedFailure) {
  struct Case {
    qwin::DDrawFail point;
    int width, depth;
    int code;
  };
  const Case cases[] = {
      {qwin::DDrawFail::Create, 1024, 32, DDMGR_ERR_CREATE},
      {qwin::DDrawFail::QueryInterface, 1024, 32, DDMGR_ERR_INTERFACE},
      {qwin::DDrawFail::CooperativeLevel, 1024, 32, DDMGR_ERR_COOPLEVEL},
      {qwin::DDrawFail::DisplayMode, 1024, 32, DDMGR_ERR_DISPLAYMODE},
  };
  qwin::SetDesktopModeForTests({1024, 768, 32});
  for (const Case& c : cases) {
    // A new manager for each row, because the first error code sticks to the object and would hide
    // the next row's code.
    CDirectDrawMgr m;
    qwin::DDrawClearFailures();
    // Only the display mode failure is tied to a depth; the other points take 0.
    qwin::DDrawInjectFailure(c.point, c.point == qwin::DDrawFail::DisplayMode ? c.depth : 0);
    DWORD coop = DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE;
    EXPECT_FALSE(m.Create(TestWindow(), nullptr, c.width, 768, c.depth, coop));
    EXPECT_EQ(m.GetErrorCode(), c.code);
    // A later failure keeps the first code.
    qwin::DDrawClearFailures();
    qwin::DDrawInjectFailure(qwin::DDrawFail::CooperativeLevel);
    m.Term(true);
    // Fails at the cooperative level this time, yet the code from the first attempt must still be
    // there, so neither Term nor a second Create clears it. For the DisplayMode row that means
    // DDMGR_ERR_DISPLAYMODE, not DDMGR_ERR_COOPLEVEL.
    EXPECT_FALSE(m.Create(TestWindow(), nullptr, c.width, 768, c.depth, coop));
    EXPECT_EQ(m.GetErrorCode(), c.code);
    m.Term(true);
  }
  // The depth filter: a 32-bit mode fails while 16 bits work.
  qwin::DDrawClearFailures();
  qwin::DDrawInjectFailure(qwin::DDrawFail::DisplayMode, 32);
  CDirectDrawMgr m;
  EXPECT_TRUE(m.Create(TestWindow(), nullptr, 1024, 768, 16, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
  EXPECT_EQ(m.GetDisplayDepth(), 16);
  EXPECT_EQ(m.GetErrorCode(), 0);
  EXPECT_EQ(CDirectDrawMgr::GetCurrent(), &m);
  m.Term(true);
  // Term must withdraw the manager from the static pointer, or callers of GetCurrent would reach a
  // manager that has been shut down.
  EXPECT_EQ(CDirectDrawMgr::GetCurrent(), nullptr);
}

TEST_F(ManagerTest, WindowedCreateKeepsModeAndCreatesAgainAfterTerm) {
  Open(16);
  EXPECT_EQ(mgr.GetDisplayDepth(), 16);
  EXPECT_TRUE(mgr.NeedsClipper());
  ASSERT_FALSE(mgr.GetDisplayModes().empty());
  const auto& modes = mgr.GetDisplayModes();
  // Compares neighbouring widths only; equal widths are allowed because modes can differ in height
  // or depth alone.
  for (size_t i = 1; i < modes.size(); ++i) EXPECT_LE(modes[i - 1].dwWidth, modes[i].dwWidth);
  mgr.Term(true);
  EXPECT_TRUE(mgr.Create(TestWindow(), nullptr, 0, 0, 0, DDSCL_NORMAL));
  EXPECT_EQ(CDirectDrawMgr::GetCurrent(), &mgr);
}

TEST_F(ManagerTest, ReadDisplayFormatFor565555And888) {
  struct Case {
    int depth, layout;
    CPixelLayout want;
  };
  // Each row lists the red, green and blue shifts, then the losses, which are the bits dropped
  // from an 8-bit channel. In 565 green keeps 6 bits and loses 2, while red starts at bit 11; in
  // 555 green keeps 5 and loses 3, so red moves down to bit 10. At 32 bits nothing is lost.
  const Case cases[] = {
      {16, 565, {11, 5, 0, 3, 2, 3}},
      {16, 555, {10, 5, 0, 3, 3, 3}},
      {32, 565, {16, 8, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Open(c.depth, c.layout);
    const CPixelLayout& L = DisplayLayout();
    EXPECT_EQ(L.nRedShift, c.want.nRedShift);
    EXPECT_EQ(L.nGreenShift, c.want.nGreenShift);
    EXPECT_EQ(L.nBlueShift, c.want.nBlueShift);
    EXPECT_EQ(L.nRedLoss, c.want.nRedLoss);
    EXPECT_EQ(L.nGreenLoss, c.want.nGreenLoss);
    EXPECT_EQ(L.nBlueLoss, c.want.nBlueLoss);
    // Shuts the manager down so the next row's Open can create it again at another depth.
    mgr.Term(true);
  }
}

TEST_F(ManagerTest, SurfacesBelongToTheManager) {
  Open(32);
  CDirSurf* a = Surface(10, 10);
  CDirSurf* b = mgr.CreateSysMemSurface(4, 4, 0, 0, -1);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(b->IsInSystemMemory());
  EXPECT_TRUE(a->IsInVideoMemory());
  EXPECT_EQ(mgr.GetSurfaceCount(), 2u);
  // The manager destroys the surface and drops it from its count, so the pointer must not be used
  // afterwards.
  mgr.DeleteSurface(a);
  EXPECT_EQ(mgr.GetSurfaceCount(), 1u);
  // A zero width is refused with null instead of giving an empty surface.
  EXPECT_EQ(mgr.CreateSurface(0, 5, 0, 0, -1), nullptr);
  mgr.DeleteAllSurfaces();
  EXPECT_EQ(mgr.GetSurfaceCount(), 0u);
}

TEST_F(ManagerTest, RestoreHandlerAndReporter) {
  CaptureSink sink;
  QorSetDebugSink(&sink);
  // Relies on no handler being set, which the fixture's TearDown ensures after each test; the call
  // then logs a warning and returns 0.
  EXPECT_EQ(CDirectDrawMgr::CallSurfaceRestoreHandler(), 0);
  EXPECT_EQ(sink.text, "WARNING - Surface(s) lost but no restore handler is available\n");
  sink.text.clear();
  CDirectDrawMgr::SetSurfaceRestoreHandler([] { return 7; });
  EXPECT_EQ(CDirectDrawMgr::CallSurfaceRestoreHandler(), 7);

  // Every switch off: silent.
  ReportDirectDrawError("Ddrawmgr", 160, DDERR_SURFACELOST);
  EXPECT_TRUE(sink.text.empty());
  // A reference to the shared switches, so the flag set here must be turned off again before the
  // test ends.
  auto& sw = GetDirectDrawReportSwitches();
  sw.bDebugLine = true;
  ReportDirectDrawError("Ddrawmgr", 160, DDERR_WRONGMODE);
  ReportDirectDrawError(nullptr, 0, DDERR_SURFACELOST);
  // An unknown code still prints its low 16 bits: 0x12345678 gives 0x5678, which is 22136. The
  // null file name in the call before leaves out the "file, line" prefix.
  ReportDirectDrawError("x", 1, 0x12345678);
  sw.bDebugLine = false;
  // The sink is a local object, so it is detached before it goes out of scope.
  QorSetDebugSink(nullptr);
  EXPECT_EQ(sink.text,
            "Ddrawmgr, line 160: DDERR_WRONGMODE (587) - This surface can not be restored because it was created in "
            "a different mode.\n"
            "DDERR_SURFACELOST (450) - No message\n"
            "x, line 1: Unknown Error Code (22136) - Unknown Error Message\n");
}

// A requested level of 0 or more is capped by the processor: 7 on level 4 gives 4, and 3 on level
// 2 gives 2. From a fresh state both -1 and -2 pick the processor's level.
TEST(BlitterState, SetBlitModeTable) {
  struct Step {
    int cpu;       // pretended processor level
    int arg;       // SetBlitMode argument
    int expected;  // level afterwards
    const char* name;
  };
  // Each row starts from a fresh state (level -3, no blitter).
  const Step steps[] = {
      {4, 7, 4, "SSE2"}, {4, -2, 4, "SSE2"},     {4, -1, 4, "SSE2"}, {4, 0, 0, "386"},
      {4, 2, 2, "MMX"},  {4, 3, 3, "SSE CMOVE"}, {2, 3, 2, "MMX"},   {0, 4, 0, "386"},
  };
  for (const Step& s : steps) {
    // Drops the level left by the previous row, since -2 would otherwise keep it.
    ResetBlitter();
    SetProcessorLevelForTests(s.cpu);
    EXPECT_EQ(GetBlitLevel(), BLITLEVEL_AUTO);
    SetBlitMode(s.arg);
    EXPECT_EQ(GetBlitLevel(), s.expected) << s.arg;
    ASSERT_NE(GetBlitter(), nullptr);
    EXPECT_STREQ(GetBlitter()->Name(), s.name);
    EXPECT_STREQ(GetBlitLevelName(GetBlitLevel()), s.name);
    EXPECT_FALSE(BlitterSupportsDualWrite());
  }
  // A forced level survives later "keep" requests, not a reset.
  ResetBlitter();
  SetProcessorLevelForTests(4);
  SetBlitMode(0);
  // Here -2 keeps the forced 0, whereas the -1 that follows discards it and goes back to the
  // processor's level, 4.
  SetBlitMode(-2);
  EXPECT_EQ(GetBlitLevel(), 0);
  SetBlitMode(-1);
  EXPECT_EQ(GetBlitLevel(), 4);
  ResetBlitter();
  EXPECT_EQ(GetBlitLevel(), -3);
  EXPECT_STREQ(GetBlitLevelName(-3), "Unknown");
  // Ends the pretended level 4; detection must then give a real level, not the -1 passed in.
  SetProcessorLevelForTests(-1);
  EXPECT_GE(DetectProcessorLevel(), 0);
}

}  // namespace
