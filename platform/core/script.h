// The headless back-end's input script (TESSARINE_SCRIPT): one command a line.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace qwin {

struct ScriptCommand {
  enum Kind {
    Wait,
    Move,
    Down,
    Up,
    Click,
    RDown,
    RUp,
    RClick,
    Key,
    KeyDown,
    KeyUp,
    Text,
    Answer,
    Shot,
    Quit,
    Command,
    Query,
    Compose,
    Commit
  };
  Kind kind = Wait;
  int x = 0;              // wait: milliseconds; answer: the answer; command: the id
  int y = 0;              // command: the argument
  std::vector<int> keys;  // modifiers first, the key last
  std::string text;       // text, compose, commit: the characters; shot: the file; query: what
  int line = 0;
};

// Parses one line numbered lineNo. False with "line N: reason" in *error for
// a bad line; true with *blank set for an empty line or a comment.
bool ParseScriptLine(const std::string& raw, int lineNo, ScriptCommand& out, bool* blank, std::string* error);
// Parses the whole script. A bad line fails with "line N: reason" in *error.
bool ParseScript(const std::string& text, std::vector<ScriptCommand>& out, std::string* error);

// A live script: one line read from the stream each time the game needs the
// next command (TESSARINE_SCRIPT=- reads standard input).
class ScriptReader {
 public:
  explicit ScriptReader(std::istream& in) : in_(in) {}
  enum Result { Command, End, Bad };
  // The next command; End at the end of the stream, Bad with *error for a bad line.
  Result Next(ScriptCommand& out, std::string* error);
  int LineNumber() const { return line_; }

 private:
  std::istream& in_;
  int line_ = 0;
};

// The answer lines of "query WHAT"; false when WHAT is not known. The game
// installs its own; without one every query is unknown.
using ScriptQueryHandler = std::function<bool(const std::string& what, std::vector<std::string>& lines)>;
void SetScriptQueryHandler(ScriptQueryHandler handler);
// The framed answer a query writes to standard output: every line starts
// with "= " and "= end" closes it; an unknown WHAT answers "= unknown WHAT".
std::string AnswerScriptQuery(const std::string& what);
// "ESCAPE", "F1", "A", "CTRL+O", "ALT+RETURN" -> virtual keys; false when unknown.
bool ParseKeyCombo(const std::string& name, std::vector<int>& keys);
// One key name (case-insensitive) -> virtual key; 0 when unknown.
int VirtualKeyFromName(const std::string& name);

}  // namespace qwin
