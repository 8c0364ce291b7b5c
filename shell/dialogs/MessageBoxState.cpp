/*
 * Runs a modal message box as a game state pushed over the state it covers. The Show functions
 * fill the shared MessageBoxParams and push the state; its Init draws the covered state, builds
 * the box on the dialog copy, creates the buttons and fades the result in on the work page. A key
 * or button sends its command to the main window, and OnCommand stores the answer, pops the state
 * and posts kCmdMessageBoxClosed. TermDialog fades the box out and resets the record, keeping only
 * what must outlive the box.
 */
#include "shell/dialogs/MessageBoxState.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/timeapi.h"
#include "shell/dialogs/DialogControls.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/text/LocalText.h"
#include "shell/text/StringTable.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Util/QorStrings.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

CMessageBoxParams MessageBoxParams;

void CMessageBoxParams::Reset() {
  // Two fields outlive the box: the answer, because kCmdMessageBoxClosed is posted only after the
  // box is gone, and the snapshot flag, which the next box needs for its cross-fade.
  const int clicked = nClickedCommand;
  const bool snapshot = bSnapshotTaken;
  *this = CMessageBoxParams();
  nClickedCommand = clicked;
  bSnapshotTaken = snapshot;
}

// A button is stored as its row number here. Row 0 means no button, so real buttons start at row 1
// and a failed lookup can return 0.
const DialogButtonRow DialogButtonTable[kDialogButtonCount] = {
    {0, ""},
    {kCmdOk, "GAME_BUTTONS_OK"},
    {kCmdCancel, "GAME_BUTTONS_CANCEL"},
    {kCmdYes, "GAME_BUTTONS_YES"},
    {kCmdNo, "GAME_BUTTONS_NO"},
    {kCmdNext, "GAME_BUTTONS_NEXT"},
    {kCmdBack, "GAME_BUTTONS_BACK"},
    {kCmdNoThanks, "GAME_BUTTONS_DLGNOTHANKS"},
    {kCmdSubmit, "GAME_BUTTONS_DLGSUBMIT"},
    {kCmdSend, "GAME_BUTTONS_SEND"},
    {kCmdContinueGame, "GAME_BUTTONS_CONTINUEGAME"},
    {kCmdNewGame, "GAME_BUTTONS_NEWGAME"},
};

int GetDialogButtonIndex(int nCommand) {
  for (int i = 0; i < kDialogButtonCount; ++i)
    if (DialogButtonTable[i].nCommand == nCommand) return i;
  return 0;
}

int GetDialogButtonCommand(int nIndex) {
  return nIndex >= 0 && nIndex < kDialogButtonCount ? DialogButtonTable[nIndex].nCommand : 0;
}

const char* GetDialogButtonImageSet(int nIndex) {
  return nIndex >= 0 && nIndex < kDialogButtonCount ? DialogButtonTable[nIndex].sImageSet : "";
}

// Fills the x centres of one to four buttons; any other count leaves pCentres untouched. With
// nLeft 100, nWidth 400, w1 80 and w3 60, two buttons land on 250 and 350, three on 170, 300 and
// 440. Four ignore the widths: (400 - 32) / 3 = 122 gives 116, 238, 362 and 484, the outer pairs
// measured from their own edge so that rounding falls in the middle gap.
bool LayoutDialogButtons(int nCount, int nLeft, int nWidth, int w1, int w3, int* pCentres) {
  const int centre = nLeft + nWidth / 2, right = nLeft + nWidth;
  switch (nCount) {
    case 1: pCentres[0] = centre; return true;
    case 2:
      // Both placed by the first button's width, so the pair stays symmetric.
      pCentres[0] = centre - (w1 + 20) / 2;
      pCentres[1] = pCentres[0] + w1 + 20;
      return true;
    case 3:
      pCentres[0] = nLeft + w1 / 2 + 30;
      pCentres[1] = centre;
      pCentres[2] = right - w3 / 2 - 30;
      return true;
    case 4:
      pCentres[0] = nLeft + 16;
      pCentres[1] = nLeft + 16 + (nWidth - 32) / 3;
      pCentres[2] = right - 16 - (nWidth - 32) / 3;
      pCentres[3] = right - 16;
      return true;
    default: return false;
  }
}

// True while any state lies covered, not just under a message box; the Show functions then refuse
// to open another.
bool IsDialogPushed() { return GetGameStateMgr().GetCoveredState() != nullptr; }

