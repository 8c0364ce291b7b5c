/*
 * Turns world file data into tile planes, placed sprites and attribute maps, and works out which
 * part of a plane is in view. The file, item and bounds variants lead to LoadFromData, which
 * unpacks the body if needed and passes a bounded reader to LoadUnpacked. That builds the planes,
 * then the attribute maps, then applies the start position. Bounds have to be set before a load,
 * because a plane takes its view size from them when it is created.
 */
#include "zuv32/libs/World/TileWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <new>

#include <zlib.h>

#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"

using namespace worldfile;

namespace {

// Rounds down: 64 gives 6 and so does 100, so the shift matches the tile size only for powers of
// two.
int FloorLog2(int n) { return n > 0 ? static_cast<int>(std::floor(std::log2(static_cast<double>(n)))) : 0; }

// The C++ remainder takes the sign of the dividend: -10 over 640 gives -10, and adding 640 makes
// 630. m must be above 0.
int WrapInt(int64_t v, int64_t m) {
  int64_t r = v % m;
  return static_cast<int>(r < 0 ? r + m : r);
}

// A box or clip rectangle read from four words; empty (left and right 0) is unset.
RECT ReadRect(const CWorldBytes& d, uint64_t o) {
  RECT rc = {d.S32(o), d.S32(o + 4), d.S32(o + 8), d.S32(o + 12)};
  if (rc.left == 0 && rc.right == 0) rc.left = INT32_MIN;
  return rc;
}

SpriteBox ReadBox(const CWorldBytes& d, uint64_t o) {
  RECT rc = ReadRect(d, o);
  return SpriteBox{rc.left, rc.top, rc.right, rc.bottom};
}

}  // namespace

// ---- planes ----

void CTilePlane::Term() {
  if (m_pGrids) m_pGrids->Clear();
  m_pGrids.reset();
  m_Tiles.clear();
  m_RowStarts.clear();
  m_TileSets.clear();
  m_TileSetNames.clear();
}

bool CTilePlane::Create(CTileWorld* pWorld, int nTilesW, int nTilesH, int nTileW, int nTileH, DWORD dwFlags) {
  Term();
  if (nTilesW < 0 || nTilesH < 0 || nTileW < 1 || nTileH < 1) return false;
  // Multiplied in 64 bits so the limit sees the true size: 16777216 tiles of 128 pixels make
  // 2147483648, one more than INT32_MAX.
  const int64_t pw = int64_t(nTilesW) * nTileW, ph = int64_t(nTilesH) * nTileH;
  // Each side is bounded too: a zero width must not let the height size the row table.
  constexpr uint64_t kMaxTiles = 16u << 20;
  if (pw > INT32_MAX || ph > INT32_MAX || uint64_t(nTilesW) > kMaxTiles || uint64_t(nTilesH) > kMaxTiles ||
      uint64_t(nTilesW) * uint64_t(nTilesH) > kMaxTiles)
    return false;
  m_pWorld = pWorld;
  m_dwPlaneFlags = dwFlags;
  m_nTileW = nTileW;
  m_nTileH = nTileH;
  m_nShiftW = FloorLog2(nTileW);
  m_nShiftH = FloorLog2(nTileH);
  m_nTilesW = nTilesW;
  m_nTilesH = nTilesH;
  m_nPixelW = static_cast<int>(pw);
  m_nPixelH = static_cast<int>(ph);
  m_Tiles.assign(size_t(nTilesW) * size_t(nTilesH), 0);
  // A plane without tiles (a side of 0) needs no row table: GetTile answers
  // -1 before reading it, however many rows the other side names.
  m_RowStarts.resize(m_Tiles.empty() ? 0 : size_t(nTilesH));
  // Index of a row's first tile: with 100 tiles across, row 3 starts at 300. The cap on the tile
  // total keeps these within 32 bits.
  for (size_t i = 0; i < m_RowStarts.size(); ++i) m_RowStarts[i] = int32_t(i) * nTilesW;
  const RECT& rb = pWorld->GetBounds();
  // Right and bottom are inclusive, so bounds of 0 to 639 give a view 640 wide. Unset bounds give
  // 0.
  m_nViewW = rb.left == INT32_MIN ? 0 : rb.right - rb.left + 1;
  m_nViewH = rb.left == INT32_MIN ? 0 : rb.bottom - rb.top + 1;
  m_nHalfViewW = m_nViewW / 2;
  m_nHalfViewH = m_nViewH / 2;
  return true;
}

