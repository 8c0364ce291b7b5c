// Base of every engine object, and the links from an object to the engine
// that owns it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/wintypes.h"

class CSpriteMgr;
class CDrawListMgr;
class CLogicMgr;
class CTileWorld;
class CSprite;
class CSpriteFrameSet;
class CSpriteAniPlayer;

// What sprites need from the tile world: its scroll, and dropping the
// objects its grids hold.
class CSpriteWorldLink {
 public:
  virtual ~CSpriteWorldLink() = default;
  // Turns a world position into screen co-ordinates of the main plane's view;
  // false when there is no view.
  virtual bool WorldToScreen(int& x, int& y) const = 0;
  // The main plane's view rectangle on screen (inclusive), for clipping.
  virtual bool GetScreenView(RECT& rc) const = 0;
  // Forgets the sprites held by the main plane's object grids; returns how many.
  virtual int ForgetGridObjects() = 0;
};

// Engine flag: sprite logic timers count at most 100 ms per frame.
constexpr DWORD ENGINE_FLAG_CLAMP_LOGIC_STEP = 0x1000;

// What engine objects reach through their owner engine. The engine root
// derives from this and overrides the lookups; tests use it as it is.
class CEngineLinks {
 public:
  virtual ~CEngineLinks() = default;

  virtual bool IsEngineInitialised() const { return m_bInitialised; }
  virtual DWORD GetEngineFlags() const { return m_dwEngineFlags; }
  virtual CSpriteMgr* GetSpriteMgr() const { return m_pSpriteMgr; }
  virtual CDrawListMgr* GetDrawListMgr() const { return m_pDrawListMgr; }
  virtual CLogicMgr* GetLogicMgr() const { return m_pLogicMgr; }
  virtual CTileWorld* GetTileWorld() const { return m_pTileWorld; }
  virtual CSpriteWorldLink* GetWorldLink() const { return m_pWorldLink; }
  // The image set of that name, or null.
  virtual CSpriteFrameSet* FindFrameSet(const std::string& sName) const {
    return m_pfnFindFrameSet ? m_pfnFindFrameSet(sName, m_pFindFrameSetCtx) : nullptr;
  }
  // The sound manager's named object, or null.
  virtual void* FindSoundObject(const std::string& /*sName*/) const { return nullptr; }
  // An animation player bound to the sprite, or null when animations are unavailable.
  virtual CSpriteAniPlayer* CreateAniPlayer(CSprite* /*pSprite*/) const { return nullptr; }

  // Plain values behind the default answers.
  bool m_bInitialised = false;
  DWORD m_dwEngineFlags = 0;
  CSpriteMgr* m_pSpriteMgr = nullptr;
  CDrawListMgr* m_pDrawListMgr = nullptr;
  CLogicMgr* m_pLogicMgr = nullptr;
  CTileWorld* m_pTileWorld = nullptr;
  CSpriteWorldLink* m_pWorldLink = nullptr;
  // Optional set lookup used by the default FindFrameSet.
  CSpriteFrameSet* (*m_pfnFindFrameSet)(const std::string& sName, void* pCtx) = nullptr;
  void* m_pFindFrameSetCtx = nullptr;
};

// Engine object type numbers.
enum EngineObjectType : int {
  ENGINE_TYPE_NONE = 0,
  ENGINE_TYPE_SPRITE = 5,
  ENGINE_TYPE_DRAW_IMAGE_ITEM = 8,
  ENGINE_TYPE_LOGIC = 9,
  ENGINE_TYPE_DRAW_PIXEL_ITEM = 11,
  ENGINE_TYPE_SPRITE_MGR = 16,
  ENGINE_TYPE_DRAW_LIST_MGR = 17,
  ENGINE_TYPE_LOGIC_MGR = 19,
  ENGINE_TYPE_TILE_WORLD = 25,
  ENGINE_TYPE_TILE_PLANE = 26,
  ENGINE_TYPE_PARENT_SPRITE = 27,
};

class CEngineObject {
 public:
  CEngineObject() = default;
  CEngineObject(const CEngineObject&) = delete;
  CEngineObject& operator=(const CEngineObject&) = delete;
  virtual ~CEngineObject() = default;

  virtual void Serialize() {}
  // Owner set and id not -1.
  virtual bool IsValid() const { return m_pEngine != nullptr && m_nId != -1; }
  virtual bool Init() { return true; }
  virtual void Term() {}
  virtual int GetType() const { return ENGINE_TYPE_NONE; }

  int32_t GetId() const { return m_nId; }
  void SetId(int32_t nId) { m_nId = nId; }
  DWORD GetObjectFlags() const { return m_dwObjectFlags; }
  void SetObjectFlags(DWORD dw) { m_dwObjectFlags = dw; }
  void AddObjectFlags(DWORD dw) { m_dwObjectFlags |= dw; }
  void ClearObjectFlags(DWORD dw) { m_dwObjectFlags &= ~dw; }
  bool HasObjectFlags(DWORD dw) const { return (m_dwObjectFlags & dw) != 0; }
  CEngineLinks* GetEngine() const { return m_pEngine; }
  void SetEngine(CEngineLinks* pEngine) { m_pEngine = pEngine; }

  int32_t m_nId = -1;
  DWORD m_dwObjectFlags = 0;
  CEngineLinks* m_pEngine = nullptr;
};
