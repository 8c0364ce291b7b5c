/*
 * Pushes small dialogs over the running game state and turns the player's answer into a window
 * message. A Show function sets the shared MessageBoxParams and pushes a state by number; that
 * state's Init picks the board image and buttons, and its command or frame handler later closes
 * it. Closing redraws the covered state, pops the dialog and then posts WM_COMMAND with the
 * answer, so whoever asked hears of it after the dialog is gone. The quit question posts nothing
 * and leaves two global flags to be read instead. The Show functions push by state number, so
 * InstallConnectionDialogs has to run first.
 */
#include "screens/connection/ConnectionDialogs.h"

#include <cstdio>

#include "online/QorCheckINetConn.h"
#include "platform/core/timeapi.h"
#include "shell/cues/SoundCues.h"
#include "shell/dialogs/DialogControls.h"
#include "shell/dialogs/TextDrawer.h"
#include "shell/dialogs/WebLinks.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

constexpr DWORD kBoxFlags = QORGUI_HOVERABLE;
constexpr DWORD kButtonFlags = QORGUI_HOVERABLE | QORGUI_STICKY_HOVER;
// A result that comes sooner is held back until this much time has passed, so the board stays up
// for at least 750 ms unless Esc ends it.
constexpr DWORD kNetCheckQuietMs = 750;
constexpr int kNetCheckTimeOutSeconds = 15;
constexpr DWORD kCaretBlinkMs = 250;

// The internet layer's check.
class CINetProbe : public CNetCheckProbe {
 public:
  bool Start(const char* sUrl, int nTimeOut) override { return m_Check.Init(sUrl, nTimeOut); }
  int GetStatus() override { return m_Check.GetStatus(); }
  void Stop() override { m_Check.Term(); }

 private:
  CQorCheckINetConn m_Check;
};

std::unique_ptr<CNetCheckProbe> MakeINetProbe() { return std::make_unique<CINetProbe>(); }
NetCheckProbeMaker g_pfnProbeMaker = nullptr;

// These answers live outside the dialog because it is popped before they are read.
bool g_bQuitToDesktop = false;
bool g_bQuitCancelled = false;
// True while the last character of the e-mail text is the blinking caret. The flag decides, not
// the character: a typed underscore may also stand last while the caret is hidden.
bool g_bCaretShown = false;
DWORD g_nCaretToggle = 0;

bool PushDialog(int nType, bool bDim) {
  // The test comes before the write to MessageBoxParams, which the dialog already open shares.
  if (IsDialogPushed()) return false;
  MessageBoxParams.bDim = bDim;
  return GetGameStateMgr().PushState(nType, 0, 0, 0);
}

void UseButtons(int nCommand1, int nCommand2) {
  MessageBoxParams.nButton[0] = GetDialogButtonIndex(nCommand1);
  // A second command of 0 stands for a one-button dialog. The remaining slots are zeroed too,
  // since the shared parameters may still hold the buttons of an earlier dialog.
  MessageBoxParams.nButton[1] = nCommand2 ? GetDialogButtonIndex(nCommand2) : 0;
  MessageBoxParams.nButton[2] = MessageBoxParams.nButton[3] = 0;
}

}  // namespace

void SetNetCheckProbeMaker(NetCheckProbeMaker pfn) { g_pfnProbeMaker = pfn; }

bool ShowNetCheckDialog(bool bDim) { return PushDialog(STATE_NETCHECK, bDim); }
bool ShowNoNetDialog(bool bDim) { return PushDialog(STATE_NONET, bDim); }
bool ShowNoCommDialog(bool bDim) { return PushDialog(STATE_NOCOMM, bDim); }
bool ShowEmailCaptureDialog(bool bDim) { return PushDialog(STATE_EMAILCAPTURE, bDim); }

bool ShowQuitDialog(bool bDim) {
  // Text and header go into the shared parameters here rather than in CQuitState::Init, so a
  // dialog already open must be ruled out before the first write.
  if (IsDialogPushed()) return false;
  CMessageBoxParams& p = MessageBoxParams;
  p.bDim = bDim;
  p.bHeaderIsImage = false;
  p.sHeader[0] = 0;
  GetLocalString("QXS_MSG_QUIT", p.sBody, 1023);
  p.nBodyOffsetY = -30;
  return GetGameStateMgr().PushState(STATE_QUIT, 0, 0, 0);
}

