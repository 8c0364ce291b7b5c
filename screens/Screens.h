// The first screens and their dialogs: registered with the state factory
// and handed to the game manager's hooks.
#pragma once

// Call once before the game manager starts (after the shell's own hooks).
void InstallScreens();
// The screens' answers to a headless script's queries ("globe", "scores").
void AddScreenScriptQueries();