namespace {

CDialogFadeObserver g_NoFadeObserver;
CDialogFadeObserver* g_pFadeObserver = &g_NoFadeObserver;

CQorText* DialogText() { return GetGameText() ? GetGameText() : &QorGetText(); }

CDirSurf* PageSurface(CEngineSurface* pPage) { return pPage ? pPage->GetSurface() : nullptr; }

// The back page as the sprite manager sees it.
class CBackPage : public CImagePage {
 public:
  explicit CBackPage(CDirSurf* pSurf) : m_pSurf(pSurf) {}
  CDirSurf* GetPageSurface() const override { return m_pSurf; }
  bool HasSurface() const override { return m_pSurf != nullptr; }
  void PutColourByte(int, int, BYTE) override {}
  bool CopyRect(CSpritePage*, const RECT&) override { return false; }

 private:
  CDirSurf* m_pSurf;
};

// "GAME_X" is loaded from "GAME_IMAGES_X", "STATE_X" from "STATE_IMAGES_X".
std::string ImageFolderOf(const char* sSetName) {
  // Only the first underscore is split: "GAME_BUTTONS_OK" becomes "GAME" + "_IMAGES" +
  // "_BUTTONS_OK". A name without one is returned unchanged, and null as an empty string.
  std::string name = sSetName ? sSetName : "";
  const size_t cut = name.find('_');
  if (cut == std::string::npos) return name;
  return name.substr(0, cut) + "_IMAGES" + name.substr(cut);
}

// The frame of a set, loaded from the archives on first use.
CImageFrame* FindDialogFrame(CImageSet* pSet, int nFrame) {
  if (!pSet) return nullptr;
  if (CImageFrame* f = pSet->GetFrame(nFrame)) return f;
  CRezMgr& rez = GetRezMgr();
  return rez.IsOpen() ? pSet->LoadFrame(nFrame, &rez, ImageFolderOf(pSet->GetName()).c_str()) : nullptr;
}

CImageSet* FindImageSet(const char* sName) {
  CImageMgr* images = GetGameImageMgr();
  return images && sName && *sName ? images->FindSet(sName) : nullptr;
}

void PlayDialogSound(const char* sName) {
  if (CSoundMgr* sounds = GetGameSoundMgr()) sounds->PlayByName(sName);
}

void ShowTheCursor() {
  // Until the display count is at least 0; a count stuck at -1 ends it too.
  int nMinusOnes = 0;
  // Each call raises the count by one, so a count of -3 takes three calls, returning -2, -1 and 0.
  // Two results of -1 in a row mean it no longer rises.
  for (int i = 0; i < 256; ++i) {
    const int n = ShowCursor(TRUE);
    if (n >= 0) return;
    nMinusOnes = n == -1 ? nMinusOnes + 1 : 0;
    if (nMinusOnes >= 2) return;
  }
}

bool PushMessageBox(int nResultId, const char* sHeader, const char* sBody, const int* pCommands, bool bHeaderIsImage,
                    int nBodyFontSize, bool bDim) {
  CMessageBoxParams& p = MessageBoxParams;
  p.bHeaderIsImage = bHeaderIsImage;
  p.nResultId = nResultId;
  p.nBodyFontSize = nBodyFontSize;
  p.bDim = bDim;
  QorCopyCut(p.sHeader, sizeof p.sHeader, sHeader);
  // An image header holds the name of an image set, which has to keep its spelling for the lookup
  // in DrawContents.
  if (!bHeaderIsImage && GetGameMgr().IsEnglish()) QorUpperAsciiInPlace(p.sHeader);
  QorCopyCut(p.sBody, sizeof p.sBody, sBody);
  // Commands become table rows; 0 and unknown commands both become row 0, no button. The record
  // must be complete before PushState, since the new state reads it while starting.
  for (int i = 0; i < 4; ++i) p.nButton[i] = GetDialogButtonIndex(pCommands[i]);
  return GetGameStateMgr().PushState(STATE_MESSAGEBOX, 0, 0, 0);
}

}  // namespace

CDialogFadeObserver& GetDialogFadeObserver() { return *g_pFadeObserver; }
void SetDialogFadeObserver(CDialogFadeObserver* pObserver) {
  g_pFadeObserver = pObserver ? pObserver : &g_NoFadeObserver;
}

