// The headless back-end: no window system, a virtual clock and scripted input.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/backend_impl.h"
#include "platform/core/imm.h"
#include "platform/core/profile.h"
#include "platform/core/script.h"
#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"

namespace qwin {
namespace {

// Desktop() reports this size until SetDesktopModeForTests replaces it. It lives outside the
// class, so it can be set before a back-end exists.
DesktopMode g_headlessDesktop{1920, 1080, 32};
// A single slot: SetScriptedAnswer fills it and TakeScriptedAnswer empties it, so a second answer
// set before any message box replaces the first.
bool g_pendingAnswer = false;
int g_answer = 0;
// Becomes 2 when Pump meets a bad live line. Errors found in Start go out through its exitStatus
// parameter instead.
int g_scriptExitStatus = 0;

bool IsLetter(int vk) { return vk >= 'A' && vk <= 'Z'; }

// The character a key press types, 0 for none.
unsigned CharForKey(int vk) {
  bool shift = GetAsyncKeyState(VK_SHIFT) & 0x8000;
  bool ctrl = GetAsyncKeyState(VK_CONTROL) & 0x8000;
  if (IsLetter(vk)) {
    // Ctrl with a letter types a control character: Ctrl+C gives 67 - 65 + 1 = 3.
    if (ctrl) return static_cast<unsigned>(vk - 'A' + 1);
    return static_cast<unsigned>(shift ? vk : vk - 'A' + 'a');
  }
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9') return static_cast<unsigned>(vk);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 27;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    default: return 0;
  }
}

class HeadlessBackend : public detail::Backend {
 public:
  ~HeadlessBackend() override { Stop(); }

  // The virtual clock and the mirror start even without a script. With one, a file is parsed whole
  // here, so its syntax errors stop the start, while live input is checked line by line as it is
  // read.
  bool Start(bool withScript, std::string* error, int* exitStatus) override {
    UseVirtualClock(true);
    StartMirror();
    if (!withScript) return true;
    // With the variable unset or empty the script counts as active but has no commands, so the
    // first Pump that finds a main window closes it.
    scriptActive_ = true;
    const char* path = std::getenv("TESSARINE_SCRIPT");
    if (path && std::string(path) == "-") {
      // Read line by line while the game runs, each when it is needed.
      live_.reset(new ScriptReader(std::cin));
    } else if (path && *path) {
      std::string text;
      if (!ReadWholeFile(path, text)) {
        if (error) *error = std::string("cannot read TESSARINE_SCRIPT file ") + path;
        if (exitStatus) *exitStatus = 2;
        return false;
      }
      std::string why;
      if (!ParseScript(text, commands_, &why)) {
        if (error) *error = std::string("TESSARINE_SCRIPT ") + path + " " + why;
        if (exitStatus) *exitStatus = 2;
        return false;
      }
    }
    // Leading key states and answers hold from the very start (Shift held
    // while the program starts, the start-up dialog's answer).
    ScriptCommand c;
    // Peeking before taking leaves the first command of another kind in place for Pump. With
    // "keydown, answer, wait" the first two run here and the wait stays. Live input is read up to
    // that command before Start returns.
    while (Peek(c)) {
      if (c.kind != ScriptCommand::KeyDown && c.kind != ScriptCommand::KeyUp && c.kind != ScriptCommand::Answer) break;
      Run(c);
      Take();
    }
    if (badLine_) {
      if (error) *error = "TESSARINE_SCRIPT - " + badWhy_;
      if (exitStatus) *exitStatus = 2;
      return false;
    }
    return true;
  }

  // Runs commands until one starts a wait or the script ends. Nothing runs before the main window
  // exists, and done_ makes the closing message below go out once.
  void Pump() override {
    if (!scriptActive_ || done_ || !MainWindow()) return;
    if (waiting_) {
      DWORD now = timeGetTime();
      if (now != lastSeen_) {
        lastSeen_ = now;
        idlePumps_ = 0;
      } else if (++idlePumps_ >= 1000) {
        // Nothing moves the clock (no paced frames): move it ourselves.
        AdvanceVirtualClock(1);
        idlePumps_ = 0;
      }
      // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 0x20, or
      // 32 ms.
      if (now - waitStart_ < waitMs_) return;
      waiting_ = false;
    }
    ScriptCommand c;
    while (!waiting_ && Peek(c)) {
      Take();
      Run(c);
    }
    // Not waiting here means Peek returned false: the script has ended or a live line was bad.
    // Both close the window, but only the bad line changes the exit status.
    if (!waiting_) {
      if (badLine_) {
        std::fprintf(stderr, "TESSARINE_SCRIPT - %s\n", badWhy_.c_str());
        g_scriptExitStatus = 2;
      }
      done_ = true;
      PostMessage(MainWindow(), WM_CLOSE, 0, 0);
    }
  }

