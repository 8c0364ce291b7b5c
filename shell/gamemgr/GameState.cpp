/*
 * Loads a screen's archive folder when its state starts, removes it when the state ends, and draws
 * its frames. Init finds the folder by the state's type name, and that name also prefixes what is
 * loaded, so Term can remove it by prefix. Frame ends in DrawSpritesAndFlip, which puts the
 * sprites on the back page, flips, and takes the background back from the work page, at once or at
 * the next draw. Screen changes and restores rebuild the images through the same folder and
 * prefix.
 */
#include "shell/gamemgr/GameState.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/resources.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/log/LogSystem.h"
#include "zuv32/libs/Ani/Ani.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ChangedDraw.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Parts/EngineParts.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Sprites/DrawList.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

struct StateName {
  int type;
  const char* name;
};

// The names double as archive folders and resource prefixes, so a change here needs the same
// change in the archive.
constexpr StateName kStateNames[] = {
    {1, "LOGO"},      {2, "LOGO2"},     {3, "TITLE"},     {4, "PLAY"},        {5, "MESSAGEBOX"},
    {6, "MENU"},      {7, "OPTIONS"},   {8, "SCORENAME"}, {9, "SCORES"},      {10, "EMAILCAPTURE"},
    {12, "NETCHECK"}, {13, "NONET"},    {16, "SELECT"},   {18, "LOADING"},    {19, "NOCOMM"},
    {21, "GAMEPLAY"}, {23, "DOWNLOAD"}, {25, "QUIT"},     {27, "MODE"},       {28, "POPUPTIP"},
    {29, "USERNAME"}, {30, "USERLIST"}, {34, "JOIN"},     {43, "TELLFRIEND"}, {44, "WORKINGTELLAFRIEND"},
    {46, "GLOBE"},    {47, "ENDLESS"},  {48, "MAIL"},
};

bool g_bScreenChangeRunning = false;

CZuvEngine* DrawableEngine() {
  CZuvEngine& e = GetZuvEngine();
  if (!e.IsValid() || e.IsBusy() || !e.GetDisplay()) return nullptr;
  return &e;
}

}  // namespace

const char* const kScreenPictureTypes[kScreenPictureTypeCount] = {"PCX", "JPG", "PNG", "JP2", "QXM"};

const char* GetStateTypeName(int nType) {
  for (const StateName& s : kStateNames)
    if (s.type == nType) return s.name;
  return "Unknown";
}

bool CGameState::IsScreenChangeRunning() { return g_bScreenChangeRunning; }

bool CGameState::Init(int nType, int a, int b, int c) {
  Reset();
  CState::Init(nType, a, b, c);
  CRezMgr& rez = GetRezMgr();
  // GetStateName reads m_nType, so this lookup must follow the base's Init.
  m_pRezDir = rez.IsOpen() ? rez.GetDir(GetStateName()) : nullptr;
  // A missing folder is only logged: Init still returns true, and the three loaders then add
  // nothing.
  if (!m_pRezDir) DebugPrintf("WARNING - Can't get rez dir for %s state!\n", GetStateName());
  if (!(c & GAMESTATE_NO_LOAD)) {
    AddImageSets();
    AddSounds();
    AddAnis();
    qwin::ReleaseResourcePages();  // the archive's pages read for them
  }
  return true;
}

// The resources go before Reset, because the prefix comes from the type and the flag from the
// third parameter. The underscore keeps names apart: "LOGO_" does not match the sets of LOGO2.
void CGameState::Term() {
  if (GetZuvEngine().IsValid() && !(m_nParamC & GAMESTATE_NO_REMOVE)) {
    const char* name = GetStateName();
    if (CImageMgr* images = GetGameImageMgr()) images->RemoveImageSetsByPrefix(name, "_");
    if (CSoundMgr* sounds = GetGameSoundMgr()) sounds->RemoveSoundsByPrefix(name, "_");
    if (CAniMgr* anis = GetGameAniMgr()) anis->RemoveAnisByPrefix(name, "_");
  }
  Reset();
}

