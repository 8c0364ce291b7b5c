// Named palettes of the engine (they matter only on an 8-bit display).
#pragma once

#include <map>
#include <string>

#include "platform/ddraw/ddraw.h"
#include "zuv32/libs/EngineBase/EngineObject.h"

class CDirPal;
class CRezItem;
class CZuvEngine;

constexpr int ENGINE_TYPE_PALETTE_MGR = 20;
constexpr int ENGINE_TYPE_PALETTE_ITEM = 21;

// Flag bit 0: the display's reserved colours are merged in.
constexpr DWORD PALETTE_MERGE_SYSTEM = 0x1;

class CPaletteItem : public CEngineObject {
 public:
  explicit CPaletteItem(CZuvEngine* pEngine = nullptr);
  ~CPaletteItem() override;
  bool IsValid() const override { return m_pPalette != nullptr; }
  void Term() override;
  int GetType() const override { return ENGINE_TYPE_PALETTE_ITEM; }

  virtual bool CreateFromEntries(const PALETTEENTRY* pEntries, DWORD nFlags);
  virtual bool CreateFromRGB(const BYTE* pRGB, DWORD nFlags);
  virtual bool CreateFromFile(const char* sPath, DWORD nFlags);
  virtual bool CreateFromPcxData(const void* pData, DWORD nSize, DWORD nFlags);
  // Sets the palette on an 8-bit front surface; other depths: true, nothing done.
  virtual bool Apply();
  // Told the entries each time a palette goes onto an 8-bit display, and null
  // when Apply finds another depth (image loads convert through it).
  static void SetAppliedHook(void (*pfn)(const PALETTEENTRY* pEntries));

  CDirPal* GetPalette() const { return m_pPalette; }
  DWORD GetFlags() const { return m_nFlags; }

 private:
  bool Finish(CDirPal* pPalette, DWORD nFlags);
  CZuvEngine* m_pOwner = nullptr;
  DWORD m_nFlags = 0;
  CDirPal* m_pPalette = nullptr;
};

class CPaletteMgr : public CEngineObject {
 public:
  explicit CPaletteMgr(CZuvEngine* pEngine = nullptr) : m_pOwner(pEngine) {}
  ~CPaletteMgr() override { Term(); }
  bool Init() override { return true; }
  void Term() override;
  int GetType() const override { return ENGINE_TYPE_PALETTE_MGR; }

  virtual CPaletteItem* AddPaletteFromItem(CRezItem* pItem, const char* sName, DWORD nFlags);
  virtual CPaletteItem* AddPaletteFromRGB(const BYTE* pRGB, const char* sName, DWORD nFlags);
  virtual CPaletteItem* AddPaletteFromFile(const char* sPath, const char* sName, DWORD nFlags);
  virtual CPaletteItem* AddPaletteFromPcxItem(CRezItem* pItem, const char* sName, DWORD nFlags);

  CPaletteItem* Find(const char* sName) const;
  size_t GetCount() const { return m_map.size(); }
  CPaletteItem* GetCurrent() const { return m_pCurrent; }
  void SetCurrent(CPaletteItem* pItem) { m_pCurrent = pItem; }

 private:
  CPaletteItem* NewItem();
  CPaletteItem* Store(CPaletteItem* pItem, bool bOk, const char* sName);
  CZuvEngine* m_pOwner = nullptr;
  std::map<std::string, CPaletteItem*> m_map;
  CPaletteItem* m_pCurrent = nullptr;
};
