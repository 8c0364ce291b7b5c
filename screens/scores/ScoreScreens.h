// The high-score name entry, the scores screen and the tell-a-friend dialogs,
// registered with the state factory.
#pragma once

// Call from InstallScreens().
void InstallScoreScreens();