bool GetQuitToDesktop() { return g_bQuitToDesktop; }
bool GetQuitCancelled() { return g_bQuitCancelled; }

// ---- Shared steps ----

void CConnDialog::Finish(int nAnswer, int nResult, int nClicked, bool bFrame) {
  // The order matters: the last picture is made first, the covered state is redrawn while it can
  // still be reached, and the pop comes last.
  MessageBoxParams.nClickedCommand = nClicked;
  const HWND hwnd = GetGameMainWindow();
  if (bFrame) {
    Frame();
    if (CDirSurf* copy = CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_DIALOG)) {
      // The drawer is pointed at the copy just long enough to paint the controls in their final
      // state, then returned to its usual target with null.
      m_Draw.SetTarget(copy);
      m_Gui.Draw(true);
      m_Draw.SetTarget(nullptr);
    }
  }
  if (CGameState* covered = GetCovered()) covered->Redraw(true);
  GetGameStateMgr().PopState();
  // After the pop this uses parameters and locals, no members. The message is queued, so its
  // handler runs once the current call chain has returned. An answer of 0 posts nothing.
  if (nAnswer && hwnd) PostMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(nAnswer), static_cast<LPARAM>(nResult));
}

CDialogCheckBox* CConnDialog::AddCheckBox(int x, int y, bool bOn, int nWiden) {
  auto* box = new CDialogCheckBox();
  // A box that fails to load or to join the control list is deleted here and null returned, so
  // callers must accept a dialog without its check box.
  if (!box->InitImageByName(2, x, y, kCmdBoxOff, kCmdBoxOn, &GetZuvEngine(), "GAME_CHECKBOXES", -1, kBoxFlags) ||
      !m_Gui.Add(box, true)) {
    delete box;
    return nullptr;
  }
  // The right edge moves out by nWiden so that a click on the caption beside the box counts too.
  // With 290, a box 20 px wide would react over 310 px.
  RECT rc = box->GetRect();
  rc.right += nWiden;
  box->SetRect(rc, false);
  box->SetState(bOn ? 1 : 0);
  return box;
}

// ---- NETCHECK ----

bool CNetCheckState::Init(int nType, int a, int b, int c) {
  SetDialogImage("GAME_MESSAGEBOXES", kFrameNetCheck);
  MessageBoxParams.nButton[0] = 0;
  m_bEnded = false;
  if (!InitDialog(nType, a, b, c)) return false;
  SetResults(kCmdConnected, kCmdNotConnected);
  // The quiet time starts here, before the probe does, so time spent starting the probe counts
  // towards it.
  m_nStartTime = timeGetTime();
  m_pProbe = g_pfnProbeMaker ? g_pfnProbeMaker() : MakeINetProbe();
  // A check that cannot start reports the connection as missing.
  if (!m_pProbe || !m_pProbe->Start(GetRememberedWebLink().c_str(), kNetCheckTimeOutSeconds)) m_pProbe.reset();
  return true;
}

void CNetCheckState::Term() {
  // When Term follows End, Stop runs a second time on the same probe, so a probe must accept being
  // stopped twice.
  if (m_pProbe) m_pProbe->Stop();
  m_pProbe.reset();
  CMessageBoxState::Term();
}

bool CNetCheckState::Frame() {
  CMessageBoxState::Frame();
  // The unsigned difference stays right when the millisecond counter wraps: a start of 0xFFFFFF00
  // and a present time of 0x00000200 give 0x300, or 768 ms, which is past the limit.
  if (m_bEnded || static_cast<DWORD>(timeGetTime() - m_nStartTime) < kNetCheckQuietMs) return true;
  const int status = m_pProbe ? m_pProbe->GetStatus() : CQorCheckINetConn::kNotConnected;
  // There is no time limit here. The probe got its own at Start and has to report an end itself,
  // or the board stays until Esc.
  if (status == CQorCheckINetConn::kRunning || status == CQorCheckINetConn::kNotStarted) return true;
  End(status);
  return true;
}

void CNetCheckState::End(int nStatus) {
  // Set before anything else so that neither a later frame nor Esc can post a second answer.
  m_bEnded = true;
  if (m_pProbe) m_pProbe->Stop();
  // Any status other than connected counts as not connected. The result travels twice: in lParam
  // of the posted message and as the clicked command in MessageBoxParams.
  const int answer = nStatus == CQorCheckINetConn::kConnected ? kCmdConnected : kCmdNotConnected;
  Finish(kCmdNetCheckDone, answer, answer, false);
}

