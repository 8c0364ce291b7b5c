/*
 * Plays the input method against a headless window and checks what the window is told. The tests
 * push text through ImeCompose and ImeCommit and keys through InjectKey and InjectChar, then pump
 * the queue with Dispatch, which hands the messages to Proc. Proc reads the composition strings
 * while it handles a message and appends a record to g_seen, and the tests compare those records
 * with the expected order and text. Since g_seen and g_readResultItself are globals, SetUp resets
 * them along with the window system before a test runs.
 */
#include "platform/core/imm.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/core/script.h"
#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"

namespace {

// What the window saw: the message and, for compositions, the strings it read.
struct Seen {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  // Filled just for WM_IME_COMPOSITION and empty for the other messages.
  std::u16string comp, result;
  // Counted in UTF-16 units, not bytes, and 0 for messages other than WM_IME_COMPOSITION.
  LONG cursor;
};
std::vector<Seen> g_seen;
// When true, Proc answers WM_IME_COMPOSITION itself and DefWindowProc doesn't see it, so no
// characters are made from the result.
bool g_readResultItself = false;

// Asks twice, as the API wants: a null buffer returns the length in bytes, and the second call
// fills a string of that size. An error code is negative and gives an empty string, as does an
// absent string.
std::u16string Read(HWND hwnd, DWORD index) {
  HIMC himc = ImmGetContext(hwnd);
  LONG bytes = ImmGetCompositionStringW(himc, index, nullptr, 0);
  // The length is in bytes and a UTF-16 unit takes two, so 4 bytes make a string of 2 units.
  std::u16string s(bytes > 0 ? static_cast<size_t>(bytes) / 2 : 0, u'\0');
  ImmGetCompositionStringW(himc, index, s.data(), static_cast<DWORD>(s.size() * 2));
  return s;
}

// The strings have to be read here, while the message is being handled, because they belong to the
// message under way and a later one brings others.
LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Seen s{msg, wParam, lParam, {}, {}, 0};
  if (msg == WM_IME_COMPOSITION) {
    s.comp = Read(hwnd, GCS_COMPSTR);
    s.result = Read(hwnd, GCS_RESULTSTR);
    s.cursor = ImmGetCompositionStringW(ImmGetContext(hwnd), GCS_CURSORPOS, nullptr, 0);
  }
  // Other messages, such as those from creating the window or from key presses, are left out so
  // that tests can compare whole sequences.
  if (msg == WM_IME_STARTCOMPOSITION || msg == WM_IME_COMPOSITION || msg == WM_IME_ENDCOMPOSITION ||
      msg == WM_IME_CHAR || msg == WM_CHAR)
    g_seen.push_back(s);
  if (msg == WM_IME_COMPOSITION && g_readResultItself) return 0;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class ImeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TESSARINE_BACKEND", "headless", 1);
    qwin::ResetWindowSystem();
    g_seen.clear();
    g_readResultItself = false;
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "ImeClass";
    ASSERT_NE(RegisterClass(&wc), 0);
    hwnd = CreateWindowEx(0, "ImeClass", "T", WS_CAPTION, 0, 0, 1030, 797, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
  }
  void TearDown() override { qwin::ResetWindowSystem(); }
  // Empties the queue without calling TranslateMessage, so a WM_CHAR in g_seen comes from a commit
  // or from InjectChar and not from a translated key press.
  void Dispatch() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  std::vector<UINT> Messages() const {
    std::vector<UINT> v;
    for (const Seen& s : g_seen) v.push_back(s.msg);
    return v;
  }
  HWND hwnd = nullptr;
};