bool ShowMessageBox(int nResultId, const char* sHeader, const char* sBodyKey, int nCommand1, int nCommand2,
                    int nCommand3, int nCommand4, bool bHeaderIsImage, int nBodyFontSize, bool bDim) {
  // Tested before anything is written, because the record may still belong to the box on the
  // screen.
  if (IsDialogPushed()) return false;
  char body[1024] = {};
  GetLocalString(sBodyKey, body, sizeof body);
  const int commands[4] = {nCommand1, nCommand2, nCommand3, nCommand4};
  return PushMessageBox(nResultId, sHeader, body, commands, bHeaderIsImage, nBodyFontSize, bDim);
}

bool ShowMessageBoxText(int nResultId, const char* sHeader, const char* sBody, int nCommand1, int nCommand2,
                        int nCommand3, int nCommand4, bool bHeaderIsImage, int nBodyFontSize, bool bDim) {
  if (IsDialogPushed()) return false;
  const int commands[4] = {nCommand1, nCommand2, nCommand3, nCommand4};
  return PushMessageBox(nResultId, sHeader, sBody, commands, bHeaderIsImage, nBodyFontSize, bDim);
}

bool ShowMessageBoxStringId(int nResultId, const char* sHeader, int nStringId, int nCommand1, int nCommand2,
                            int nCommand3, int nCommand4, bool bHeaderIsImage, int nBodyFontSize, bool bDim) {
  if (IsDialogPushed()) return false;
  char body[1023] = {};
  if (LoadString(GetGameApp().GetInstance(), static_cast<UINT>(nStringId), body, sizeof body) <= 0) body[0] = 0;
  const int commands[4] = {nCommand1, nCommand2, nCommand3, nCommand4};
  return PushMessageBox(nResultId, sHeader, body, commands, bHeaderIsImage, nBodyFontSize, bDim);
}

// ---- The dialog ----

CGameState* CreateMessageBoxState() { return new CMessageBoxState(); }

CMessageBoxState::~CMessageBoxState() {
  if (MessageBoxParams.pCurrentDraw == &m_Draw) MessageBoxParams.pCurrentDraw = nullptr;
}

void CMessageBoxState::SetDialogImage(const char* sSetName, int nFrame) {
  QorCopyCut(m_sImageSet, sizeof m_sImageSet, sSetName);
  m_nImageFrame = nFrame;
}

CImageSet* CMessageBoxState::GetDialogImageSet() const { return FindImageSet(m_sImageSet); }

CGameState* CMessageBoxState::GetCovered() const {
  CState* covered = GetGameStateMgr().GetCoveredState();
  return covered && covered != this ? dynamic_cast<CGameState*>(covered) : nullptr;
}

void CMessageBoxState::DrawCoveredAsBackground() {
  // The covered state is drawn before the sprites, which go on top of it straight onto the back
  // page.
  if (CGameState* covered = GetCovered()) covered->Redraw(true);
  CZuvEngine& engine = GetZuvEngine();
  CDisplay* display = engine.GetDisplay();
  CDirSurf* back = display ? PageSurface(display->GetBack()) : nullptr;
  if (CSpriteMgr* sprites = engine.GetSpriteMgr(); sprites && back) {
    CBackPage page(back);
    sprites->Draw(&page);
  }
}

bool CMessageBoxState::Init(int nType, int a, int b, int c) {
  SetDialogImage("GAME_MESSAGEBOXES", MessageBoxParams.nDialogFrame);
  MessageBoxParams.bRecapture = false;
  // These defaults come before InitDialog, because CreateButtons, reached from there, replaces
  // them with the commands of the buttons shown.
  SetResults(kCmdOk, kCmdOk);
  return InitDialog(nType, a, b, c);
}