void CGameState::Reset() {
  m_pRezDir = nullptr;
  m_sScreenName[0] = 0;
  CState::Reset();
}

// The three loaders work alike: a subfolder goes to its manager together with the state's name as
// prefix, and the count added comes back, 0 when the folder, subfolder or manager is missing.
int CGameState::AddImageSets() {
  if (!m_pRezDir) return 0;
  CRezDir* sub = m_pRezDir->GetSubDir("IMAGES");
  if (!sub) {
    DebugPrintf("Images sub-folder not found for %s state. 0 image sets added\n", GetStateName());
    return 0;
  }
  CImageMgr* images = GetGameImageMgr();
  return images ? images->AddImageSetsFromDir(sub, GetStateName(), "_") : 0;
}

int CGameState::AddSounds() {
  if (!m_pRezDir) return 0;
  CRezDir* sub = m_pRezDir->GetSubDir("SOUNDS");
  if (!sub) {
    DebugPrintf("Sounds sub-folder not found for %s state. 0 sounds added\n", GetStateName());
    return 0;
  }
  CSoundMgr* sounds = GetGameSoundMgr();
  return sounds ? sounds->AddSoundsFromDir(sub, GetStateName(), "_") : 0;
}

int CGameState::AddAnis() {
  if (!m_pRezDir) return 0;
  CRezDir* sub = m_pRezDir->GetSubDir("ANIS");
  if (!sub) {
    DebugPrintf("Anis sub-folder not found for %s state. 0 anis added\n", GetStateName());
    return 0;
  }
  CAniMgr* anis = GetGameAniMgr();
  return anis ? anis->AddAnisFromDir(sub, GetStateName(), "_") : 0;
}

// The first type found wins, so a PCX hides a PNG of the same name. If that picture then fails to
// load, the later types are not tried, and the stored screen name keeps its old value.
bool CGameState::LoadScreen(const char* sName, int nPage, bool bFlip) {
  if (!m_pRezDir || !sName || !*sName) return false;
  std::string path = std::string("SCREENS\\") + sName;
  CRezItem* item = nullptr;
  for (const char* ext : kScreenPictureTypes) {
    uint32_t type = 0;
    if (!CRezMgr::ExtensionToType(ext, std::strlen(ext), &type)) continue;
    item = m_pRezDir->GetItemByPath(path.c_str(), type);
    if (item) break;
  }
  if (!item) return false;
  CDisplay* display = GetZuvEngine().GetDisplay();
  if (!display || !display->LoadPageFromRez(item, nPage)) return false;
  if (bFlip) display->Flip();
  std::snprintf(m_sScreenName, sizeof m_sScreenName, "%s", sName);
  return true;
}

bool DrawSpritesAndFlip(bool bUpdate) {
  CZuvEngine* engine = DrawableEngine();
  if (!engine) return false;
  CDisplay* display = engine->GetDisplay();
  CEnginePage back(display->GetBack());
  CEnginePage work(display->GetWork());
  CSpriteMgr* sprites = engine->GetSpriteMgr();
  if (bUpdate && sprites) sprites->Update(true);
  // Without an update the list stays null, so it is not drawn and its entries do not rule out the
  // changed-only path below.
  CDrawListMgr* list = bUpdate ? engine->GetDrawListMgr() : nullptr;
  CDirSurf* backSurf = back.GetPageSurface();
  CDirSurf* workSurf = work.GetPageSurface();
  // Only what changed is drawn: the back page's restore from the work page
  // waits from the last flip until now, and the tiles whose sprites and
  // background are what this memory already shows keep their pixels.
  const bool changedOnly = qwin::RegionTrackingOn() && sprites && backSurf && workSurf && backSurf->GetSurface() &&
                           (!list || list->GetCount() == 0);
  if (changedOnly) {
    DrawChangedSprites(*sprites, back, *workSurf);
  } else {
    // The last frame may have put off its copy from the work page; it has to be finished before
    // anything is drawn, or it would come later and cover the new sprites.
    display->EndPutOffWorkToBack(nullptr);
    if (list) list->Draw(&back, &work);
    if (sprites && back.HasSurface()) sprites->Draw(&back);
    if (sprites && backSurf) ForgetDrawnSprites(*sprites, *backSurf);
  }
  display->Flip();
  // Only a changed-only frame may put the copy off; when that is refused, or after a full draw, it
  // is done here.
  if (!changedOnly || !display->PutOffWorkToBack()) display->CopyWorkToBack();
  return true;
}