bool CTilePlane::Load(CTileWorld* pWorld, const CWorldBytes& d, uint64_t o) {
  if (!d.Has(o, kPlaneRecordSize) || d.U32(o) != kPlaneRecordSize) return false;
  const DWORD dwFlags = d.U32(o + 8);
  int nTileW = d.S32(o + 88), nTileH = d.S32(o + 92);
  const int nTilesW = d.S32(o + 96), nTilesH = d.S32(o + 100);
  const int nNames = std::clamp(d.S32(o + 124), 0, kMaxTileSets);
  const int nObjects = d.S32(o + 128);
  const uint64_t nTilesAt = d.U32(o + 132), nNamesAt = d.U32(o + 136), nObjectsAt = d.U32(o + 140);
  if (nTilesW < 0 || nTilesH < 0) return false;

  // Tile-set names: runs of characters above '/', separated by anything else.
  std::vector<std::string> names;
  std::vector<CSpriteFrameSet*> sets;
  uint64_t pos = nNamesAt;
  for (int k = 0; k < nNames && d.Has(pos, 1); ++k) {
    while (d.Has(pos, 1) && d.p[pos] <= '/') ++pos;
    std::string s;
    while (d.Has(pos, 1) && d.p[pos] > '/') s.push_back(static_cast<char>(d.p[pos++]));
    // The skip loop stops at a name character or at the end of the data, so an empty name means
    // the data ran out. Since '-' is below '/', A-B reads as two names.
    if (s.empty()) break;
    sets.push_back(m_pEngine ? m_pEngine->FindFrameSet(s) : nullptr);
    names.push_back(std::move(s));
  }
  // The first frame of the first set replaces the record's tile size. This comes before Create,
  // which derives pixel sizes and shifts from it.
  if ((dwFlags & PLANE_FLAG_TILE_SIZE_FROM_SET) && !sets.empty() && sets[0]) {
    if (CSpriteFrame* f = sets[0]->GetFrameAt(sets[0]->GetFirstIndex())) {
      nTileW = f->GetWidth();
      nTileH = f->GetHeight();
    }
  }
  const uint64_t nCount = uint64_t(nTilesW) * uint64_t(nTilesH);
  // Checked before Create, so a record that claims more tiles than the data holds fails before
  // memory is taken for them.
  if (!d.Has(nTilesAt, nCount * 4)) return false;
  // Create calls Term, which clears the tile sets and names, so these wait in local vectors and
  // move in afterwards.
  if (!Create(pWorld, nTilesW, nTilesH, nTileW, nTileH, dwFlags)) return false;
  m_sName = d.Name(o + 16, 64, 63);
  m_TileSetNames = std::move(names);
  m_TileSets = std::move(sets);
  m_nParallaxX = d.S32(o + 112);
  m_nParallaxY = d.S32(o + 116);
  m_fParallaxX = 0.01f * static_cast<float>(m_nParallaxX);
  m_fParallaxY = 0.01f * static_cast<float>(m_nParallaxY);
  m_nValue120 = d.S32(o + 120);
  m_nValue144 = d.S32(o + 144);
  for (uint64_t i = 0; i < nCount; ++i) m_Tiles[size_t(i)] = d.S32(nTilesAt + 4 * i);
  // Needs the flags, parallax and pixel size set above. In a world load, SetStartPosition later
  // replaces this position.
  SetPosition(static_cast<float>(d.S32(o + 104)), static_cast<float>(d.S32(o + 108)));
  if (nObjects > 0 && nObjectsAt != 0) return LoadObjects(pWorld, d, nObjectsAt, nObjects);
  return true;
}

int CTilePlane::GetTile(int tx, int ty) const {
  if (tx < 0 || ty < 0 || tx >= m_nTilesW || ty >= m_nTilesH) return -1;
  return m_Tiles[size_t(m_RowStarts[size_t(ty)]) + size_t(tx)];
}

// The main plane takes the position as given. Another plane scales it by its percentages, so 1000
// at a parallax of 50 becomes 500.
void CTilePlane::SetPosition(float x, float y) {
  if (IsMain()) {
    m_fX = x;
    m_fY = y;
  } else {
    m_fX = x * static_cast<float>(m_nParallaxX) / 100.0f;
    m_fY = y * static_cast<float>(m_nParallaxY) / 100.0f;
  }
  UpdateView();
}