bool CNetCheckState::OnKeyDown(WPARAM nKey, LPARAM) {
  if (nKey != VK_ESCAPE || m_bEnded) return false;
  // Esc does not wait for the quiet time. If the probe has already connected, say 300 ms after
  // opening, the answer is still connected; a check that is running counts as failed.
  const int status = m_pProbe ? m_pProbe->GetStatus() : CQorCheckINetConn::kNotConnected;
  End(status == CQorCheckINetConn::kConnected ? status : CQorCheckINetConn::kNotConnected);
  return true;
}

// ---- NONET and NOCOMM ----

bool CCheckBoxDialog::DrawContents(bool bRedraw) { return DrawBackground(bRedraw) && FinishDraw(bRedraw); }

bool CNoNetState::Init(int nType, int a, int b, int c) {
  m_pBox = nullptr;
  // Image and buttons go into the shared parameters before InitDialog, which builds the dialog
  // from them.
  SetDialogImage("GAME_MESSAGEBOXES", kFrameNoNet);
  UseButtons(kCmdNoNetYes, kCmdNoNetNo);
  const bool ok = InitDialog(nType, a, b, c);
  SetResults(kCmdNoNetYes, kCmdNoNetNo);
  return ok;
}

bool CNoNetState::CreateButtons() {
  // The buttons sit as on a board 41 px shorter.
  const int h = m_nDialogH;
  // The base class places its buttons by m_nDialogH, so the height is lowered just for that call.
  // It must be restored at once, because the real board keeps its full size.
  m_nDialogH = h - 41;
  CMessageBoxState::CreateButtons();
  m_nDialogH = h;
  m_pBox = AddCheckBox(GetDialogLeft() + 45, GetDialogTop() + 262, GetGameMgr().GetOptions().bAlwaysConnected, 290);
  return true;
}

bool CNoNetState::OnCommand(int, int nId, LPARAM) {
  switch (nId) {
    case kCmdBoxOff:
    // The tick is stored in the options at once and the dialog stays open, so it holds whichever
    // button is pressed afterwards.
    case kCmdBoxOn: GetGameMgr().GetOptions().bAlwaysConnected = nId == kCmdBoxOn; return true;
    case kCmdNoNetYes:
    case kCmdNoNetNo: Finish(kCmdNoNetDone, nId, nId, true); return true;
    default: return false;
  }
}

bool CNoNetState::OnKeyDown(WPARAM nKey, LPARAM) {
  if (nKey == VK_RETURN)
    PostResult(kCmdNoNetYes);
  else if (nKey == VK_ESCAPE)
    PostResult(kCmdNoNetNo);
  else
    return false;
  return true;
}

// ---- NOCOMM ----

bool CNoCommState::Init(int nType, int a, int b, int c) {
  m_pBox = nullptr;
  SetDialogImage("GAME_MESSAGEBOXES", kFrameNoComm);
  UseButtons(kCmdConnected, 0);
  const bool ok = InitDialog(nType, a, b, c);
  // Both results are the same command because this dialog has a single way out.
  SetResults(kCmdConnected, kCmdConnected);
  return ok;
}

bool CNoCommState::CreateButtons() {
  CMessageBoxState::CreateButtons();
  m_pBox = AddCheckBox(GetDialogLeft() + 81, GetDialogTop() + 232, GetGameMgr().GetOptions().bDisableWorldRecords, 200);
  return true;
}

bool CNoCommState::OnCommand(int, int nId, LPARAM) {
  switch (nId) {
    case kCmdBoxOff:
    case kCmdBoxOn:
      // When the build forces internet high scores off, the player's stored choice is left alone,
      // but the command still counts as handled.
      if (!GetGameMgr().GetBuildParams().bForceDisableInternetHighScores)
        GetGameMgr().GetOptions().bDisableWorldRecords = nId == kCmdBoxOn;
      return true;
    case kCmdConnected: Finish(kCmdNoCommDone, kCmdConnected, kCmdConnected, true); return true;
    default: return false;
  }
}

bool CNoCommState::OnKeyDown(WPARAM nKey, LPARAM) {
  if (nKey != VK_RETURN && nKey != VK_ESCAPE && nKey != VK_SPACE) return false;
  PostResult(kCmdConnected);
  return true;
}

