// A data folder of the test's own holding one profile ("maria") in the career
// mode, and a game log that ends with the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "shell/gameutil/GameUtil.h"
#include "shell/log/LogSystem.h"
#include "shell/users/UserList.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHosts.h"

class SaveFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDataFolder(dir.Folder());
    SetGameMode(0);
    users.EnsureCurrentUser();
  }
  void TearDown() override {
    GetLogSystem().Term();
    SetLogEnabled(false);
  }
  // Starts the game log in the folder's file of that name.
  void StartLog(const char* sName) {
    logPath = dir.File(sName);
    ASSERT_TRUE(StartGameLog(logPath, "tessarine"));
  }
  std::string Log() const { return TempDir::Read(logPath); }

  TempDir dir;
  TestUserNames names{"maria"};
  CUserList users;
  std::string logPath;
};