// Brings the position into the plane, then centres the view on it. The axis table holds
// references, so one loop updates both directions.
void CTilePlane::UpdateView() {
  struct Axis {
    float& pos;
    int size, half, view;
    bool wrap;
    LONG& lo;
    LONG& hi;
  };
  Axis axes[2] = {{m_fX, m_nPixelW, m_nHalfViewW, m_nViewW, (m_dwPlaneFlags & PLANE_FLAG_WRAP_X) != 0, m_rcView.left,
                   m_rcView.right},
                  {m_fY, m_nPixelH, m_nHalfViewH, m_nViewH, (m_dwPlaneFlags & PLANE_FLAG_WRAP_Y) != 0, m_rcView.top,
                   m_rcView.bottom}};
  for (Axis& a : axes) {
    if (a.size <= 0) {
      a.pos = 0;
      a.lo = 0;
      a.hi = a.view - 1;
      continue;
    }
    // NaN would survive both branches below, fmod turns infinity into NaN, and converting NaN to
    // an integer is undefined.
    if (!std::isfinite(a.pos)) a.pos = 0;
    if (a.wrap) {
      a.pos = std::fmod(a.pos, static_cast<float>(a.size));
      if (a.pos < 0) a.pos += static_cast<float>(a.size);
      // A tiny negative position plus the size can round up to the size itself, which is one past
      // the last valid place.
      if (a.pos >= static_cast<float>(a.size)) a.pos = 0;
    } else {
      a.pos = std::clamp(a.pos, 0.0f, static_cast<float>(a.size - 1));
    }
    // On a plane 2000 wide with a view of 640, position 100 gives -220. Without wrapping the view
    // becomes 0 to 639; with wrapping, 1780 to 2419, so hi may pass the plane's end.
    int64_t lo = static_cast<int64_t>(a.pos) - a.half;
    if (a.wrap)
      lo = WrapInt(lo, a.size);
    else if (lo < 0)
      lo = 0;
    int64_t hi = lo + a.view - 1;
    // Moves the view back to end on the last pixel: 1580 to 2219 becomes 1360 to 1999. A plane
    // narrower than the view gets a negative lo: 400 against 640 gives -240 to 399.
    if (!a.wrap && hi > a.size - 1) {
      const int64_t over = hi - (a.size - 1);
      hi -= over;
      lo -= over;
    }
    a.lo = static_cast<LONG>(lo);
    a.hi = static_cast<LONG>(hi);
  }
}

// Records vary in length, so the length of one gives the start of the next, and a bad record fails
// the whole plane.
bool CTilePlane::LoadObjects(CTileWorld* pWorld, const CWorldBytes& d, uint64_t o, int nCount) {
  CSpriteMgr* pMgr = m_pEngine ? m_pEngine->GetSpriteMgr() : nullptr;
  m_pGrids = std::make_unique<CObjectGridSet>();
  const RECT rcPlane = {0, 0, std::max(0, m_nPixelW - 1), std::max(0, m_nPixelH - 1)};
  if (!m_pGrids->Init(pMgr, rcPlane, pWorld->m_aGridCells, pWorld->m_aGridExtents)) return false;
  for (int i = 0; i < nCount; ++i) {
    bool bFailed = false;
    const uint64_t nLen = LoadObject(pWorld, d, o, bFailed);
    if (bFailed) return false;
    o += nLen;
  }
  return true;
}

