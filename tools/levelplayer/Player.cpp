#include "Player.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "Ids.h"

namespace lp {

void Player::Log(const std::string& s) const {
  if (opt_.verbose) std::cerr << "levelplayer: " << s << "\n";
}

const Row* Player::Find(const std::vector<Row>& rows, const std::string& word) const {
  for (const auto& r : rows)
    if (r.word == word) return &r;
  return nullptr;
}

bool Player::Look() {
  if (!link_.Query("state", state_)) return false;
  for (const auto& r : state_)
    if (r.Has("clock")) clock_ = r.Int("clock");
  const Row* s = Find(state_, "screen");
  screen_ = s ? s->Str("name") : "";
  playsub_ = 0;
  for (const auto& r : state_)
    if (r.Has("playsub")) playsub_ = static_cast<int>(r.Int("playsub"));
  return RefreshButtons();
}

bool Player::RefreshButtons() { return link_.Query("buttons", buttons_); }

bool Player::RefreshPlay() {
  return link_.Query("plots", plots_) && link_.Query("goals", goals_) && link_.Query("resources", resources_) &&
         link_.Query("arrow", arrows_);
}

const Row* Player::Button(int cmd, bool enabledOnly) {
  for (const auto& b : buttons_)
    if (b.Int("cmd", -1) == cmd && !b.Int("hidden") && (!enabledOnly || b.Int("enabled"))) return &b;
  return nullptr;
}

bool Player::ClickButton(int cmd) {
  const Row* b = Button(cmd);
  if (!b) return false;
  Log("click button " + std::to_string(cmd));
  link_.Click(static_cast<int>(b->Int("cx")), static_cast<int>(b->Int("cy")));
  link_.Wait(400);
  lastAction_ = cmd;
  return RefreshButtons();
}

bool Player::ClickPlot(int id) {
  for (const auto& p : plots_)
    if (p.Int("id", -1) == id) {
      Log("click plot " + std::to_string(id));
      link_.Click(static_cast<int>(p.Int("x")), static_cast<int>(p.Int("y")));
      link_.Wait(400);
      return RefreshButtons();
    }
  return false;
}

bool Player::Run() {
  next_ = opt_.first;
  if (opt_.devStart) {
    // The developer route only starts the level; it is played by clicks.
    link_.Wait(3000);
    link_.Send("command 49002 " + std::to_string(opt_.first + (opt_.casual ? 1000 : 0)));
    link_.Send("command 40005");
    link_.Wait(1000);
  }
  int stuck = 0;
  std::string lastScreen;
  while (!done_ && link_.Alive()) {
    if (!Look()) break;
    if (screen_ != lastScreen) {
      Log("screen " + screen_);
      lastScreen = screen_;
      stuck = 0;
    }
    bool acted = screen_ == "PLAY" ? PlayScreen() : FrontScreen();
    if (!link_.Alive()) break;
    if (!acted) {
      link_.Wait(kStep);
      if (screen_ != "PLAY" && ++stuck > 400) {
        Log("stuck on screen " + screen_);
        if (current_) EndLevel("stuck");
        break;
      }
    }
  }
  if (link_.Alive()) link_.Send("quit");
  return done_;
}

bool Player::FrontScreen() {
  if (screen_ == "TITLE") return ClickButton(opt_.casual ? kTitleCasual : kTitleCareer);
  if (screen_ == "GLOBE") return ClickButton(kGlobePlay);
  if (screen_ == "ENDLESS") return ClickButton(kCasualPlayBase + next_);
  if (screen_ == "USERNAME") {
    link_.Send("text Player");
    link_.Send("key RETURN");
    link_.Wait(500);
    return true;
  }
  if (screen_ == "POPUPTIP" && ClickButton(kTipOk)) return true;
  if (screen_ == "LOGO" || screen_ == "LOGO2") {
    link_.Click(512, 384);
    link_.Wait(500);
    return true;
  }
  // Any other dialog: its first enabled button (mail closes, OK boxes).
  for (const auto& b : buttons_)
    if (b.Int("enabled") && !b.Int("hidden") && b.Int("cmd", -1) > 0) {
      Log("dialog " + screen_ + ": button " + b.Str("cmd"));
      link_.Click(static_cast<int>(b.Int("cx")), static_cast<int>(b.Int("cy")));
      link_.Wait(500);
      return true;
    }
  return false;
}

void Player::EndLevel(const std::string& result) {
  LevelResult r;
  r.level = std::string(opt_.casual ? "casual " : "career ") + std::to_string(current_);
  r.result = result;
  for (const auto& s : state_)
    if (s.word == "time") {
      r.levelMs = s.Int("level");
      r.expertS = s.Int("expert");
      r.limitS = s.Int("limit");
    }
  if (const Row* res = Find(resources_, "resources")) r.money = res->Int("money");
  Log("level " + r.level + " " + result);
  results_.push_back(r);
  current_ = 0;
  next_ = next_ + 1;
  if (next_ > opt_.last) done_ = true;
}

bool Player::PlayScreen() {
  const Row* play = Find(state_, "play");
  if (!play || !play->Has("level")) return false;
  const int level = static_cast<int>(play->Int("level"));
  if (!current_) {
    current_ = level;
    levelStartWait_ = link_.Waited();
  }
  if (!RefreshPlay()) return false;
  if (opt_.verbose && ++looks_ % 40 == 0) {
    std::string g;
    for (const auto& r : goals_) g += " " + r.Str("kind") + (r.Int("met") ? "+" : "-") + r.Str("current");
    const Row* res = Find(resources_, "resources");
    Log("status sub=" + std::to_string(playsub_) + " goals" + g + (res ? " money=" + res->Str("money") : ""));
  }
  if (Sign()) return true;
  if (done_) return true;
  if (playsub_ != 2) return false;
  if (link_.Waited() - levelStartWait_ > (opt_.casual ? 4 : 1) * opt_.levelBudgetMs) {
    EndLevel("stuck");
    done_ = true;
    return true;
  }
  if (Tutorial()) return true;
  return Act();
}

bool Player::Sign() {
  const Row* sign = nullptr;
  for (const auto& s : state_)
    if (s.word == "sign") sign = &s;
  const int kind = sign ? static_cast<int>(sign->Int("kind")) : 0;
  if (kind == 0) return false;
  if (kind == 1) return ClickButton(kSignIntro);
  if (kind == 3) {
    if (current_ && (Button(kSignPassGlobe) || Button(kSignPassNext) || Button(kSignGlobe))) {
      EndLevel("passed");
      if (done_) return true;
    }
    return ClickButton(kSignPassGlobe) || ClickButton(kSignGlobe) || ClickButton(kSignPassNext);
  }
  if (kind == 2) {
    if (current_ && Button(kSignFailQuit)) {
      EndLevel("failed");
      done_ = true;
      return true;
    }
    return false;
  }
  if (kind == 4) return ClickButton(kSignGift) || ClickButton(kSignGlobe);
  return false;
}

bool Player::Tutorial() {
  if (arrows_.empty()) arrowClicks_ = 0;
  if (arrowRest_ > 0) {
    // The arrow's point took no click: play by the goals a while.
    --arrowRest_;
    return false;
  }
  for (const auto& a : arrows_) {
    if (a.Int("hidden")) continue;
    const int tx = static_cast<int>(a.Int("tx")), ty = static_cast<int>(a.Int("ty"));
    // The enabled control or the plot under or nearest the point the arrow shows.
    int bx = tx, by = ty;
    long long best = 80LL * 80;
    for (const auto& b : buttons_) {
      if (!b.Int("enabled") || b.Int("hidden")) continue;
      const long long x0 = b.Int("x"), y0 = b.Int("y"), x1 = x0 + b.Int("w") - 1, y1 = y0 + b.Int("h") - 1;
      const long long dx = tx < x0 ? x0 - tx : tx > x1 ? tx - x1 : 0;
      const long long dy = ty < y0 ? y0 - ty : ty > y1 ? ty - y1 : 0;
      const long long d = dx * dx + dy * dy;
      if (d < best) best = d, bx = static_cast<int>(b.Int("cx")), by = static_cast<int>(b.Int("cy"));
    }
    for (const auto& p : plots_) {
      const long long dx = p.Int("x") - tx, dy = p.Int("y") - ty, d = dx * dx + dy * dy;
      if (d < best) best = d, bx = static_cast<int>(p.Int("x")), by = static_cast<int>(p.Int("y"));
    }
    const bool same = std::abs(bx - lastArrowX_) < 12 && std::abs(by - lastArrowY_) < 12;
    arrowClicks_ = same ? arrowClicks_ + 1 : 1;
    lastArrowX_ = bx;
    lastArrowY_ = by;
    if (arrowClicks_ > 4) {
      Log("arrow at " + std::to_string(tx) + "," + std::to_string(ty) + " takes no click; playing by the goals");
      if (opt_.verbose) link_.Send("shot levelplayer-arrow.png");
      arrowClicks_ = 0;
      arrowRest_ = 8;
      ++arrowStalls_;
      return false;
    }
    Log("arrow at " + std::to_string(tx) + "," + std::to_string(ty) + ": click " + std::to_string(bx) + "," +
        std::to_string(by));
    link_.Click(bx, by);
    link_.Wait(600);
    return true;
  }
  return false;
}

}  // namespace lp
