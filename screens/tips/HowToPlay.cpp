/*
 * Runs the two help dialogs and works out where the speech bubble goes beside a screen point. The
 * show functions refuse while another dialog is pushed, then fill the shared MessageBoxParams and,
 * for the bubble, g_Tip before pushing a state that works from them, so the values must be in
 * place before the push. The book keeps its page in g_nPage and redraws inside the same dialog
 * when the page turns.
 */
#include "screens/tips/HowToPlay.h"

#include <cstdio>

#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"
#include "shell/cues/SoundCues.h"
#include "shell/dialogs/DialogControls.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/text/LocalText.h"
#include "shell/users/UserList.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

constexpr DWORD kButtonFlags = QORGUI_HOVERABLE | QORGUI_STICKY_HOVER;
constexpr DWORD kClickAnywhereMs = 1500;

int g_nPage = 1;
PopupTipParams g_Tip;
DWORD g_nTipOpenTime = 0;

// A button that fails to load or to be added is deleted here and null comes back, so a caller that
// goes on to change the button has to test the result first.
CDialogButton* AddButton(CQorGuiMgr& gui, int nId, int x, int y, int nCommand, const char* sSet, DWORD dwFlags) {
  auto* b = new CDialogButton();
  if (!b->InitImageByName(nId, x, y, nCommand, &GetZuvEngine(), sSet, -1, dwFlags) || !gui.Add(b, true)) {
    delete b;
    return nullptr;
  }
  return b;
}

// The frame of a dialog picture, loaded on first use.
CImageFrame* DialogFrame(const char* sSet, const char* sFolder, int nFrame) {
  CImageMgr* images = GetGameImageMgr();
  CImageSet* set = images ? images->FindSet(sSet) : nullptr;
  if (!set) return nullptr;
  if (CImageFrame* f = set->GetFrame(nFrame)) return f;
  CRezMgr& rez = GetRezMgr();
  return rez.IsOpen() ? set->LoadFrame(nFrame, &rez, sFolder) : nullptr;
}

// The page's picture; the hourglass shows while a frame is loaded.
void LoadPage() {
  // The cursor changes only when the frame is not in the set yet. The load's result is dropped and
  // the arrow comes back either way.
  const int frame = GetGameplayPageFrame(g_nPage);
  CImageMgr* images = GetGameImageMgr();
  CImageSet* set = images ? images->FindSet("GAME_TIPS") : nullptr;
  if (set && !set->GetFrame(frame)) {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    DialogFrame("GAME_TIPS", "GAME_IMAGES_TIPS", frame);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
  }
}

}  // namespace

// Pages 1 to 8 show the frame of the same number, page 9 shows frame 14, and the later pages lag
// by one: page 10 shows frame 9 and page 14 frame 13. Each of the 14 frames is thus used once.
int GetGameplayPageFrame(int nPage) {
  if (nPage < 1 || nPage > kGameplayPageCount) return 0;
  if (nPage <= 8) return nPage;
  if (nPage == 9) return 14;
  return nPage - 1;
}
int GetGameplayPage() { return g_nPage; }
void SetGameplayPage(int nPage) { g_nPage = nPage < 1 ? 1 : nPage > kGameplayPageCount ? kGameplayPageCount : nPage; }

PopupTipParams& GetPopupTipParams() { return g_Tip; }
DWORD GetPopupTipOpenTime() { return g_nTipOpenTime; }

// The side band is tested first, so a point less than 100 pixels above or below the centre line
// gives 4 or 6 even at the very centre. (100, 320) gives 4; (700, 100) is 200 above and 300 to the
// right, so row 6 plus 3 gives 9.
int ChoosePopupTipDirection(int x, int y) {
  const int ax = x - 400 < 0 ? 400 - x : x - 400;
  const int ay = y - 300 < 0 ? 300 - y : y - 300;
  if (ay <= 99) return x < 401 ? 4 : 6;
  const int row = y > 300 ? 0 : 6;  // 1..3 below the centre, 7..9 above
  if (ax <= 99) return row + 2;
  return row + (x < 401 ? 1 : 3);
}

