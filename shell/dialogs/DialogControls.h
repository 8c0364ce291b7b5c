// The dialogs' button, check box and slider: the framework's image controls
// drawn through the current dialog's compositor. Buttons and check boxes
// keep a copy of the screen under them to erase their old picture; the
// slider one under its knob's travel.
#pragma once

#include "zuv32/libs/QorGui/QorGuiImage.h"

class CDirSurf;
class CDirectDrawMgr;
class CImageSet;
class CQorGuiMgr;

// The saved copy of the screen under a control.
class CDialogBackground {
 public:
  ~CDialogBackground() { Release(); }
  CDirSurf* Get() const { return m_pSurface; }
  // Dropped when the dialog asks for a re-capture, when its depth is not the
  // work page's any more or when it was lost.
  void DropIfStale(CEngineLinks* pEngine);
  // A w x h copy of the dialog copy (or the work page) at (x, y); none when
  // the surface cannot be made.
  CDirSurf* Capture(CEngineLinks* pEngine, int x, int y, int w, int h);
  // Back to the manager, unless a mode switch deleted it with every other
  // surface (then it is only forgotten).
  void Release();
  // The display's surfaces were deleted: the pointer alone is dropped.
  void Forget();

 private:
  CDirSurf* m_pSurface = nullptr;
  CDirectDrawMgr* m_pOwner = nullptr;
  unsigned m_nGeneration = 0;
};

// What the controls of a dialog saved of the screen, when the screen
// changes: after a mode switch (OnScreenChange) the saved copies went with
// the old display and are forgotten; after lost surfaces came back
// (OnRestore) they hold no picture and are released. Either way the next
// draw captures them again.
void DialogControlsOnScreenChange(CQorGuiMgr& gui);
void DialogControlsOnRestore(CQorGuiMgr& gui);

class CDialogButton : public CQorGuiImageButton {
 public:
  ~CDialogButton() override { m_Saved.Release(); }
  void Term() override;
  void Reset() override;
  bool Draw() override;
  bool InitImageByName(int nId, int x, int y, int nCommand, CEngineLinks* pEngine, const char* sSetName, int nSound,
                       DWORD dwFlags) override;
  bool InitImage(int nId, int x, int y, int nCommand, CEngineLinks* pEngine, CSpriteFrameSet* pSet, int nSound,
                 DWORD dwFlags) override;
  virtual void ReleaseBackground();
  void OnScreenChange() { m_Saved.Forget(); }
  void OnRestore() { m_Saved.Release(); }
  // 1 normal, 2 pressed, 3 disabled, 4 hovered or blink phase.
  int GetDialogFrame();
  CDirSurf* GetSavedBackground() const { return m_Saved.Get(); }

 private:
  CDialogBackground m_Saved;
};

class CDialogCheckBox : public CQorGuiImageToggleButton {
 public:
  ~CDialogCheckBox() override { m_Saved.Release(); }
  void Term() override;
  void Reset() override;
  bool Draw() override;
  bool InitImageByName(int nId, int x, int y, int nCommandOff, int nCommandOn, CEngineLinks* pEngine,
                       const char* sSetName, int nSound, DWORD dwFlags) override;
  bool InitImage(int nId, int x, int y, int nCommandOff, int nCommandOn, CEngineLinks* pEngine, CSpriteFrameSet* pSet,
                 int nSound, DWORD dwFlags) override;
  virtual void ReleaseBackground();
  void OnScreenChange() { m_Saved.Forget(); }
  void OnRestore() { m_Saved.Release(); }
  CDirSurf* GetSavedBackground() const { return m_Saved.Get(); }
  // 1 off, 2 on, 3 disabled, 4 blink phase; no hover frame.
  int GetDialogFrame() const;

 private:
  CDialogBackground m_Saved;
};

class CDialogSlider : public CQorGuiImageSlider {
 public:
  void Term() override;
  void Reset() override;
  bool Draw() override;
  bool InitImageByName(int nId, int nCmdBegin, int nCmdChange, int nCmdEnd, CEngineLinks* pEngine, const char* sSetName,
                       int x0, int y0, int x1, int y1, int nMin, int nMax, int nValue, int nTrackX, int nTrackY,
                       bool bDrawTrack, HWND hwndClip, int nSound, DWORD dwFlags) override;
  bool InitImage(int nId, int nCmdBegin, int nCmdChange, int nCmdEnd, CEngineLinks* pEngine, CSpriteFrameSet* pSet,
                 int x0, int y0, int x1, int y1, int nMin, int nMax, int nValue, int nTrackX, int nTrackY,
                 bool bDrawTrack, HWND hwndClip, int nSound, DWORD dwFlags) override;
  // The copy of the screen under the knob's whole travel, made on first
  // draw: each draw puts it back first, so the knob leaves no copies.
  virtual void ReleaseBackground() { m_Saved.Release(); }

 private:
  CDialogBackground m_Saved;
};
