/*
 * Turns script text into ScriptCommand records and frames the replies to queries. ParseScriptLine
 * handles a single line; ParseScript runs it over a whole text and yields every command or none,
 * while ScriptReader::Next hands out one command per call as the stream delivers lines. Key names
 * go through ParseKeyCombo to VirtualKeyFromName. The query handler is one value shared by the
 * whole process and is not locked.
 */
#include "platform/core/script.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/core/winapi.h"

namespace qwin {
namespace {

struct NamedKey {
  const char* name;
  int vk;
};

// Names are compared after upper-casing, so an entry must be in capitals to be found. Several
// names may give the same key.
const NamedKey kKeys[] = {
    {"ESCAPE", VK_ESCAPE},
    {"ESC", VK_ESCAPE},
    {"RETURN", VK_RETURN},
    {"ENTER", VK_RETURN},
    {"SPACE", VK_SPACE},
    {"TAB", VK_TAB},
    {"BACK", VK_BACK},
    {"BACKSPACE", VK_BACK},
    {"DELETE", VK_DELETE},
    {"INSERT", VK_INSERT},
    {"HOME", VK_HOME},
    {"END", VK_END},
    {"PRIOR", VK_PRIOR},
    {"PAGEUP", VK_PRIOR},
    {"NEXT", VK_NEXT},
    {"PAGEDOWN", VK_NEXT},
    {"LEFT", VK_LEFT},
    {"RIGHT", VK_RIGHT},
    {"UP", VK_UP},
    {"DOWN", VK_DOWN},
    {"SHIFT", VK_SHIFT},
    {"CTRL", VK_CONTROL},
    {"CONTROL", VK_CONTROL},
    {"ALT", VK_MENU},
    {"MENU", VK_MENU},
    {"PAUSE", VK_PAUSE},
    {"ADD", VK_ADD},
    {"SUBTRACT", VK_SUBTRACT},
    {"MULTIPLY", VK_MULTIPLY},
    {"DIVIDE", VK_DIVIDE},
    {"SNAPSHOT", VK_SNAPSHOT},
    {"CAPITAL", VK_CAPITAL},
};

// Changes ASCII letters only, whatever the locale.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Succeeds only when the whole string is one decimal number: "12x" stops at the x and fails. The
// range test matters where long is wider than int. out is written only on success.
bool ParseInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (errno || *end || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int VirtualKeyFromName(const std::string& raw) {
  std::string n = Upper(raw);
  if (n.size() == 1 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= '0' && n[0] <= '9'))) return n[0];
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'F') {
    int f = 0;
    // F12 gives 0x70 + 12 - 1 = 0x7B. F13 fails the range test, is not in the table either, and
    // ends as 0.
    if (ParseInt(n.substr(1), f) && f >= 1 && f <= 12) return VK_F1 + f - 1;
  }
  if (n.rfind("NUMPAD", 0) == 0 && n.size() == 7 && n[6] >= '0' && n[6] <= '9') return VK_NUMPAD0 + (n[6] - '0');
  for (const auto& k : kKeys)
    if (n == k.name) return k.vk;
  return 0;
}

bool ParseKeyCombo(const std::string& name, std::vector<int>& keys) {
  keys.clear();
  size_t i = 0;
  // The <= gives an empty name or a trailing '+' one last empty piece, which is no key and fails
  // the combination. "CTRL+O" gives 0x11 then 0x4F; "CTRL+" fails. keys may hold the earlier
  // pieces after a failure.
  while (i <= name.size()) {
    size_t plus = name.find('+', i);
    if (plus == std::string::npos) plus = name.size();
    int vk = VirtualKeyFromName(name.substr(i, plus - i));
    if (!vk) return false;
    keys.push_back(vk);
    i = plus + 1;
  }
  return !keys.empty();
}

