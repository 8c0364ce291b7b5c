// Connects the gameplay model to the game manager's start-up steps.
#pragma once

// Fills the start-up hooks the model serves (house data) when still empty.
void InstallGameplayHooks();
