// The headless back-end's input script (TESSARINE_SCRIPT): one command a line.
#pragma once

#include <string>
#include <vector>

namespace qwin {

struct ScriptCommand {
  enum Kind { Wait, Move, Down, Up, Click, RDown, RUp, RClick, Key, KeyDown, KeyUp, Text, Answer, Shot, Quit, Command };
  Kind kind = Wait;
  int x = 0;              // wait: milliseconds; answer: the answer; command: the id
  int y = 0;              // command: the argument
  std::vector<int> keys;  // modifiers first, the key last
  std::string text;       // text: the characters; shot: the file
  int line = 0;
};

// Parses the whole script. A bad line fails with "line N: reason" in *error.
bool ParseScript(const std::string& text, std::vector<ScriptCommand>& out, std::string* error);
// "ESCAPE", "F1", "A", "CTRL+O", "ALT+RETURN" -> virtual keys; false when unknown.
bool ParseKeyCombo(const std::string& name, std::vector<int>& keys);
// One key name (case-insensitive) -> virtual key; 0 when unknown.
int VirtualKeyFromName(const std::string& name);

}  // namespace qwin
