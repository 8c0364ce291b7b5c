// The sprite manager: one z-sorted list per engine, logics, deletion,
// drawing with dirty rectangles, collisions and lookups.
#pragma once

#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ddraw/regions.h"
#include "zuv32/libs/Sprites/Sprite.h"

class CSpriteMgr : public CEngineObject {
 public:
  CSpriteMgr() = default;
  ~CSpriteMgr() override;

  int GetType() const override { return ENGINE_TYPE_SPRITE_MGR; }
  void Term() override { Clear(); }

  virtual void Update(bool bTimeStep);
  virtual void Draw(CSpritePage* pTarget);
  virtual void Erase(CSpritePage* pTarget, CSpritePage* pBackground);
  virtual void CopyDirtyRectsAndErase(CSpritePage* pDst, CSpritePage* pTarget, CSpritePage* pBackground);
  virtual void DrawDebugRectsAndErase(CSpritePage* pDst, CSpritePage* pTarget, CSpritePage* pBackground);
  virtual void ForgetPreviousRects();
  // Drawing only what changed, in 32 x 32 tiles of the memories of a page
  // (a page may have two: its surface and its system-memory copy). Works out
  // what each tile will show; keep (sized for the page) gets the tiles that
  // may stay as they are. False when some sprite cannot tell where it draws
  // (keep is then clear and everything is drawn).
  bool PlanChangedDraw(CSpritePage* pTarget, qwin::TileMask& keep);
  // The stamp after the last draw remembered for a memory; false when none is.
  bool GetDrawnStamp(uint64_t nMemory, uint64_t* pStamp) const;
  // Clears the tiles of keep that the memory does not show as planned, or that
  // are set in changed (written since that stamp, there or on the background).
  void KeepOnlyWhereShown(uint64_t nMemory, const qwin::TileMask& changed, qwin::TileMask& keep) const;
  // Whether f holds for the sprite of a planned draw that shows.
  template <class F>
  bool AnyPlannedShown(F f) const {
    for (const PlannedDraw& d : m_Plan)
      if (d.state.IsDrawn() && f(*d.pSprite)) return true;
    return false;
  }
  // Draws the planned sprites over every tile but the kept ones.
  void DrawChanged(CSpritePage* pTarget, const qwin::TileMask& keep);
  // Remembers what the plan put in each tile of the memory, or forgets it.
  void RememberDrawnTiles(uint64_t nMemory);
  void ForgetDrawnTiles(uint64_t nMemory);
  virtual void Clear();
  virtual void CheckCollisions();

  CSprite* CreateSprite(int32_t nId, int x, int y, int z, const CLogic* pDefinition, DWORD dwFlags);
  CSprite* CreateSpriteByLogicName(int32_t nId, int x, int y, int z, const std::string& sLogicName, DWORD dwFlags);
  bool AddSprite(CSprite* pSprite);
  CSprite* FindSprite(int32_t nId) const;
  CSprite* FindSpriteBySerial(int32_t nSerial) const;
  bool HasSerial(int32_t nSerial) const { return m_Serials.count(nSerial) != 0; }
  // Listed sprites and the objects the tile world's grids entered.
  CLogicObject* FindMappedBySerial(int32_t nSerial) const;
  void DeleteSprite(CSprite* pSprite);
  void DeleteFlaggedSprites();
  void MapSprite(CLogicObject* pObject);
  int PurgeSerialMap();
  // Runs the sprite's logic once; deletions asked for meanwhile wait until it returns.
  void RunLogicGuarded(CSprite* pSprite);

  static bool BoxesOverlap(const CLogicObject* pHitter, const SpriteBox& hitBox, const CLogicObject* pOther,
                           const SpriteBox& otherBox);
  void TestCollision(CSprite* p, CSprite* q);

  const std::list<CSprite*>& GetList() const { return m_List; }
  size_t GetCount() const { return m_List.size(); }
  // Whether a sprite of the id is in the list (without a walk over it).
  bool HasListedId(int32_t nId) const { return m_ListedIds.count(nId) != 0; }
  // Frame time step shared by all engines (ms).
  static int GetTimeStep() { return s_nTimeStep; }
  static void SetTimeStep(int nMs) { s_nTimeStep = nMs; }
  // The frame clock: ms of the last stepped Update; false before the first.
  static bool GetLastStepTime(DWORD* pMs) {
    if (pMs) *pMs = s_dwLastStep;
    return s_bHaveLastStep;
  }

 private:
  void InsertSorted(CSprite* pSprite, bool bWithMaps);
  void Unlink(CSprite* pSprite, bool bWithMaps);
  void DeleteNow(CSprite* pSprite);
  void FlushDeferred();
  void TestOneWay(CSprite* p, CSprite* q);

  std::list<CSprite*> m_List;
  // How many listed sprites have each id (a sprite's id is set before it is listed).
  std::unordered_map<int32_t, int> m_ListedIds;
  std::map<int32_t, CSprite*> m_Serials;
  std::map<int32_t, CLogicObject*> m_AllSerials;
  // Deletions wait while a walk runs.
  int m_nWalkDepth = 0;
  std::vector<CSprite*> m_Deferred;
  std::vector<CSprite*> m_Resort;

  // What the last draw onto a page memory left in each tile.
  struct DrawnTiles {
    uint64_t nMemory = 0;
    uint64_t nStamp = 0;
    std::vector<uint64_t> aHash;
  };
  struct PlannedDraw {
    CSprite* pSprite = nullptr;
    SpriteDrawState state;
    bool bDrawDone = false;  // nothing shows and nothing else is left for the draw
  };
  void PlanOne(CSprite* p, CSpritePage* pTarget, bool& bKnown);
  std::vector<DrawnTiles> m_Drawn;
  std::vector<PlannedDraw> m_Plan;
  std::vector<uint64_t> m_PlanHash;
  qwin::TileMask m_PlanVolatile;

  static int s_nTimeStep;
  static DWORD s_dwLastStep;
  static bool s_bHaveLastStep;
};
