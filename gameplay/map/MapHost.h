// What the map, the plot actions, the market events and the goals ask of
// the rest of the play screen beyond the play hooks: the bar's pages, the
// sprites and effects they spawn, the job sounds, the map picture and the
// mayor. The play screen installs its own; the default makes sprites in the
// game engine and lets the mayor talk, and otherwise does nothing visible.
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"

class CMapPlot;

class CMapHost {
 public:
  virtual ~CMapHost() = default;

  // Bar: opens a page for the selected plot (posted: by command later).
  virtual void OpenBarMenu(int /*nPage*/, bool /*bPosted*/) {}
  // The menu host rebuilds its page on the next frame.
  virtual void RequestBarRebuild() {}
  // The bar's strip and picture drawn again.
  virtual void RedrawBar() {}

  // The map picture: loads it into the two-frame map set (false when the
  // picture or the set is missing); the composed picture; shown on screen.
  // The default draws with the game's image manager and archives.
  virtual bool LoadMapPicture(const char* sPicture);
  virtual void ComposeMap();
  virtual void ShowMap();
  // Cleans the plot's box (CMapView::GetCleanBox) in the composed picture,
  // draws its house there and repaints the restore box on screen.
  virtual void RedrawPlot(const CMapPlot& plot);
  // Repaints an area of the screen from the composed picture.
  virtual void RepaintMapStrip(const RECT& rc);

  // Sprites of the game engine by logic name (id, position, depth); false
  // when none was made.
  virtual bool CreateSprite(int32_t nId, int x, int y, int z, const char* sLogic);
  virtual void RemoveSprites(int32_t nId);
  virtual bool SpriteExists(int32_t nId) const;
  // A sprite whose logic reads the plot; its serial, 0 when none was made.
  virtual int32_t CreatePlotSprite(CMapPlot& plot, int32_t nId, int x, int y, int z, const char* sLogic);
  // Deleted at the end of the frame, only while the engine is valid.
  virtual void RemoveSpriteBySerial(int32_t nSerial);
  // Runs the sprite's logic once now and then lets it wait nWaitMs.
  virtual void RunSpriteLogicOnce(int32_t nId, uint32_t nWaitMs);

  // Effects on a plot.
  virtual void SendTruck(const CMapPlot& /*plot*/, int /*nIndex*/, bool /*bLeader*/, int /*nDelayMs*/) {}
  virtual void ShowJobDone(const CMapPlot& /*plot*/) {}
  virtual void ShowFireworks(const CMapPlot& /*plot*/, int /*nCount*/) {}
  virtual void ShowUpgradeStars(const CMapPlot& /*plot*/, int /*nCount*/) {}
  virtual void ShowSold(const CMapPlot& /*plot*/) {}
  virtual void ShowCollectRent(const CMapPlot& /*plot*/) {}
  // The house's finishing cue: 0 doorbell, 1 elevator, 2 reverse.
  virtual void PlayHouseCue(const CMapPlot& /*plot*/, int /*nCue*/) {}
  virtual bool ShowEarnings(const CMapPlot& /*plot*/, uint32_t /*nStart*/, uint32_t /*nEnd*/) { return true; }

  // Looping job sounds by name: volume in percent (before the effects
  // volume), fades, and whether one plays.
  // The default plays the game's loaded sounds of that name.
  virtual void SetLoopVolume(int nPlot, const char* sSound, int nPercent);
  virtual void FadeLoop(int nPlot, const char* sSound, int nPercent, int nMs);
  virtual void FadeOutLoop(const char* sSound, int nMs);

  // The mayor says a line after nDelayMs; false when he is busy or the line
  // does not exist.
  virtual bool MayorSay(const char* sLine, int nDelayMs);
  virtual bool IsMayorOnScreen() const;

  // The goals mini-bar: the label text cut into its picture at the given
  // font size; false when its frames are missing.
  virtual bool SetGoalsLabel(const char* sUtf8, int nSize);

  // Mail (plot state 9): a mail exists for this level / a triggered one waits.
  virtual bool HasMailForLevel() const { return false; }
  virtual bool HasTriggeredMail() const { return false; }

  // The game runs in a window (the goals mini-bar sits further right).
  virtual bool IsWindowed() const { return false; }
  // Milliseconds the level has run.
  virtual int GetLevelTime() const;
  // The play state's level-end flag.
  virtual bool IsLevelFinished() const { return false; }
  virtual void PostCommand(int32_t nId, int32_t nArg);
};

CMapHost& GetMapHost();
// Milliseconds of the level's time still left (the level's time less what
// the host says has run).
int GetLevelTimeLeftMs();
// Null restores the default.
void SetMapHost(CMapHost* pHost);
