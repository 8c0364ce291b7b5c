// Controls drawn from image sets through the draw list or as a sprite.
#pragma once

#include <string>

#include "zuv32/libs/QorGui/QorGui.h"

// Only pointers to these three types appear below, so declaring them here is enough. Code that
// calls into an engine, set or sprite must include its full definition itself.
class CEngineLinks;
class CSpriteFrameSet;
class CSprite;

// Where image and sprite buttons send their named sounds: the engine's sound manager.
class CQorGuiSoundPlayer {
 public:
  virtual ~CQorGuiSoundPlayer() = default;
  // CQorGuiSoundMgrPlayer, the player built on the sound manager, answers false for a null name or
  // when it has no manager set.
  virtual bool PlayByName(const char* sName) = 0;
};
void QorGuiSetSoundPlayer(CQorGuiSoundPlayer* pPlayer);
CQorGuiSoundPlayer* QorGuiGetSoundPlayer();

// The frame clock the sprite-button fades run on (the sprite manager's step time).
void QorGuiSetFrameClock(DWORD (*pfnNow)());
// The setter takes a plain function pointer, so a clock that needs state has to reach it through a
// global or static.
DWORD QorGuiFrameClock();

// These names are in the form PlayByName takes, unlike the integer kinds that controls pass to
// PlaySound.
#define QORGUI_SOUND_BUTTONCLICK "GAME_BUTTONCLICK"
#define QORGUI_SOUND_BUTTONGROW "GAME_BUTTONGROW"
// The text is spelled exactly like the function declared at the end of this header, so check one
// when renaming the other.
#define QORGUI_SPRITE_BUTTON_LOGIC "QorGuiSpriteButtonLogic"

class CQorGuiImageButton : public CQorGuiButton {
 public:
  // The default destructor leaves m_pEngine and m_pImageSet alone, so destroying the button does
  // not free the image set.
  ~CQorGuiImageButton() override = default;
  virtual bool InitImageByName(int nId, int x, int y, int nCommand, CEngineLinks* pEngine, const char* sSetName,
                               int nSound, DWORD dwFlags);
  virtual bool InitImage(int nId, int x, int y, int nCommand, CEngineLinks* pEngine, CSpriteFrameSet* pSet, int nSound,
                         DWORD dwFlags);
  bool Draw() override;
  void PlaySound(int nKind) override;
  CSpriteFrameSet* GetImageSet() const { return m_pImageSet; }

 protected:
  CEngineLinks* m_pEngine = nullptr;
  CSpriteFrameSet* m_pImageSet = nullptr;
};

// It derives from the toggle button and not from CQorGuiImageButton, so it carries its own engine
// and set pointers and cannot be handled through a CQorGuiImageButton pointer.
class CQorGuiImageToggleButton : public CQorGuiToggleButton {
 public:
  ~CQorGuiImageToggleButton() override = default;
  virtual bool InitImageByName(int nId, int x, int y, int nCommandOff, int nCommandOn, CEngineLinks* pEngine,
                               const char* sSetName, int nSound, DWORD dwFlags);
  virtual bool InitImage(int nId, int x, int y, int nCommandOff, int nCommandOn, CEngineLinks* pEngine,
                         CSpriteFrameSet* pSet, int nSound, DWORD dwFlags);
  bool Draw() override;
  void PlaySound(int nKind) override;

 protected:
  CEngineLinks* m_pEngine = nullptr;
  CSpriteFrameSet* m_pImageSet = nullptr;
};

class CQorGuiImageSlider : public CQorGuiSlider {
 public:
  ~CQorGuiImageSlider() override;
  virtual bool InitImageByName(int nId, int nCmdBegin, int nCmdChange, int nCmdEnd, CEngineLinks* pEngine,
                               const char* sSetName, int x0, int y0, int x1, int y1, int nMin, int nMax, int nValue,
                               int nTrackX, int nTrackY, bool bDrawDirect, HWND hwndClip, int nSound, DWORD dwFlags);
  // Unlike CQorGuiSlider::Init, the parameters include no control rectangle or knob size. The
  // track ends and the range are the ones that Init checks: the ends must differ and nMin must be
  // below nMax.
  virtual bool InitImage(int nId, int nCmdBegin, int nCmdChange, int nCmdEnd, CEngineLinks* pEngine,
                         CSpriteFrameSet* pSet, int x0, int y0, int x1, int y1, int nMin, int nMax, int nValue,
                         int nTrackX, int nTrackY, bool bDrawDirect, HWND hwndClip, int nSound, DWORD dwFlags);
  void Term() override;
  bool Draw() override;
  // The empty override keeps the slider silent, even for the hover sound that
  // CQorGuiMgr::OnMouseMove asks for.
  void PlaySound(int) override {}
  CSprite* GetKnobSprite() const;

 protected:
  CEngineLinks* m_pEngine = nullptr;
  CSpriteFrameSet* m_pImageSet = nullptr;
  int32_t m_nKnobSerial = 0;
  int m_nTrackX = 0, m_nTrackY = 0;
  bool m_bDrawDirect = false;
};

class CQorGuiSpriteButton : public CQorGuiButton {
 public:
  ~CQorGuiSpriteButton() override;
  virtual bool InitSpriteWithLogic(int nId, int x, int y, int z, int nCommand, CEngineLinks* pEngine,
                                   const char* sSetName, const char* sLogicName, DWORD dwFlags);
  virtual bool InitSpriteByName(int nId, int x, int y, int z, int nCommand, CEngineLinks* pEngine, const char* sSetName,
                                DWORD dwFlags);
  virtual bool InitSprite(int nId, int x, int y, int z, int nCommand, CEngineLinks* pEngine, CSpriteFrameSet* pSet,
                          DWORD dwFlags);
  void Term() override;
  bool Draw() override;
  void PlaySound(int nKind) override;
  CSprite* GetSprite() const;

 protected:
  // The parameters combine those of the three public Init methods: a set already resolved to a
  // pointer, plus the name of a logic.
  bool MakeSprite(int nId, int x, int y, int z, int nCommand, CEngineLinks* pEngine, CSpriteFrameSet* pSet,
                  const char* sLogicName, DWORD dwFlags);

  CEngineLinks* m_pEngine = nullptr;
  CSpriteFrameSet* m_pImageSet = nullptr;
  int32_t m_nSpriteSerial = 0;
};

// Keeps a sprite button's sprite on the control and runs its appear and disappear fades.
int QorGuiSpriteButtonLogic(CSprite* pSprite);