bool ParseScriptLine(const std::string& rawLine, int lineNo, ScriptCommand& c, bool* blank, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  if (blank) *blank = false;
  std::string raw = rawLine;
  // getline removes only the '\n', so a script with CRLF line ends still carries the '\r' here.
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  size_t a = raw.find_first_not_of(" \t");
  // '#' starts a comment only as the first visible character; later in a line it belongs to the
  // command. c is left untouched for blank lines.
  if (a == std::string::npos || raw[a] == '#') {
    if (blank) *blank = true;
    return true;
  }
  std::string line = raw.substr(a);
  size_t sp = line.find_first_of(" \t");
  std::string word = line.substr(0, sp);
  // rest keeps inner and trailing spaces for the commands that carry text; args holds the same
  // part split at white space.
  std::string rest;
  if (sp != std::string::npos) {
    size_t r = line.find_first_not_of(" \t", sp);
    if (r != std::string::npos) rest = line.substr(r);
  }
  std::vector<std::string> args;
  {
    std::istringstream as(rest);
    std::string t;
    while (as >> t) args.push_back(t);
  }
  // Clears what an earlier line left, since callers may reuse the record. After a failure below, c
  // can be partly filled and must not be used.
  c = ScriptCommand();
  c.line = lineNo;
  static const struct {
    const char* word;
    ScriptCommand::Kind kind;
  } kPoint[] = {{"move", ScriptCommand::Move},    {"down", ScriptCommand::Down},   {"up", ScriptCommand::Up},
                {"click", ScriptCommand::Click},  {"rdown", ScriptCommand::RDown}, {"rup", ScriptCommand::RUp},
                {"rclick", ScriptCommand::RClick}};
  bool point = false;
  for (const auto& p : kPoint)
    if (word == p.word) {
      c.kind = p.kind;
      point = true;
    }
  if (point) {
    // Command words are matched in lower case exactly, unlike key names.
    if (args.size() != 2 || !ParseInt(args[0], c.x) || !ParseInt(args[1], c.y)) return fail("'" + word + "' needs X Y");
  } else if (word == "wait") {
    c.kind = ScriptCommand::Wait;
    if (args.size() != 1 || !ParseInt(args[0], c.x) || c.x < 0) return fail("'wait' needs milliseconds");
  } else if (word == "key" || word == "keydown" || word == "keyup") {
    c.kind = word == "key" ? ScriptCommand::Key : word == "keydown" ? ScriptCommand::KeyDown : ScriptCommand::KeyUp;
    if (args.size() != 1 || !ParseKeyCombo(args[0], c.keys)) return fail("unknown key '" + rest + "'");
  } else if (word == "text") {
    c.kind = ScriptCommand::Text;
    c.text = rest;
    if (c.text.empty()) return fail("'text' needs a string");
  } else if (word == "compose") {
    // The composition string (UTF-8); none cancels the composition.
    c.kind = ScriptCommand::Compose;
    c.text = rest;
  } else if (word == "commit") {
    c.kind = ScriptCommand::Commit;
    c.text = rest;
    if (c.text.empty()) return fail("'commit' needs a string");
  } else if (word == "answer") {
    c.kind = ScriptCommand::Answer;
    if (args.size() != 1 || !ParseInt(args[0], c.x)) return fail("'answer' needs a number");
  } else if (word == "shot") {
    c.kind = ScriptCommand::Shot;
    c.text = rest;
    if (args.size() != 1) return fail("'shot' needs one file name");
  } else if (word == "command") {
    c.kind = ScriptCommand::Command;
    // y stays 0 when the optional argument is left out.
    if (args.empty() || args.size() > 2 || !ParseInt(args[0], c.x) || c.x < 1 || c.x > 65535 ||
        (args.size() == 2 && !ParseInt(args[1], c.y)))
      return fail("'command' needs an id 1..65535 and an optional argument");
  } else if (word == "query") {
    c.kind = ScriptCommand::Query;
    if (args.empty()) return fail("'query' needs what to answer");
    // Joins the words with single spaces, so the handler sees the same text however the line was
    // spaced.
    for (const auto& t : args) c.text += (c.text.empty() ? "" : " ") + t;
  } else if (word == "quit") {
    c.kind = ScriptCommand::Quit;
    if (!args.empty()) return fail("'quit' takes nothing");
  } else {
    return fail("unknown command '" + word + "'");
  }
  return true;
}

bool ParseScript(const std::string& text, std::vector<ScriptCommand>& out, std::string* error) {
  out.clear();
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ScriptCommand c;
    bool blank = false;
    // Blank lines and comments count too, so the number in an error matches the line in the text.
    if (!ParseScriptLine(raw, ++lineNo, c, &blank, error)) {
      out.clear();
      return false;
    }
    if (!blank) out.push_back(c);
  }
  return true;
}

// Reads until a line holds a command, so it can block on a live stream. After Bad the faulty line
// has been consumed, and a further call would go on with the next one.
ScriptReader::Result ScriptReader::Next(ScriptCommand& out, std::string* error) {
  std::string raw;
  while (std::getline(in_, raw)) {
    bool blank = false;
    if (!ParseScriptLine(raw, ++line_, out, &blank, error)) return Bad;
    if (!blank) return Command;
  }
  return End;
}

namespace {
ScriptQueryHandler& QueryHandler() {
  // Built on first use, so a handler can be installed even while other static objects are being
  // initialised.
  static ScriptQueryHandler h;
  return h;
}
}  // namespace

void SetScriptQueryHandler(ScriptQueryHandler handler) { QueryHandler() = std::move(handler); }

std::string AnswerScriptQuery(const std::string& what) {
  std::vector<std::string> lines;
  std::string out;
  // An empty handler counts as false and makes the query unknown. Lines added by a handler that
  // returns false are dropped; a known query without lines answers just "= end".
  if (QueryHandler() && QueryHandler()(what, lines)) {
    for (const auto& l : lines) {
      // One answer line each: a line break inside would break the framing.
      std::string clean = l;
      for (char& ch : clean)
        if (ch == '\n' || ch == '\r') ch = ' ';
      out += "= " + clean + "\n";
    }
  } else {
    out += "= unknown " + what + "\n";
  }
  // Written in both cases, so a reader can wait for this line without knowing how many come before
  // it.
  out += "= end\n";
  return out;
}

}  // namespace qwin
