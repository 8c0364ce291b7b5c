// The tile world: scrolling tile planes, attribute maps and world objects,
// loaded from a world file whose body may be packed with zlib.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "zuv32/libs/EngineBase/EngineObject.h"
#include "zuv32/libs/Sprites/FrameLink.h"
#include "zuv32/libs/World/AttrMap.h"
#include "zuv32/libs/World/ObjectGrid.h"
#include "zuv32/libs/World/WorldData.h"

class CRezItem;
class CTileWorld;

// World file layout.
namespace worldfile {
constexpr uint32_t kMaxHeaderSize = 1524;
constexpr uint32_t kPlaneRecordSize = 160;
constexpr uint32_t kObjectFixedSize = 284;
constexpr uint32_t kFlagPacked = 0x2;
constexpr uint32_t kMaxBodySize = 16u << 20;
}  // namespace worldfile

// Plane flags.
constexpr DWORD PLANE_FLAG_MAIN = 0x1;
constexpr DWORD PLANE_FLAG_WRAP_X = 0x4;
constexpr DWORD PLANE_FLAG_WRAP_Y = 0x8;
constexpr DWORD PLANE_FLAG_TILE_SIZE_FROM_SET = 0x10;

class CTilePlane : public CEngineObject {
 public:
  static constexpr int kMaxTileSets = 128;

  ~CTilePlane() override { Term(); }
  int GetType() const override { return ENGINE_TYPE_TILE_PLANE; }
  bool IsValid() const override { return !m_Tiles.empty() || (m_nTilesW == 0 || m_nTilesH == 0); }
  void Term() override;
  // An empty plane of the given size in tiles.
  bool Create(CTileWorld* pWorld, int nTilesW, int nTilesH, int nTileW, int nTileH, DWORD dwFlags);
  // From the plane record at nOffset of the unpacked data.
  bool Load(CTileWorld* pWorld, const CWorldBytes& data, uint64_t nOffset);

  void SetPosition(float x, float y);
  void UpdateView();
  int GetTile(int tx, int ty) const;
  bool IsMain() const { return (m_dwPlaneFlags & PLANE_FLAG_MAIN) != 0; }

  DWORD m_dwPlaneFlags = 0;
  std::string m_sName;
  std::vector<CSpriteFrameSet*> m_TileSets;
  std::vector<std::string> m_TileSetNames;
  int m_nTileW = 0, m_nTileH = 0, m_nShiftW = 0, m_nShiftH = 0;
  int m_nTilesW = 0, m_nTilesH = 0, m_nPixelW = 0, m_nPixelH = 0;
  int m_nParallaxX = 100, m_nParallaxY = 100;
  float m_fParallaxX = 1.0f, m_fParallaxY = 1.0f;
  float m_fX = 0, m_fY = 0;
  RECT m_rcView = {};
  int m_nViewW = 0, m_nViewH = 0, m_nHalfViewW = 0, m_nHalfViewH = 0;
  std::vector<int32_t> m_Tiles;
  std::vector<int32_t> m_RowStarts;
  int32_t m_nValue120 = 0, m_nValue144 = 0;
  std::unique_ptr<CObjectGridSet> m_pGrids;
  int m_nObjectsSkipped = 0;

 private:
  bool LoadObjects(CTileWorld* pWorld, const CWorldBytes& data, uint64_t nOffset, int nCount);
  // One object record; returns its length, or 0 when the record is bad.
  uint64_t LoadObject(CTileWorld* pWorld, const CWorldBytes& data, uint64_t nOffset, bool& bFailed);
  CTileWorld* m_pWorld = nullptr;
};

class CTileWorld : public CEngineObject, public CSpriteWorldLink {
 public:
  CTileWorld();
  ~CTileWorld() override;

  int GetType() const override { return ENGINE_TYPE_TILE_WORLD; }
  bool IsValid() const override { return m_rcBounds.left != INT32_MIN && m_pEngine && m_nId != -1; }
  void Term() override;

  virtual bool LoadFromDataWithBounds(const uint8_t* pData, size_t nSize, const RECT& rcBounds);
  virtual bool LoadFromItemWithBounds(CRezItem* pItem, const RECT& rcBounds);
  virtual bool LoadFromFileWithBounds(const std::string& sPath, const RECT& rcBounds);
  virtual void SetBounds(const RECT& rc);
  virtual void SetSize(int w, int h);
  virtual bool LoadFromData(const uint8_t* pData, size_t nSize);
  virtual bool LoadFromItem(CRezItem* pItem);
  virtual bool LoadFromFile(const std::string& sPath);
  virtual void Unload();

  void SetStartPosition(float x, float y);
  CTilePlane* GetMainPlane() const { return m_pMainPlane; }
  int GetPlaneCount() const { return static_cast<int>(m_Planes.size()); }
  CTilePlane* GetPlane(int i) const { return i >= 0 && i < GetPlaneCount() ? m_Planes[i].get() : nullptr; }
  int GetAttrMapCount() const { return static_cast<int>(m_AttrMaps.size()); }
  CAttrMap* GetAttrMap(int i) const { return i >= 0 && i < GetAttrMapCount() ? m_AttrMaps[i].get() : nullptr; }
  const std::string& GetName() const { return m_sName; }
  const RECT& GetBounds() const { return m_rcBounds; }
  const std::array<uint8_t, worldfile::kMaxHeaderSize>& GetHeader() const { return m_Header; }

  // CSpriteWorldLink
  bool WorldToScreen(int& x, int& y) const override;
  bool GetScreenView(RECT& rc) const override;
  int ForgetGridObjects() override;

  // View values: cell sizes and extents of the three object grids.
  SIZE m_aGridCells[3] = {};
  SIZE m_aGridExtents[3] = {};
  int m_nTileW = 64, m_nTileH = 64;
  DWORD m_dwWorldFlags = 0;
  int32_t m_nValue748 = 0;
  DWORD m_dwOptions = 0;

 private:
  void ResetViewValues();
  bool LoadUnpacked(const CWorldBytes& data);

  RECT m_rcBounds = {INT32_MIN, 0, 0, 0};
  std::vector<std::unique_ptr<CTilePlane>> m_Planes;
  std::vector<std::unique_ptr<CAttrMap>> m_AttrMaps;
  int m_nMainPlane = -1;
  CTilePlane* m_pMainPlane = nullptr;
  std::string m_sName;
  std::array<uint8_t, worldfile::kMaxHeaderSize> m_Header = {};
};

// For the engine's part factory: makes an engine's world and links it as the
// engine's tile world and scroll reference; then sizes it to the display
// (engine flag 0x20 gives the world its option bit 4).
CTileWorld* CreateTileWorldFor(CEngineLinks* pEngine);
bool InitTileWorldFor(CEngineObject* pWorld, CEngineLinks* pEngine, int nWidth, int nHeight);
