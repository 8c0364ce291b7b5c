/*
 * Checks that the executable's embedded resources can be opened by the archive, info-file and icon
 * loaders; each test installs them itself and clears them at its end.
 */
#include <gtest/gtest.h>

#include "assets/EmbeddedResources.h"
#include "platform/core/backend.h"
#include "platform/core/resources.h"
#include "platform/core/winapi.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/Rez/RezMgr.h"

namespace {

HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(uintptr_t(1)); }

// The executable's own resources hold MAIN and the start-up info.
TEST(EmbeddedResources, MainArchiveAndStartupInfoOpen) {
  TessInstallEmbeddedResources();
  CRezMgr mgr;
  ASSERT_TRUE(mgr.Open(Instance(), "MAIN"));
  EXPECT_STREQ(mgr.GetUserTitle(), "MAIN");
  // An optional archive that is absent is passed over, but one that is present must open on top of
  // MAIN.
  for (const char* sOptional : {"PARTNER", "TessarineL", "EXTRA"})
    if (FindResource(Instance(), sOptional, "REZFILE")) {
      EXPECT_TRUE(mgr.OpenOverlay(Instance(), sOptional, true));
    }

  CQorInfo startup;
  ASSERT_TRUE(startup.LoadFromResource("STARTUP", "QXFFILE", Instance()));
  EXPECT_NE(startup.FindBlock("STARTUP"), nullptr);
  // The fallback given is true, so the expected false must come from the resource and not from a
  // missing key.
  EXPECT_FALSE(startup.GetBool("STARTUP", "nowindowmenu", true));
  qwin::ClearResources();
}

// The window icon the application loads by its base name.
TEST(EmbeddedResources, WindowIconLoadsByTheBaseName) {
  TessInstallEmbeddedResources();
  const qwin::IconImage* icon = qwin::GetIconImage(LoadIcon(Instance(), "TESSARINE"));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 64);
  EXPECT_EQ(icon->height, 64);
  qwin::ClearResources();
}

}  // namespace