bool CMessageBoxState::InitDialog(int nType, int a, int b, int c) {
  m_nSavedGameTime = GetGameTime();
  // Set before the first step that can fail, so TermDialog also cleans up after a start that
  // stopped halfway.
  m_bDialogInit = true;
  MessageBoxParams.pCurrentDraw = &m_Draw;
  CZuvEngine& engine = GetZuvEngine();
  CDisplay* display = engine.IsValid() ? engine.GetDisplay() : nullptr;
  CDirSurf* work = display && display->HasWorkPage() ? PageSurface(display->GetWork()) : nullptr;
  if (!work) return false;
  m_rcDialog = work->GetRect();
  if (!CGameState::Init(nType, a, b, c)) return false;
  m_bButtonsCreated = false;
  // Has to come before Begin, which copies the back page into the covered copy that the fades use
  // as their background.
  DrawCoveredAsBackground();
  if (!m_Draw.Begin(&engine, true, true, true)) return false;
  CDirSurf* dialog = CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_DIALOG);
  // Begin has just cleared the target, so the dialog copy is chosen only now.
  m_Draw.SetTarget(dialog);
  // The mask starts at 0, transparent everywhere, so in the fades the box's corners and
  // surroundings let the background through.
  if (!(dialog->GetAlphaMask() ? dialog->FillAlphaMask(0) : dialog->CreateAlphaMask(0))) return false;
  DrawContents(false);
  if (nType != STATE_GAMEPLAY && nType != STATE_MODE) PlayDialogSound("GAME_DIALOGPOPUP");
  ShowTheCursor();
  return true;
}

void CMessageBoxState::Term() { TermDialog(); }

void CMessageBoxState::TermDialog() {
  if (!m_bDialogInit) return;
  m_bDialogInit = false;
  // The fade needs a begun compositor and the fade settings in the record, so it runs before End
  // and Reset. The flag cleared above makes a second call do nothing.
  Fade(false);
  CGameState::Term();
  m_Gui.RemoveAll();
  m_Draw.End();
  m_bButtonsCreated = false;
  MessageBoxParams.Reset();
  SetGameTime(m_nSavedGameTime);
  // The last box closed: its screen-sized copies are not kept for the next
  // one, unless this one left its picture for a cross-fade.
  if (!MessageBoxParams.bSnapshotTaken) CMessageBoxDraw::ReleaseStatics();
}

bool CMessageBoxState::DrawBackground(bool bRedraw) {
  CZuvEngine& engine = GetZuvEngine();
  CDisplay* display = engine.IsValid() ? engine.GetDisplay() : nullptr;
  CDirSurf* work = display ? PageSurface(display->GetWork()) : nullptr;
  if (!work) return false;
  if (bRedraw)
    display->CopyBackToWork();
  else
    display->SaveScreenToWorkPage();
  CImageFrame* frame = FindDialogFrame(GetDialogImageSet(), m_nImageFrame);
  if (!frame || !frame->GetSurface()) return false;
  m_nScreenW = work->GetWidth();
  m_nScreenH = work->GetHeight();
  m_nDialogW = frame->GetWidth();
  m_nDialogH = frame->GetHeight();
  m_nCenterX = m_nScreenW / 2;
  m_nCenterY = m_nScreenH / 2;
  m_nHalfW = m_nDialogW / 2;
  m_nHalfH = m_nDialogH / 2;
  // On a 640 x 480 screen with no offset, a 401 x 300 box gets left 320 - 200 = 120 and top 240 -
  // 150 = 90. Fade and CreateButtons rely on the rectangle built from these.
  m_nLeft = m_nCenterX + MessageBoxParams.nDialogOffsetX - m_nHalfW;
  m_nTop = m_nCenterY + MessageBoxParams.nDialogOffsetY - m_nHalfH;
  m_Draw.DrawSurface(m_nLeft, m_nTop, frame->GetSurface(), true);
  m_rcDialog = RECT{m_nLeft, m_nTop, m_nLeft + m_nDialogW, m_nTop + m_nDialogH};
  return true;
}

