// Clickable screen controls and the list that routes a screen's mouse
// messages to them.
#pragma once

#include "platform/core/wintypes.h"

class CQorGuiSoundBank;
class IDirectSound;
class IDirectSoundBuffer;

// Control flags.
enum : DWORD {
  QORGUI_CAPTURED = 0x1,
  QORGUI_OWNED = 0x2,
  QORGUI_REDRAW = 0x4,
  QORGUI_DISABLED = 0x8,
  QORGUI_TOGGLE_LATCH = 0x10,
  QORGUI_BLINK_ON = 0x40,
  QORGUI_HOVERABLE = 0x80,
  QORGUI_HOVERED = 0x100,
  QORGUI_STICKY_HOVER = 0x200,
  QORGUI_IGNORE_MOUSE = 0x400,
  QORGUI_REMOVE = 0x800,
  QORGUI_SPRITE_APPEAR = 0x1000,
  QORGUI_SPRITE_DISAPPEAR = 0x2000,
};

// Sound kinds for PlaySound.
enum { QORGUI_SOUND_CLICK = 0, QORGUI_SOUND_HOVER = 1 };

class CQorGuiControl {
 public:
  CQorGuiControl() = default;
  virtual ~CQorGuiControl();
  CQorGuiControl(const CQorGuiControl&) = delete;
  CQorGuiControl& operator=(const CQorGuiControl&) = delete;

  virtual bool Init(int nId, int nLeft, int nTop, int nRight, int nBottom, int nSound, DWORD dwFlags);
  virtual void Term();
  virtual void Reset();
  // Coordinates are relative to the control's rectangle; true when handled.
  virtual bool OnMouseMove(DWORD dwFlags, int x, int y);
  virtual bool OnLButtonDown(DWORD dwFlags, int x, int y);
  virtual bool OnRButtonDown(DWORD dwFlags, int x, int y);
  virtual bool OnLButtonUp(DWORD dwFlags, int x, int y);
  virtual void OnCapture(bool bCaptured);
  // Runs the blink timer.
  virtual bool Update();
  virtual bool Draw();
  virtual void PlaySound(int nKind);

  bool PostToOwner(UINT msg, WPARAM wParam, LPARAM lParam);
  void SetRect(const RECT& rect, bool bCentre);
  void MoveTo(int x, int y, bool bMoveRect);
  void StopBlink();
  void StartBlink(int nTimeMs, int nPeriodMs);

  int GetId() const { return m_nId; }
  DWORD GetFlags() const { return m_dwFlags; }
  void SetFlags(DWORD dw) { m_dwFlags = dw; }
  void AddFlags(DWORD dw) { m_dwFlags |= dw; }
  void ClearFlags(DWORD dw) { m_dwFlags &= ~dw; }
  bool HasFlags(DWORD dw) const { return (m_dwFlags & dw) != 0; }
  const RECT& GetRect() const { return m_rect; }
  bool Contains(int x, int y) const {
    return x >= m_rect.left && x <= m_rect.right && y >= m_rect.top && y <= m_rect.bottom;
  }
  int GetCenterX() const { return m_nCenterX; }
  int GetCenterY() const { return m_nCenterY; }
  HWND GetOwner() const { return m_hwndOwner; }
  void SetOwner(HWND hwnd) { m_hwndOwner = hwnd; }
  CQorGuiSoundBank* GetSoundBank() const { return m_pSoundBank; }
  void SetSoundBank(CQorGuiSoundBank* pBank) { m_pSoundBank = pBank; }
  int GetSound() const { return m_nSound; }
  int GetBlinkTime() const { return m_nBlinkTime; }

 protected:
  int m_nId = -1;
  DWORD m_dwFlags = 0;
  RECT m_rect{0, 0, 0, 0};  // both edges inside
  int m_nCenterX = 0, m_nCenterY = 0;
  HWND m_hwndOwner = nullptr;
  CQorGuiSoundBank* m_pSoundBank = nullptr;
  int m_nSound = 0;
  int m_nBlinkTime = 0;
  int m_nBlinkPeriod = 0;
  int m_nBlinkNext = 0;
  DWORD m_dwLastTick = 0;
};

