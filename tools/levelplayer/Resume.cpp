// The save point: Save and Quit from the in-game menu in the middle of a
// level, and Continue from the mode dialog. What the player remembered of
// the level stays behind with the Player object that saved; the one that
// continues starts with nothing but the game's own state.
#include <iostream>
#include <string>

#include "Player.h"
#include "shell/gamemgr/CommandIds.h"

namespace lp {

bool Player::SaveDue() const {
  if (opt_.saveAtMs <= 0 || saved_ || screen_ != "PLAY" || playsub_ != 2) return false;
  long long levelMs = -1;
  int sign = 0;
  for (const auto& r : state_) {
    if (r.word == "time") levelMs = r.Int("level", -1);
    if (r.word == "sign") sign = static_cast<int>(r.Int("kind"));
  }
  return sign == 0 && levelMs >= opt_.saveAtMs;
}

void Player::DumpPlay(const std::string& tag) {
  if (!opt_.verbose) return;
  // The play screen fades in after the Continue: its shot comes later.
  if (tag == "before save") link_.Send("shot levelplayer-before-save.png");
  for (const char* what : {"state", "plots", "resources", "goals", "buttons"}) {
    std::vector<Row> rows;
    if (!link_.Query(what, rows)) return;
    for (const auto& r : rows) {
      std::string line = r.word;
      for (const auto& [k, v] : r.fields)
        if (k != r.word) line += " " + k + "=" + v;
      std::cerr << "levelplayer: " << tag << ": " << what << ": " << line << "\n";
    }
  }
}

bool Player::WaitForScreen(const std::string& name, int tries) {
  for (int i = 0; i < tries && link_.Alive(); ++i) {
    if (!Look()) return false;
    if (screen_ == name) return true;
    link_.Wait(250);
  }
  return false;
}

bool Player::SaveAndLeave() {
  // The game writes the save from its last checkpoint, taken every second
  // while no worker truck drives: a second and a half with no action lets it
  // hold what the player did. A sign or a dialog that came up meanwhile puts
  // the save off.
  link_.Wait(1500);
  if (!Look() || !SaveDue()) return false;
  int level = 0;
  long long levelMs = 0;
  for (const auto& r : state_) {
    if (r.word == "play") level = static_cast<int>(r.Int("level"));
    if (r.word == "time") levelMs = r.Int("level");
  }
  Log("save point at level time " + std::to_string(levelMs));
  DumpPlay("before save");
  // The bar's Menu button, then Save and Quit, then to the title.
  if (!LeaveBySaveAndQuit()) {
    Log("Save and Quit did not reach the title");
    return false;
  }
  saved_ = true;
  savedLevel_ = level ? level : current_;
  std::cerr << "levelplayer: saved " << (opt_.casual ? "casual " : "career ") << savedLevel_ << " at level time "
            << levelMs << " ms\n";
  if (opt_.exitAfterSave) {
    ClickButton(kCmdExit);
    // The game closes; if it asks first, its first button answers.
    for (int i = 0; i < 40 && link_.Alive(); ++i) {
      link_.Wait(250);
      if (!Look()) break;
      if (screen_ != "TITLE") FrontScreen();
    }
  }
  return true;
}

bool Player::LeaveBySaveAndQuit() {
  if (!ClickButton(kCmdPlayMenu) || !WaitForScreen("MENU", 20) || !ClickButton(kCmdMenuQuitSave)) return false;
  for (int i = 0; i < 20 && !Button(kCmdQuitToTitle); ++i) {
    link_.Wait(250);
    if (!Look()) return false;
  }
  return ClickButton(kCmdQuitToTitle) && WaitForScreen("TITLE", 80);
}

bool Player::OpenCareer() {
  // Career level 1 from the title, left at once by Save and Quit: a saved
  // career makes Play Career open the mode dialog, whose Select Level opens
  // the globe where the hidden key opens every level.
  const bool casual = opt_.casual;
  opt_.casual = false;
  bool left = false;
  for (int i = 0; i < 400 && link_.Alive() && !left; ++i) {
    if (!Look()) break;
    if (screen_ == "PLAY") {
      left = Button(kCmdPlayMenu) ? LeaveBySaveAndQuit() : (ClickButton(kCmdSignIntroContinue), false);
      if (!left) link_.Wait(250);
    } else if (!FrontScreen()) {
      link_.Wait(250);
    }
  }
  opt_.casual = casual;
  if (!left) {
    Log("career level 1 did not start");
    return false;
  }
  if (!ClickButton(kCmdTitlePlayCareer) || !WaitForScreen("MODE", 20) || !ClickButton(kCmdModeSelectLevel))
    return false;
  // Select Level warns once about the saved game: No keeps it.
  for (int i = 0; i < 20 && !Button(kCmdNo); ++i) {
    link_.Wait(250);
    if (!Look()) return false;
  }
  if (!ClickButton(kCmdNo) || !WaitForScreen("GLOBE", 40)) return false;
  for (int i = 0; i < 3; ++i) link_.Send("key CTRL+SHIFT+U");
  link_.Wait(3000);
  if (!Look() || !ClickButton(kCmdGlobeMenuButton) || !WaitForScreen("TITLE", 80)) return false;
  Log("career opened");
  return true;
}

bool Player::ContinueSaved() {
  if (ClickButton(kCmdModeContinue)) return true;
  Log("the mode dialog offers no Continue");
  return false;
}

}  // namespace lp