bool CMessageBoxState::DrawContents(bool bRedraw) {
  if (!DrawBackground(bRedraw)) return false;
  CMessageBoxParams& p = MessageBoxParams;
  // Makes the controls take a new copy of what lies under them; FinishDraw turns it off again once
  // they are drawn.
  p.bRecapture = true;
  CQorText* text = DialogText();
  const int left = m_rcDialog.left, top = m_rcDialog.top, right = m_rcDialog.right;
  CImageFrame* header = nullptr;
  if (p.bHeaderIsImage) {
    CImageSet* set = FindImageSet(p.sHeader);
    if (!set) set = FindImageSet("GAME_MESSAGEBOXHEADERS_DEFAULT");
    if (set) {
      header = FindDialogFrame(set, p.nDialogFrame);
    } else {
      char title[256] = {};
      GetLocalString("GAME_TITLE", title, sizeof title, "Tessarine");
      if (GetGameMgr().IsEnglish()) QorUpperAsciiInPlace(title);
      m_Draw.DrawTextShadow(nullptr, title, left + 50, top + 41, right - 50, top + 41, p.nTitleFontSize, 2, 2, "Title",
                            text, 255, 128, RGB(255, 255, 255), RGB(242, 101, 34));
    }
  } else {
    m_Draw.DrawTextShadow(nullptr, p.sHeader, left + 50, top + 50, right - 50, top + 46, p.nTitleFontSize + 6, 2, 2,
                          "Title", text, 255, 255, RGB(255, 255, 255), RGB(0, 0, 0));
  }
  m_Draw.DrawTextShadow(nullptr, p.sBody, left + 24, top + p.nBodyOffsetY + 60, right - 24,
                        top + m_nDialogH + p.nBodyOffsetY - 40, p.nBodyFontSize, 1, 1, "Primary", text, 255, 200,
                        RGB(255, 255, 255), RGB(0, 0, 0));
  if (header && header->GetSurface()) {
    const int x = m_nCenterX - header->GetWidth() / 2 - 2;
    const int y = m_nCenterY - m_nDialogH / 2 + 48 - header->GetHeight() / 2;
    m_Draw.SetColorKeying(true);
    m_Draw.DrawSurface(x, y, header->GetSurface(), false);
  }
  return FinishDraw(bRedraw);
}

bool CMessageBoxState::FinishDraw(bool) {
  // The buttons come after background and texts because each one saves the picture beneath it,
  // which must already be complete. They are drawn onto the dialog copy and so fade in with the
  // box.
  CreateButtons();
  m_Gui.Draw(true);
  MessageBoxParams.bRecapture = false;
  // Fade leaves the compositor aimed at the work page, so the button updates made by Frame
  // afterwards go there and not onto the dialog copy.
  Fade(true);
  return true;
}

bool CMessageBoxState::CreateButtons() {
  const CMessageBoxParams& p = MessageBoxParams;
  if (p.nButton[0] <= 0) return false;
  m_Gui.RemoveAll();
  m_Gui.Init(GetGameMainWindow(), nullptr);
  int indices[4] = {p.nButton[0], 0, 0, 0};
  int n = 1;
  // Closes gaps: rows {1, 0, 4, 0} become {1, 4} with n = 2, and OK and No are laid out as a pair.
  for (int i = 1; i < 4; ++i)
    if (p.nButton[i] >= 1) indices[n++] = p.nButton[i];
  auto widthOf = [](int nIndex) {
    CImageSet* set = FindImageSet(GetDialogButtonImageSet(nIndex));
    CImageFrame* f = set ? set->GetFrame(set->GetFirst()) : nullptr;
    return f ? f->GetWidth() : 0;
  };
  int centres[4] = {};
  LayoutDialogButtons(n, m_rcDialog.left, m_nDialogW, widthOf(indices[0]), n >= 3 ? widthOf(indices[2]) : 0, centres);
  const int y = m_rcDialog.top + m_nDialogH - 38;
  for (int i = 0; i < n; ++i) {
    const int command = GetDialogButtonCommand(indices[i]);
    auto* button = new CDialogButton();
    if (!button->InitImageByName(1, centres[i], y, command, &GetZuvEngine(), GetDialogButtonImageSet(indices[i]), -1,
                                 QORGUI_HOVERABLE | QORGUI_STICKY_HOVER) ||
        !m_Gui.Add(button, true)) {
      delete button;
    }
    // Set even if the button could not be created, so the keys still answer the box. When OK and
    // Yes are both present, the later one wins.
    if (command == kCmdOk || command == kCmdYes) m_nEnterResult = command;
    if (command == kCmdCancel || command == kCmdNo) m_nEscResult = command;
  }
  m_bButtonsCreated = true;
  return true;
}

bool CMessageBoxState::HasButtonCommand(int nCommand) const {
  for (int index : MessageBoxParams.nButton)
    if (index >= 1 && GetDialogButtonCommand(index) == nCommand) return true;
  return false;
}

void CMessageBoxState::PostResult(int nCommand) {
  // Posted and not sent: the key handler returns before OnCommand pops the state that it belongs
  // to.
  PostMessage(GetGameMainWindow(), WM_COMMAND, static_cast<WPARAM>(nCommand),
              static_cast<LPARAM>(MessageBoxParams.nResultId));
}