// Shifts the anchor the same way PopupTipFrameOffset shifts the dialog, which leaves a gap between
// the place and the bubble. Diagonals use 0.65 of each distance, cut to whole pixels: direction 1
// with dx 50 and dy 30 adds 32 to x and takes 19 from y. Direction 5 and unknown ones move
// nothing.
void MovePopupTipAnchor(int nDirection, int dx, int dy, int& x, int& y) {
  const int ddx = static_cast<int>(0.65 * dx), ddy = static_cast<int>(0.65 * dy);
  switch (nDirection) {
    case 1: x += ddx, y -= ddy; break;
    case 2: y -= dy; break;
    case 3: x -= ddx, y -= ddy; break;
    case 4: x += dx; break;
    case 6: x -= dx; break;
    case 7: x += ddx, y += ddy; break;
    case 8: y += dy; break;
    case 9: x -= ddx, y += ddy; break;
    default: break;
  }
}

// Each row holds the signs that carry the dialog's centre from the anchor. Direction 4 with half
// size (150, 80) gives (150, 0), so the middle of the left edge touches the anchor. A direction
// outside 1..9 uses row 0 and stays centred.
void PopupTipFrameOffset(int nDirection, int hw, int hh, int& ox, int& oy) {
  static const int kSigns[10][2] = {{0, 0}, {1, -1}, {0, -1}, {-1, -1}, {1, 0},
                                    {0, 0}, {-1, 0}, {1, 1},  {0, 1},   {-1, 1}};
  const int d = nDirection >= 1 && nDirection <= 9 ? nDirection : 0;
  ox = kSigns[d][0] * hw;
  oy = kSigns[d][1] * hh;
}

bool ShowGameplayDialog(bool bDim) {
  if (IsDialogPushed()) return false;
  MessageBoxParams.bDim = bDim;
  return GetGameStateMgr().PushState(STATE_GAMEPLAY, 0, 0, 0);
}

bool ShowPopupTip(const char* sTitleKey, const char* sBodyKey, int x, int y, int nDirection, int dx, int dy,
                  bool bDim) {
  if (IsDialogPushed()) return false;
  // 99 is resolved from the point as given, before the anchor moves, and the result is stored:
  // Init later uses the direction as a frame number.
  if (nDirection == 99) nDirection = ChoosePopupTipDirection(x, y);
  MovePopupTipAnchor(nDirection, dx, dy, x, y);
  std::snprintf(g_Tip.sTitleKey, sizeof g_Tip.sTitleKey, "%s", sTitleKey ? sTitleKey : "");
  std::snprintf(g_Tip.sBodyKey, sizeof g_Tip.sBodyKey, "%s", sBodyKey ? sBodyKey : "");
  g_Tip.x = x;
  g_Tip.y = y;
  g_Tip.nDirection = nDirection;
  CMessageBoxParams& p = MessageBoxParams;
  p.bDim = bDim;
  if (bDim) p.nFadeDimLevel = 128;
  p.nBodyFontSize = 14;
  p.nTitleFontSize = 24;
  return GetGameStateMgr().PushState(STATE_POPUPTIP, 0, 0, 0);
}

// ---- GAMEPLAY ----

bool CGameplayState::Init(int nType, int a, int b, int c) {
  // The book opens at page 1, whatever SetGameplayPage chose before.
  g_nPage = 1;
  LoadPage();
  SetDialogImage("GAME_TIPS", GetGameplayPageFrame(g_nPage));
  MessageBoxParams.nDialogOffsetY = -75;
  const bool ok = InitDialog(nType, a, b, c);
  SetResults(kCmdGameplayResume, kCmdGameplayCancel);
  PlayNamedSound("GAME_GAMEPLAYTIP");
  return ok;
}

bool CGameplayState::DrawContents(bool bRedraw) { return DrawBackground(bRedraw) && FinishDraw(bRedraw); }