void CGameState::DrawFrame() { DrawSpritesAndFlip(true); }

bool CGameState::Frame() {
  // The high bit is set while Shift is down, so the rate is drawn only as long as the key is held.
  if (GetDebugSwitch() && (GetAsyncKeyState(VK_SHIFT) & 0x8000)) DrawFps("");
  DrawFrame();
  return true;
}

void CGameState::DrawFps(const char* sSuffix) {
  CZuvEngine* engine = DrawableEngine();
  CEngineSurface* page = engine ? engine->GetDisplay()->GetBack() : nullptr;
  CDirSurf* surf = page ? page->GetSurface() : nullptr;
  if (!surf) return;
  char text[96];
  // The suffix is cut at 40 characters: with 6 for the label, up to 11 for the number and 6 spaces
  // that makes 63, well within the buffer.
  std::snprintf(text, sizeof text, "Fps = %i%.40s      ", GetGameMgr().GetFps(), sSuffix ? sSuffix : "");
  // The page is the client area of the game's display; the platform
  // window around it may be larger (frame, menu strip).
  const RECT client = {0, 0, surf->GetWidth(), surf->GetHeight()};
  const DWORD flags = QORTEXT_ALIGN_LEFT | QORTEXT_ALIGN_TOP | QORTEXT_NO_WRAP;
  // A one-pixel shadow: black first, then white one pixel up and left.
  struct Pass {
    int left, top;
    // On a page 600 pixels high the shadow starts at 579 and the white text at 578.
    COLORREF colour;
  } passes[2] = {{21, client.bottom - 21, RGB(0, 0, 0)}, {20, client.bottom - 22, RGB(255, 255, 255)}};
  for (const Pass& p : passes) {
    int l = p.left, t = p.top, r = client.right - 20, b = client.bottom - 2;
    QorGetText().DrawText(nullptr, nullptr, surf, text, &l, &t, &r, &b, "Arial", 14 * 64, 14 * 64, p.colour, 255, 0, 0,
                          0, 0, 0, flags, 0);
  }
}

// A call made while another state's is running returns true without reloading. Only a negative
// count from ReloadImageSets gives false; a missing IMAGES folder is logged and still counts as
// success.
bool CGameState::OnScreenChange() {
  if (g_bScreenChangeRunning) return true;
  g_bScreenChangeRunning = true;
  bool ok = true;
  if (m_pRezDir && !(m_nParamC & GAMESTATE_NO_LOAD)) {
    CRezDir* sub = m_pRezDir->GetSubDir("IMAGES");
    CImageMgr* images = GetGameImageMgr();
    if (!sub) {
      DebugPrintf("Image folder does not exist for %s state\n", GetStateName());
    } else if (images) {
      int n = images->ReloadImageSets(sub, GetStateName(), "_");
      if (n < 0) {
        DebugPrintf("Unable to recreate %s image sets after screen change\n", GetStateName());
        ok = false;
      } else {
        DebugPrintf("%i %s image sets recreated due to screen change\n", n, GetStateName());
      }
    }
  }
  // Cleared after a failed reload too; left set, it would turn every later call into an early
  // return.
  g_bScreenChangeRunning = false;
  return ok;
}

bool CGameState::OnRestore() {
  CRezDir* sub = m_pRezDir ? m_pRezDir->GetSubDir("IMAGES") : nullptr;
  CImageMgr* images = GetGameImageMgr();
  if (sub && images) images->RestoreImageSets(sub, GetStateName(), "_");
  return true;
}

bool CGameState::Redraw(bool) { return true; }
