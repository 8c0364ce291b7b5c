// Logic objects, sprites and parent sprites.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "zuv32/libs/Sprites/DrawObject.h"
#include "zuv32/libs/Sprites/FrameLink.h"
#include "zuv32/libs/Sprites/Logic.h"

class CLogicObject;

// Object flags read by the sprite manager and the collision pass.
constexpr DWORD OBJ_FLAG_NO_COLLISIONS = 0x1;
constexpr DWORD OBJ_FLAG_NEVER_HITS = 0x4;
constexpr DWORD OBJ_FLAG_COLLISION_COUNTDOWN = 0x8;
constexpr DWORD OBJ_FLAG_CANNOT_BE_HIT = 0x80;
constexpr DWORD OBJ_FLAG_UNLISTED = 0x800;
constexpr DWORD OBJ_FLAG_DELETE = 0x10000;
constexpr DWORD OBJ_FLAG_RESORT = 0x20000;
constexpr DWORD OBJ_FLAG_LAYER = 0x40000;  // also: position relative to the tile world
constexpr DWORD OBJ_FLAG_CALL_ON_DELETE = 0x80000;
constexpr DWORD OBJ_FLAG_RUN_AT_CREATE = 0x200000;
constexpr DWORD OBJ_FLAG_GRID_B = 0x800000;
constexpr DWORD OBJ_FLAG_GRID_C = 0x1000000;

// A box relative to the position; left kUnsetCoord = unset.
struct SpriteBox {
  int32_t left = kUnsetCoord, top = 0, right = 0, bottom = 0;
  bool IsSet() const { return left != kUnsetCoord; }
};

// Where the tile world's object grids link an object.
struct SpriteGridLink {
  int32_t x = 0, y = 0;
  CLogicObject* pOwner = nullptr;
  SpriteGridLink* pPrev = nullptr;
  SpriteGridLink* pNext = nullptr;
  void* pCell = nullptr;
};

enum ExtraLogicSlot { EXTRA_LOGIC_COLLISION = 0, EXTRA_LOGIC_TARGET = 1, EXTRA_LOGIC_THIRD = 2 };

class CLogicObject : public CDrawObject {
 public:
  // Size in bytes of the record written by message 4.
  static constexpr uint32_t kRecordSize = 804;

  CLogicObject();
  ~CLogicObject() override;

  virtual bool Create(int x, int y, int z, const CLogic* pDefinition);
  virtual bool Draw(CSpritePage* pTarget) = 0;
  virtual void Erase(CSpritePage* pTarget, CSpritePage* pBackground) = 0;
  virtual void CopyDirtyRects(CSpritePage* pDst, CSpritePage* pSrc, int nReserved) = 0;
  virtual void DrawDebugRects(CSpritePage* pDst, CSpritePage* pSrc, int nReserved) = 0;
  virtual bool HandleMessage(CQorStream* pStream, int nMessage, intptr_t a, intptr_t b);
  // The object as the sprite its logics take, or null.
  virtual CSprite* AsSprite() { return nullptr; }

  // Runs the main logic with this object (nothing without a sprite or callback).
  int RunLogic();
  // Ends or makes the extra logic of the slot and gives it the definition.
  bool SetExtraLogic(int nSlot, const CLogic* pDefinition);
  bool SetExtraLogicByName(int nSlot, const std::string& sLogicName);
  CLogic* GetExtraLogic(int nSlot) const;
  // Runs the extra logic of the slot with this object, after setting its other object.
  bool RunExtraLogic(int nSlot, CLogicObject* pOther);
  CLogicObject* GetExtraOther(int nSlot) const;

  int32_t& Amount() { return m_anLogicFields[3]; }
  int32_t& Countdown() { return m_anLogicFields[5]; }