bool CGameplayState::CreateButtons() {
  // ShowPage calls this again for each page, so the old buttons have to go first or they would
  // pile up. Making them anew also sets the disabled flags for the page now in g_nPage.
  m_Gui.RemoveAll();
  m_Gui.Init(GetGameMainWindow(), nullptr);
  const int centre = GetDialogLeft() + GetDialogWidth() / 2;
  const int y = GetDialogTop() + GetDialogHeight() - 36;
  AddButton(m_Gui, kGameplayResumeId, centre, y, kCmdGameplayResume, "GAME_BUTTONS_TIPS_RESUME", kButtonFlags);
  if (CDialogButton* next =
          AddButton(m_Gui, kGameplayNextId, centre + 155, y, kCmdGameplayNext, "GAME_BUTTONS_TIPS_NEXT", kButtonFlags))
    if (g_nPage >= kGameplayPageCount) next->AddFlags(QORGUI_DISABLED);
  if (CDialogButton* prev = AddButton(m_Gui, kGameplayPreviousId, centre - 155, y, kCmdGameplayPrevious,
                                      "GAME_BUTTONS_TIPS_PREVIOUS", kButtonFlags))
    if (g_nPage <= 1) prev->AddFlags(QORGUI_DISABLED);
  m_bButtonsCreated = true;
  return true;
}

void CGameplayState::ShowPage() {
  LoadPage();
  SetDialogImage("GAME_TIPS", GetGameplayPageFrame(g_nPage));
  CDirSurf* dialog = CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_DIALOG);
  // Clearing the copy keeps the previous page from showing through where the new one is
  // transparent. If there is no copy or the clearing fails, nothing is drawn, but the sound still
  // plays.
  if (dialog && dialog->FillAlphaMask(0)) {
    m_Draw.SetTarget(dialog);
    DrawBackground(true);
    CreateButtons();
    m_Gui.Draw(true);
    // Shown at once over the dimmed screen, without a fade.
    CMessageBoxParams& p = MessageBoxParams;
    // The switch belongs to the parameters shared by the dialogs, so its old value is put back
    // after this one call.
    const bool fade = p.bFadeOn;
    p.bFadeOn = false;
    Fade(true);
    p.bFadeOn = fade;
  }
  PlayNamedSound("GAME_GAMEPLAYTIPNEXT");
}

bool CGameplayState::OnCommand(int, int nId, LPARAM) {
  switch (nId) {
    case kCmdGameplayPrevious:
    case kCmdGameplayNext: {
      const bool back = nId == kCmdGameplayPrevious;
      // Keeps g_nPage within 1..14 even if the command arrives while its button is disabled. The
      // command still counts as handled.
      if (back ? g_nPage <= 1 : g_nPage >= kGameplayPageCount) {
        PlaySoundBadClick();
        return true;
      }
      MessageBoxParams.nClickedCommand = nId;
      Frame();
      g_nPage += back ? -1 : 1;
      ShowPage();
      return true;
    }
    case kCmdGameplayResume:
    case kCmdGameplayCancel: CloseWith(kCmdGameplayClosed, nId, false, nId); return true;
    default: return false;
  }
}

bool CGameplayState::OnKeyDown(WPARAM nKey, LPARAM) {
  // Escape resumes just as Enter and Space do; it does not send the cancel command.
  if (nKey != VK_RETURN && nKey != VK_ESCAPE && nKey != VK_SPACE) return false;
  PostResult(kCmdGameplayResume);
  return true;
}

// ---- POPUPTIP ----

bool CPopupTipState::Init(int nType, int a, int b, int c) {
  // Two clocks are noted: the system tick times the click-anywhere delay in OnLButtonUp, and the
  // game time is what GetPopupTipOpenTime reports.
  m_nOpenTick = GetTickCount();
  g_nTipOpenTime = GetGameTime();
  const int dir = g_Tip.nDirection;
  SetDialogImage("GAME_POPUPTIPS_DIALOGS", dir);
  CImageFrame* frame = DialogFrame("GAME_POPUPTIPS_DIALOGS", "GAME_IMAGES_POPUPTIPS_DIALOGS", dir);
  if (!frame) return false;
  int ox = 0, oy = 0;
  PopupTipFrameOffset(dir, frame->GetWidth() / 2, frame->GetHeight() / 2, ox, oy);
  CMessageBoxParams& p = MessageBoxParams;
  // The offsets count from the screen centre, hence the 400 and 300 taken off. An anchor at (200,
  // 300) with direction 4 and a frame 300 wide gives 200 + 150 - 400 = -50 across and 0 down.
  p.nDialogOffsetX = g_Tip.x + ox - 400;
  p.nDialogOffsetY = g_Tip.y + oy - 300;
  p.bHeaderIsImage = false;
  GetLocalString(g_Tip.sTitleKey, p.sHeader, 251);
  GetLocalString(g_Tip.sBodyKey, p.sBody, 1001);
  const bool ok = InitDialog(nType, a, b, c);
  SetResults(kCmdPopupTipResume, kCmdPopupTipResume);
  PlayNamedSound("GAME_POPUPTIP");
  return ok;
}

