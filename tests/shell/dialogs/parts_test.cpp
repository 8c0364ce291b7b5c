// The dialog pieces that need no screen: text drawer flags and rectangles,
// text field caret and limits, button table and layout, the debug codes,
// data formats, the string table, web links and the e-mail post.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/openurl.h"
#include "platform/core/resources.h"
#include "platform/core/timeapi.h"
#include "platform/ddraw/ddraw.h"
#include "shell/dialogs/MessageBoxState.h"
#include "shell/dialogs/MessageBoxes.h"
#include "shell/dialogs/TextDrawer.h"
#include "shell/dialogs/TextField.h"
#include "shell/dialogs/WebLinks.h"
#include "shell/gamemgr/CheatCodes.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/saves/SaveGame.h"
#include "shell/text/StringTable.h"
#include "tests/support/Guards.h"
#include "tests/support/StartScreens.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHosts.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/QorText/QorText.h"

namespace {

// Checks the pieces behind the dialogs one by one, replacing what they reach outside themselves
// with recorders: a fake tick counter, a web link host, an e-mail post and a dialog state that
// notes how it was opened. HostGuard installs most of these for the length of a test, and
// registered state makers supply the recording dialog. Timed tests run on a virtual clock, and
// tests that change shared options, message box parameters or link state put them back. Many
// checks are tables of input and expected result, with the borderline values included.
constexpr const char* kFont = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Shared by the text field and web link tests. Time moves only when the code or a test advances
// it, and TearDown hands the real clock back to the tests that follow.
class VirtualClock : public ::testing::Test {
 protected:
  void SetUp() override {
    qwin::UseVirtualClock(true);
    qwin::SetVirtualClock(100000);
  }
  void TearDown() override { qwin::UseVirtualClock(false); }
};

// ---- Text drawer ----

struct FlagCase {
  // Bit 1 centres horizontally, 2 aligns right and neither means left. Bit 4 is the middle and 8
  // the bottom, neither meaning top, but these count only when centreV is false. Bit 0x20 turns
  // wrapping off.
  int align;
  bool centreV, glyph, clip, chars;
  DWORD flags;
};

TEST(TextDrawer, FlagMapping) {
  // Centred is the text system's zero value, so a fully centred drawer yields no flags, while
  // plain left and top each need one. Glyph bounds work the other way round: switching them off
  // sets a flag.
  const FlagCase cases[] = {
      {17, true, true, false, false, 0},                  // the defaults: centred both ways
      {0, true, true, false, false, QORTEXT_ALIGN_LEFT},  // vertical ignored while centring
      {0, false, true, false, false, QORTEXT_ALIGN_LEFT | QORTEXT_ALIGN_TOP},
      {2 | 8, false, true, false, false, QORTEXT_ALIGN_RIGHT | QORTEXT_ALIGN_BOTTOM},
      {1 | 4, false, true, false, false, 0},
      {0x20 | 1, true, true, false, false, QORTEXT_NO_WRAP},
      {1, true, false, false, false, QORTEXT_FONT_BOX_VERTICAL},
      {1, true, true, true, false, QORTEXT_CLIP},
      {1, true, true, false, true, QORTEXT_WRAP_ANYWHERE},
      {2 | 0x20, false, false, true, true,
       QORTEXT_ALIGN_RIGHT | QORTEXT_ALIGN_TOP | QORTEXT_NO_WRAP | QORTEXT_FONT_BOX_VERTICAL | QORTEXT_CLIP |
           QORTEXT_WRAP_ANYWHERE},
  };
  for (const FlagCase& c : cases) {
    CTextDrawer d;
    d.SetAlign(c.align);
    d.SetCenterVertically(c.centreV);
    d.SetGlyphBounds(c.glyph);
    d.SetClipToRect(c.clip);
    d.SetWrapOnChars(c.chars);
    EXPECT_EQ(d.GetTextFlags(), c.flags) << "align " << c.align;
  }
}

TEST(TextDrawer, DefaultsRectangleCutAndUninitialised) {
  CDirectDrawMgr ddm;
  ASSERT_TRUE(ddm.Create(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
  CDirSurf* surf = ddm.CreateSysMemSurface(100, 50, 32, 0, -1);
  ASSERT_NE(surf, nullptr);
  CQorText text;
  ASSERT_TRUE(text.Init(nullptr, nullptr, nullptr, false));
  ASSERT_NE(text.LoadFont(kFont, "Arial", false, 0, true, 0, 1700), nullptr);

  CTextDrawer never;
  EXPECT_FALSE(never.Draw("A"));
  // Init without a surface fails, and the drawer then refuses to draw just as it did before Init.
  EXPECT_FALSE(never.Init(nullptr, &text));
  EXPECT_FALSE(never.Draw("A"));

  CTextDrawer d;
  ASSERT_TRUE(d.Init(surf, &text));
  EXPECT_STREQ(d.GetFace(), "Arial");
  EXPECT_EQ(d.GetSize(), 10);
  EXPECT_EQ(d.GetColor(), RGB(255, 255, 255));
  EXPECT_EQ(d.GetAlign(), 17);
  // With no rectangle set the whole surface is used, its last pixel included: 100 by 50 gives 99
  // and 49.
  RECT r = d.GetDrawRect(0, 0);
  EXPECT_EQ(r.right, 99);
  EXPECT_EQ(r.bottom, 49);
  d.SetRect(-5, -5, 500, 500);
  // The offset is added before the rectangle is cut to the surface: -5 + 10 = 5 and -5 + 20 = 15.
  // Cutting first would have given 10 and 20. The far corner is then limited to 99, 49.
  r = d.GetDrawRect(10, 20);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 15);
  EXPECT_EQ(r.right, 99);
  EXPECT_EQ(r.bottom, 49);
  d.SetSize(20);
  // A rectangle whose bottom lies above its top (the text header of a
  // message box) reaches the text system as it is, which sets it upright.
  for (RECT rc : {RECT{0, 0, 99, 49}, RECT{0, 30, 99, 26}}) {
    SCOPED_TRACE(rc.top);
    d.SetRect(rc.left, rc.top, rc.right, rc.bottom);
    surf->Fill(0);
    EXPECT_TRUE(d.Draw("WW"));
    // Something white-ish reached the surface.
    LONG pitch = 0;
    BYTE* bits = surf->Lock(&pitch);
    ASSERT_NE(bits, nullptr);
    int lit = 0;
    // Samples the second byte of each 4-byte pixel, which is green in the usual 32-bit layout.
    // Rows are stepped by pitch, since a surface row may be longer than 100 * 4 bytes.
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 100; ++x) lit += bits[y * pitch + x * 4 + 1] > 128;
    // Unlocked before the next round fills and draws on the same surface.
    surf->Unlock();
    EXPECT_GT(lit, 20);
  }
  ddm.Term(true);
}

// ---- Text field ----

using TextField = VirtualClock;

TEST_F(TextField, CaretBlinksAndEditsShowIt) {
  CTextField f;
  f.Init(0, 225, 167, 25, 250);
  EXPECT_TRUE(f.IsDirty());
  EXPECT_FALSE(f.Backspace());
  f.SetCaretShown(true);
  // Switching the caret on does not show it yet; the edit that follows does.
  EXPECT_STREQ(f.GetDisplayText(), "");
  ASSERT_TRUE(f.AddChar('A'));
  EXPECT_STREQ(f.GetDisplayText(), "A_");
  // The blink period is 250 ms: nothing changes at 249, and the caret flips on the next
  // millisecond.
  qwin::AdvanceVirtualClock(249);
  f.Update();
  EXPECT_STREQ(f.GetDisplayText(), "A_");
  qwin::AdvanceVirtualClock(1);
  f.Update();
  EXPECT_STREQ(f.GetDisplayText(), "A");
  qwin::AdvanceVirtualClock(250);
  f.Update();
  EXPECT_STREQ(f.GetDisplayText(), "A_");
  f.SetCaretShown(false);
  EXPECT_STREQ(f.GetDisplayText(), "A");
  EXPECT_TRUE(f.Backspace());
  EXPECT_STREQ(f.GetText(), "");
}

TEST_F(TextField, LimitsAndTheClampedMaximum) {
  CTextField f;
  f.Init(0, 0, 0, 3, 250);
  for (char c : std::string("abc")) EXPECT_TRUE(f.AddChar(c));
  f.ToggleCaret();  // caret now in its hidden phase
  EXPECT_FALSE(f.AddChar('d'));
  // A refused character is no edit, so it must not bring the hidden caret back as an accepted one
  // would.
  EXPECT_FALSE(f.IsCaretVisible());
  EXPECT_STREQ(f.GetText(), "abc");

  // These maxima lie at or beyond what the field can hold, and each is clamped to kMaxLength.
  for (int max : {511, 512, 100000}) {
    f.Init(0, 0, 0, max, 250);
    EXPECT_EQ(f.GetMaxLength(), CTextField::kMaxLength);
    f.SetCaretShown(true);
    int added = 0;
    for (int i = 0; i < 600; ++i) added += f.AddChar('x');
    EXPECT_EQ(added, CTextField::kMaxLength);
    // The caret needs one character more than the longest text, so the display text must have room
    // for it.
    EXPECT_EQ(std::string(f.GetDisplayText()).size(), size_t(CTextField::kMaxLength) + 1);
  }
  // A negative maximum behaves as zero: no character is accepted.
  f.Init(0, 0, 0, -4, 250);
  EXPECT_FALSE(f.AddChar('x'));
}

// ---- Button table and layout ----

TEST(DialogButtons, TableLookups) {
  // Table indexes start at 1. Index 0 stands for no button, so unknown commands map to 0, and an
  // index outside the table maps back to command 0.
  EXPECT_EQ(GetDialogButtonIndex(42032), 1);
  EXPECT_EQ(GetDialogButtonIndex(42122), 11);
  EXPECT_EQ(GetDialogButtonIndex(12345), 0);
  EXPECT_EQ(GetDialogButtonIndex(0), 0);
  EXPECT_EQ(GetDialogButtonCommand(3), 42036);
  EXPECT_EQ(GetDialogButtonCommand(12), 0);
  EXPECT_EQ(GetDialogButtonCommand(-1), 0);
  EXPECT_STREQ(GetDialogButtonImageSet(8), "GAME_BUTTONS_DLGSUBMIT");
}

TEST(DialogButtons, LayoutForOneToFour) {
  // The positions work out as button centres in an area from 100 to 600, whose middle is 350. Two
  // buttons of 80 sit 100 apart, leaving a gap of 20. With three, the outer ones keep 30 from the
  // edges: 100 + 30 + 40 = 170 and 600 - 30 - 50 = 520.
  struct Case {
    int n, w1, w3;
    std::vector<int> xs;
  } cases[] = {
      {1, 80, 0, {350}},
      // Symmetric by the first button's width even when the second is wider.
      {2, 80, 0, {300, 400}},
      {3, 80, 100, {170, 350, 520}},
      {4, 80, 80, {116, 272, 428, 584}},
  };
  for (const Case& c : cases) {
    int xs[4] = {};
    ASSERT_TRUE(LayoutDialogButtons(c.n, 100, 500, c.w1, c.w3, xs));
    EXPECT_EQ(std::vector<int>(xs, xs + c.n), c.xs) << c.n << " buttons";
  }
  int xs[4];
  // Counts outside 1 to 4 are refused; the output array has room for four positions only.
  EXPECT_FALSE(LayoutDialogButtons(0, 0, 500, 1, 1, xs));
  EXPECT_FALSE(LayoutDialogButtons(5, 0, 500, 1, 1, xs));
}

TEST(DialogParams, ResetKeepsOnlyTheClickedCommandAndSnapshot) {
  CMessageBoxParams p;
  std::snprintf(p.sHeader, sizeof p.sHeader, "X");
  p.nButton[1] = 4;
  p.nDialogOffsetX = 9;
  p.nBodyFontSize = 30;
  p.bDim = false;
  p.nClickedCommand = 42036;
  // Every field but the clicked command returns to its default. Button slot 0 goes back to 1
  // rather than 0, so a box that sets nothing still has a button.
  p.Reset();
  EXPECT_EQ(p.sHeader[0], 0);
  EXPECT_EQ(p.nButton[0], 1);
  EXPECT_EQ(p.nButton[1], 0);
  EXPECT_EQ(p.nDialogOffsetX, 0);
  EXPECT_EQ(p.nBodyFontSize, 16);
  EXPECT_TRUE(p.bDim);
  EXPECT_EQ(p.nFadeDimLevel, 128);
  EXPECT_EQ(p.nClickedCommand, 42036);
}

// ---- Debug codes ----

DWORD g_nFakeTick = 0;
// Kept at file scope because the recording host writes it and the tests read it. SetUp clears it,
// so each test sees only its own commands.
std::vector<int> g_posted;

// The test's clock; the commands recorded, not posted.
class CRecordingCheatHost : public CCheatCodeHost {
 public:
  DWORD GetTicks() override { return g_nFakeTick; }
  void PostCommand(HWND, int nCommand) override { g_posted.push_back(nCommand); }
};

class CheatCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nFakeTick = 50000;
    g_posted.clear();
    codes.Init(nullptr);
  }
  CRecordingCheatHost host;
  // Declared after the host, so on destruction the guard lets go of it before the host itself is
  // destroyed.
  HostGuard<CCheatCodeHost> hostGuard{GetCheatCodeHost, SetCheatCodeHost, &host};
  // One key every nStep ms; a pause of nPause ms before key nPauseAt.
  int Type(const std::string& s, DWORD nStep = 100, size_t nPauseAt = std::string::npos, DWORD nPause = 0) {
    int last = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      // The clock moves before every key, the first included, so two calls in a row form one
      // steady run unless a pause is asked for. The result is that of the last key, which is 1
      // when it completes a code.
      g_nFakeTick += nStep + (i == nPauseAt ? nPause : 0);
      last = codes.OnChar(static_cast<unsigned char>(s[i]));
    }
    return last;
  }
  CCheatCodes codes;
};

