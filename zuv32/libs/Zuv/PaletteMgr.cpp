/*
 * Creates palettes from entries, RGB bytes, files or PCX data, stores them by name and puts them
 * onto an 8-bit front surface. Each Add method makes an item, fills it through one of the Create
 * methods and passes it to Store, which either keeps it in the map or deletes it. The palettes
 * themselves come from the engine's DirectDraw manager and go back to it, so that manager has to
 * outlive the items.
 */
#include "zuv32/libs/Zuv/PaletteMgr.h"

#include <new>

#include "zuv32/libs/DDrawMgr/DIRPAL.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {
constexpr DWORD kPaletteCaps = DDPCAPS_8BIT | DDPCAPS_ALLOW256;

// Compares type numbers, not text; an extension that cannot be converted counts as no match.
bool ItemHasType(CRezItem* pItem, const char* sExt) {
  uint32_t nType = 0;
  return CRezMgr::ExtensionToType(sExt, 3, &nType) && pItem->GetType() == nType;
}
}  // namespace

CPaletteItem::CPaletteItem(CZuvEngine* pEngine) : m_pOwner(pEngine) { SetEngine(pEngine); }

CPaletteItem::~CPaletteItem() { Term(); }

void CPaletteItem::Term() {
  if (m_pPalette) {
    CDirectDrawMgr* mgr = m_pOwner ? m_pOwner->GetDirectDrawMgr() : nullptr;
    // The manager made the palette, so it also deletes it. Plain delete serves only when no owner
    // or manager can be reached.
    if (mgr)
      mgr->DeletePalette(m_pPalette);
    else
      delete m_pPalette;
    m_pPalette = nullptr;
  }
}

// Takes over pPalette. A null one returns false before Term, so a failed load leaves the item's
// earlier palette in place.
bool CPaletteItem::Finish(CDirPal* pPalette, DWORD nFlags) {
  if (!pPalette) return false;
  Term();
  m_pPalette = pPalette;
  if (nFlags & PALETTE_MERGE_SYSTEM) {
    m_nFlags |= PALETTE_MERGE_SYSTEM;
    m_pPalette->MergeSystemColours();
  }
  return true;
}

bool CPaletteItem::CreateFromEntries(const PALETTEENTRY* pEntries, DWORD nFlags) {
  CDirectDrawMgr* mgr = m_pOwner ? m_pOwner->GetDirectDrawMgr() : nullptr;
  return mgr && Finish(mgr->CreatePaletteFromEntries(pEntries, kPaletteCaps), nFlags);
}

bool CPaletteItem::CreateFromRGB(const BYTE* pRGB, DWORD nFlags) {
  CDirectDrawMgr* mgr = m_pOwner ? m_pOwner->GetDirectDrawMgr() : nullptr;
  return mgr && Finish(mgr->CreatePaletteFromRGB(pRGB, kPaletteCaps), nFlags);
}

bool CPaletteItem::CreateFromFile(const char* sPath, DWORD nFlags) {
  CDirectDrawMgr* mgr = m_pOwner ? m_pOwner->GetDirectDrawMgr() : nullptr;
  return mgr && Finish(mgr->CreatePaletteFromFile(sPath, kPaletteCaps), nFlags);
}

bool CPaletteItem::CreateFromPcxData(const void* pData, DWORD nSize, DWORD nFlags) {
  CDirectDrawMgr* mgr = m_pOwner ? m_pOwner->GetDirectDrawMgr() : nullptr;
  return mgr && Finish(mgr->CreatePaletteFromMemory(pData, nSize, kPaletteCaps), nFlags);
}

namespace {
// One hook for all palette items; null means that nobody is told.
void (*g_pfnApplied)(const PALETTEENTRY*) = nullptr;
}  // namespace

void CPaletteItem::SetAppliedHook(void (*pfn)(const PALETTEENTRY*)) { g_pfnApplied = pfn; }

