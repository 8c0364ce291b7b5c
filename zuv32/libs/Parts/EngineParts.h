// Connects the engine root to the managers of the other framework libraries:
// the image manager, the tile world, the sound manager and the animation
// manager, and links sprites, number sprites, GUI controls and the image
// loaders to them.
#pragma once

#include "zuv32/libs/ImageMgr/ImageMgr.h"

class CAniMgr;
class CDisplaySurface;
class CSoundMgr;
class CTileWorld;
class CZuvEngine;

// Registers how every engine makes its image manager, tile world, sound
// manager and animation manager, and makes this engine the main one: sprites
// find image sets, attached sounds and animation players through it, number
// sprites and GUI sounds use it, the image loaders are installed and follow
// the display's palette. Call before CZuvEngine::Init; calling it again
// changes nothing. Child engines (InitChild) need no call of their own.
void InstallEngineParts(CZuvEngine& engine);
// Forgets the module-wide links to the engine (before it is destroyed).
void RemoveEngineParts(CZuvEngine& engine);
// The engine made the main one by InstallEngineParts, or null.
CZuvEngine* GetMainPartsEngine();

// The engine's parts; null before Init, after Term or when not installed.
CImageMgr* GetEngineImageMgr(const CZuvEngine& engine);
CSoundMgr* GetEngineSoundMgr(const CZuvEngine& engine);
CAniMgr* GetEngineAniMgr(const CZuvEngine& engine);
CTileWorld* GetEngineTileWorld(const CZuvEngine& engine);

// A display page (back or work) as sprites, the draw list and image frames
// draw onto it. It asks the page for its surface each time, so it stays
// right after the display re-created its surfaces.
class CEnginePage : public CImagePage {
 public:
  explicit CEnginePage(CDisplaySurface* pPage) : m_pPage(pPage) {}
  CDirSurf* GetPageSurface() const override;
  bool HasSurface() const override { return GetPageSurface() != nullptr; }
  DWORD GetPageObjectFlags() const override;
  void PutColourByte(int x, int y, BYTE nColour) override;
  bool CopyRect(CSpritePage* pSrc, const RECT& rcInclusive) override;

 private:
  CDisplaySurface* m_pPage;
};
