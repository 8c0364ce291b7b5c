// The engine work of the map and of the models above it: sprites made by
// logic name in the game engine, and the looping sounds of the jobs. Under a
// CQuietModelScope none of it happens: the spare records of a saved game
// being read must not reach the screen.
#pragma once

#include <cstdint>

class CMapPlot;

// A sprite by logic name (id, position, depth); false when none was made.
bool MakeLogicSprite(int32_t nId, int x, int y, int z, const char* sLogic);
// Every sprite of the id, deleted at the end of the frame (while the engine is valid).
void RemoveLogicSprites(int32_t nId);
// A sprite whose logic reads the plot; its serial, 0 when none was made.
int32_t MakePlotSprite(CMapPlot& plot, int32_t nId, int x, int y, int z, const char* sLogic);
// Deleted at the end of the frame, only while the engine is valid.
void RemovePlotSprite(int32_t nSerial);
// Runs the sprite's logic once now and then lets it wait nWaitMs.
void RunSpriteLogicNow(int32_t nId, uint32_t nWaitMs);

// Looping sounds by name, among the game's loaded sounds: volume in percent
// (before the effects volume; started looped when it does not play), a fade
// of one that plays, and a fade out that stops it.
void SetLoopSoundVolume(const char* sSound, int nPercent);
void FadeLoopSound(const char* sSound, int nPercent, int nMs);
void FadeOutLoopSound(const char* sSound, int nMs);

// While one lives, the functions above (and the map's picture load and
// plot effects) do nothing.
class CQuietModelScope {
 public:
  CQuietModelScope();
  ~CQuietModelScope();
  CQuietModelScope(const CQuietModelScope&) = delete;
  CQuietModelScope& operator=(const CQuietModelScope&) = delete;
};
bool IsModelQuiet();
