// What a headless script may ask the running game (`query WHAT`). Each part
// of the game adds the answers it knows under a name; several parts may
// answer the same name, in the order they were added. Read-only: a query
// changes nothing in the game.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class CQorGuiMgr;

// Appends its answer lines; args holds the words after the name.
using ScriptQueryFn = std::function<void(const std::vector<std::string>& args, std::vector<std::string>& lines)>;

void AddScriptQuery(const std::string& sName, ScriptQueryFn fn);
// Drops every answer (tests).
void ClearScriptQueries();

// Keeps the answers as they are when it is made and puts them back when it
// goes, so what a test adds or clears leaves with it.
class CScriptQueriesScope {
 public:
  CScriptQueriesScope();
  ~CScriptQueriesScope();
  CScriptQueriesScope(const CScriptQueriesScope&) = delete;
  CScriptQueriesScope& operator=(const CScriptQueriesScope&) = delete;

 private:
  std::map<std::string, std::vector<ScriptQueryFn>> m_Before;
};
// "NAME [ARGS]": false when no part answers NAME. "names" lists the names.
bool AnswerScriptQueryLine(const std::string& sWhat, std::vector<std::string>& lines);

// "key=value" words for an answer line.
std::string QueryField(const char* sKey, long long nValue);
std::string QueryField(const char* sKey, const std::string& sValue);

// One line for each control of the list: "button id=N sprite=N x=L y=T
// w=W h=H cx=X cy=Y cmd=C enabled=0|1 blink=0|1 hidden=0|1".
void DescribeControls(const CQorGuiMgr& gui, std::vector<std::string>& lines);

// The shell's own answers: "state" (the current and covered screens, the
// clock, the play sub-state) and "buttons" (the current screen's controls).
void AddShellScriptQueries();
