#include "Player.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "Ids.h"

namespace lp {

void Player::Log(const std::string& s) const {
  if (opt_.verbose) std::cerr << "levelplayer: " << clock_ / 1000 << " " << s << "\n";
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
  if (opt_.openCareer && !opt_.continueSaved && !OpenCareer()) {
    if (link_.Alive()) link_.Send("quit");
    return false;
  }
  if (opt_.devStart && !opt_.continueSaved) {
    // The developer route only starts the level; it is played by clicks.
    link_.Wait(3000);
    link_.Send("command 49002 " + std::to_string(opt_.first + (opt_.casual ? 1000 : 0)));
    link_.Send("command 40005");
    link_.Wait(1000);
  }
  int stuck = 0;
  std::string lastScreen;
  while (!done_ && !saved_ && link_.Alive()) {
    if (!Look()) break;
    if (SaveDue()) {
      if (SaveAndLeave() || !link_.Alive()) break;
      continue;
    }
    if (opt_.continueSaved && !dumped_ && screen_ == "PLAY") {
      DumpPlay("after continue");
      dumped_ = true;
      continuedAt_ = clock_;
    }
    if (opt_.verbose && continuedAt_ >= 0 && clock_ - continuedAt_ >= 1500) {
      link_.Send("shot levelplayer-after-continue.png");
      continuedAt_ = -1;
    }
    if (screen_ != lastScreen) {
      Log("screen " + screen_);
      lastScreen = screen_;
      stuck = 0;
      dwelt_.clear();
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
  if (saved_) return true;
  if (done_ && epilogue_ && link_.Alive()) Epilogue();
  if (link_.Alive()) link_.Send("quit");
  return done_;
}

bool Player::Dwell(int globeMs) {
  if (dwelt_ == screen_) return false;
  const int ms = screen_ == "GLOBE" ? globeMs : screen_ == "SCORES" ? kScoresDwellMs : 0;
  if (ms == 0) return false;
  Log("looking at " + screen_);
  dwelt_ = screen_;
  link_.Wait(ms);
  if (opt_.verbose) link_.Send("shot levelplayer-" + screen_ + ".png");
  return RefreshButtons();
}

void Player::Epilogue() {
  Log("on from the last level");
  for (int i = 0; i < 120 && link_.Alive(); ++i) {
    if (!Look()) return;
    if (screen_ == "GLOBE" || screen_ == "SCORES") {
      Dwell(kLastGlobeDwellMs);
      return;
    }
    if (screen_ == "TITLE" || screen_ == "ENDLESS" || screen_ == "MODE") return;
    bool acted = false;
    if (screen_ == "PLAY") {
      // The next level's intro: the city goes on, nothing more comes after it.
      for (const auto& r : state_)
        if (r.word == "sign" && r.Int("kind") == 1) return;
      acted = ClickButton(kSignPassGlobe) || ClickButton(kSignGift) || ClickButton(kSignGlobe) ||
              ClickButton(kSignPassNext);
    } else
      acted = FrontScreen();
    if (!acted) link_.Wait(kStep);
  }
}

bool Player::FrontScreen() {
  // There is no internet here: the world records are switched off first,
  // so no score is sent anywhere.
  if (screen_ == "TITLE" && !recordsOff_ && ClickButton(kTitleOptions)) return true;
  if (screen_ == "OPTIONS") return RecordsOff();
  if (screen_ == "TITLE") return ClickButton(opt_.casual ? kTitleCasual : kTitleCareer);
  if (screen_ == "MODE" && opt_.continueSaved) return ContinueSaved();
  // The next casual town is picked on the casual map, not continued.
  if (screen_ == "MODE" && opt_.casual && ClickButton(kModeNewEndless)) return true;
  // Its warning about the saved game: No goes on to the casual map (Yes
  // would continue the saved town).
  if (screen_ == "MESSAGEBOX" && opt_.casual && lastAction_ == kModeNewEndless && ClickButton(kMessageNo)) return true;
  if (Dwell()) return true;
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

bool Player::RecordsOff() {
  int box = 0;
  for (const auto& b : buttons_) {
    if (b.word != "toggle") continue;
    if (box++ != kOptionsWorldRecordsBox) continue;
    if (!b.Int("on")) {
      Log("world records off");
      link_.Click(static_cast<int>(b.Int("cx")), static_cast<int>(b.Int("cy")));
      link_.Wait(400);
      return RefreshButtons();
    }
  }
  recordsOff_ = true;
  return ClickButton(kDialogOk);
}

std::string Player::OwnStates() const {
  // The player's houses as type/state/job, for the log.
  std::string s;
  for (const auto& p : plots_)
    if (p.Int("owner") == 1 && p.Int("type") >= 1)
      s += p.Str("type") + "/" + p.Str("state") + "/" + p.Str("job") + (p.Int("taxed") ? "t" : "") + ",";
  return s;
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
  if (opt_.verbose && result != "passed")
    for (const auto& p : plots_)
      if (p.Int("owner") == 1)
        Log("  plot " + p.Str("id") + " type=" + p.Str("type") + " state=" + p.Str("state") + " job=" + p.Str("job") +
            " jobleft=" + p.Str("jobleft") + " upgrades=" + p.Str("upgrades") + " rent=" + p.Str("rent"));
  results_.push_back(r);
  ended_ = current_;
  current_ = 0;
  next_ = next_ + 1;
  if (next_ > opt_.last) done_ = true;
}

bool Player::PlayScreen() {
  const Row* play = Find(state_, "play");
  if (!play || !play->Has("level")) return false;
  const int level = static_cast<int>(play->Int("level"));
  // The level just ended stays on screen under its sign until the next one is set up.
  if (!current_ && level != ended_) {
    current_ = level;
    levelStartWait_ = link_.Waited();
    // Plot numbers start again in every town: nothing of the last one holds.
    tried_.clear();
    listed_.clear();
    forSale_.clear();
    razing_.clear();
    moneyFirstDone_ = bulk_ = false;
  }
  if (!RefreshPlay()) return false;
  if (opt_.verbose && ++looks_ % 10 == 0) {
    std::string g;
    for (const auto& r : goals_) g += " " + r.Str("kind") + (r.Int("met") ? "+" : "-") + r.Str("current");
    const Row* res = Find(resources_, "resources");
    Log("status sub=" + std::to_string(playsub_) + " goals" + g +
        (res ? " money=" + res->Str("money") + " workers=" + res->Str("workers") + " materials=" + res->Str("materials")
             : "") +
        " rent=" + std::to_string(ProjectedRent()) + " counted=" + std::to_string(CountedRent()) +
        " left=" + std::to_string(LevelLeftMs() / 1000) + " town-sells=" + TownListings() + " own=" + OwnStates());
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

std::string Player::TownListings() const {
  std::string s;
  for (const auto& p : plots_)
    if (p.Int("owner") == 0 && (p.Int("state") == P_FORSALE || p.Int("state") == P_OFFER))
      s += (s.empty() ? "" : ",") + p.Str("type") + "@" + p.Str("value");
  return s.empty() ? "none" : s;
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
      epilogue_ = true;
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

namespace {

// Arrows: the down-right one points at a control's top-left corner, the
// down one at a tab or a plot below it; the others show something to read.
constexpr int kArrowDirControl = 3;
constexpr int kArrowDirDown = 2;
constexpr int kArrowFadeOutBegin = 12049, kArrowFadeOut = 12050;
// Faded in and bobbing.
constexpr int kArrowRunning = 13053;
// An arrow bobs this far along its direction.
constexpr int kArrowBob = 14;
// How long the mouse rests on what an arrow shows before the click.
constexpr int kArrowRestMs = 1500;
// An arrow bobs one pixel this often.
constexpr int kArrowBobStepMs = 25;

bool ArrowShown(const Row& a) {
  const long long st = a.Int("state");
  return !a.Int("hidden") && st != kArrowFadeOutBegin && st != kArrowFadeOut;
}

}  // namespace

const Row* Player::ShownArrow() const {
  for (const auto& a : arrows_)
    if (ArrowShown(a)) return &a;
  return nullptr;
}

bool Player::ArrowStillAt(int tx, int ty) const {
  for (const auto& a : arrows_)
    if (ArrowShown(a) && std::abs(a.Int("tx") - tx) <= kArrowBob && std::abs(a.Int("ty") - ty) <= kArrowBob)
      return true;
  return false;
}

bool Player::ArrowTarget(const Row& a, int& x, int& y) const {
  const int dir = static_cast<int>(a.Int("dir"));
  const long long tx = a.Int("tx"), ty = a.Int("ty");
  x = static_cast<int>(tx);
  y = static_cast<int>(ty);
  if (dir == kArrowDirControl) {
    // The control whose corner it shows, usable or not: a control the
    // tutorial holds looks like any other.
    long long best = 20LL * 20;
    bool found = false;
    for (const auto& b : buttons_) {
      if (b.Int("hidden")) continue;
      const long long dx = b.Int("x") - tx, dy = b.Int("y") - ty, d = dx * dx + dy * dy;
      if (d < best) best = d, x = static_cast<int>(b.Int("cx")), y = static_cast<int>(b.Int("cy")), found = true;
    }
    return found;
  }
  if (dir != kArrowDirDown) return false;
  // The tab, control or plot under the point.
  long long best = 80LL * 80;
  bool found = false;
  for (const auto& b : buttons_) {
    if (!b.Int("enabled") || b.Int("hidden")) continue;
    const long long x0 = b.Int("x"), y0 = b.Int("y"), x1 = x0 + b.Int("w") - 1, y1 = y0 + b.Int("h") - 1;
    const long long dx = tx < x0 ? x0 - tx : tx > x1 ? tx - x1 : 0;
    const long long dy = ty < y0 ? y0 - ty : ty > y1 ? ty - y1 : 0;
    const long long d = dx * dx + dy * dy;
    if (d < best) best = d, x = static_cast<int>(b.Int("cx")), y = static_cast<int>(b.Int("cy")), found = true;
  }
  for (const auto& p : plots_) {
    const long long dx = p.Int("x") - tx, dy = p.Int("y") - ty, d = dx * dx + dy * dy;
    if (d < best) best = d, x = static_cast<int>(p.Int("x")), y = static_cast<int>(p.Int("y")), found = true;
  }
  return found;
}

bool Player::TutorialRunning() const {
  const Row* play = Find(state_, "play");
  return play && play->Int("tutorial");
}

bool Player::Tutorial() {
  if (arrows_.empty()) arrowClicks_ = 0;
  if (arrowRest_ > 0) {
    // The arrow's point took no click: play by the goals a while.
    --arrowRest_;
    return false;
  }
  const Row* a = ShownArrow();
  int tx = 0, ty = 0, bx = 0, by = 0;
  bool clickable = false;
  if (a) {
    tx = static_cast<int>(a->Int("tx"));
    ty = static_cast<int>(a->Int("ty"));
    clickable = ArrowTarget(*a, bx, by);
    const bool same = std::abs(bx - lastArrowX_) < 12 && std::abs(by - lastArrowY_) < 12;
    arrowClicks_ = same ? arrowClicks_ + 1 : 1;
    lastArrowX_ = bx;
    lastArrowY_ = by;
  }
  // What an arrow shows to read is read once. While the mayor teaches, the
  // player waits for his next arrow.
  if (!a || (!clickable && arrowClicks_ > 1)) {
    if (!TutorialRunning()) return false;
    link_.Wait(kStep);
    return true;
  }
  if (clickable && arrowClicks_ > 4) {
    Log("arrow at " + std::to_string(tx) + "," + std::to_string(ty) + " takes no click; playing by the goals");
    if (opt_.verbose) link_.Send("shot levelplayer-arrow.png");
    arrowClicks_ = 0;
    arrowRest_ = 8;
    ++arrowStalls_;
    return false;
  }
  // As a careful player: the mouse onto what the arrow shows, a moment's
  // rest there (some steps wait for the mouse over a control), and a click
  // only when the arrow still shows it.
  Log("arrow at " + std::to_string(tx) + "," + std::to_string(ty) + " dir " + a->Str("dir") + ": rest on " +
      std::to_string(bx) + "," + std::to_string(by));
  link_.Send("move " + std::to_string(bx) + " " + std::to_string(by));
  // A shot of every arrow as it first shows, the mouse on what it shows,
  // taken while its tip is at the point (out of its bob).
  int rested = 0;
  if (opt_.verbose && arrowClicks_ == 1) {
    const std::string dir = a->Str("dir");
    for (; rested < kArrowRestMs && link_.Query("arrow", arrows_); rested += kArrowBobStepMs) {
      const Row* shown = ShownArrow();
      if (!shown || (shown->Int("state") == kArrowRunning && shown->Int("bob") == 0)) break;
      link_.Wait(kArrowBobStepMs);
    }
    link_.Send("shot levelplayer-rest-" + std::to_string(++restShots_) + "-dir" + dir + "-at" + std::to_string(tx) +
               "," + std::to_string(ty) + ".png");
  }
  link_.Wait(kArrowRestMs - rested);
  if (!link_.Query("arrow", arrows_)) return false;
  // A line to read ends by itself: what its arrow shows takes no click.
  if (!clickable || !ArrowStillAt(tx, ty)) return true;
  Log("click " + std::to_string(bx) + "," + std::to_string(by));
  link_.Click(bx, by);
  link_.Wait(600);
  return true;
}

}  // namespace lp