// A record that does not fit the data, or a sprite that cannot be created, sets bFailed. An object
// outside the plane, without a known logic or refused by the grids is counted as skipped, and its
// length is still returned so the walk continues.
uint64_t CTilePlane::LoadObject(CTileWorld*, const CWorldBytes& d, uint64_t o, bool& bFailed) {
  if (!d.Has(o, kObjectFixedSize)) {
    bFailed = true;
    return 0;
  }
  int32_t anLen[4];
  uint64_t nStrings = 0;
  for (int k = 0; k < 4; ++k) {
    anLen[k] = d.S32(o + 4 + 4 * k);
    if (anLen[k] < 0) {
      bFailed = true;
      return 0;
    }
    // Summed in 64 bits so four large lengths cannot wrap. Lengths 4, 6, 5 and 0 make a record of
    // 299 bytes.
    nStrings += uint64_t(anLen[k]);
  }
  if (!d.Has(o + kObjectFixedSize, nStrings)) {
    bFailed = true;
    return 0;
  }
  std::string s[4];
  uint64_t pos = o + kObjectFixedSize;
  for (int k = 0; k < 4; ++k) {
    s[k].assign(reinterpret_cast<const char*>(d.p + pos), size_t(anLen[k]));
    pos += uint64_t(anLen[k]);
  }
  const uint64_t nTotal = kObjectFixedSize + nStrings;
  const std::string &sName = s[0], &sLogic = s[1], &sSet = s[2], &sAni = s[3];

  const int x = d.S32(o + 20), y = d.S32(o + 24), z = d.S32(o + 28);
  CLogicMgr* pLogics = m_pEngine ? m_pEngine->GetLogicMgr() : nullptr;
  const CLogic* pDef = pLogics && !sLogic.empty() ? pLogics->FindLogicToCreate(sLogic) : nullptr;
  if (x < 0 || y < 0 || x >= m_nPixelW || y >= m_nPixelH || !pDef) {
    ++m_nObjectsSkipped;
    return nTotal;
  }
  auto pSprite = std::make_unique<CSprite>(d.S32(o), 0);
  pSprite->m_pEngine = m_pEngine;
  if (!pSprite->Create(x, y, z, pDef)) {
    bFailed = true;
    return 0;
  }
  CSprite& sp = *pSprite;
  sp.AddObjectFlags(OBJ_FLAG_LAYER | d.U32(o + 40));
  if (!sSet.empty()) {
    const int nFrame = d.S32(o + 32);
    if (nFrame == -1)
      sp.SetImageSet(sSet);
    else
      sp.SetImage(sSet, nFrame);
  }
  if (!sAni.empty()) {
    sp.SetAni(sAni, false);
    sp.AttachObject(sAni);
  }
  sp.m_sName = sName;
  sp.m_dwDrawFlags = d.U32(o + 44);
  int32_t* v = sp.m_Logic.m_anVars;
  v[0] = d.S32(o + 48);
  for (int k = 0; k < 6; ++k) sp.m_anLogicFields[k] = d.S32(o + 52 + 4 * k);
  sp.m_Box0 = ReadBox(d, o + 76);
  sp.m_BoxA = ReadBox(d, o + 92);
  sp.m_BoxB = ReadBox(d, o + 108);
  sp.m_rcClip = ReadRect(d, o + 124);
  for (int k = 0; k < 8; ++k) v[50 + k] = d.S32(o + 140 + 4 * k);
  for (int k = 0; k < 8; ++k) v[15 + k] = d.S32(o + 172 + 4 * k);
  v[1] = d.S32(o + 204);
  // Not in rising order: the word at 208 goes to variable 3 and the one at 212 to variable 2.
  v[3] = d.S32(o + 208);
  v[2] = d.S32(o + 212);
  v[4] = d.S32(o + 216);
  sp.m_anFurtherFields[0] = d.S32(o + 220);
  sp.m_anFurtherFields[1] = d.S32(o + 224);
  v[7] = d.S32(o + 228);
  v[8] = d.S32(o + 232);
  v[36] = d.S32(o + 236);
  v[37] = d.S32(o + 240);
  v[40] = d.S32(o + 244);
  v[41] = d.S32(o + 248);
  sp.m_anLogicFields[6] = d.S32(o + 252);
  sp.m_anLogicFields[7] = d.S32(o + 256);
  sp.m_Logic.m_nTimer = d.U32(o + 260);
  sp.m_Logic.m_nTicks = d.U32(o + 264);
  sp.m_dwCategory = d.U32(o + 268);
  sp.m_dwMaskA = d.U32(o + 272);
  // Zero leaves the value the sprite already has.
  if (int32_t n = d.S32(o + 276)) sp.m_nTen1 = n;
  if (int32_t n = d.S32(o + 280)) sp.m_nTen2 = n;
  if (!m_pGrids->Insert(pSprite.get())) {
    ++m_nObjectsSkipped;
    return nTotal;
  }
  pSprite.release();  // the grid set (or the sprite manager's map) has it now
  return nTotal;
}

// ---- world ----

CTileWorld::CTileWorld() { ResetViewValues(); }

CTileWorld::~CTileWorld() {
  Term();
  // The sprite manager may outlive the world: it must not reach it any more.
  if (m_pEngine && m_pEngine->m_pWorldLink == this) m_pEngine->m_pWorldLink = nullptr;
  if (m_pEngine && m_pEngine->m_pTileWorld == this) m_pEngine->m_pTileWorld = nullptr;
}

// LoadObjects reads these when it sets up a plane's grids. SetBounds resets them too, so other
// sizes have to be written between setting the bounds and loading.
void CTileWorld::ResetViewValues() {
  m_aGridCells[0] = {500, 250};
  m_aGridCells[1] = {1000, 1000};
  m_aGridCells[2] = {250, 125};
  m_aGridExtents[0] = {1600, 1200};
  m_aGridExtents[1] = {2560, 1920};
  m_aGridExtents[2] = {768, 576};
}

