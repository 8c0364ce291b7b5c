// Drawing only what changed: the sprites onto a page whose restore from its
// background surface was put off (CDirSurf::PutOffCopyFrom) at the last flip.
#pragma once

class CDirSurf;
class CImagePage;
class CSpriteMgr;

// Ends the put-off restore and draws the sprites, keeping the 32 x 32 tiles
// whose sprites and background each memory of the page already shows (as the
// last draw onto it left them, nothing written there or on the background
// since). Anything it cannot prove unchanged is restored and drawn as usual.
void DrawChangedSprites(CSpriteMgr& sprites, CImagePage& page, CDirSurf& background);

// Forgets what the page's memories show (something else drew onto them).
void ForgetDrawnSprites(CSpriteMgr& sprites, CDirSurf& page);
