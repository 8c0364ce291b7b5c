// What the floors below the game manager ask of it: the options' score
// tables and blitter, and the profile list's settings-file writes.
#pragma once

// Installs the game manager's answers (app/ does, before the game starts).
void InstallGameMgrHosts();