  // No real sleep: the clock jumps ahead, so a run takes no longer than its own work.
  void Wait(DWORD ms) override { AdvanceVirtualClock(ms); }

  // Never blocks. A scripted answer is used up by one box and the next falls back to the default.
  // It is not checked against the box's buttons.
  int MessageBox(const char* text, const char* caption, UINT type) override {
    int answer = detail::DefaultMessageBoxAnswer(type);
    int scripted;
    if (TakeScriptedAnswer(&scripted)) answer = scripted;
    std::fprintf(stderr, "MessageBox \"%s\": %s -> %d\n", caption, text, answer);
    return answer;
  }

  DesktopMode Desktop() override { return g_headlessDesktop; }

  // The window mirror sees the main window, its full-screen switches and every frame.
  void Stop() override {
    if (mirror_) mirror_->Stop();
    mirror_.reset();
  }
  void MainWindowCreated(HWND hwnd, const char* title, int w, int h, int x, int y) override {
    if (mirror_) mirror_->MainWindowCreated(hwnd, title, w, h, x, y);
  }
  void MainWindowDestroyed(HWND hwnd) override {
    if (mirror_) mirror_->MainWindowDestroyed(hwnd);
  }
  void MainWindowShown(bool show) override {
    if (mirror_) mirror_->MainWindowShown(show);
  }
  void Present(HWND hwnd, const FrameImage& frame) override {
    if (mirror_) mirror_->Present(hwnd, frame);
  }

  // Reports success whatever the mirror returns, because the state that IsFullscreen gives is kept
  // here.
  bool SetFullscreen(HWND hwnd, bool on) override {
    fullscreen_ = on;
    if (mirror_) mirror_->SetFullscreen(hwnd, on);
    return true;
  }
  bool IsFullscreen() const override { return fullscreen_; }

 private:
  // Keys go down in list order and up in reverse, so modifiers listed first enclose the last key.
  // For Ctrl+C: Ctrl down, C down, character 3, C up, Ctrl up. The list must not be empty when
  // down is set.
  void Press(const std::vector<int>& keys, bool down, bool up) {
    if (down) {
      for (int vk : keys) InjectKey(vk, true);
      // Comes after all the presses because CharForKey reads Shift and Ctrl from the current key
      // state.
      if (unsigned ch = CharForKey(keys.back())) InjectChar(ch);
    }
    if (up)
      for (auto it = keys.rbegin(); it != keys.rend(); ++it) InjectKey(*it, false);
  }

  void Run(const ScriptCommand& c) {
    switch (c.kind) {
      case ScriptCommand::Wait:
        waiting_ = true;
        // Both times come from one reading, so the idle count in Pump starts from the moment the
        // wait began.
        waitStart_ = lastSeen_ = timeGetTime();
        waitMs_ = static_cast<DWORD>(c.x);
        idlePumps_ = 0;
        break;
      case ScriptCommand::Move: InjectMouseMove(c.x, c.y); break;
      case ScriptCommand::Down:
      case ScriptCommand::RDown:
        InjectMouseMove(c.x, c.y);
        InjectMouseButton(c.kind == ScriptCommand::Down ? 0 : 1, true, c.x, c.y);
        break;
      case ScriptCommand::Up:
      case ScriptCommand::RUp:
        InjectMouseMove(c.x, c.y);
        InjectMouseButton(c.kind == ScriptCommand::Up ? 0 : 1, false, c.x, c.y);
        break;
      case ScriptCommand::Click:
      case ScriptCommand::RClick:
        InjectMouseMove(c.x, c.y);
        InjectMouseButton(c.kind == ScriptCommand::Click ? 0 : 1, true, c.x, c.y);
        InjectMouseButton(c.kind == ScriptCommand::Click ? 0 : 1, false, c.x, c.y);
        break;
      case ScriptCommand::Key: Press(c.keys, true, true); break;
      case ScriptCommand::KeyDown: Press(c.keys, true, false); break;
      case ScriptCommand::KeyUp: Press(c.keys, false, true); break;
      case ScriptCommand::Text: InjectTypedUtf8(c.text.c_str()); break;
      case ScriptCommand::Compose:
        if (!ImeCompose(c.text)) std::fprintf(stderr, "compose: the window has no input context\n");
        break;
      case ScriptCommand::Commit:
        if (!ImeCommit(c.text)) std::fprintf(stderr, "commit: the window has no input context, typed as characters\n");
        break;
      case ScriptCommand::Answer: SetScriptedAnswer(c.x); break;
      case ScriptCommand::Shot:
        // A failed shot is only reported; the script goes on and the exit status is unchanged.
        if (!HasPresentedFrame())
          std::fprintf(stderr, "shot %s: nothing is presented yet\n", c.text.c_str());
        else if (!SaveLastFrameAsPng(c.text.c_str()))
          std::fprintf(stderr, "shot %s: cannot write the file\n", c.text.c_str());
        break;
      case ScriptCommand::Quit:
        // Does not end the script: later commands still run while the main window exists.
        if (MainWindow()) PostMessage(MainWindow(), WM_CLOSE, 0, 0);
        break;
      case ScriptCommand::Command:
        if (MainWindow()) PostMessage(MainWindow(), WM_COMMAND, MAKEWPARAM(c.x, 0), c.y);
        break;
      case ScriptCommand::Query: {
        std::string answer = AnswerScriptQuery(c.text);
        std::fwrite(answer.data(), 1, answer.size(), stdout);
        // Flushed at once so that a program feeding the script through a pipe can read the answer
        // before it sends the next line.
        std::fflush(stdout);
        break;
      }
    }
  }