  CLogic m_Logic;
  std::unique_ptr<CLogic> m_apExtra[3];
  CLogicObject* m_apExtraOther[3] = {};
  CEngineObject* m_pLinked = nullptr;
  int32_t m_nLinkedSerial = 0;
  std::string m_sName;
  SpriteGridLink m_GridLink;
  DWORD m_dwCategory = 0;
  DWORD m_dwMaskA = 0;
  DWORD m_dwMaskB = 0;
  DWORD m_dwSpare = 0;
  int32_t m_nStartX = 0, m_nStartY = 0, m_nStartZ = 0;
  int32_t m_nTen1 = 10, m_nTen2 = 10;
  // The record's three single logic fields, the eight logic fields (the fourth
  // is the amount, the sixth the countdown) and the eight further ones.
  int32_t m_anSingleFields[3] = {};
  int32_t m_anLogicFields[8] = {};
  int32_t m_anFurtherFields[8] = {};
  SpriteBox m_Box0, m_BoxA, m_BoxB;
  int32_t m_nSerial = 0;

 private:
  bool WriteRecord(CQorStream* pStream) const;
  bool ReadRecord(CQorStream* pStream);
};

// Serial numbers: one program-wide counter from 1.
int32_t PeekNextSerial();

class CSprite : public CLogicObject {
 public:
  static constexpr uint32_t kRecordSize = 268;

  CSprite() = default;
  CSprite(int32_t nId, DWORD dwFlags) {
    m_nId = nId;
    m_dwObjectFlags = dwFlags;
  }
  ~CSprite() override;

  int GetType() const override { return ENGINE_TYPE_SPRITE; }
  bool Create(int x, int y, int z, const CLogic* pDefinition) override;
  bool Draw(CSpritePage* pTarget) override;
  void Erase(CSpritePage* pTarget, CSpritePage* pBackground) override;
  void CopyDirtyRects(CSpritePage* pDst, CSpritePage* pSrc, int nReserved) override;
  void DrawDebugRects(CSpritePage* pDst, CSpritePage* pSrc, int nReserved) override;
  bool HandleMessage(CQorStream* pStream, int nMessage, intptr_t a, intptr_t b) override;
  CSprite* AsSprite() override { return this; }

  CSpriteFrame* SetImage(const std::string& sSetName, int nFrame);
  CSpriteFrame* SetImageSet(const std::string& sSetName);
  // Uses a set already at hand (null clears).
  CSpriteFrame* SetImageFromSet(CSpriteFrameSet* pSet, int nFrame);
  bool SetAni(const std::string& sAniName, bool bStepNow);
  bool AttachObject(const std::string& sName);
  // Collision reaction of this sprite to the other.
  void OnCollision(CSprite* pOther);

  // The dirty rectangles CopyDirtyRects copies: zero, one or two.
  int GetDirtyRects(RECT aRects[2]) const;

  int32_t m_nFrameValue = 0;
  int32_t m_nFrameIndex = -1;
  CSpriteFrameSet* m_pImageSet = nullptr;
  CSpriteFrame* m_pFrame = nullptr;
  void* m_pAttached = nullptr;
  std::string m_sAttachedName;
  std::unique_ptr<CSpriteAniPlayer> m_pAniPlayer;

  // Kept by the sprite manager.
  std::list<CSprite*>::iterator m_itList;
  bool m_bListed = false;
  bool m_bDeletePending = false;
};

class CParentSprite : public CSprite {
 public:
  CParentSprite() = default;
  CParentSprite(int32_t nId, DWORD dwFlags) : CSprite(nId, dwFlags) {}
  ~CParentSprite() override;

  int GetType() const override { return ENGINE_TYPE_PARENT_SPRITE; }
  bool Create(int x, int y, int z, const CLogic* pDefinition) override;
  void Term() override { DeleteChildren(); }
  bool Draw(CSpritePage* pTarget) override;
  void Erase(CSpritePage* pTarget, CSpritePage* pBackground) override;
  void CopyDirtyRects(CSpritePage* pDst, CSpritePage* pSrc, int nReserved) override;
  void DrawDebugRects(CSpritePage* pDst, CSpritePage* pSrc, int nReserved) override;

  CSprite* CreateChild(int32_t nId, int x, int y, int z, const CLogic* pDefinition, DWORD dwFlags);
  CSprite* CreateChildByLogicName(int32_t nId, int x, int y, int z, const std::string& sLogicName, DWORD dwFlags);
  bool AddChild(CSprite* pChild);
  void DeleteChildren();
  int RunChildLogics();
  const std::vector<std::unique_ptr<CSprite>>& GetChildren() const { return m_Children; }

 protected:
  std::vector<std::unique_ptr<CSprite>> m_Children;
};
