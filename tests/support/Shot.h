// Pictures of what a test drew, written under shots/ in the build folder for a
// person to look at (or under TESS_SHOTS_DIR when set, so that two runs of one
// binary at once write apart).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/backend.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"

// The folder the shots go to.
inline std::filesystem::path ShotFolder() {
  const char* sDir = std::getenv("TESS_SHOTS_DIR");
  return sDir && *sDir ? std::filesystem::path(sDir) : std::filesystem::path(TESS_BINARY_DIR) / "shots";
}

// shots/<sName> in the build folder (sName may hold sub-folders); its folder is made.
inline std::string ShotPath(const std::string& sName) {
  const std::filesystem::path path = ShotFolder() / sName;
  std::filesystem::create_directories(path.parent_path());
  return path.string();
}

// The last presented frame, written to shots/<sName>.
inline bool WriteFrameShot(const std::string& sName) {
  const std::string sPath = ShotPath(sName);
  const bool bWritten = qwin::SaveLastFrameAsPng(sPath.c_str());
  EXPECT_TRUE(bWritten) << sPath;
  return bWritten;
}

// The top left w x h of a 32-bit surface presented as the frame and written to shots/<sName>.
inline bool WriteSurfaceShot(CDirSurf* pSurf, int w, int h, const std::string& sName) {
  LONG pitch = 0;
  BYTE* bits = pSurf->Lock(&pitch);
  EXPECT_NE(bits, nullptr) << sName;
  if (!bits) return false;
  qwin::FrameImage img;
  img.pixels = bits;
  img.width = w;
  img.height = h;
  img.pitch = pitch;
  img.bitsPerPixel = 32;
  img.rMask = 0xFF0000;
  img.gMask = 0x00FF00;
  img.bMask = 0x0000FF;
  qwin::PresentFrame(nullptr, img);
  pSurf->Unlock();
  return WriteFrameShot(sName);
}