// ---- EMAILCAPTURE ----

bool CEmailCaptureState::IsCaretShown() { return g_bCaretShown; }

bool CEmailCaptureState::Init(int nType, int a, int b, int c) {
  // Text and flag start in step: one caret character and the flag set. Frame, OnChar and OnCommand
  // rely on the two agreeing.
  m_sText.assign(1, '_');  // not = "_": GCC 12 warns of an overlap there
  g_bCaretShown = true;
  g_nCaretToggle = GetGameTime();
  SetDialogImage("GAME_MESSAGEBOXES", kFrameEmailCapture);
  UseButtons(kCmdEmailSubmit, kCmdEmailNoThanks);
  const bool ok = InitDialog(nType, a, b, c);
  SetResults(kCmdConnected, kCmdNotConnected);
  return ok;
}

bool CEmailCaptureState::DrawContents(bool bRedraw) {
  if (!DrawBackground(bRedraw)) return false;
  // The field lies on top of the board, so it is drawn after the background and before the drawing
  // is finished.
  DrawField(false);
  return FinishDraw(bRedraw);
}

void CEmailCaptureState::DrawField(bool bIntoCopy) {
  CDirSurf* target = nullptr;
  if (bIntoCopy) {
    target = CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_DIALOG);
  } else {
    target = m_Draw.GetTarget();
  }
  if (!target) return;
  const int left = GetDialogLeft(), top = GetDialogTop();
  const RECT field = {left + 36, top + 140, left + 414, top + 163};
  // The strip is cleared before the text is drawn; otherwise a deleted letter or a caret just
  // hidden would stay visible.
  target->FillRect(&field, 0);
  CTextDrawer text;
  if (!text.Init(target, GetGameText() ? GetGameText() : &QorGetText())) return;
  text.SetFace("Primary");
  text.SetSize(16);
  text.SetColor(255, 255, 255);
  text.SetAlign(32);
  text.SetRect(left + 38, top + 141, left + 412, top + 161);
  text.SetGlyphBounds(false);
  // An address near the length limit can be wider than the 374 px text area, and clipping keeps it
  // inside the field.
  text.SetClipToRect(true);
  text.Draw(m_sText.c_str());
}

void CEmailCaptureState::Changed() {
  DrawField(false);
  PlayNamedSound("GAME_TICK");
}

bool CEmailCaptureState::Frame() {
  // The base Frame is not called, so updating the controls, drawing them and presenting the
  // picture all have to happen here.
  m_Gui.Update();
  m_Gui.Draw(false);
  const DWORD now = GetGameTime();
  if (now - g_nCaretToggle >= kCaretBlinkMs) {
    g_nCaretToggle = now;
    // The caret is really added to and taken from the string: "ab_" becomes "ab" after 250 ms and
    // "ab_" again 250 ms later.
    if (g_bCaretShown && !m_sText.empty() && m_sText.back() == '_')
      m_sText.pop_back();
    else if (!g_bCaretShown)
      m_sText.push_back('_');
    g_bCaretShown = !g_bCaretShown;
    DrawField(false);
  }
  Present();
  return true;
}

bool CEmailCaptureState::OnChar(WPARAM nChar, LPARAM) {
  // Editing happens in front of the caret character. In "ab_" the typed length is 2, so 'c' goes
  // in at index 2 and gives "abc_", while Backspace removes index 1 and leaves "a_".
  const size_t caret = g_bCaretShown && !m_sText.empty() ? 1 : 0;
  const size_t typed = m_sText.size() - caret;
  if (nChar == VK_BACK) {
    if (typed == 0) return true;
    m_sText.erase(typed - 1, 1);
    Changed();
    return true;
  }
  // Printable ASCII is accepted. Enter (13) and Esc (27) also arrive as characters and are refused
  // here, since OnKeyDown deals with them.
  if (nChar < 32 || nChar > 126) return false;
  // The text with its caret character stays within the bound.
  if (typed + 1 >= kMaxAddress) return true;
  m_sText.insert(typed, 1, static_cast<char>(nChar));
  Changed();
  return true;
}

bool CEmailCaptureState::OnKeyDown(WPARAM nKey, LPARAM) {
  if (nKey == VK_RETURN)
    PostResult(kCmdEmailSubmit);
  else if (nKey == VK_ESCAPE)
    PostResult(kCmdEmailNoThanks);
  else
    return false;
  return true;
}