TEST_F(CheatCodes, EntriesAreWellFormed) {
  ASSERT_EQ(codes.GetEntryCount(), CCheatCodes::kBuiltInCount);
  // Listed in table order, so inserting or moving an entry means changing this list. The first two
  // codes share a command. The order also matters for the flag check below: the first nine entries
  // do not count as cheating.
  const int commands[] = {40001, 40001, 44094, 45021, 44095, 44096, 44097, 44098, 44099,
                          42039, 44056, 44204, 44205, 45234, 45242, 45243, 45245, 45246};
  for (int i = 0; i < codes.GetEntryCount(); ++i) {
    const CCheatCodes::Entry& e = codes.GetEntry(i);
    const std::string code = e.sCode;
    EXPECT_GE(code.size(), 5u);
    EXPECT_LE(code.size(), 31u);
    EXPECT_EQ(code.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << code;
    EXPECT_EQ(e.nCommand, commands[i]);
    EXPECT_EQ((e.dwFlags & CCheatCodes::kFlagNotCheating) != 0, i < 9) << code;
    for (int j = 0; j < i; ++j) EXPECT_STRNE(codes.GetEntry(j).sCode, e.sCode);
  }
  // Fills the remaining places, showing that added codes are not checked for duplicates, and then
  // one more is refused.
  for (int i = codes.GetEntryCount(); i < CCheatCodes::kMaxEntries; ++i) EXPECT_TRUE(codes.AddCode("ABCDE", 1, 0));
  EXPECT_FALSE(codes.AddCode("ABCDE", 1, 0));
}

TEST_F(CheatCodes, SteadyTypingPostsAndMarksCheating) {
  EXPECT_EQ(Type("QVMONEY"), 1);
  EXPECT_EQ(g_posted, std::vector<int>{45245});
  EXPECT_TRUE(codes.IsUsed());
  // A match empties the typed run, so the next code starts afresh.
  EXPECT_EQ(codes.GetTypedCount(), 0);
}

TEST_F(CheatCodes, HarmlessCodeLeavesTheFlag) {
  EXPECT_EQ(Type("QVTITLE"), 1);
  EXPECT_EQ(g_posted, std::vector<int>{40001});
  EXPECT_FALSE(codes.IsUsed());
}

TEST_F(CheatCodes, PauseLowerCaseAndGarbageDoNotMatch) {
  EXPECT_NE(Type("QVMONEY", 100, 3, 1900), 1);  // 2 s between two letters
  EXPECT_EQ(Type("qvmoney"), 0);
  // A correct code does not count in the middle of a run: the 150 letters before it belong to the
  // same steady typing. The run stays below 200 characters, so no restart helps it.
  EXPECT_EQ(Type(std::string(150, 'Z') + "QVMONEY"), CCheatCodes::kBuiltInCount);
  EXPECT_TRUE(g_posted.empty());
  EXPECT_FALSE(codes.IsUsed());
  EXPECT_EQ(Type("QV", 100, 0, 2000), 2);  // a long pause starts a new code
}

TEST_F(CheatCodes, MoreThan200CharactersStartAgain) {
  Type(std::string(201, 'Z'));
  // The 201st character is still stored; only the key after it begins a new run, which is why the
  // code that follows matches from its first letter.
  EXPECT_EQ(codes.GetTypedCount(), 201);
  EXPECT_EQ(Type("QVSUPPLIES"), 1);
  EXPECT_EQ(g_posted, std::vector<int>{45246});
  // A long run never grows past what the buffer holds.
  Type(std::string(5000, '9'));
  EXPECT_LE(codes.GetTypedCount(), CCheatCodes::kMaxTyped + 1);
}

TEST_F(CheatCodes, UsedFlagSurvivesASaveAndLoad) {
  Type("QVDEMOLISH");
  ASSERT_TRUE(codes.IsUsed());
  BYTE block[CCheatCodes::kSavedSize];
  // The end pointer bounds the write. With one byte too few Save gives up and returns null;
  // otherwise it returns the position after its data.
  EXPECT_EQ(codes.Save(block, block + sizeof block - 1), nullptr);
  ASSERT_EQ(codes.Save(block, block + sizeof block), block + sizeof block);

  // Sends the flag through a real save file as checkpoint data, then loads it into a second
  // object, so nothing can carry over in memory.
  TempDir dir;
  CSaveFile out;
  ASSERT_TRUE(out.SetCheckpoint(block, sizeof block));
  ASSERT_TRUE(out.SaveToFile(dir.File("cheat.sav"), 1));
  CSaveFile in;
  int mode = 0;
  ASSERT_TRUE(in.LoadFromFile(dir.File("cheat.sav"), mode));
  ASSERT_EQ(in.GetCheckpointLength(), sizeof block);

  CCheatCodes loaded;
  loaded.Init(nullptr);
  EXPECT_FALSE(loaded.IsUsed());
  const BYTE* p = in.GetCheckpoint();
  EXPECT_EQ(loaded.Load(p, p + 3), nullptr);
  EXPECT_EQ(loaded.Load(p, p + in.GetCheckpointLength()), p + 4);
  EXPECT_TRUE(loaded.IsUsed());
  // The non-zero byte is the third one, so the check fails if Load looks at the first byte alone.
  const BYTE other[4] = {0, 0, 7, 0};
  loaded.Load(other, other + 4);
  EXPECT_TRUE(loaded.IsUsed());  // any non-zero value
}

// ---- Formats from data ----

TEST(DataFormats, OnlyTheSingleStringIsSubstituted) {
  // The formats come from data, and a stray conversion would read arguments that were never
  // passed. At most one %s is accepted, along with %% for a percent sign, and anything else fails.
  struct Case {
    const char* format;
    bool ok;
    const char* result;
  } cases[] = {
      {"Tessarine %s", true, "Tessarine v1.3"},
      {"100%% sure, %s", true, "100% sure, v1.3"},
      {"no conversion", true, "no conversion"},
      {"%s and %s", false, ""},
      {"%d %s", false, ""},
      {"%n", false, ""},
      {"%08x", false, ""},
      {"trailing %", false, ""},
  };
  for (const Case& c : cases) {
    // Starts with other text to show that a refused format leaves an empty string, not the old
    // contents.
    char out[64] = "junk";
    EXPECT_EQ(FormatSingleString(out, sizeof out, c.format, "v1.3"), c.ok) << c.format;
    EXPECT_STREQ(out, c.result) << c.format;
  }
  char small[8];
  // The result would need 12 characters and a terminator. A text that does not fit is refused and
  // emptied, not cut short.
  EXPECT_FALSE(FormatSingleString(small, sizeof small, "Version %s", "v1.3"));
  EXPECT_STREQ(small, "");
}

// ---- String table ----

TEST(StringTable, LoadsById) {
  // Each line is an id, an equals sign and the text. A written \n becomes a line break, a carriage
  // return at the end is dropped, and the line whose id is no number is skipped.
  static const char table[] = "100=Hello\n101=Two\\nlines\r\nx=bad\n102=\n";
  // The size leaves out the literal's terminator, so the loader has to stop at the given length.
  qwin::AddResource("STRINGS", "STRTABLE", table, sizeof table - 1);
  char buf[64];
  EXPECT_EQ(LoadString(nullptr, 100, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "Hello");
  EXPECT_EQ(LoadString(nullptr, 101, buf, sizeof buf), 9);
  EXPECT_STREQ(buf, "Two\nlines");
  // An empty string and an unknown id both return 0, so the length alone does not tell them apart.
  EXPECT_EQ(LoadString(nullptr, 102, buf, sizeof buf), 0);
  EXPECT_EQ(LoadString(nullptr, 7, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  char tiny[3];
  // The buffer size includes the terminator: three bytes hold two characters, and the returned
  // length is that of the cut text.
  EXPECT_EQ(LoadString(nullptr, 100, tiny, sizeof tiny), 2);
  EXPECT_STREQ(tiny, "He");
  EXPECT_EQ(LoadString(nullptr, 100, nullptr, 10), 0);
}

// ---- Web links ----

// Stands in for the message box: notes what it was opened with and stays shut.
class CRecordingDialog : public CGameState {
 public:
  // Copies the message box parameters at the moment of opening, since they are shared and may be
  // reset afterwards. Returning false reports that the state did not open.
  bool Init(int nType, int, int, int) override {
    ++opened;
    type = nType;
    resultId = MessageBoxParams.nResultId;
    dim = MessageBoxParams.bDim;
    return false;
  }
  // Static because the state factory creates the object and the tests never hold a pointer to it.
  // A test that counts openings sets this to 0 first.
  static inline int opened = 0;
  static inline int type = 0;
  static inline int resultId = 0;
  static inline bool dim = true;
};

// What the links ask, recorded; each part can be handed back to the game's own.
class CRecordingLinks : public CWebLinkHost {
 public:
  bool Spawn(const std::string& s) override {
    // With the switch set, the call goes to the base class, so a test can follow the game's own
    // path down to the platform layer.
    if (gameSpawn) return CWebLinkHost::Spawn(s);
    spawned.push_back(s);
    return spawnOk;
  }
  bool AlwaysConnected() override { return always; }
  bool ShowNetCheck(bool bDim) override {
    if (gameDialogs) return CWebLinkHost::ShowNetCheck(bDim);
    dialogs.push_back(bDim ? "netcheck dim" : "netcheck");
    return true;
  }
  bool ShowNoNet(bool bDim) override {
    if (gameDialogs) return CWebLinkHost::ShowNoNet(bDim);
    dialogs.push_back(bDim ? "nonet dim" : "nonet");
    return true;
  }
  std::string BrowserCommand() override { return browser; }
  bool SpawnProgram(const std::vector<std::string>& argv) override {
    if (gameSpawn) return CWebLinkHost::SpawnProgram(argv);
    programs.push_back(argv);
    return programOk;
  }
  std::vector<std::string> spawned, dialogs;
  std::vector<std::vector<std::string>> programs;
  bool spawnOk = true;
  bool always = false;
  std::string browser;
  bool programOk = true;
  bool gameSpawn = false, gameDialogs = false;
};

class WebLinks : public VirtualClock {
 protected:
  void SetUp() override {
    VirtualClock::SetUp();
    // The remembered link and the known-network flag outlive a test, so they are reset before and
    // after each one.
    ResetWebLinks();
  }
  void TearDown() override {
    ResetWebLinks();
    VirtualClock::TearDown();
  }
  CRecordingLinks links;
  // Placed after the host it installs, so the game lets go of the host before it is destroyed.
  HostGuard<CWebLinkHost> linksGuard{GetWebLinkHost, SetWebLinkHost, &links};
  std::vector<std::string>& spawned = links.spawned;
  std::vector<std::string>& dialogs = links.dialogs;
  std::vector<std::vector<std::string>>& programs = links.programs;
  bool& spawnOk = links.spawnOk;
  bool& always = links.always;
  std::string& browser = links.browser;
  bool& programOk = links.programOk;
};

TEST_F(WebLinks, UrlReachesTheSpawnerAsOneArgument) {
  always = true;
  // Spaces and shell characters must arrive unchanged within a single argument; no shell may get
  // to interpret them.
  const std::string url = "http://example.com/a;b&c|d$(e)`f` g";
  OpenWebLink(url.c_str());
  EXPECT_EQ(spawned, std::vector<std::string>{url});
  EXPECT_TRUE(dialogs.empty());
  OpenWebLink("");
  OpenWebLink(nullptr);
  EXPECT_EQ(spawned.size(), 1u);
}

TEST_F(WebLinks, NetCheckFirstThenOpenOrNoNet) {
  // While the network state is unknown the link is only remembered, and the connection check opens
  // in its place.
  OpenWebLink("https://example.com/");
  EXPECT_TRUE(spawned.empty());
  EXPECT_EQ(dialogs, std::vector<std::string>{"netcheck dim"});
  const DWORD before = timeGetTime();
  LaunchWebLinkAfterNetCheck(42033);
  // Nothing in the test moves the virtual clock here, so the 100 ms come from the wait inside the
  // call itself.
  EXPECT_GE(timeGetTime() - before, 100u);
  EXPECT_EQ(dialogs.back(), "nonet");
  EXPECT_TRUE(spawned.empty());
  LaunchWebLink(42033);
  EXPECT_TRUE(spawned.empty());
  // The link comes from the first OpenWebLink call and survived two answers that opened nothing.
  // This reply opens it and marks the network as known.
  LaunchWebLink(42036);
  EXPECT_EQ(spawned, std::vector<std::string>{"https://example.com/"});
  EXPECT_TRUE(IsNetworkKnown());
  // Known network: straight to the browser.
  OpenWebLink("https://example.com/2");
  EXPECT_EQ(spawned.back(), "https://example.com/2");
  EXPECT_EQ(dialogs.size(), 2u);
}

TEST_F(WebLinks, PresentNetworkOpensAndRemembersItsState) {
  OpenWebLink("https://example.com/x");
  // This answer from the check opens the remembered link directly, without a second dialog.
  LaunchWebLinkAfterNetCheck(42032);
  EXPECT_EQ(spawned, std::vector<std::string>{"https://example.com/x"});
  EXPECT_TRUE(IsNetworkKnown());
}

TEST_F(WebLinks, FailingOpenerTriesTheBrowserOnce) {
  always = true;
  spawnOk = false;
  OpenWebLink("https://example.com/");
  // The browser command is empty here, so the chain goes from the failed opener straight to its
  // second attempt.
  EXPECT_EQ(spawned.size(), 2u);
  EXPECT_FALSE(OpenUrl(nullptr));
  EXPECT_FALSE(OpenUrlInDefaultBrowser(""));
}

TEST_F(WebLinks, LongUrlsAreCutAndTheDefaultOpenerGetsThem) {
  links.gameSpawn = true;
  always = true;
  const std::string url = "https://example.com/" + std::string(400, 'q');
  OpenWebLink(url.c_str());
  // The address is 20 + 400 = 420 characters long. It is cut when remembered, and the cut form is
  // what reaches the opener.
  EXPECT_EQ(GetRememberedWebLink().size(), kMaxWebLinkLength);
  EXPECT_EQ(qwin::LastOpenedUrl(), url.substr(0, kMaxWebLinkLength));
}

TEST(BrowserCommand, CutBeforeTheFirstOption) {
  // The command is cut before the first space that is followed by a dash. Length is checked on the
  // whole command and not on the cut part: "ab" alone is too short, yet "ab -x" passes and yields
  // "ab". The upper limit is inclusive.
  struct Case {
    std::string command;
    bool ok;
    std::string cut;
  } cases[] = {
      {"firefox", true, "firefox"},
      {"firefox --new-window %s", true, "firefox"},
      {"/usr/bin/firefox -new-tab", true, "/usr/bin/firefox"},
      {"google-chrome", true, "google-chrome"},  // a "-" inside a word is no option
      {"ab -x", true, "ab"},
      {"\"/opt/my browser/run\" -u", true, "\"/opt/my browser/run\""},
      {"-x firefox", false, ""},   // the option at the first character
      {" -x firefox", false, ""},  // or at the second
      {"ab", false, ""},
      {"", false, ""},
      {std::string(kMaxBrowserCommandLength, 'b'), true, std::string(kMaxBrowserCommandLength, 'b')},
      {std::string(kMaxBrowserCommandLength + 1, 'b'), false, ""},
  };
  for (const Case& c : cases) {
    // A refused command must clear the output, so that no stale browser name is left in it.
    std::string out = "junk";
    EXPECT_EQ(CutBrowserCommand(c.command, out), c.ok) << c.command;
    EXPECT_EQ(out, c.cut) << c.command;
  }
  // Quotes keep a path with spaces together and are then removed, and the %s placeholder is
  // dropped because the link is appended as an argument of its own.
  EXPECT_EQ(SplitCommandWords("  \"/opt/my browser/run\"  x %s "),
            (std::vector<std::string>{"/opt/my browser/run", "x"}));
  // An empty pair of quotes is still one word, while blanks alone give none.
  EXPECT_EQ(SplitCommandWords("\"\""), std::vector<std::string>{""});
  EXPECT_TRUE(SplitCommandWords("   ").empty());
}

// Every way a link opens: the desktop's opener, then the browser, then the
// opener again in the place of "start", then the error message. The URL is
// always one argument of its own, and nothing else is started.
TEST_F(WebLinks, LaunchTable) {
  const std::string url = "http://example.com/a;b & c|d$(rm -rf x)`id` 'q'";
  using Argv = std::vector<std::string>;
  struct Case {
    const char* name;
    bool openerOk;
    std::string browser;
    bool browserOk;
    size_t opened;  // calls of the desktop's opener
    std::vector<Argv> programs;
    bool message;
  } cases[] = {
      {"opener", true, "firefox", true, 1, {}, false},
      {"browser", false, "firefox --new-window %s", true, 1, {{"firefox", url}}, false},
      {"quoted browser", false, "\"/opt/my browser/run\" -x", true, 1, {{"/opt/my browser/run", url}}, false},
      {"browser with words",
       false,
       "flatpak run org.example.Browser",
       true,
       1,
       {{"flatpak", "run", "org.example.Browser", url}},
       false},
      {"browser fails", false, "firefox", false, 2, {{"firefox", url}}, true},
      {"option first", false, "-x firefox", true, 2, {}, true},
      {"no browser", false, "", true, 2, {}, true},
  };
  int messages = 0;
  // Catches the error message, which is opened through the state factory and not through the link
  // host.
  RegisterStateMaker(STATE_MESSAGEBOX, []() -> CGameState* { return new CRecordingDialog; });
  for (const Case& c : cases) {
    spawned.clear();
    programs.clear();
    spawnOk = c.openerOk;
    browser = c.browser;
    programOk = c.browserOk;
    always = true;
    CRecordingDialog::opened = 0;
    OpenWebLink(url.c_str());
    // Builds the expected list as c.opened copies of the link: one for the first attempt, two when
    // the opener is also the last resort.
    EXPECT_EQ(spawned, std::vector<std::string>(c.opened, url)) << c.name;
    EXPECT_EQ(programs, c.programs) << c.name;
    EXPECT_EQ(CRecordingDialog::opened, c.message ? 1 : 0) << c.name;
    if (c.message) {
      EXPECT_EQ(CRecordingDialog::resultId, kReplyNone) << c.name;
      EXPECT_FALSE(CRecordingDialog::dim) << c.name;
    }
    messages += CRecordingDialog::opened;
    // The message filled in the shared parameters; they are cleared so that the next case starts
    // from the defaults.
    MessageBoxParams = CMessageBoxParams();
  }
  ResetToStartScreens();
  EXPECT_TRUE(dialogs.empty());
  // The three are the failing browser, the command that starts with an option, and the missing
  // browser.
  EXPECT_EQ(messages, 3);
}

TEST_F(WebLinks, ConnectionDialogsArePushedAsStates) {
  // Lets the base class open its dialogs, so the check runs through the state factory down to the
  // registered makers.
  links.gameDialogs = true;
  auto maker = []() -> CGameState* { return new CRecordingDialog; };
  RegisterStateMaker(STATE_NETCHECK, maker);
  RegisterStateMaker(STATE_NONET, maker);
  CRecordingDialog::opened = 0;
  OpenWebLink("https://example.com/");
  EXPECT_EQ(CRecordingDialog::opened, 1);
  EXPECT_EQ(CRecordingDialog::type, STATE_NETCHECK);
  EXPECT_TRUE(CRecordingDialog::dim);
  LaunchWebLinkAfterNetCheck(42033);
  EXPECT_EQ(CRecordingDialog::opened, 2);
  EXPECT_EQ(CRecordingDialog::type, STATE_NONET);
  // The first dialog dims the screen, while the one that follows it does not.
  EXPECT_FALSE(CRecordingDialog::dim);
  EXPECT_TRUE(spawned.empty());
  // With AlwaysConnected the no-net answer is never asked.
  always = true;
  ShowNoNetForWebLink();
  EXPECT_EQ(CRecordingDialog::opened, 2);
  ResetToStartScreens();
  MessageBoxParams = CMessageBoxParams();
}

TEST_F(WebLinks, OnlyLinksReachTheBrowser) {
  browser = "firefox";
  // A leading dash would be taken as an option by the browser, and the others are a script, an
  // address with a line break and nothing at all. Only web addresses may pass.
  for (const char* bad : {"-remote x", "--help", "javascript:x", "http://a\nb", ""}) {
    EXPECT_FALSE(OpenUrlInDefaultBrowser(bad)) << bad;
  }
  EXPECT_TRUE(programs.empty());
  EXPECT_TRUE(OpenUrlInDefaultBrowser("https://example.com/"));
  // The game's own host has the platform start it (the headless back-end records it).
  links.gameSpawn = true;
  EXPECT_TRUE(OpenUrlInDefaultBrowser("https://example.com/p q"));
  EXPECT_EQ(qwin::LastSpawnedProgram(), (std::vector<std::string>{"firefox", "https://example.com/p q"}));
  // An empty argument list, or an empty program name, leaves nothing to start and is refused.
  EXPECT_FALSE(qwin::SpawnProgram({}));
  EXPECT_FALSE(qwin::SpawnProgram({"", "x"}));
}

// ---- E-mail post ----

struct FakePost : CEmailServerPost {
  bool PostString(const char* sHost, const char* sPath, const char* sBody, DWORD dwFlags, DWORD nTimeOut, int nAttempts,
                  DWORD nInterval) override {
    // Joins all the arguments into one string, so a single comparison covers host, path, body,
    // flags, timeout, attempts and interval in that order.
    calls.push_back(std::string(sHost) + "|" + sPath + "|" + sBody + "|" + std::to_string(dwFlags) + "|" +
                    std::to_string(nTimeOut) + "|" + std::to_string(nAttempts) + "|" + std::to_string(nInterval));
    return true;
  }
  std::vector<std::string> calls;
};

TEST(EmailPost, FormAndConditions) {
  FakePost post;
  const HostGuard<CEmailServerPost> postGuard(GetEmailServerPost, SetEmailServerPost, &post);
  CGameMgr& mgr = GetGameMgr();
  BuildParams& b = mgr.GetBuildParams();
  GameOptions& o = mgr.GetOptions();
  // The game manager is shared by the whole test program, so its settings are copied here and
  // written back at the end.
  const BuildParams savedBuild = b;
  const GameOptions savedOptions = o;
  b.sEmailServer = "mail.example.com";
  b.sEmailFile = "/capture";
  b.sEmailPostString = "action=add&email=%s";
  o.sEmail = "a&b=c@x.com";
  o.bEmailPosted = false;

  // Only the command 42103 posts the address; any other button leaves the form unsent.
  PostCapturedEmail(42032);
  EXPECT_TRUE(post.calls.empty());
  PostCapturedEmail(42103);
  ASSERT_EQ(post.calls.size(), 1u);
  // The characters that would break the form are written as a backslash and three octal digits: &
  // is 046 and = is 075. A normal post makes one attempt with a 60-second limit.
  EXPECT_EQ(post.calls[0], "mail.example.com|/capture|action=add&email=a\\046b\\075c@x.com|15|60000|1|60000");
  b.bRedundantEmailPost = true;
  PostCapturedEmail(42103);
  ASSERT_EQ(post.calls.size(), 2u);
  // The redundant post sends the same body with no flags, three attempts and a limit of 180
  // seconds.
  EXPECT_EQ(post.calls[1], "mail.example.com|/capture|action=add&email=a\\046b\\075c@x.com|0|180000|3|60000");

  // Three reasons not to post follow, one at a time: a format with more than the single %s, an
  // address already posted, and an empty address. Each is undone before the next, so the count
  // must stay at 2.
  b.sEmailPostString = "email=%s&n=%d";
  PostCapturedEmail(42103);
  o.bEmailPosted = true;
  b.sEmailPostString = "email=%s";
  PostCapturedEmail(42103);
  o.bEmailPosted = false;
  o.sEmail.clear();
  PostCapturedEmail(42103);
  EXPECT_EQ(post.calls.size(), 2u);

  EXPECT_EQ(EscapeEmailFormValue("a&b=[c]\\"), "a\\046b\\075\\133c\\135\\\\");
  // The byte 0xC8 is 200, or 310 in octal. It has to be read as unsigned, because a negative char
  // would give other digits.
  EXPECT_EQ(EscapeEmailFormValue("\xC8"), "\\310");
  b = savedBuild;
  o = savedOptions;
}

TEST(EmailCapture, OnlyWithTheBuildSwitch) {
  CGameMgr& mgr = GetGameMgr();
  BuildParams& b = mgr.GetBuildParams();
  GameOptions& o = mgr.GetOptions();
  const BuildParams savedBuild = b;
  const GameOptions savedOptions = o;
  RegisterStateMaker(STATE_EMAILCAPTURE, []() -> CGameState* { return new CRecordingDialog; });
  CRecordingDialog::opened = 0;
  b.bDoEmailCapture = false;
  o.bDidEmailDlg = false;
  // Set to false so that the check for a dimmed screen below proves the call sets it.
  MessageBoxParams.bDim = false;
  OpenEmailCapture();
  EXPECT_EQ(CRecordingDialog::opened, 0);
  EXPECT_FALSE(o.bDidEmailDlg);
  b.bDoEmailCapture = true;
  OpenEmailCapture();
  EXPECT_EQ(CRecordingDialog::opened, 1);
  EXPECT_EQ(CRecordingDialog::type, STATE_EMAILCAPTURE);
  EXPECT_TRUE(CRecordingDialog::dim);
  EXPECT_TRUE(o.bDidEmailDlg);
  ResetToStartScreens();
  MessageBoxParams = CMessageBoxParams();
  b = savedBuild;
  o = savedOptions;
}

}  // namespace