bool CPopupTipState::DrawContents(bool bRedraw) {
  if (!DrawBackground(bRedraw)) return false;
  const CMessageBoxParams& p = MessageBoxParams;
  CQorText* text = GetGameText() ? GetGameText() : &QorGetText();
  const RECT& rc = GetDialogRect();
  m_Draw.DrawTextShadow(nullptr, p.sHeader, rc.left + 50, rc.top + 35, rc.right - 50, rc.top + 70, p.nTitleFontSize, 2,
                        2, "Cartoon", text, 255, 128, RGB(255, 255, 255), RGB(0, 0, 0));
  m_Draw.DrawTextShadow(nullptr, p.sBody, rc.left + 44, rc.top + 24, rc.right - 44, rc.bottom - 24, p.nBodyFontSize, 1,
                        1, "Comic", text, 255, 100, RGB(255, 255, 255), RGB(0, 0, 0));
  const bool ok = FinishDraw(bRedraw);
  // Put back to 128 only after FinishDraw, so another level set beforehand still holds for this
  // drawing.
  MessageBoxParams.nFadeDimLevel = 128;
  return ok;
}

bool CPopupTipState::CreateButtons() {
  m_Gui.RemoveAll();
  m_Gui.Init(GetGameMainWindow(), nullptr);
  // The buttons sit at the quarter points, each pulled 20 pixels towards the middle: with left 200
  // and width 400 they land at 320 and 480.
  const int w = GetDialogWidth(), half = w / 2, left = GetDialogLeft();
  const int y = GetDialogRect().bottom - 54;
  AddButton(m_Gui, kCmdPopupTipResume, left + half / 2 + 20, y, kCmdPopupTipResume, "GAME_POPUPTIPS_BUTTONS_RESUMEGAME",
            QORGUI_HOVERABLE);
  AddButton(m_Gui, kCmdPopupTipDisableTips, left + half + half / 2 - 20, y, kCmdPopupTipDisableTips,
            "GAME_POPUPTIPS_BUTTONS_DISABLETIPS", QORGUI_HOVERABLE);
  m_bButtonsCreated = true;
  return true;
}

void CPopupTipState::Close(int nCommand) {
  MessageBoxParams.nClickedCommand = nCommand;
  Frame();
  // The covered state is asked for through this one, so it has to be told to redraw before the
  // pop.
  if (CGameState* covered = GetCovered()) covered->Redraw(true);
  GetGameStateMgr().PopState();
}

bool CPopupTipState::OnCommand(int, int nId, LPARAM) {
  if (nId == kCmdPopupTipDisableTips) {
    GetUserList().GetCurrentUser().m_bDisableTips = true;
    Close(nId);
    return true;
  }
  if (nId != kCmdPopupTipResume) return false;
  Close(nId);
  return true;
}

bool CPopupTipState::OnLButtonUp(WPARAM nKeys, int x, int y) {
  if (m_Gui.OnLButtonUp(static_cast<DWORD>(nKeys), x, y)) return true;
  // A click beside the buttons closes the tip only after 1500 ms, so one made just as the tip
  // opens does not dismiss it. The unsigned difference stays right when the tick count wraps round
  // to zero.
  if (GetTickCount() - m_nOpenTick >= kClickAnywhereMs) PostResult(kCmdPopupTipResume);
  return true;
}