bool CEmailCaptureState::OnCommand(int, int nId, LPARAM) {
  if (nId != kCmdEmailSubmit && nId != kCmdEmailNoThanks) return false;
  // The caret has to go before the check, or its underscore would be taken as part of the address.
  if (g_bCaretShown && !m_sText.empty() && m_sText.back() == '_') m_sText.pop_back();
  g_bCaretShown = false;
  if (nId == kCmdEmailSubmit) {
    if (!IsValidEmailAddress(m_sText.c_str())) {
      // A refused address empties the field and keeps the dialog open. The caret returns with the
      // next blink in Frame.
      m_sText.clear();
      DrawField(false);
      PlayNamedSound("GAME_DIALOGPOPUP");
      return true;
    }
    // Stored before the closing Frame below, which may append the caret to m_sText again.
    GetGameMgr().GetOptions().sEmail = m_sText;
  }
  MessageBoxParams.nClickedCommand = nId;
  const HWND hwnd = GetGameMainWindow();
  Frame();
  DrawField(true);
  if (CGameState* covered = GetCovered()) covered->Redraw(true);
  GetGameStateMgr().PopState();
  if (hwnd) PostMessage(hwnd, WM_COMMAND, kCmdEmailDone, static_cast<LPARAM>(nId));
  return true;
}

// ---- QUIT ----

bool CQuitState::Init(int nType, int a, int b, int c) {
  SetDialogImage("GAME_MESSAGEBOXES", kFrameQuit);
  // Cleared at each opening so that an earlier answer is not read as the new one. Both still false
  // after closing means quit to title.
  g_bQuitToDesktop = g_bQuitCancelled = false;
  MessageBoxParams.nButton[0] = MessageBoxParams.nButton[1] = 0;
  const bool ok = InitDialog(nType, a, b, c);
  SetResults(kCmdNotConnected, kCmdNotConnected);
  return ok;
}

bool CQuitState::CreateButtons() {
  m_Gui.RemoveAll();
  m_Gui.Init(GetGameMainWindow(), nullptr);
  // Both buttons are centred on the board, the first 55 px below its middle. For a top of 100 and
  // a height of 300 they lie at 305 and 352.
  const int x = GetDialogLeft() + GetDialogWidth() / 2;
  const int y = GetDialogTop() + GetDialogHeight() / 2 + 55;
  const struct {
    int nCommand;
    const char* sSet;
    int y;
  } buttons[] = {{kCmdQuitToTitle, "QUIT_BUTTONS_QUITTOTITLE", y},
                 {kCmdQuitToDesktop, "QUIT_BUTTONS_QUITTODESKTOP", y + 47}};
  for (const auto& b : buttons) {
    auto* button = new CDialogButton();
    if (!button->InitImageByName(b.nCommand, x, b.y, b.nCommand, &GetZuvEngine(), b.sSet, -1, kButtonFlags) ||
        !m_Gui.Add(button, true))
      delete button;
  }
  // The base CreateButtons is not called here, so its flag has to be set by hand.
  m_bButtonsCreated = true;
  return true;
}

bool CQuitState::OnCommand(int, int nId, LPARAM) {
  if (nId != kCmdNotConnected && nId != kCmdQuitToTitle && nId != kCmdQuitToDesktop) return false;
  // The flags are set before Finish, because the state below may read them as soon as it resumes.
  g_bQuitToDesktop = nId == kCmdQuitToDesktop;
  g_bQuitCancelled = nId == kCmdNotConnected;
  Finish(0, 0, nId, true);
  return true;
}

namespace {
// The links open the connection dialogs of this room.
class CConnectionLinks final : public CWebLinkHost {
 public:
  bool ShowNetCheck(bool bDim) override { return ShowNetCheckDialog(bDim); }
  bool ShowNoNet(bool bDim) override { return ShowNoNetDialog(bDim); }
};
// A global, so the pointer handed to the web links stays valid until the program ends.
CConnectionLinks g_Links;
}  // namespace

void InstallConnectionDialogs() {
  RegisterState<CNetCheckState>(STATE_NETCHECK);
  RegisterState<CNoNetState>(STATE_NONET);
  RegisterState<CNoCommState>(STATE_NOCOMM);
  RegisterState<CEmailCaptureState>(STATE_EMAILCAPTURE);
  RegisterState<CQuitState>(STATE_QUIT);
  SetWebLinkHost(&g_Links);
}