// The three calls are queued before anything is dispatched. If the window read the newest state
// instead of the message's own, g_seen[1].comp would already hold the later text.
TEST_F(ImeTest, EachCompositionMessageReadsItsOwnStringsEvenWhenLaterOnesWait) {
  ASSERT_TRUE(qwin::ImeCompose("a"));
  ASSERT_TRUE(qwin::ImeCompose("\u00e4b", 1));
  ASSERT_TRUE(qwin::ImeCommit("\u00e4bc"));
  Dispatch();
  // A lower bound, because DefWindowProc also turns the result into character messages between the
  // last composition message and the end.
  ASSERT_GE(g_seen.size(), 5u);
  EXPECT_EQ(g_seen[0].msg, UINT(WM_IME_STARTCOMPOSITION));
  EXPECT_EQ(g_seen[1].comp, u"a");
  // No cursor was given for "a", so it stands at the end of the text, after 1 unit.
  EXPECT_EQ(g_seen[1].cursor, 1);
  EXPECT_TRUE(g_seen[1].lParam & GCS_COMPSTR);
  EXPECT_EQ(g_seen[2].comp, u"\u00e4b");
  // The cursor sits behind the first letter, which is two bytes in UTF-8 but one UTF-16 unit, so
  // the answer is 1.
  EXPECT_EQ(g_seen[2].cursor, 1);
  EXPECT_EQ(g_seen[3].result, u"\u00e4bc");
  EXPECT_TRUE(g_seen[3].lParam & GCS_RESULTSTR);
  EXPECT_EQ(g_seen.back().msg, UINT(WM_IME_ENDCOMPOSITION));
  EXPECT_FALSE(qwin::GetImeState().composing);
}

// A commit with no composition before it still gets a start and an end message around it. Two
// letters give two pairs of WM_IME_CHAR and WM_CHAR, so the first letter is at index 3 and the
// second at index 5.
TEST_F(ImeTest, AResultTheWindowLeavesAloneArrivesAsImeCharsThenCharsBeforeTheEnd) {
  ASSERT_TRUE(qwin::ImeCommit("h\u00e9"));
  Dispatch();
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_CHAR, WM_CHAR,
                                           WM_IME_CHAR, WM_CHAR, WM_IME_ENDCOMPOSITION}));
  EXPECT_EQ(g_seen[3].wParam, WPARAM('h'));
  EXPECT_EQ(g_seen[5].wParam, WPARAM(0xE9));
}

TEST_F(ImeTest, AWindowThatReadsTheResultGetsNoCharactersFromIt) {
  g_readResultItself = true;
  ASSERT_TRUE(qwin::ImeCommit("ok"));
  Dispatch();
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}));
}

// ImmAssociateContext returns the context that was set before, which is kept here to attach it
// again at the end. ImeCommit returns false without a context, yet its two characters still arrive
// as two WM_CHAR messages.
TEST_F(ImeTest, WithoutAContextNothingComposesAndACommitIsTypedPlainly) {
  HIMC himc = ImmAssociateContext(hwnd, nullptr);
  ASSERT_NE(himc, nullptr);
  EXPECT_EQ(ImmGetContext(hwnd), nullptr);
  EXPECT_FALSE(qwin::GetImeState().attached);
  EXPECT_FALSE(qwin::ImeCompose("x"));
  EXPECT_FALSE(qwin::ImeCommit("xy"));
  Dispatch();
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CHAR, WM_CHAR}));
  // The previous context was null, so null is the expected answer here and no sign of failure.
  EXPECT_EQ(ImmAssociateContext(hwnd, himc), nullptr);
  EXPECT_TRUE(qwin::GetImeState().attached);
}

TEST_F(ImeTest, DetachingDuringACompositionEndsIt) {
  ASSERT_TRUE(qwin::ImeCompose("ka"));
  ImmAssociateContext(hwnd, nullptr);
  Dispatch();
  EXPECT_FALSE(qwin::GetImeState().composing);
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.back().msg, UINT(WM_IME_ENDCOMPOSITION));
}

