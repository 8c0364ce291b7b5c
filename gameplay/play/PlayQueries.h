// The play screen's answers to a headless script's queries: "state" (level,
// time, sign, bar page), "plots", "resources", "goals", "arrow" and "sign".
#pragma once

void AddPlayScriptQueries();