void CTileWorld::Term() {
  Unload();
  m_rcBounds = {INT32_MIN, 0, 0, 0};
  m_Header.fill(0);
}

// Bounds and grid sizes survive, so another world can be loaded into them. m_pMainPlane points
// into m_Planes and must be cleared with it.
void CTileWorld::Unload() {
  m_Planes.clear();
  m_AttrMaps.clear();
  m_nMainPlane = -1;
  m_pMainPlane = nullptr;
  m_sName.clear();
}

void CTileWorld::SetBounds(const RECT& rc) {
  m_rcBounds = rc;
  ResetViewValues();
}

void CTileWorld::SetSize(int w, int h) { SetBounds(RECT{0, 0, w - 1, h - 1}); }

bool CTileWorld::LoadFromData(const uint8_t* pData, size_t nSize) {
  Unload();
  CWorldBytes d{pData, pData ? nSize : 0};
  if (!d.Has(0, 4)) return false;
  const uint32_t nHeader = d.U32(0);
  if (nHeader > kMaxHeaderSize) return false;
  m_Header.fill(0);
  std::memcpy(m_Header.data(), pData, std::min<size_t>(nSize, kMaxHeaderSize));
  if (!(d.U32(8) & kFlagPacked)) return LoadUnpacked(d);

  if (!d.Has(0, nHeader)) return false;
  const uint32_t nBody = d.U32(744);
  if (nBody > kMaxBodySize) return false;
  // Offsets in the header count from the start of the file, so the header is copied in front of
  // the unpacked body. The reader's size leaves out the 64 extra bytes.
  std::vector<uint8_t> buf(size_t(nHeader) + size_t(nBody) + 64);
  std::memcpy(buf.data(), pData, nHeader);
  // Goes in as the room available and comes back as the number of bytes written.
  uLongf nOut = nBody;
  // The packed body runs from the header to the end of the data.
  const int rc = uncompress(buf.data() + nHeader, &nOut, pData + nHeader, static_cast<uLong>(nSize - nHeader));
  if (rc != Z_OK || nOut != nBody) return false;
  return LoadUnpacked(CWorldBytes{buf.data(), size_t(nHeader) + size_t(nBody)});
}

bool CTileWorld::LoadUnpacked(const CWorldBytes& d) {
  if (!d.Has(0, 752)) return false;
  m_sName = d.Name(16, 64, 63);
  m_dwWorldFlags = d.U32(8);
  m_nValue748 = d.S32(748);
  const int nPlanes = d.S32(732);
  const uint64_t nPlanesAt = d.U32(736), nAttrAt = d.U32(740);
  if (nPlanes < 0) return false;
  for (int i = 0; i < nPlanes; ++i) {
    auto pPlane = std::make_unique<CTilePlane>();
    pPlane->m_pEngine = m_pEngine;
    pPlane->m_nId = i;
    if (!pPlane->Load(this, d, nPlanesAt + uint64_t(i) * kPlaneRecordSize)) {
      Unload();
      return false;
    }
    // The first plane with the main flag wins. The raw pointer stays good while m_Planes grows,
    // because the vector moves the owning pointers and not the planes.
    if (pPlane->IsMain() && m_nMainPlane < 0) {
      m_nMainPlane = i;
      m_pMainPlane = pPlane.get();
    }
    m_Planes.push_back(std::move(pPlane));
  }
  if (nAttrAt != 0) {
    const int nMaps = d.S32(nAttrAt + 8);
    if (!d.Has(nAttrAt, 32) || nMaps < 0) {
      Unload();
      return false;
    }
    uint64_t pos = nAttrAt + 32;
    for (int i = 0; i < nMaps; ++i) {
      std::unique_ptr<CAttrMap> p = CAttrMap::FromRecord(d, pos);
      if (!p) {
        Unload();
        return false;
      }
      pos += p->GetRecordSize();
      m_AttrMaps.push_back(std::move(p));
    }
  }
  SetStartPosition(static_cast<float>(d.S32(720)), static_cast<float>(d.S32(724)));
  return true;
}

void CTileWorld::SetStartPosition(float x, float y) {
  // The main plane goes first, and its corrected position is read back for the others: 2500 on a
  // plane 2000 wide without wrapping becomes 1999, which gives 999.5 at a parallax of 50.
  if (m_pMainPlane) {
    m_pMainPlane->SetPosition(x, y);
    x = m_pMainPlane->m_fX;
    y = m_pMainPlane->m_fY;
  }
  for (auto& p : m_Planes)
    if (p.get() != m_pMainPlane) p->SetPosition(x, y);
}

