/*
 * Runs the two profile dialogs: one lists the users as row buttons, the other takes a typed name.
 * Both change the current user through the shared user list, storing the present user's data
 * first. A row click arrives as a command, switches the user at once and rebuilds the rows.
 * Closing posts a closed command to the main window with the reason, and the name dialog touches
 * the list only on OK.
 */
#include "screens/dialogs/UserDialogs.h"

#include <cstdio>

#include "platform/core/timeapi.h"
#include "shell/cues/SoundCues.h"
#include "shell/dialogs/DialogControls.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/users/UserList.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

constexpr DWORD kButtonFlags = QORGUI_HOVERABLE | QORGUI_STICKY_HOVER;

CImageSet* FindSet(const std::string& sName) {
  CImageMgr* images = GetGameImageMgr();
  return images ? images->FindSet(sName.c_str()) : nullptr;
}

bool PushDialog(int nType, bool bDim) {
  if (IsDialogPushed()) return false;
  MessageBoxParams.bDim = bDim;
  return GetGameStateMgr().PushState(nType, 0, 0, 0);
}

// The current user's data goes back to its own slot before another is chosen.
void MakeCurrent(CUser& user) {
  // Storing comes first because CopyFrom overwrites the working data. Choosing the user who is
  // already current is harmless for the same reason: the slot is brought up to date before it is
  // copied back.
  CUserList& users = GetUserList();
  users.StoreCurrentUser();
  users.GetCurrentUser().CopyFrom(user);
}

}  // namespace

bool ShowUserListDialog(bool bDim) { return PushDialog(STATE_USERLIST, bDim); }
bool ShowUserNameDialog(bool bDim) { return PushDialog(STATE_USERNAME, bDim); }

// ---- USERLIST ----

std::string CUserListState::BarSetName(int nRow, bool bCurrent) {
  std::string name = bCurrent ? "USERLIST_BARS_WHITE_" : "USERLIST_BARS_ORANGE_";
  return name + (nRow == 0 ? "TOP" : nRow == kRowCount - 1 ? "BOT" : "MID");
}

// The top and bottom rows have their own offsets. With nTop 100 and a frame height of 30, row 0
// lies at 290, row 1 at 321, row 2 at 351 and row 4 at 404, which is 7 less than even spacing
// would give.
int CUserListState::RowY(int nRow, int nTop, int nFrameHeight) {
  if (nRow == 0) return nTop + 190;
  return nTop + nRow * nFrameHeight + 191 - (nRow == kRowCount - 1 ? 7 : 0);
}

bool CUserListState::Init(int nType, int a, int b, int c) {
  SetDialogImage("USERLIST_DIALOG", 1);
  m_nLastClickTime = 0;
  m_nLastClickRow = 0;
  m_nSelections = 0;
  // With no click recorded, the first one cannot count as a double click, whatever the tick
  // counter says.
  m_bClicked = false;
  const bool ok = InitDialog(nType, a, b, c);
  SetResults(kCmdOk, kCmdCancel);
  return ok;
}

bool CUserListState::DrawContents(bool bRedraw) {
  if (!DrawBackground(bRedraw)) return false;
  return FinishDraw(bRedraw);
}

bool CUserListState::CreateButtons() {
  m_Gui.RemoveAll();
  m_Gui.Init(GetGameMainWindow(), nullptr);
  const int centre = GetDialogLeft() + GetDialogWidth() / 2, y = GetDialogTop() + 400;
  const struct {
    int dx, command;
    const char* set;
  } buttons[] = {{-112, kCmdUserNew, "USERLIST_BUTTONS_NEW"},
                 {0, kCmdUserDelete, "USERLIST_BUTTONS_DELETE"},
                 {112, kCmdUserAccept, "USERLIST_BUTTONS_ACCEPT"}};
  // A button whose image fails or which the gui refuses is deleted here and skipped. The others
  // are still made, and the function returns true all the same.
  for (const auto& b : buttons) {
    auto* button = new CDialogButton();
    if (!button->InitImageByName(b.command, centre + b.dx, y, b.command, &GetZuvEngine(), b.set, -1, kButtonFlags) ||
        !m_Gui.Add(button, true))
      delete button;
  }
  RebuildRows();
  m_bButtonsCreated = true;
  return true;
}

void CUserListState::RebuildRows() {
  // Every row id is removed first, so this can run again after each selection without leaving two
  // buttons under one id. Users beyond the fifth get no row, and the highlight goes by guid, not
  // by name or position.
  for (int id = kCmdUserRowFirst; id <= kCmdUserRowLast; ++id) m_Gui.RemoveById(id);
  CUserList& users = GetUserList();
  const std::string& current = users.GetCurrentUser().m_sGuid;
  for (int r = 0; r < users.GetCount() && r < kRowCount; ++r) {
    CUser* user = users.GetUser(r);
    if (user) MakeRow(r, *user, user->m_sGuid == current);
  }
}