bool CMessageBoxState::OnKeyDown(WPARAM nVirtualKey, LPARAM) {
  switch (nVirtualKey) {
    case VK_RETURN:
    case VK_SPACE: PostResult(m_nEnterResult); return true;
    case VK_ESCAPE: PostResult(m_nEscResult); return true;
    case 'Y':
      // Without a Yes button the key is reported as unhandled, whereas Enter, Space and Escape are
      // answered in any box.
      if (!HasButtonCommand(kCmdYes)) return false;
      PostResult(m_nEnterResult);
      return true;
    case 'N':
      if (!HasButtonCommand(kCmdNo)) return false;
      PostResult(m_nEscResult);
      return true;
    default: return false;
  }
}

bool CMessageBoxState::OnCommand(int, int nId, LPARAM) {
  if (nId == 0 || GetDialogButtonIndex(nId) == 0) return false;
  MessageBoxParams.nClickedCommand = nId;
  // Popping deletes this dialog and resets the shared record: take what the
  // answer needs first and touch nothing of the dialog afterwards.
  const int nResultId = MessageBoxParams.nResultId;
  const HWND hwnd = GetGameMainWindow();
  Frame();
  if (CGameState* covered = GetCovered()) covered->Redraw(true);
  GetGameStateMgr().PopState();
  // Posted after the pop, so its receiver finds the box closed and can read the answer in
  // nClickedCommand.
  PostMessage(hwnd, WM_COMMAND, kCmdMessageBoxClosed, static_cast<LPARAM>(nResultId));
  return true;
}

bool CMessageBoxState::Frame() {
  m_Gui.Update();
  m_Gui.Draw(false);
  MessageBoxParams.bRecapture = false;
  Present();
  return true;
}

bool CMessageBoxState::OnPaint() { return Present(); }

bool CMessageBoxState::Present() { return m_Draw.Present(true); }

bool CMessageBoxState::OnMouseMove(WPARAM nKeys, int x, int y) {
  return m_Gui.OnMouseMove(static_cast<DWORD>(nKeys), x, y);
}

bool CMessageBoxState::OnLButtonDown(WPARAM nKeys, int x, int y) {
  m_Gui.OnLButtonDown(static_cast<DWORD>(nKeys), x, y);
  return true;
}

bool CMessageBoxState::OnLButtonUp(WPARAM nKeys, int x, int y) {
  return m_Gui.OnLButtonUp(static_cast<DWORD>(nKeys), x, y);
}

bool CMessageBoxState::Redraw(bool) {
  CZuvEngine& engine = GetZuvEngine();
  CDisplay* display = engine.IsValid() ? engine.GetDisplay() : nullptr;
  if (!display) return false;
  // Rebuilds in the order of InitDialog: the covered state on the back page, the copy of it, an
  // empty dialog copy, then the contents. DrawContents ends in Fade, so a redraw also runs the
  // fade-in again.
  DrawCoveredAsBackground();
  CDirSurf* covered = CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_COVERED);
  CDirSurf* back = PageSurface(display->GetBack());
  if (covered && back) {
    covered->BltFastToShadow(0, 0, back, nullptr, DDBLTFAST_WAIT);
    covered->BltFast(0, 0, back, nullptr, DDBLTFAST_WAIT);
  }
  CDirSurf* dialog = CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_DIALOG);
  if (!dialog) return false;
  m_Draw.SetTarget(dialog);
  if (!(dialog->GetAlphaMask() ? dialog->FillAlphaMask(0) : dialog->CreateAlphaMask(0))) return false;
  MessageBoxParams.bRecapture = true;
  return DrawContents(true);
}

bool CMessageBoxState::OnScreenChange() {
  DialogControlsOnScreenChange(m_Gui);
  // The compositor's target was one of the old display's copies.
  m_Draw.SetTarget(nullptr);
  return CGameState::OnScreenChange();
}

bool CMessageBoxState::OnRestore() {
  DialogControlsOnRestore(m_Gui);
  return CGameState::OnRestore();
}