class CQorGuiButton : public CQorGuiControl {
 public:
  ~CQorGuiButton() override;
  using CQorGuiControl::Init;
  virtual bool Init(int nId, int nLeft, int nTop, int nRight, int nBottom, int nCommand, int nSound, DWORD dwFlags);
  void Reset() override;
  bool OnLButtonDown(DWORD dwFlags, int x, int y) override;
  bool OnLButtonUp(DWORD dwFlags, int x, int y) override;
  void OnCapture(bool bCaptured) override;

  int GetCommand() const { return m_nCommand; }
  void SetCommand(int n) { m_nCommand = n; }
  bool IsPressed() const { return m_bPressed; }
  // Frame of the image set for the current look: pressed 2, hovered or blink 4, else 1; disabled 3.
  int GetLookFrame();

 protected:
  int m_nCommand = 0;
  bool m_bPressed = false;
};

class CQorGuiToggleButton : public CQorGuiControl {
 public:
  ~CQorGuiToggleButton() override;
  using CQorGuiControl::Init;
  virtual bool Init(int nId, int nLeft, int nTop, int nRight, int nBottom, int nCommandOff, int nCommandOn,
                    int nSound, DWORD dwFlags);
  void Reset() override;
  bool OnLButtonDown(DWORD dwFlags, int x, int y) override;
  bool OnLButtonUp(DWORD dwFlags, int x, int y) override;
  void OnCapture(bool bCaptured) override;
  // 0 off or 1 on, without a command; other values are refused.
  bool SetState(int nState);
  int GetState() const { return m_nState; }
  bool IsPressed() const { return m_bPressed != 0; }
  // On 2, off and hovered or blink 4, else 1; disabled 3.
  int GetLookFrame();

 protected:
  int m_nCommandOff = 0;
  int m_nCommandOn = 0;
  int m_nState = 0;
  int m_nStateAtPress = 0;
  BYTE m_bPressed = 0;
};

class CQorGuiSlider : public CQorGuiControl {
 public:
  ~CQorGuiSlider() override;
  using CQorGuiControl::Init;
  // Commands of -1 are not posted. hwndClip null: no cursor clipping.
  virtual bool Init(int nId, int nLeft, int nTop, int nRight, int nBottom, int nCmdBegin, int nCmdChange,
                    int nCmdEnd, int x0, int y0, int x1, int y1, int nMin, int nMax, int nValue, int nKnobWidth,
                    int nKnobHeight, HWND hwndClip, int nSound, DWORD dwFlags);
  virtual void ClipCursorToTrack();
  virtual void ReleaseCursorClip();
  void Reset() override;
  bool OnMouseMove(DWORD dwFlags, int x, int y) override;
  bool OnLButtonDown(DWORD dwFlags, int x, int y) override;
  bool OnLButtonUp(DWORD dwFlags, int x, int y) override;
  void OnCapture(bool bCaptured) override;

  void SetValue(int nValue);
  // Screen position; the knob stays on the track.
  void SetKnobPosition(int x, int y);
  int GetValue() const { return m_nValue; }
  int GetKnobX() const { return m_nKnobX; }
  int GetKnobY() const { return m_nKnobY; }
  bool IsDragging() const { return m_bDragging; }

 protected:
  void PostCommand(int nCommand);

  int m_nCmdBegin = -1, m_nCmdChange = -1, m_nCmdEnd = -1;
  int m_nX0 = 0, m_nY0 = 0, m_nX1 = 0, m_nY1 = 0;
  int m_nMin = 0, m_nMax = 0;
  int m_nKnobX = 0, m_nKnobY = 0;
  int m_nKnobW = 0, m_nKnobH = 0, m_nKnobHalfW = 0, m_nKnobHalfH = 0;
  bool m_bDragging = false;
  int m_nGrabX = 0, m_nGrabY = 0;
  HWND m_hwndClip = nullptr;
  int m_nValue = 0;
};

// Sounds of controls by index: 256 slots, either sound buffers of a sound
// device or callbacks.
typedef void (*QorGuiSoundCallback)(DWORD dwFlags, void* pUser);

class CQorGuiSoundBank {
 public:
  static constexpr int kSlots = 256;
  static constexpr int kChannels = 16;

  // A bank of callbacks.
  CQorGuiSoundBank() = default;
  // A bank of the device's sound buffers; the bank keeps a reference to the
  // device for the duplicates it makes.
  explicit CQorGuiSoundBank(IDirectSound* pDevice);
  ~CQorGuiSoundBank();
  CQorGuiSoundBank(const CQorGuiSoundBank&) = delete;
  CQorGuiSoundBank& operator=(const CQorGuiSoundBank&) = delete;

