// Caps of the game model's amounts; caps apply before adding, and callers
// count only what was actually added.
#pragma once

#include <cstdint>

constexpr int32_t kMoneyCap = 99999999;
constexpr int32_t kWorkersCap = 99;
constexpr int32_t kMaterialsCap = 999999;
constexpr int64_t kCareerEarningsCap = 999999999999LL;

// Adds a non-negative amount up to the cap and returns what was added (0
// for a negative amount or a value already at or above the cap).
int32_t AddCapped(int32_t& nValue, int32_t nAmount, int32_t nCap);
int64_t AddCapped64(int64_t& nValue, int64_t nAmount, int64_t nCap);
// Takes a non-negative amount when the value holds it; false otherwise.
bool SpendAmount(int32_t& nValue, int32_t nAmount);
