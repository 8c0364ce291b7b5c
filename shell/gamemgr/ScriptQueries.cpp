/*
 * Answers text queries about the running game from a table that maps a name to a list of
 * functions. AnswerScriptQueryLine splits a request into a name and argument words and runs the
 * functions stored under that name, which append their lines to the caller's vector.
 * AddShellScriptQueries has to run first for the shell's own names to be known. The table is one
 * shared object without a lock, and CScriptQueriesScope saves and restores it as a whole.
 */
#include "shell/gamemgr/ScriptQueries.h"

#include <map>
#include <sstream>

#include "platform/core/imm.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gamemgr/GameState.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/logics/GenericLogics.h"
#include "zuv32/libs/QorGui/QorGui.h"
#include "zuv32/libs/QorGui/QorGuiImage.h"
#include "zuv32/libs/Sprites/Sprite.h"

namespace {

// The map is built on the first call, so code that adds queries during static initialization finds
// it ready whatever the order of the files.
std::map<std::string, std::vector<ScriptQueryFn>>& Queries() {
  static std::map<std::string, std::vector<ScriptQueryFn>> m;
  return m;
}

// Without a state the line still carries both fields, so a reader can parse it in the same way.
std::string StateLine(const char* sWhich, const CState* s) {
  if (!s) return std::string(sWhich) + " type=-1 name=none";
  return std::string(sWhich) + " " + QueryField("type", s->GetType()) + " " +
         QueryField("name", GetStateTypeName(s->GetType()));
}

}  // namespace

void AddScriptQuery(const std::string& sName, ScriptQueryFn fn) { Queries()[sName].push_back(std::move(fn)); }

void ClearScriptQueries() { Queries().clear(); }

CScriptQueriesScope::CScriptQueriesScope() : m_Before(Queries()) {}

// Assigning the whole map removes names added since the copy and brings back those that were
// cleared.
CScriptQueriesScope::~CScriptQueriesScope() { Queries() = m_Before; }

// Answers are appended and lines is not emptied first. Arguments are split at white space, so none
// of them can contain a blank.
bool AnswerScriptQueryLine(const std::string& sWhat, std::vector<std::string>& lines) {
  std::istringstream in(sWhat);
  std::string name, word;
  in >> name;
  std::vector<std::string> args;
  while (in >> word) args.push_back(word);
  // This test comes before the lookup, so a function added under "names" is not reached. The map
  // yields the names in sorted order.
  if (name == "names") {
    for (const auto& q : Queries()) lines.push_back(q.first);
    return true;
  }
  auto it = Queries().find(name);
  if (it == Queries().end()) return false;
  // A function must not add to or clear the table while it runs, because that can invalidate this
  // loop.
  for (const auto& fn : it->second) fn(args, lines);
  return true;
}

std::string QueryField(const char* sKey, long long nValue) { return std::string(sKey) + "=" + std::to_string(nValue); }

// An empty value becomes "-" so that the word after the equals sign is never missing. "=" is
// replaced too, which leaves the first one as the divider: "main menu" gives main_menu.
std::string QueryField(const char* sKey, const std::string& sValue) {
  // Values are single words: spaces become underscores.
  std::string v = sValue.empty() ? "-" : sValue;
  for (char& c : v)
    if (c == ' ' || c == '\t' || c == '=') c = '_';
  return std::string(sKey) + "=" + v;
}

void DescribeControls(const CQorGuiMgr& gui, std::vector<std::string>& lines) {
  for (int i = 0; i < gui.GetCount(); ++i) {
    CQorGuiControl* c = gui.GetAt(i);
    if (!c) continue;
    const RECT& r = c->GetRect();
    int nCommand = -1, nSprite = 0;
    bool bHidden = false;
    if (auto* b = dynamic_cast<CQorGuiButton*>(c)) nCommand = b->GetCommand();
    // This follows the button test on purpose: a toggle that is also a button reports its state
    // and not its command. Controls of neither kind keep -1.
    if (auto* t = dynamic_cast<CQorGuiToggleButton*>(c)) nCommand = t->GetState();
    if (auto* sb = dynamic_cast<CQorGuiSpriteButton*>(c)) {
      if (CSprite* p = sb->GetSprite()) {
        nSprite = p->m_nId;
        bHidden = p->IsHidden();
      }
    }
    std::string kind = dynamic_cast<CQorGuiToggleButton*>(c) ? "toggle"
                       : dynamic_cast<CQorGuiSlider*>(c)     ? "slider"
                                                             : "button";
    // The right and bottom edges count as part of the control, hence the + 1. With left 10 and
    // right 19, w is 10 and cx is 29 / 2 = 14.
    std::string line = kind + " " + QueryField("id", c->GetId()) + " " + QueryField("sprite", nSprite) + " " +
                       QueryField("x", r.left) + " " + QueryField("y", r.top) + " " +
                       QueryField("w", r.right - r.left + 1) + " " + QueryField("h", r.bottom - r.top + 1) + " " +
                       QueryField("cx", (r.left + r.right) / 2) + " " + QueryField("cy", (r.top + r.bottom) / 2) + " " +
                       QueryField(kind == "toggle" ? "on" : "cmd", nCommand) + " " +
                       QueryField("enabled", c->HasFlags(QORGUI_DISABLED | QORGUI_IGNORE_MOUSE) ? 0 : 1) + " " +
                       QueryField("blink", c->HasFlags(QORGUI_BLINK_ON) || c->GetBlinkTime() > 0 ? 1 : 0) + " " +
                       QueryField("hidden", bHidden ? 1 : 0);
    lines.push_back(line);
  }
}

// Call this once per filled table; a second call would make each of these answers appear twice.
void AddShellScriptQueries() {
  AddScriptQuery("state", [](const std::vector<std::string>&, std::vector<std::string>& lines) {
    CGameStateMgr& m = GetGameStateMgr();
    lines.push_back(StateLine("screen", m.GetCurrentState()));
    lines.push_back(StateLine("covered", m.GetCoveredState()));
    const CState* cur = m.GetCurrentState();
    lines.push_back(QueryField("messagebox", cur && cur->GetType() == STATE_MESSAGEBOX ? 1 : 0));
    lines.push_back(QueryField("clock", static_cast<long long>(GetGameTime())));
    lines.push_back(QueryField("playsub", GetLogicHost().GetPlaySubState()));
  });
  AddScriptQuery("buttons", [](const std::vector<std::string>&, std::vector<std::string>& lines) {
    // The cast gives null both for no state and for a state of another class. The query then adds
    // no lines but still counts as answered.
    auto* s = dynamic_cast<CGameState*>(GetGameStateMgr().GetCurrentState());
    if (!s) return;
    if (const CQorGuiMgr* gui = s->GetControlList()) DescribeControls(*gui, lines);
  });
  AddScriptQuery("ime", [](const std::vector<std::string>&, std::vector<std::string>& lines) {
    const qwin::ImeState ime = qwin::GetImeState();
    const DWORD style = ime.form.dwStyle;
    // CFS_DEFAULT is zero and has no bit to test, so it is compared as a whole before the CFS_RECT
    // bit is looked at.
    const char* place = style == CFS_DEFAULT ? "default" : (style & CFS_RECT) ? "rect" : "point";
    lines.push_back("ime " + QueryField("attached", ime.attached) + " " + QueryField("composing", ime.composing) + " " +
                    QueryField("text", ime.text) + " " + QueryField("cursor", ime.cursor));
    lines.push_back("window " + QueryField("style", place) + " " + QueryField("x", ime.form.ptCurrentPos.x) + " " +
                    QueryField("y", ime.form.ptCurrentPos.y));
  });
}