// Paints the bar and the name into the row's own frames, then makes a button from that set. All
// the frames must exist or the row is left out; frame 3 is required but keeps its own picture.
bool CUserListState::MakeRow(int nRow, CUser& user, bool bCurrent) {
  CImageSet* bar = FindSet(BarSetName(nRow, bCurrent));
  CImageSet* row = FindSet("USERLIST_BUTTONS_USER" + std::to_string(nRow));
  if (!bar || !row) return false;
  CImageFrame* barNormal = bar->GetFrame(1);
  CImageFrame* barLit = bar->GetFrame(4);
  CImageFrame* frames[5] = {nullptr, row->GetFrame(1), row->GetFrame(2), row->GetFrame(3), row->GetFrame(4)};
  if (!barNormal || !barLit || !frames[1] || !frames[2] || !frames[3] || !frames[4]) return false;
  // Copying the bar over the frame also wipes the name painted by an earlier build; without it old
  // and new names would lie on top of each other.
  frames[1]->CopyFrom(barNormal);
  frames[2]->CopyFrom(barLit);
  frames[4]->CopyFrom(barLit);
  for (int f = 1; f <= 4; ++f) {
    if (f == 3) continue;
    TextStyle style;
    std::snprintf(style.sFont, sizeof style.sFont, "%s", "Primary");
    // The current user's name is 50 larger in each look: 1650 in frame 1 and 1700 in frames 2 and
    // 4, against 1600 and 1650 for the others.
    const int size = (f == 1 ? 1600 : 1650) + (bCurrent ? 50 : 0);
    style.nSizeX = style.nSizeY = size;
    style.colour = bCurrent ? RGB(255, 255, 255) : f == 1 ? RGB(202, 168, 229) : RGB(230, 230, 230);
    style.nOpacity = 255;
    style.nShadowX = style.nShadowY = 1;
    style.shadowColour = RGB(0, 0, 0);
    style.nShadowOpacity = 200;
    style.dwFlags = QORTEXT_CLIP;
    RECT rc = {0, 0, frames[f]->GetWidth(), frames[f]->GetHeight()};
    // The pressed look sits a little lower and to the right.
    if (f == 2) rc = {2, 1, rc.right + 2, rc.bottom + 1};
    DrawTextIntoFrame(frames[f], user.m_sName.c_str(), rc, &style, 0);
  }
  // The row number is carried in the command id, and OnCommand gets it back by subtracting
  // kCmdUserRowFirst.
  const int id = kCmdUserRowFirst + nRow;
  const int x = GetDialogLeft() + GetDialogWidth() / 2 - 1;
  const int y = RowY(nRow, GetDialogTop(), frames[1]->GetHeight());
  auto* button = new CDialogButton();
  if (!button->InitImage(id, x, y, id, &GetZuvEngine(), row, -1, QORGUI_HOVERABLE) || !m_Gui.Add(button, true)) {
    delete button;
    return false;
  }
  return true;
}

void CUserListState::SelectRow(int nRow) {
  CUser* user = GetUserList().GetUser(nRow);
  if (!user) return;
  const DWORD now = GetTickCount();
  // Unsigned subtraction keeps the interval right when the tick counter wraps. After a click at
  // 1000, one at 1349 accepts, while one at 1350 selects and starts a new interval.
  if (m_bClicked && now - m_nLastClickTime <= kDoubleClickMs) {
    // A second click so soon accepts.
    PostCommand(kCmdOk);
    return;
  }
  m_bClicked = true;
  m_nLastClickTime = now;
  m_nLastClickRow = nRow;
  // The user must be current before the rows are rebuilt, because RebuildRows reads the current
  // guid to choose the highlighted bar.
  MakeCurrent(*user);
  RebuildRows();
  m_Gui.Draw(true);
  // Only the first selection since Init starts the blinking, so later ones do not restart it.
  if (++m_nSelections == 1)
    if (CQorGuiControl* accept = m_Gui.Find(kCmdUserAccept)) accept->StartBlink(7000, 333);
}

bool CUserListState::OnCommand(int, int nId, LPARAM) {
  switch (nId) {
    case kCmdOk:
    case kCmdCancel:
    // The command itself travels as the result, which tells the receiver how the list was closed.
    // The dialog is deleted inside CloseWith, so nothing but the return may follow.
    case kCmdUserAccept: CloseWith(kCmdUserListClosed, nId, false, nId); return true;
    case kCmdUserDelete:
    case kCmdUserNew:
      // Another dialog follows: it fades in from this one's picture.
      CloseWith(kCmdUserListClosed, nId, true, nId);
      return true;
    default:
      if (nId >= kCmdUserRowFirst && nId <= kCmdUserRowLast) {
        SelectRow(nId - kCmdUserRowFirst);
        return true;
      }
      return false;
  }
}

// ---- USERNAME ----

bool CUserNameState::Init(int nType, int a, int b, int c) {
  SetDialogImage("USERNAME_DIALOG", 1);
  m_Field.Init(0, 225, 167, kMaxName, 250);
  m_Field.SetCaretShown(true);
  // These parameters are shared between dialogs, so the unused slots are zeroed to keep values set
  // for an earlier dialog out of this one.
  MessageBoxParams.nButton[0] = GetDialogButtonIndex(kCmdOk);
  MessageBoxParams.nButton[1] = MessageBoxParams.nButton[2] = MessageBoxParams.nButton[3] = 0;
  const bool ok = InitDialog(nType, a, b, c);
  SetResults(kCmdOk, kCmdCancel);
  return ok;
}