// The rows are run one after the other on the same window, so a row must end with no composition
// and no held input, or it would disturb the next.
TEST_F(ImeTest, AKeyTheInputMethodPassesOnFollowsTheCompositionsResult) {
  // Script: "c" composes, "k" presses the key (and types its character),
  // "p" presses the key alone, "t" types the character, "r" commits, "s" holds Shift, "w" waits out the
  // hold; what the window gets as characters. The input method passes a key
  // on before it sends the result of what was composed, and may show the
  // composition again before that result.
  const struct {
    const char* steps;
    std::vector<const char*> texts;
    std::u16string typed;
  } rows[] = {
      // The letter's result after the key (and the key's own text).
      {"ckr", {"a", "1", "a"}, u"a1"},
      {"cptcr", {"a", "1", "1", "a", "a"}, u"a1"},
      // The result in time, then the key.
      {"crk", {"a", "a", "1"}, u"a1"},
      // The result is what the input method sends, whatever was shown.
      {"ckr", {"a", "1", "b"}, u"b1"},
      // A post-fix accent: the second key changes what is composed.
      {"cckr", {"e", "\u00eb", "x", "\u00eb"}, u"\u00ebx"},
      // Keys after the held one keep their order behind it.
      {"ckkr", {"o", "\"", "2", "o"}, u"o\"2"},
      // A modifier leaves the composition running.
      {"csr", {"a", "", "A"}, u"A"},
      // No result in time: the composition as it stands, then the key; the
      // input method's result of it when it comes at last is dropped.
      {"ckwr", {"a", "1", "", "a"}, u"a1"},
      // A cancelled composition lets the key through alone.
      {"ckc", {"a", "1", ""}, u"1"},
  };
  for (const auto& r : rows) {
    g_seen.clear();
    size_t i = 0;
    // Steps and texts advance together, one text for a step. Steps that need no text, "s" and "w",
    // still take up an empty string, and at() throws if a row has too few.
    for (const char* c = r.steps; *c; ++c, ++i) {
      const std::string text = r.texts.at(i);
      if (*c == 'c') qwin::ImeCompose(text);
      if (*c == 'r') qwin::ImeCommit(text);
      if (*c == 't') qwin::InjectChar(static_cast<unsigned char>(text[0]));
      // In "cptcr" the key and its character come as separate steps with a dispatch between them.
      // Both are held while "a" is composed again, and the commit then puts "a" ahead of "1".
      if (*c == 'k' || *c == 'p') {
        qwin::InjectKey(text[0], true);
        if (*c == 'k') qwin::InjectChar(static_cast<unsigned char>(text[0]));
        qwin::InjectKey(text[0], false);
      }
      if (*c == 's') {
        qwin::InjectKey(VK_SHIFT, true);
        qwin::InjectKey(VK_SHIFT, false);
      }
      if (*c == 'w') Sleep(qwin::kImeHoldMs);
      // Runs after each step, so the window has handled one step's messages before the next
      // arrives.
      Dispatch();
    }
    std::u16string typed;
    for (const Seen& s : g_seen)
      if (s.msg == WM_CHAR) typed += static_cast<char16_t>(s.wParam);
    // Texts may repeat the same steps with another outcome, as the "ckr" rows do, so the last text
    // is printed to tell them apart.
    EXPECT_EQ(typed, r.typed) << r.steps << " " << r.texts.back();
    EXPECT_FALSE(qwin::GetImeState().composing) << r.steps;
    EXPECT_FALSE(qwin::ImeHoldingInput()) << r.steps;
  }
}