bool CPaletteItem::Apply() {
  CDisplay* display = m_pOwner ? m_pOwner->GetDisplay() : nullptr;
  CFrontSurface* front = display ? display->GetFront() : nullptr;
  CDirSurf* surf = front ? front->GetSurface() : nullptr;
  // A missing surface is treated like another colour depth: the hook gets null and the call
  // succeeds, even for an item without a palette. Only an 8-bit surface makes an empty item fail.
  if (!surf || surf->GetBitsPerPixel() != 8) {
    if (g_pfnApplied) g_pfnApplied(nullptr);
    return true;
  }
  if (!m_pPalette) return false;
  if (FAILED(surf->SetPalette(m_pPalette->GetPalette()))) return false;
  if (g_pfnApplied) g_pfnApplied(m_pPalette->GetEntries());
  return true;
}

void CPaletteMgr::Term() {
  for (auto& [name, item] : m_map) delete item;
  m_map.clear();
  m_pCurrent = nullptr;
}

CPaletteItem* CPaletteMgr::NewItem() {
  auto* item = new (std::nothrow) CPaletteItem(m_pOwner);
  // The id is the number of stored palettes at this moment, so the first item gets 0. Lookup goes
  // by name, not by id.
  if (item) item->SetId(static_cast<int32_t>(m_map.size()));
  return item;
}

// Owns pItem from here on: it is stored, or deleted when creation failed or there is no name.
// Callers must use only the returned pointer.
CPaletteItem* CPaletteMgr::Store(CPaletteItem* pItem, bool bOk, const char* sName) {
  if (!pItem) return nullptr;
  if (!bOk || !sName) {
    delete pItem;
    return nullptr;
  }
  // A palette of the same name is replaced (and deleted).
  auto it = m_map.find(sName);
  if (it != m_map.end()) {
    // The current palette moves to the replacement, as the old item is deleted next. Other
    // pointers to the old item become invalid.
    if (m_pCurrent == it->second) m_pCurrent = pItem;
    delete it->second;
    it->second = pItem;
  } else {
    m_map.emplace(sName, pItem);
  }
  return pItem;
}

CPaletteItem* CPaletteMgr::AddPaletteFromItem(CRezItem* pItem, const char* sName, DWORD nFlags) {
  if (!pItem) return nullptr;
  const uint8_t* data = pItem->GetData();
  CPaletteItem* item = NewItem();
  // 256 colours of three bytes take 768 bytes, so an item of 767 bytes is refused before its data
  // is read as colours.
  bool ok = item && data && pItem->GetSize() >= 768 && item->CreateFromRGB(data, nFlags);
  pItem->FreeData();
  return Store(item, ok, sName ? sName : pItem->GetName());
}

CPaletteItem* CPaletteMgr::AddPaletteFromRGB(const BYTE* pRGB, const char* sName, DWORD nFlags) {
  CPaletteItem* item = NewItem();
  // There is no other name to fall back on here, so a null sName gives null, whereas the file
  // version uses the path.
  return Store(item, item && item->CreateFromRGB(pRGB, nFlags), sName);
}

CPaletteItem* CPaletteMgr::AddPaletteFromFile(const char* sPath, const char* sName, DWORD nFlags) {
  CPaletteItem* item = NewItem();
  return Store(item, item && item->CreateFromFile(sPath, nFlags), sName ? sName : sPath);
}

CPaletteItem* CPaletteMgr::AddPaletteFromPcxItem(CRezItem* pItem, const char* sName, DWORD nFlags) {
  if (!pItem || !ItemHasType(pItem, "PCX")) return nullptr;
  const uint8_t* data = pItem->GetData();
  CPaletteItem* item = NewItem();
  bool ok = item && data && item->CreateFromPcxData(data, pItem->GetSize(), nFlags);
  // Runs on success and failure alike, but only after CreateFromPcxData has read the data.
  pItem->FreeData();
  return Store(item, ok, sName ? sName : pItem->GetName());
}

CPaletteItem* CPaletteMgr::Find(const char* sName) const {
  auto it = sName ? m_map.find(sName) : m_map.end();
  return it == m_map.end() ? nullptr : it->second;
}