void CUserNameState::DrawField(CDirSurf* const* pSurfaces, int nCount) {
  const int left = GetDialogLeft(), top = GetDialogTop();
  const bool shown = m_Field.IsCaretShown();
  CImageSet* set = FindSet("USERNAME_EDIT");
  CImageFrame* frame = set ? set->GetFrame(shown ? 2 : 1) : nullptr;
  CQorText* text = GetGameText();
  const char* sText = m_Field.GetDisplayText();
  const RECT kText = {left + 225 - 186, top + 183 - 18, left + 225 + 187, top + 183 + 22};
  for (int i = 0; i < nCount; ++i) {
    CDirSurf* surface = pSurfaces[i];
    if (!surface) continue;
    if (frame && frame->GetSurface()) {
      const int w = frame->GetWidth(), h = frame->GetHeight();
      const int x = left + 225 - w / 2, y = top + 167 + 16 - h / 2;
      const RECT dst = {x, y, x + w, y + h}, src = {0, 0, w, h};
      BlitSurfaceRect(surface, dst, frame->GetSurface(), &src, 0);
    }
    // DrawText takes the bounds by address, so each surface starts from fresh copies and cannot
    // inherit changed values from the one before.
    int l = kText.left, t = kText.top, r = kText.right, b = kText.bottom;
    if (text)
      text->DrawText(nullptr, nullptr, surface, sText, &l, &t, &r, &b, "Primary", 1200, 1200,
                     shown ? RGB(255, 255, 255) : RGB(200, 200, 200), 255, 0, 0, RGB(119, 119, 119), 100, 0, 3092, 50);
  }
  // The input method's window follows the caret. Font, size and flags must match those of the text
  // drawn above, or it would be placed for a different layout.
  if (shown) PlaceCompositionAtCaret(m_Field.GetText(), kText, "Primary", 1200, 3092);
  m_Field.SetDirty(false);
}

void CUserNameState::DrawFieldOnScreen() {
  CDisplay* display = GetZuvEngine().IsValid() ? GetZuvEngine().GetDisplay() : nullptr;
  if (!display || !display->GetBack() || !display->GetWork()) return;
  // Both pages get the field, so a later copy from the work page does not bring old text back.
  CDirSurf* pages[2] = {display->GetBack()->GetSurface(), display->GetWork()->GetSurface()};
  DrawField(pages, 2);
}

bool CUserNameState::DrawContents(bool bRedraw) {
  if (!DrawBackground(bRedraw)) return false;
  CDirSurf* target = m_Draw.GetTarget();
  // The field goes on after the background, which would cover it, and before FinishDraw. A null
  // target is skipped by DrawField.
  DrawField(&target, 1);
  return FinishDraw(bRedraw);
}

bool CUserNameState::Frame() {
  m_Gui.Update();
  m_Gui.Draw(false);
  MessageBoxParams.bRecapture = false;
  // Updating the field may mark it dirty, so the check comes after it, and the drawing before
  // Present so that the change shows in this same frame.
  m_Field.Update();
  if (m_Field.IsDirty()) DrawFieldOnScreen();
  Present();
  return true;
}

bool CUserNameState::OnChar(WPARAM wParam, LPARAM) {
  const int ch = static_cast<int>(wParam);
  bool changed = false;
  // Code 8 is Backspace; otherwise only printable ASCII, 32 to 126, is taken. Enter, 13, is left
  // unhandled here. A key that changes nothing is still consumed, but without the tick sound.
  if (ch == 8)
    changed = m_Field.Backspace();
  else if (ch >= ' ' && ch <= '~')
    changed = m_Field.AddChar(static_cast<char>(ch));
  else
    return false;
  if (changed) PlayNamedSound("GAME_TICK");
  return true;
}

void CUserNameState::Close(int nClicked) {
  Frame();
  DrawFieldOnScreen();
  // The composition window was moved to suit this field, so it is reset before the dialog goes
  // away.
  ResetCompositionWindow();
  if (nClicked == kCmdOk) {
    CUserList& users = GetUserList();
    const char* name = m_Field.GetText();
    // A name already in the list selects that profile instead of making a second one. A new
    // profile needs a name that is not empty and a free place in the list.
    if (CUser* existing = users.FindByName(name)) {
      MakeCurrent(*existing);
    } else if (*name && users.GetCount() < CUserList::kMaxUsers) {
      users.StoreCurrentUser();
      users.AddUser(name, true);
    }
  }
  CloseWith(kCmdUserNameClosed, nClicked == kCmdOk ? kCmdUserNameChosen : kCmdCancel, false, nClicked);
}

bool CUserNameState::OnCommand(int, int nId, LPARAM) {
  if (nId != kCmdOk && nId != kCmdCancel) return false;
  Close(nId);
  return true;
}