// Checks the order with the Return key, whose character '\r' must come after the committed "a".
// The key state is held back as well: GetAsyncKeyState reports the key as up until the result has
// been delivered.
TEST_F(ImeTest, AHeldKeyReachesTheWindowAfterTheResultsCompositionMessages) {
  ASSERT_TRUE(qwin::ImeCompose("a"));
  qwin::InjectKey(VK_RETURN, true);
  qwin::InjectChar('\r');
  Dispatch();
  EXPECT_TRUE(qwin::ImeHoldingInput());
  EXPECT_FALSE(GetAsyncKeyState(VK_RETURN) & 0x8000) << "held keys are not down yet";
  for (const Seen& s : g_seen) EXPECT_NE(s.msg, UINT(WM_CHAR));
  ASSERT_TRUE(qwin::ImeCommit("a"));
  Dispatch();
  std::vector<UINT> order;
  for (const Seen& s : g_seen)
    if (s.msg == WM_CHAR) order.push_back(static_cast<UINT>(s.wParam));
  EXPECT_EQ(order, (std::vector<UINT>{'a', '\r'}));
  EXPECT_EQ(g_seen.back().msg, UINT(WM_CHAR)) << "after the composition's end";
  EXPECT_TRUE(GetAsyncKeyState(VK_RETURN) & 0x8000);
  qwin::InjectKey(VK_RETURN, false);
}

// Both calls are made before the dispatch. The empty text ends the composition, so the window gets
// the end message and no WM_CHAR for "ka".
TEST_F(ImeTest, AnEmptyCompositionCancelsWithoutAResult) {
  ASSERT_TRUE(qwin::ImeCompose("ka"));
  ASSERT_TRUE(qwin::ImeCompose(""));
  Dispatch();
  for (const Seen& s : g_seen) EXPECT_NE(s.msg, UINT(WM_CHAR));
  EXPECT_EQ(g_seen.back().msg, UINT(WM_IME_ENDCOMPOSITION));
}

// The position set through the context is readable both through the API and through GetImeState. A
// null context or null form makes the setter return FALSE, and a null window has no context.
TEST_F(ImeTest, TheCompositionWindowKeepsItsPlaceAndBadCallsAreRefused) {
  HIMC himc = ImmGetContext(hwnd);
  COMPOSITIONFORM form{};
  form.dwStyle = CFS_POINT;
  form.ptCurrentPos = POINT{327, 405};
  EXPECT_TRUE(ImmSetCompositionWindow(himc, &form));
  COMPOSITIONFORM back{};
  EXPECT_TRUE(ImmGetCompositionWindow(himc, &back));
  EXPECT_EQ(back.dwStyle, DWORD(CFS_POINT));
  EXPECT_EQ(back.ptCurrentPos.x, 327);
  EXPECT_EQ(qwin::GetImeState().form.ptCurrentPos.y, 405);
  EXPECT_FALSE(ImmSetCompositionWindow(nullptr, &form));
  EXPECT_FALSE(ImmSetCompositionWindow(himc, nullptr));
  EXPECT_EQ(ImmGetCompositionStringW(nullptr, GCS_COMPSTR, nullptr, 0), IMM_ERROR_GENERAL);
  EXPECT_EQ(ImmGetContext(nullptr), nullptr);
}

// The text runs to the end of the line, so "Ann Lee" keeps its space. A bare "compose" is valid
// and gives the empty text that cancels a composition, while a bare "commit" is refused with an
// error that carries the line number passed in.
TEST_F(ImeTest, ScriptLinesComposeAndCommit) {
  qwin::ScriptCommand c;
  bool blank = false;
  std::string error;
  ASSERT_TRUE(qwin::ParseScriptLine("compose \u00c9v", 1, c, &blank, &error));
  EXPECT_EQ(c.kind, qwin::ScriptCommand::Compose);
  EXPECT_EQ(c.text, "\u00c9v");
  ASSERT_TRUE(qwin::ParseScriptLine("compose", 2, c, &blank, &error));
  EXPECT_TRUE(c.text.empty());
  ASSERT_TRUE(qwin::ParseScriptLine("commit Ann Lee", 3, c, &blank, &error));
  EXPECT_EQ(c.kind, qwin::ScriptCommand::Commit);
  EXPECT_EQ(c.text, "Ann Lee");
  EXPECT_FALSE(qwin::ParseScriptLine("commit", 4, c, &blank, &error));
  EXPECT_EQ(error, "line 4: 'commit' needs a string");
}

}  // namespace