  void SetEnabled(bool b) { m_bEnabled = b; }
  bool IsEnabled() const { return m_bEnabled; }
  bool IsDeviceBank() const { return m_pDevice != nullptr; }
  // Callback banks only.
  bool SetCallback(int nIndex, QorGuiSoundCallback pfn, void* pUser);
  // Device banks only; the slot keeps a reference (null empties it).
  bool SetSound(int nIndex, IDirectSoundBuffer* pBuffer);
  // False when disabled, the index is outside 0..255 or the slot is empty.
  // A callback gets dwFlags | 5. A sound still playing from an earlier Play
  // sounds again through a duplicate in the least recently used of 16
  // channels; otherwise it starts over.
  bool Play(int nIndex, DWORD dwFlags);

 private:
  bool PlayDuplicate(IDirectSoundBuffer* pSound, DWORD dwFlags);

  struct Channel {
    IDirectSoundBuffer* pBuffer = nullptr;
    DWORD nStamp = 0;
  };

  bool m_bEnabled = true;
  QorGuiSoundCallback m_callbacks[kSlots] = {};
  void* m_users[kSlots] = {};
  IDirectSound* m_pDevice = nullptr;
  IDirectSoundBuffer* m_sounds[kSlots] = {};
  Channel m_channels[kChannels];
  DWORD m_nStamp = 0;
};

class CQorGuiMgr {
 public:
  static constexpr int kMaxControls = 64;

  CQorGuiMgr() = default;
  ~CQorGuiMgr() { RemoveAll(); }
  CQorGuiMgr(const CQorGuiMgr&) = delete;
  CQorGuiMgr& operator=(const CQorGuiMgr&) = delete;

  void Init(HWND hwndOwner, CQorGuiSoundBank* pSoundBank);
  bool Add(CQorGuiControl* pControl, bool bOwned);
  bool Remove(CQorGuiControl* pControl);
  bool RemoveById(int nId);
  void RemoveAll();
  CQorGuiControl* Find(int nId) const;
  CQorGuiControl* GetFirst();
  CQorGuiControl* GetNext();
  CQorGuiControl* HitTest(int x, int y) const;
  int GetCount() const { return m_nCount; }
  // The control at a list position (the order of HitTest); null outside.
  CQorGuiControl* GetAt(int i) const { return i >= 0 && i < m_nCount ? m_controls[i] : nullptr; }

  // Runs every control's Update; returns how many answered true.
  int Update();
  // Draws the controls that need it (all with bAll); returns how many draws answered true.
  int Draw(bool bAll);
  void SetCapture(CQorGuiControl* pControl);

  bool OnMouseMove(DWORD dwFlags, int x, int y);
  bool OnLButtonDown(DWORD dwFlags, int x, int y);
  bool OnRButtonDown(DWORD dwFlags, int x, int y);
  bool OnLButtonUp(DWORD dwFlags, int x, int y);

  void SaveState();
  void RestoreState();

  void SetOrigin(int x, int y) { m_nOriginX = x; m_nOriginY = y; }
  CQorGuiControl* GetCaptured() const { return m_pCaptured; }
  CQorGuiControl* GetHovered() const { return m_pHovered; }
  CQorGuiControl* GetUnderCursor() const { return m_pUnderCursor; }
  HWND GetOwner() const { return m_hwndOwner; }

 private:
  bool OnButtonDown(DWORD dwFlags, int x, int y, bool bRight);
  void Unlink(int nIndex);

  HWND m_hwndOwner = nullptr;
  CQorGuiControl* m_controls[kMaxControls] = {};
  int m_nCount = 0;
  CQorGuiControl* m_pCaptured = nullptr;
  CQorGuiControl* m_pHovered = nullptr;
  CQorGuiControl* m_pUnderCursor = nullptr;
  int m_nIter = 0;
  int m_nOriginX = 0, m_nOriginY = 0;
  CQorGuiSoundBank* m_pSoundBank = nullptr;
  int m_nSavedCaptured = -1, m_nSavedHovered = -1, m_nSavedUnderCursor = -1;
  bool m_bRightPrimary = false;
  int m_nButtonUpUpdates = 0;
};

// vStart at or before tStart, vEnd at or after tEnd, linear in between.
int InterpolateByTime(DWORD tStart, DWORD tEnd, int vStart, int vEnd, DWORD t);