void CMessageBoxState::CaptureScreen() {
  // Keeps the box's picture for a cross-fade. The flag is set only after a successful copy; it
  // makes the closing Fade return at once and the next box blend from this picture. On failure the
  // box fades out as usual.
  CDirSurf* dialog = CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_DIALOG);
  CDirSurf* snapshot = CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_SNAPSHOT);
  if (!dialog || !snapshot || !dialog->GetAlphaMask()) return;
  if (!snapshot->GetAlphaMask() && !snapshot->CreateAlphaMask(0)) return;
  if (snapshot->CopyRectWithMask(nullptr, dialog, nullptr)) MessageBoxParams.bSnapshotTaken = true;
}

void CMessageBoxState::Fade(bool bIn) {
  CMessageBoxParams& p = MessageBoxParams;
  CZuvEngine& engine = GetZuvEngine();
  CDisplay* display = engine.IsValid() ? engine.GetDisplay() : nullptr;
  CDirSurf* work = display && display->HasWorkPage() ? PageSurface(display->GetWork()) : nullptr;
  if (!work || !m_Draw.IsBegun()) return;
  // A dialog closing into another one leaves its picture for the next fade-in.
  if (!bIn && p.bSnapshotTaken) return;
  CDirSurf* covered = CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_COVERED);
  CDirSurf* dialog = CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_DIALOG);
  CDirSurf* snapshot = p.bSnapshotTaken ? CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_SNAPSHOT) : nullptr;
  // The multimedia clock is monotonic (and virtual in headless runs).
  const DWORD start = timeGetTime();
  const int64_t t1 = p.bFadeOn ? p.nFadeTime : 0;
  const int64_t level = p.nFadeDimLevel;
  m_Draw.SetTarget(nullptr);
  int64_t previous = -1;
  for (;;) {
    // The unsigned difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const int64_t now = static_cast<int64_t>(static_cast<DWORD>(timeGetTime() - start));
    // The box's blend value falls from 255 to 0 while opening and rises while closing; the larger
    // it is, the more background shows. With t1 = 255 and level = 100, an opening box 51 ms in has
    // dlg = 204 and, from the next line, dim = 20.
    const int64_t dlg = LerpClampedInt64(0, t1, bIn ? 255 : 0, bIn ? 0 : 255, now);
    // In a cross-fade the screen behind is already dimmed, so the dimming holds its level instead
    // of starting over.
    const int64_t dim = p.bSnapshotTaken ? level : LerpClampedInt64(0, t1, bIn ? 0 : level, bIn ? level : 0, now);
    // A pass that would repeat the last picture sleeps instead. The pass after t1 is drawn even
    // with an unchanged dlg, because it shows the end state and leaves the loop.
    if (dlg == previous && now <= t1) {
      Sleep(5);
      continue;
    }
    previous = dlg;
    m_Draw.SetColorKeying(false);
    if (covered) {
      if (p.bDim) {
        // Black is laid down again in each pass; otherwise the translucent picture would blend
        // with the previous pass and not with black.
        work->Fill(0);
        m_Draw.SetAlpha(true, static_cast<BYTE>(dim));
      } else {
        m_Draw.SetAlpha(false, 0);
      }
      m_Draw.DrawSurface(0, 0, covered, false);
    }
    if (p.bSnapshotTaken && snapshot && now <= t1) {
      // The opposite of the new box's value: as dlg falls from 204 to 51, this rises from 51 to
      // 204 and the old box disappears.
      m_Draw.SetAlpha(true, static_cast<BYTE>(255 - dlg));
      m_Draw.DrawSurface(0, 0, snapshot, false);
    }
    // The last closing pass leaves the box out, so only the covered screen remains.
    if (dialog && !(!bIn && now > t1)) {
      // Source and destination are the same rectangle, so only the box's area is blended, in its
      // own place. Both are cleared below, or the next full-screen draw would be confined to it.
      m_Draw.SetSourceRect(&m_rcDialog);
      m_Draw.SetDestRect(&m_rcDialog);
      m_Draw.SetAlpha(true, static_cast<BYTE>(dlg));
      m_Draw.DrawSurface(0, 0, dialog, false);
      m_Draw.SetSourceRect(nullptr);
      m_Draw.SetDestRect(nullptr);
    }
    m_Draw.SetAlpha(false, 0);
    m_Draw.SetColorKeying(true);
    m_Draw.Present(true);
    GetDialogFadeObserver().OnFadePass(bIn, static_cast<int>(dlg), static_cast<int>(dim));
    if (now > t1) break;
  }
  p.bSnapshotTaken = false;
  CMessageBoxDraw::ReleaseSnapshot();
}
