// The menu area of the bottom bar: the page base with its drawing
// operations on the plate, and the host that makes, switches, routes
// commands to and redraws the one open page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "shell/gamemgr/CommandIds.h"

class CImageFrame;
class CMapPlot;
class CSprite;

// Page types.
enum EBarPage : int {
  BARPAGE_NONE = 0,
  BARPAGE_MONEY = 1,
  BARPAGE_WORKERS = 2,
  BARPAGE_MATERIALS = 3,
  BARPAGE_BLUEPRINTS = 4,
  BARPAGE_BLUEPRINTS_ADVANCED = 5,
  BARPAGE_WORKERS_HIRE = 6,
  BARPAGE_MATERIALS_DELIVER = 7,
  BARPAGE_BLUEPRINT_DRAFT = 8,
  BARPAGE_PLOT = 9,
  BARPAGE_CONSTRUCT_HOUSE = 10,
  BARPAGE_CONSTRUCT_BUILDING = 12,
  BARPAGE_HOUSE = 13,
  BARPAGE_BUILDING = 15,
  BARPAGE_JOB_IN_PROGRESS = 16,
  BARPAGE_OFFER = 18,
  BARPAGE_TAX = 19,
};

// Bar command ids.
enum EBarCommand : int {
  BARCMD_FIRST = 3000,
  BARCMD_TAB_MONEY = 3000,
  BARCMD_TAB_WORKERS = 3001,
  BARCMD_TAB_MATERIALS = 3002,
  BARCMD_TAB_BLUEPRINTS = 3003,
  BARCMD_HIRE_FIRST = 3004,       // 3004..3006
  BARCMD_MATERIALS_FIRST = 3008,  // 3008..3013
  BARCMD_HOUSE_BUY = 3024,
  BARCMD_HOUSE_SELL = 3025,
  BARCMD_HOUSE_UNLIST = 3026,
  BARCMD_HOUSE_UPGRADE = 3027,
  BARCMD_HOUSE_REPAIR = 3028,
  BARCMD_HOUSE_DEMOLISH = 3029,
  BARCMD_HOUSE_INSPECT = 3030,
  BARCMD_HOUSE_PERMIT = 3031,
  BARCMD_PLOT_BUY = 3041,
  BARCMD_PLOT_SELL = 3042,
  BARCMD_PLOT_UNLIST = 3043,
  BARCMD_PLOT_CONSTRUCT_HOUSE = 3045,
  BARCMD_PLOT_CONSTRUCT_BUILDING = 3046,
  BARCMD_CONSTRUCT_HOUSE_FIRST = 3051,    // + house type - 1
  BARCMD_BLUEPRINT_BASE = 3100,           // + house type
  BARCMD_CONSTRUCT_BUILDING_BASE = 3194,  // + building type
  BARCMD_OFFER_ACCEPT = 3351,
  BARCMD_OFFER_REJECT = 3352,
  BARCMD_BACK = 3354,
  BARCMD_BLUEPRINT_BUILDINGS = 3355,
  BARCMD_BLUEPRINT_RESERVED = 3356,
  BARCMD_BUILDING_DEMOLISH = 3361,
  BARCMD_BUILDING_DONATE = 3362,
  BARCMD_BUILDING_UNDONATE = 3364,
  BARCMD_PAY_TAXES = 3395,
  BARCMD_LAST = 3999,
};

// Sprite ids of the page meters.
constexpr int kRentMeterId = 40001;
constexpr int kHireMeterId = 40002;
constexpr int kDeliveryMeterId = 40003;
constexpr int kDraftMeterId = 40004;
constexpr int kJobMeterId = 40005;
constexpr int kBankMeterFrameId = 40006;

constexpr int kBarButtonY = 704;

class CBarMenuBase {
 public:
  virtual ~CBarMenuBase() = default;

  bool Init(int nType);
  void Term();
  void Reset();
  virtual const char* GetName() const = 0;
  virtual int GetTab() const { return 0; }
  bool Draw();
  virtual void UpdateHover();
  virtual bool OnCommand(int /*nId*/) { return false; }
  bool Rebuild();
  virtual bool OnHoverChanged(int /*nId*/) { return false; }
  virtual bool OnDisabledClick(int /*nId*/) { return false; }
  // The page comes on the bar (bOpen) or leaves it.
  virtual void OnShown(bool /*bOpen*/) {}

  bool DrawPicture(const char* sSetName, int nFrame);
  bool DrawTitle(const char* sText);
  bool DrawBody(const char* sText);
  bool DrawPictureCaption(const char* sText, bool bSmall);
  bool DrawMeterText(const char* sText);
  bool DrawMeterTitle(const char* sText);
  bool DrawTextCentred(const char* sText, int x, int y);
  bool DrawImage(const char* sSetName, int nFrame, int x, int y);
  bool DrawTitleKey(const char* sKey);
  bool DrawMeterTitleKey(const char* sKey);
  bool DrawTextCentredKey(const char* sKey, int x, int y);

  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

  virtual bool CreateButtons() { return true; }
  bool AddButton(int nId, int x, int y, const char* sSetName, bool bDisabled, bool bPlain, int nWiden);
  virtual void DestroyButtons() {}
  virtual bool CreateMeter() { return true; }
  virtual void DestroyMeter() {}

