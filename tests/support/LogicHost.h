// A logic host whose clock, play sub-state, input, cursor and talking persons
// a test sets, and which keeps the commands posted to it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "shell/logics/GenericLogics.h"

class TestLogicHost : public CLogicHost {
 public:
  DWORD GetGameTime() const override { return now; }
  int GetPlaySubState() const override { return sub; }
  DWORD GetInputFlags() const override { return input; }
  POINT GetCursorPos() const override { return cursor; }
  bool IsTalkingPersonActive(int n) const override { return n >= 0 && n < 2 && talking[n]; }
  void PostCommand(int32_t id, int32_t arg) override { posts.emplace_back(id, arg); }

  DWORD now = 1000;
  int sub = 2;
  DWORD input = 0;
  POINT cursor = {0, 0};
  bool talking[2] = {false, false};
  std::vector<std::pair<int32_t, int32_t>> posts;
};