  // The next command without taking it; false at the end or after a bad live line.
  bool Peek(ScriptCommand& c) {
    if (!live_) {
      if (next_ >= commands_.size()) return false;
      c = commands_[next_];
      return true;
    }
    if (!havePending_) {
      // End and error are final: the reader is not called again after either.
      if (badLine_ || liveEnded_) return false;
      // Reading can block on standard input. The command is kept in pending_, so repeated peeks
      // return it without reading another line until Take clears the flag.
      switch (live_->Next(pending_, &badWhy_)) {
        case ScriptReader::Command: havePending_ = true; break;
        case ScriptReader::End: liveEnded_ = true; return false;
        case ScriptReader::Bad: badLine_ = true; return false;
      }
    }
    c = pending_;
    return true;
  }
  void Take() {
    if (live_)
      havePending_ = false;
    else
      ++next_;
  }

  // TESSARINE_WINDOW_CHECK=1: the SDL back-end on its window-less driver
  // takes every frame too and checks that its window shows that frame.
  void StartMirror() {
    const char* check = std::getenv("TESSARINE_WINDOW_CHECK");
    if (mirror_ || !check || std::string(check) != "1") return;
    // Must be set before the mirror starts, since the SDL back-end refuses the dummy driver unless
    // this variable names it. A driver the user chose is kept.
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    mirror_.reset(detail::MakeSdlBackend());
    std::string why;
    int status = 0;
    // A mirror that cannot start is reported and dropped; the headless run continues without the
    // check.
    if (!mirror_->Start(false, &why, &status)) {
      std::fprintf(stderr, "window check: %s\n", why.c_str());
      mirror_.reset();
    }
  }

  std::unique_ptr<detail::Backend> mirror_;
  std::vector<ScriptCommand> commands_;
  // Index of the next command in commands_, used for file scripts only. A non-null live_ switches
  // Peek and Take to pending_.
  size_t next_ = 0;
  std::unique_ptr<ScriptReader> live_;
  ScriptCommand pending_;
  bool havePending_ = false;
  bool liveEnded_ = false;
  bool badLine_ = false;
  std::string badWhy_;
  bool scriptActive_ = false;
  bool done_ = false;
  bool waiting_ = false;
  DWORD waitStart_ = 0;
  DWORD waitMs_ = 0;
  DWORD lastSeen_ = 0;
  int idlePumps_ = 0;
  bool fullscreen_ = false;
};

}  // namespace

void SetDesktopModeForTests(const DesktopMode& mode) { g_headlessDesktop = mode; }

// Uses up the answer even when the pointer is null. On false, *answer is left untouched.
bool TakeScriptedAnswer(int* answer) {
  if (!g_pendingAnswer) return false;
  g_pendingAnswer = false;
  if (answer) *answer = g_answer;
  return true;
}

int GetScriptExitStatus() { return g_scriptExitStatus; }

void SetScriptedAnswer(int answer) {
  g_pendingAnswer = true;
  g_answer = answer;
}

// The caller owns the returned object.
detail::Backend* detail::MakeHeadlessBackend() { return new HeadlessBackend(); }

}  // namespace qwin
