// The small hosts the tests install in the place of the game's (installed
// with the guards of Guards.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "shell/settings/Options.h"
#include "shell/users/UserList.h"
#include "tests/support/Guards.h"

// A new profile's names as the test gives them; the settings file is
// written by the test's own writer when it has one.
class CTestUserNames : public CUserListHost {
 public:
  explicit CTestUserNames(std::string sPlatform, std::string sGuest = "Guest Player")
      : platform(std::move(sPlatform)), guest(std::move(sGuest)) {}
  std::string PlatformUserName() override { return platform; }
  std::string GuestName() override { return guest; }
  std::string platform, guest;
};

// The names installed while the object lives.
class TestUserNames {
 public:
  explicit TestUserNames(std::string sPlatform, std::string sGuest = "Guest Player")
      : names(std::move(sPlatform), std::move(sGuest)) {}
  CTestUserNames names;

 private:
  HostGuard<CUserListHost> m_Guard{GetUserListHost, SetUserListHost, &names};
};

// The options over a machine with 1 GB of memory; score tables untouched.
class CFixedMemoryOptions : public COptionsHost {
 public:
  uint64_t MeasureMemory() override { return uint64_t(1) << 30; }
};
