// A sound manager's host over a headless device: a frame clock and display
// width the test sets, and a count of the sounds loaded.
#pragma once

#include "zuv32/libs/DSndMgr/DSndMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"

struct TestSoundHost : CSoundHost {
  CSoundDevice* GetSoundDevice() override { return device; }
  DWORD GetFrameTime() override { return now; }
  int GetDisplayWidth() override { return width; }
  void OnSoundLoaded() override { ++loaded; }

  CSoundDevice* device = nullptr;
  DWORD now = 1000;
  int width = 1024;
  int loaded = 0;
};

// The device started headless and bound to the manager through the host.
inline bool StartTestSounds(CSoundDevice& device, CSoundMgr& mgr, TestSoundHost& host) {
  if (!device.Init(nullptr, DSSCL_PRIORITY, 0)) return false;
  host.device = &device;
  mgr.SetHost(&host);
  return mgr.SetDevice(false);
}
