/*
 * Makes Init fail by asking for an audio driver that doesn't exist, then checks that two managers
 * together log one warning and that a failed manager answers with null and false.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "zuv32/libs/DSndMgr/DSndMgr.h"
#include "zuv32/libs/Util/QorLog.h"

namespace {
struct Sink : CQorLogSink {
  std::string text;
  void Write(const char* s) override { text += s; }
};
}  // namespace

TEST(DSndNoDevice, InitFailsAndSaysSoOnce) {
  setenv("TESSARINE_BACKEND", "sdl", 1);
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Sink log;
  CDSndMgr a, b;
  a.SetLogSink(&log);
  b.SetLogSink(&log);
  EXPECT_FALSE(a.Init(nullptr, DSSCL_PRIORITY, 0));
  EXPECT_FALSE(b.Init(nullptr, DSSCL_PRIORITY, 0));
  // The environment belongs to the whole process, so later tests depend on this.
  setenv("TESSARINE_BACKEND", "headless", 1);
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(log.text.rfind("WARNING - No sound device (", 0), 0u) << log.text;
  EXPECT_EQ(log.text.find("WARNING", 1), std::string::npos) << log.text;  // once
  EXPECT_FALSE(a.IsInitialized());
  EXPECT_EQ(a.CreateSound(nullptr, 0, 0), nullptr);
  EXPECT_FALSE(a.PlayPrimaryBuffer());
}