bool CTileWorld::LoadFromItem(CRezItem* pItem) {
  if (!pItem) return Unload(), false;
  const uint8_t* p = pItem->GetData();
  const bool bOk = p && LoadFromData(p, pItem->GetSize());
  pItem->FreeData();
  return bOk;
}

bool CTileWorld::LoadFromFile(const std::string& sPath) {
  Unload();
  std::ifstream f(sPath, std::ios::binary);
  if (!f) return false;
  f.seekg(0, std::ios::end);
  const std::streamoff n = f.tellg();
  if (n < 0 || uint64_t(n) > uint64_t(kMaxBodySize) * 2) return false;
  f.seekg(0, std::ios::beg);
  std::vector<uint8_t> data(static_cast<size_t>(n));
  if (n && !f.read(reinterpret_cast<char*>(data.data()), n)) return false;
  return LoadFromData(data.data(), data.size());
}

bool CTileWorld::LoadFromDataWithBounds(const uint8_t* pData, size_t nSize, const RECT& rc) {
  // Bounds go first so the planes pick up the view size; a failed load ends in Term, which unsets
  // them again.
  SetBounds(rc);
  if (LoadFromData(pData, nSize)) return true;
  Term();
  return false;
}

bool CTileWorld::LoadFromItemWithBounds(CRezItem* pItem, const RECT& rc) {
  SetBounds(rc);
  if (LoadFromItem(pItem)) return true;
  Term();
  return false;
}

bool CTileWorld::LoadFromFileWithBounds(const std::string& sPath, const RECT& rc) {
  SetBounds(rc);
  if (LoadFromFile(sPath)) return true;
  Term();
  return false;
}

bool CTileWorld::WorldToScreen(int& x, int& y) const {
  const CTilePlane* p = m_pMainPlane;
  if (!p || m_rcBounds.left == INT32_MIN) return false;
  // Distance from the view's corner, later moved to the corner of the bounds. With the view
  // starting at 1780 on a wrapping plane 2000 wide, x 50 gives -1730, which wraps to 270.
  int64_t sx = int64_t(x) - p->m_rcView.left, sy = int64_t(y) - p->m_rcView.top;
  if ((p->m_dwPlaneFlags & PLANE_FLAG_WRAP_X) && p->m_nPixelW > 0) sx = WrapInt(sx, p->m_nPixelW);
  if ((p->m_dwPlaneFlags & PLANE_FLAG_WRAP_Y) && p->m_nPixelH > 0) sy = WrapInt(sy, p->m_nPixelH);
  // The lower limit stays one above INT32_MIN, the mark for unset bounds.
  x = static_cast<int>(std::clamp<int64_t>(sx + m_rcBounds.left, INT32_MIN + 1, INT32_MAX));
  y = static_cast<int>(std::clamp<int64_t>(sy + m_rcBounds.top, INT32_MIN + 1, INT32_MAX));
  return true;
}

bool CTileWorld::GetScreenView(RECT& rc) const {
  if (!m_pMainPlane || m_rcBounds.left == INT32_MIN) return false;
  rc = m_rcBounds;
  return true;
}

int CTileWorld::ForgetGridObjects() {
  // Touches the main plane's grids only; other planes keep theirs.
  return m_pMainPlane && m_pMainPlane->m_pGrids ? m_pMainPlane->m_pGrids->Clear() : 0;
}

CTileWorld* CreateTileWorldFor(CEngineLinks* pEngine) {
  auto* p = new (std::nothrow) CTileWorld;
  // Without an engine the world comes back unlinked. Its bounds are still unset, so IsValid is
  // false until InitTileWorldFor sizes it.
  if (!p || !pEngine) return p;
  p->m_pEngine = pEngine;
  p->m_nId = 0;
  pEngine->m_pTileWorld = p;
  pEngine->m_pWorldLink = p;
  return p;
}

bool InitTileWorldFor(CEngineObject* pWorld, CEngineLinks* pEngine, int nWidth, int nHeight) {
  auto* p = dynamic_cast<CTileWorld*>(pWorld);
  if (!p || !p->Init()) return false;
  p->SetSize(nWidth, nHeight);
  if (pEngine && (pEngine->GetEngineFlags() & 0x20)) p->m_dwOptions |= 0x10;
  return true;
}
