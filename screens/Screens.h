// The first screens and their dialogs: registered with the state factory,
// and the dialogs the shell and the play screen open installed.
#pragma once

// Call once before the game manager starts (after the shell's own parts).
void InstallScreens();
// The screens' answers to a headless script's queries ("globe", "scores").
void AddScreenScriptQueries();
