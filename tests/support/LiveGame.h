// The game itself on the other end of two pipes (TESSARINE_SCRIPT=-): a
// test writes script lines and reads the answers of its queries.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

// The value of key=value in an answer line; "" when absent.
inline std::string Field(const std::string& line, const std::string& key) {
  const std::string k = " " + key + "=";
  const size_t at = (" " + line).find(k);
  if (at == std::string::npos) return "";
  const size_t from = at + k.size() - 1;
  return line.substr(from, line.find(' ', from) - from);
}
inline int IntField(const std::string& line, const std::string& key) { return std::atoi(Field(line, key).c_str()); }

// The game on the other end of two pipes, in the temporary folder.
class LiveGame {
 public:
  bool Start(const std::filesystem::path& exe, const TempDir& dir) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    m_pid = fork();
    if (m_pid < 0) return false;
    if (m_pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      const std::string err = dir.File("err.txt");
      if (FILE* f = std::fopen(err.c_str(), "w")) dup2(fileno(f), 2);
      close(in[1]);
      close(out[0]);
      if (chdir(dir.Folder().c_str()) != 0) _exit(127);
      setenv("TESSARINE_BACKEND", "headless", 1);
      setenv("TESSARINE_SCRIPT", "-", 1);
      setenv("TESSARINE_AUDIT", "1", 1);
      setenv("TESSARINE_PLAY_TRACE", "1", 1);
      setenv("TESSARINE_DATA_HOME", dir.File("data").c_str(), 1);
      if (m_childSetup && !m_childSetup()) _exit(126);
      execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    m_to = fdopen(in[1], "w");
    m_from = fdopen(out[0], "r");
    return m_to && m_from;
  }
  void Send(const std::string& line) {
    std::fprintf(m_to, "%s\n", line.c_str());
    std::fflush(m_to);
  }
  void Wait(int ms) { Send("wait " + std::to_string(ms)); }
  void Click(int x, int y) { Send("click " + std::to_string(x) + " " + std::to_string(y)); }
  // The answer lines of a query, without their "= " and the closing "= end".
  std::vector<std::string> Query(const std::string& what) {
    Send("query " + what);
    std::vector<std::string> lines;
    char buf[1024];
    while (std::fgets(buf, sizeof buf, m_from)) {
      std::string s(buf);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      if (s == "= end") return lines;
      if (s.rfind("= ", 0) == 0) lines.push_back(s.substr(2));
    }
    m_bLost = true;
    return lines;
  }
  // The first answer line that starts with the word.
  std::string Line(const std::string& what, const std::string& word) {
    for (const std::string& l : Query(what))
      if (l.rfind(word + " ", 0) == 0 || l == word) return l;
    return "";
  }
  // The current screen's name, and the play sub-state (-1 without one).
  std::string Screen() { return Field(Line("state", "screen"), "name"); }
  int PlaySub() {
    for (const std::string& l : Query("state"))
      if (l.rfind("playsub=", 0) == 0) return std::atoi(l.c_str() + 8);
    return -1;
  }
  // Runs until the screen is the named one (at most nMs); true when it came.
  bool WaitForScreen(const std::string& name, int nMs) {
    for (int t = 0; t < nMs; t += 250) {
      if (Screen() == name) return true;
      Wait(250);
    }
    return Screen() == name;
  }
  // The centre of the enabled control posting the command.
  bool FindCommand(int nCmd, int& x, int& y) {
    for (const std::string& l : Query("buttons"))
      if (IntField(l, "cmd") == nCmd && IntField(l, "enabled") == 1 && IntField(l, "hidden") == 0) {
        x = IntField(l, "cx");
        y = IntField(l, "cy");
        return true;
      }
    return false;
  }
  // Clicks it, waiting up to nWaitMs for it to show.
  bool ClickCommand(int nCmd, int nWaitMs = 6000) {
    int x = 0, y = 0;
    for (int t = 0; t <= nWaitMs; t += 250) {
      if (FindCommand(nCmd, x, y)) {
        Click(x, y);
        return true;
      }
      Wait(250);
    }
    return false;
  }
  // Waits for a sign of the kind and clicks its first button until the sign
  // takes the click (it is no longer busy).
  bool ClickSign(int nKind, int nMs = 20000) {
    bool clicked = false;
    for (int t = 0; t < nMs; t += 500) {
      const std::vector<std::string> sign = Query("sign");
      const bool shown = !sign.empty() && IntField(sign[0], "kind") == nKind;
      if (shown && IntField(sign[0], "busy") == 0) return clicked;
      if (!shown && clicked) return true;
      for (size_t i = 1; shown && i < sign.size(); ++i)
        if (sign[i].rfind("button ", 0) == 0 && IntField(sign[i], "enabled") == 1) {
          Click(IntField(sign[i], "cx"), IntField(sign[i], "cy"));
          clicked = true;
          break;
        }
      Wait(500);
    }
    return false;
  }
  // Ends the game as a crash does: nothing of its own shut-down runs.
  void Kill() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
      m_pid = -1;
    }
    if (m_to) std::fclose(m_to);
    if (m_from) std::fclose(m_from);
    m_to = m_from = nullptr;
  }
  int Finish() {
    if (m_to) {
      Send("quit");
      std::fclose(m_to);
      m_to = nullptr;
    }
    if (m_from) {
      std::fclose(m_from);
      m_from = nullptr;
    }
    int status = -1;
    if (m_pid > 0) waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
  }
  ~LiveGame() {
    if (m_pid > 0) kill(m_pid, SIGKILL);
    Finish();
  }
  bool Lost() const { return m_bLost; }
  // Run in the game's process just before the program starts (after the
  // environment is set): another user, limits; false ends it with 126.
  void SetChildSetup(std::function<bool()> setup) { m_childSetup = std::move(setup); }

 private:
  pid_t m_pid = -1;
  FILE* m_to = nullptr;
  FILE* m_from = nullptr;
  bool m_bLost = false;
  std::function<bool()> m_childSetup;
};