  bool ResetPlate();
  virtual bool DrawInfo() { return ResetPlate(); }
  bool DrawPlate();
  bool DrawText(const char* sText, const RECT& rc, int nSize, DWORD dwFlags, COLORREF colour);
  bool DrawTextKey(const char* sKey, const RECT& rc, int nSize, DWORD dwFlags, COLORREF colour);
  bool DrawNamedMeter(const char* sSuffix);
  bool DrawPlotIcons();
  void SetMeterRect(int x, int nWidth);

  // Information rows 1-5 of the plate.
  bool CostRow(int n, int nAmount, bool bMet);
  bool WorkersRow(int n, int nCount, bool bMet);
  bool MaterialsRow(int n, int nAmount, bool bMet);
  bool BlueprintRow(int n, int nCount, bool bMet);
  bool WorkshopRow(int n, int nCount, bool bMet);
  bool SawmillRow(int n, int nCount, bool bMet);
  bool PermitRow(int n, int nCount, bool bMet);
  bool PremierRow(int n, int nCount, bool bMet);
  bool LabelRow(int n, const char* sLabelKey, int nAmount);
  bool WideText(int n, const char* sTextOrKey);

  // Text helpers over the localised texts.
  bool DrawBodyKey(const char* sKey);
  bool DrawMeterTextKey(const char* sKey);

  int GetType() const { return m_nType; }
  int GetHoverId() const { return m_nHoverId; }
  const RECT& GetMeterRect() const { return m_rcMeter; }
  // The text the status line shows since the last plate reset.
  const std::string& GetStatusText() const { return m_sStatus; }
  // The ids of the buttons this page made (since its last Init).
  const std::vector<int>& GetButtonIds() const { return m_anButtonIds; }

 protected:
  // The row's icon (frame 2 met, 3 not) after its text.
  bool IconRow(int n, const char* sText, const char* sIconSuffix, bool bMet);
  // Every id of the range removed from the play screen's GUI list.
  static void RemoveButtons(int nFirst, int nLast);

  int32_t m_nType = 0;
  int32_t m_nHoverId = 0;
  RECT m_rcMeter = {0, 0, 0, 0};
  std::string m_sStatus;
  std::vector<int> m_anButtonIds;
  // The key of the text being drawn (for the audit), null for a finished text.
  const char* m_sDrawingKey = nullptr;
};

// The selected plot's page title: its type name and the state's name.
void MakePlotTitle(const CMapPlot& plot, char* sOut, size_t nSize);
// In capitals when the game is English.
void UpperIfEnglish(char* s);
// The plate frame (frame 1 of "GAME_BAR_MENUS_PLATES"); null when missing.
CImageFrame* GetBarPlate();
// The frame of a named set when it lies within the set's range; null otherwise.
CImageFrame* FindBarFrame(const char* sSetName, int nFrame);

class CBarMenuHost {
 public:
  CBarMenuHost() = default;
  ~CBarMenuHost();
  CBarMenuHost(const CBarMenuHost&) = delete;
  CBarMenuHost& operator=(const CBarMenuHost&) = delete;

  void Reset();
  void Init();
  void Close();
  // Close, the page's picture left on the bar for a redraw.
  void CloseKeepingPicture();
  static CBarMenuBase* CreatePage(int nType);
  bool SwitchTo(int nType);
  bool OnCommand(int nId);
  bool HandleCommand(int nId);
  void Redraw();
  void Update();
  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

  CBarMenuBase* GetPage() const { return m_pPage; }
  int GetPageType() const { return m_pPage ? m_pPage->GetType() : 0; }
  void RequestRebuild() { m_bRebuildRequested = true; }

  bool m_bActive = false;
  bool m_bRebuildRequested = false;
  int32_t m_nLastCommand = 0;

 private:
  // Pages closed while a page's own handler runs are released once it returns.
  void Release(CBarMenuBase* pPage);
  // Audit: a bar control on the screen that the open page did not make.
  void AuditOverlap() const;
  void ReleaseRetired();

  CBarMenuBase* m_pPage = nullptr;
  int m_nLeftType = 0;  // the closed page whose picture the bar still shows
  CBarMenuBase* m_apRetired[4] = {};
  int m_nRetired = 0;
  int m_nDispatchDepth = 0;
};

// Meter logics of the pages.
int BarMenuResGetMeterLogic(CSprite* pSprite);
int BarMenuJobMeterLogic(CSprite* pSprite);
int BarMenuBankJobMeterLogic(CSprite* pSprite);
// The visible width of a meter frame at a percent (0-100), rounded.
int GetMeterVisibleWidth(double dPercent, int nFrameWidth);
// Meter sprites: a new one of the id (old ones removed) with the logic,
// the frame of the set and the parameter in its logic record.
CSprite* CreateMeterSprite(int nId, int x, int y, int z, const char* sLogic, const char* sSet, int nFrame,
                           const void* pParam);
// The page's meter hide request (job and bank meters).
void SetMeterHideRequest(CSprite* pSprite, bool bHide);
