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

// The default host's clock, cursor and main window, with the play screen's
// sub-state, input and talking persons a test sets; installed while it lives
// (the host it found goes back after).
class PlayValuesHost : public CLogicHost {
 public:
  PlayValuesHost() : m_pBefore(&GetLogicHost()) { SetLogicHost(this); }
  ~PlayValuesHost() override { SetLogicHost(m_pBefore); }
  PlayValuesHost(const PlayValuesHost&) = delete;
  PlayValuesHost& operator=(const PlayValuesHost&) = delete;
  int GetPlaySubState() const override { return sub; }
  DWORD GetInputFlags() const override { return input; }
  bool IsTalkingPersonActive(int n) const override { return n >= 0 && n < 2 && talking[n]; }

  int sub = 2;
  DWORD input = 0;
  bool talking[2] = {false, false};

 private:
  CLogicHost* m_pBefore;
};

// In front of the logic host installed when it is made, while it lives: the
// play sub-state its owner keeps, everything else from the host behind it.
class SubStateInFront : public CLogicHost {
 public:
  explicit SubStateInFront(const int& nSub) : m_nSub(nSub), m_pBehind(&GetLogicHost()) { SetLogicHost(this); }
  ~SubStateInFront() override { SetLogicHost(m_pBehind); }
  SubStateInFront(const SubStateInFront&) = delete;
  SubStateInFront& operator=(const SubStateInFront&) = delete;
  DWORD GetGameTime() const override { return m_pBehind->GetGameTime(); }
  int GetPlaySubState() const override { return m_nSub; }
  DWORD GetInputFlags() const override { return m_pBehind->GetInputFlags(); }
  POINT GetCursorPos() const override { return m_pBehind->GetCursorPos(); }
  bool IsTalkingPersonActive(int n) const override { return m_pBehind->IsTalkingPersonActive(n); }
  void PostCommand(int32_t nId, int32_t nArg) override { m_pBehind->PostCommand(nId, nArg); }

 private:
  const int& m_nSub;
  CLogicHost* m_pBehind;
};
