/*
 * Collects a sender and up to four friends, then sends them to a web service in two posts. The
 * entry dialog keeps its values in one shared record; Send checks and escapes them there and posts
 * the command for the working dialog. That dialog starts a check request, polls it from Frame,
 * takes a host name from the reply and posts the form to that host. Its status drives the rest:
 * once it is done, by success, failure or cancelling, the next Frame closes the dialog. The
 * outcome stays in the shared record as a number and a cancelled flag.
 */
#include "screens/tellfriend/TellFriend.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "online/FormValues.h"
#include "shell/cues/SoundCues.h"
#include "shell/dialogs/DialogControls.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Util/QorUtil.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

std::string g_TellFriendHost = "tellfriend.tessarine.invalid";

// Field centres, relative to the dialog's top left corner. The order matters: Send reads 0 as the
// name, 1 as the sender's address and 2 to 5 as the friends, and Tab walks the same order.
constexpr struct {
  int mode, x, y;
} kFieldLayout[CTellFriendState::kFields] = {{0, 194, 197}, {0, 556, 197}, {2, 194, 288},
                                             {3, 556, 288}, {4, 194, 358}, {5, 556, 358}};

CImageSet* FindSet(const char* sName) {
  CImageMgr* images = GetGameImageMgr();
  return images ? images->FindSet(sName) : nullptr;
}

// Posted, not called, so the current handler finishes before the command runs. Without a main
// window the command is dropped.
void PostToMain(int nCommand, LPARAM lParam) {
  if (HWND hwnd = GetGameMainWindow()) PostMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(nCommand), lParam);
}

// Starts the field afresh with its own mode and position, so the field must have been set up once
// before. Characters outside printable ASCII are left out.
void SetText(CTextField& field, const char* sText) {
  field.Init(field.GetMode(), field.GetX(), field.GetY(), CTellFriendState::kMaxChars, 250);
  for (const char* p = sText; *p; ++p)
    if (*p >= ' ' && *p <= '~') field.AddChar(*p);
}

// Cut to what fits.
void Copy(char (&out)[64], const char* s) {
  const size_t n = std::min(std::strlen(s), sizeof out - 1);
  std::memcpy(out, s, n);
  out[n] = '\0';
}

// A host name the service gives us: letters, digits, dots and dashes only.
bool IsPlainHostName(const std::string& s) {
  if (s.empty()) return false;
  // The unsigned type matters: isalnum is undefined for a negative char. A slash, colon or blank
  // makes the whole name fail.
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '.' && c != '-') return false;
  return true;
}

std::string Escaped(const std::string& s) {
  char out[TellFriendValues::kEscapedSize];
  EscapeFormValue(s.c_str(), out, sizeof out);
  return out;
}

// Version, installation, language and region, as the two requests end.
std::string ProgramFields() {
  // The text begins with an ampersand, so it must follow at least one other field.
  CGameMgr& mgr = GetGameMgr();
  return "&version=" + Escaped(mgr.GetVersionString()) + "&installguid=" + Escaped(mgr.GetOptions().sAppGuid) +
         "&language=" + Escaped(mgr.GetLanguage()) + "&region=" + Escaped(mgr.GetRegion());
}

}  // namespace

TellFriendValues& GetTellFriendValues() {
  static TellFriendValues v;
  return v;
}

void SetTellFriendHost(const std::string& sHost) { g_TellFriendHost = sHost; }
std::string GetTellFriendHost() { return GetMainInfo().GetString("servers", "tellfriend", g_TellFriendHost.c_str()); }

bool ShowTellFriendDialog(bool bDim) {
  if (IsDialogPushed()) return false;
  MessageBoxParams.bDim = bDim;
  return GetGameStateMgr().PushState(STATE_TELLFRIEND, 0, 0, 0);
}

// ---- TELLFRIEND ----

bool CTellFriendState::Init(int nType, int a, int b, int c) {
  TellFriendValues& v = GetTellFriendValues();
  SetDialogImage("GAME_MESSAGEBOXES", 29);
  // Has to run before SetText, which takes mode and position from the field.
  for (int n = 0; n < kFields; ++n)
    m_Fields[n].Init(kFieldLayout[n].mode, kFieldLayout[n].x, kFieldLayout[n].y, kMaxChars, 250);
  for (auto& f : v.sFriends) f[0] = 0;
  SetText(m_Fields[0], v.sName);
  SetText(m_Fields[1], v.sAddress);
  m_Fields[0].SetCaretShown(true);
  // Cleared on each opening, so a cancelled dialog can't leave the last run's answer behind.
  v.bBad = v.bSend = false;
  MessageBoxParams.nButton[0] = GetDialogButtonIndex(kCmdTellFriendSend);
  MessageBoxParams.nButton[1] = GetDialogButtonIndex(kCmdCancel);
  MessageBoxParams.nButton[2] = MessageBoxParams.nButton[3] = 0;
  const bool ok = InitDialog(nType, a, b, c);
  SetResults(kCmdTellFriendSend, kCmdCancel);
  return ok;
}

bool CTellFriendState::CreateButtons() {
  const bool ok = CMessageBoxState::CreateButtons();
  m_nEnterResult = kCmdTellFriendSend;
  return ok;
}

bool CTellFriendState::DrawContents(bool bRedraw) {
  if (!DrawBackground(bRedraw)) return false;
  for (auto& f : m_Fields) f.SetDirty(true);
  return FinishDraw(bRedraw);
}

// Focus has no variable of its own: it is the field whose caret is shown.
int CTellFriendState::GetFocus() const {
  for (int n = 0; n < kFields; ++n)
    if (m_Fields[n].IsCaretShown()) return n;
  return -1;
}

// Only fields whose state differs are switched. A number outside 0 to kFields - 1 takes the focus
// from all of them and puts the composition window back.
void CTellFriendState::SetFocus(int n) {
  for (int i = 0; i < kFields; ++i)
    if (m_Fields[i].IsCaretShown() != (i == n)) m_Fields[i].SetCaretShown(i == n);
  if (n >= 0 && n < kFields)
    m_Fields[n].ShowCaret();
  else
    ResetCompositionWindow();
}

void CTellFriendState::DrawField(int n) {
  CTextField& field = m_Fields[n];
  CZuvEngine& engine = GetZuvEngine();
  CDisplay* display = engine.IsValid() ? engine.GetDisplay() : nullptr;
  if (!display || !display->GetBack() || !display->GetWork()) return;
  const bool focused = field.IsCaretShown();
  const int x = GetDialogLeft() + field.GetX(), y = GetDialogTop() + field.GetY();
  CImageSet* set = FindSet("TELLFRIEND_EDIT");
  CImageFrame* frame = set ? set->GetFrame(focused ? 2 : 1) : nullptr;
  CQorText* text = GetGameText();
  CDirSurf* pages[2] = {display->GetBack()->GetSurface(), display->GetWork()->GetSurface()};
  for (CDirSurf* surface : pages) {
    if (!surface) continue;
    if (frame && frame->GetSurface()) {
      const int w = frame->GetWidth(), h = frame->GetHeight();
      // Left edge plus full width keeps an odd size whole: 333 wide around x 294 runs from 128 to
      // 461.
      const RECT dst = {x - w / 2, y - h / 2, x - w / 2 + w, y - h / 2 + h}, src = {0, 0, w, h};
      BlitSurfaceRect(surface, dst, frame->GetSurface(), &src, 0);
    }
    int l = x - 156, t = y - 10, r = x + 156, b = y + 10;
    if (text)
      text->DrawText(nullptr, nullptr, surface, field.GetDisplayText(), &l, &t, &r, &b, "PRIMARY", 900, 900,
                     focused ? RGB(0, 0, 0) : RGB(96, 96, 96), 255, 0, 0, RGB(119, 119, 119), 100, 0, 3092, 50);
  }
  if (focused) PlaceCompositionAtCaret(field.GetText(), RECT{x - 156, y - 10, x + 156, y + 10}, "PRIMARY", 900, 3092);
  field.SetDirty(false);
}

bool CTellFriendState::Frame() {
  m_Gui.Update();
  m_Gui.Draw(false);
  MessageBoxParams.bRecapture = false;
  for (int n = 0; n < kFields; ++n) {
    m_Fields[n].Update();
    if (m_Fields[n].IsDirty()) DrawField(n);
  }
  Present();
  return true;
}

bool CTellFriendState::OnKeyDown(WPARAM nKey, LPARAM) {
  switch (nKey) {
    case VK_RETURN: PostToMain(kCmdTellFriendSend, 0); return true;
    case VK_ESCAPE: PostToMain(kCmdCancel, 0); return true;
    case VK_TAB: {
      // Tab wraps both ways. Adding kFields keeps the backward remainder from going negative: from
      // field 0, (0 + 6 - 1) % 6 is 5.
      const int focus = GetFocus();
      const bool back = GetKeyState(VK_SHIFT) < 0;
      if (focus < 0)
        SetFocus(0);
      else
        SetFocus(back ? (focus + kFields - 1) % kFields : (focus + 1) % kFields);
      return true;
    }
    default: return false;
  }
}

bool CTellFriendState::OnChar(WPARAM wParam, LPARAM) {
  const int focus = GetFocus();
  if (focus < 0) return false;
  const int ch = static_cast<int>(wParam);
  bool changed = false;
  if (ch == 8)
    changed = m_Fields[focus].Backspace();
  else if (ch >= ' ' && ch <= '~')
    changed = m_Fields[focus].AddChar(static_cast<char>(ch));
  else
    return false;
  if (changed) PlayNamedSound("GAME_TICK");
  return true;
}

bool CTellFriendState::OnLButtonDown(WPARAM nKeys, int x, int y) {
  if (m_Gui.OnLButtonDown(static_cast<DWORD>(nKeys), x, y)) return true;
  for (int n = 0; n < kFields; ++n) {
    const int fx = GetDialogLeft() + m_Fields[n].GetX(), fy = GetDialogTop() + m_Fields[n].GetY();
    // The click area is 333 by 33 around the centre. Columns are 362 apart and rows at least 70,
    // so the areas never overlap.
    if (x >= fx - 166 && x <= fx + 166 && y >= fy - 16 && y <= fy + 16) {
      SetFocus(n);
      break;
    }
  }
  return true;
}

// Stores all the texts first, so they are kept even when refused. Needed are a name, an @ in the
// sender's address and an @ in at least one friend's; empty friend slots are fine.
void CTellFriendState::Send() {
  TellFriendValues& v = GetTellFriendValues();
  Copy(v.sName, m_Fields[0].GetText());
  Copy(v.sAddress, m_Fields[1].GetText());
  bool anyFriend = false;
  for (int i = 0; i < 4; ++i) {
    Copy(v.sFriends[i], m_Fields[2 + i].GetText());
    if (std::strchr(v.sFriends[i], '@')) anyFriend = true;
  }
  v.bBad = !anyFriend || !std::strchr(v.sAddress, '@') || !v.sName[0];
  if (!v.bBad) {
    bool fits = EscapeFormValue(v.sAddress, v.sEscAddress, sizeof v.sEscAddress) &&
                EscapeFormValue(v.sName, v.sEscName, sizeof v.sEscName);
    // The escape call stands before the test of fits, so every friend is escaped even after one
    // didn't fit.
    for (int i = 0; i < 4; ++i)
      fits = EscapeFormValue(v.sFriends[i], v.sEscFriends[i], sizeof v.sEscFriends[i]) && fits;
    v.bBad = !fits;
    if (fits) {
      v.bSend = true;
      PostToMain(kCmdTellFriendWorking, 0);
    }
  }
}

// The covered screen redraws before the pop, and the composition window returns to its default
// place so it doesn't linger where a field was.
void CTellFriendState::Close(int nClicked) {
  MessageBoxParams.nClickedCommand = nClicked;
  Frame();
  for (int n = 0; n < kFields; ++n) DrawField(n);
  ResetCompositionWindow();
  if (CGameState* covered = GetCovered()) covered->Redraw(true);
  GetGameStateMgr().PopState();
}

bool CTellFriendState::OnCommand(int, int nId, LPARAM) {
  switch (nId) {
    case kCmdPaste: {
      const int focus = GetFocus();
      char clip[256] = {};
      if (focus < 0 || !GetClipboardText(clip, sizeof clip)) return true;
      clip[kMaxChars - 1] = 0;
      SetText(m_Fields[focus], clip);
      m_Fields[focus].SetCaretShown(true);
      return true;
    }
    case kCmdTellFriendSend:
      // Send reads the fields, so it precedes Close. Its working command, if posted, is ahead of
      // kCmdTellFriendClosed in the queue. Cancel posts neither.
      Send();
      Close(nId);
      PostToMain(kCmdTellFriendClosed, 0);
      return true;
    case kCmdCancel: Close(nId); return true;
    default: return false;
  }
}

// ---- The working dialog ----

bool CWorkingState::Init(int nType, int a, int b, int c) {
  m_nStatus = kIdle;
  m_nStatusTime = GetUtcMilliseconds();
  m_nAnimFrame = 5;
  // 0 means no picture drawn yet, so the first one needn't wait; frame 5 steps on to 1.
  m_nAnimTime = 0;
  m_sError[0] = 0;
  MessageBoxParams.sHeader[0] = MessageBoxParams.sBody[0] = 0;
  MessageBoxParams.nButton[0] = GetDialogButtonIndex(kCmdCancel);
  MessageBoxParams.nButton[1] = MessageBoxParams.nButton[2] = MessageBoxParams.nButton[3] = 0;
  // The base version by name: the one of this class would draw at once, before InitDialog has run.
  CMessageBoxState::SetDialogImage("GAME_WORKING", 1);
  const bool ok = InitDialog(nType, a, b, c);
  m_nStartTime = GetUtcMilliseconds();
  SetResults(kCmdOk, kCmdCancel);
  // Comes last, because a start that fails sets the status to done at once, and the next Frame
  // then closes the finished dialog.
  StartRequest();
  return ok;
}

bool CWorkingState::CreateButtons() {
  m_Gui.RemoveAll();
  m_Gui.Init(GetGameMainWindow(), nullptr);
  auto* button = new CDialogButton();
  const int y = GetDialogTop() + (GetDialogHeight() - 2) - 38;
  if (!button->InitImageByName(1, GetDialogLeft() + GetDialogWidth() / 2, y, kCmdCancel, &GetZuvEngine(),
                               "GAME_BUTTONS_CANCEL", -1, QORGUI_HOVERABLE | QORGUI_STICKY_HOVER) ||
      !m_Gui.Add(button, true))
    delete button;
  m_bButtonsCreated = true;
  return true;
}

bool CWorkingState::DrawContents(bool bRedraw) {
  if (!DrawBackground(bRedraw)) return false;
  if (m_sError[0]) {
    m_Draw.DrawTextShadow(nullptr, m_sError, m_rcDialog.left + 24, m_rcDialog.top + 60, m_rcDialog.right - 24,
                          m_rcDialog.bottom - 40, MessageBoxParams.nBodyFontSize, 1, 1, "Primary", GetGameText(), 255,
                          200, RGB(255, 255, 255), RGB(0, 0, 0));
  }
  return FinishDraw(bRedraw);
}

bool CWorkingState::Frame() {
  if (m_nStatus == kDone) {
    if (CDirSurf* copy = CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_DIALOG)) {
      m_Draw.SetTarget(copy);
      m_Gui.Draw(true);
      m_Draw.SetTarget(nullptr);
    }
    if (CGameState* covered = GetCovered()) covered->Redraw(true);
    // Nothing of this state is used after the pop.
    GetGameStateMgr().PopState();
    return true;
  }
  m_Gui.Update();
  m_Gui.Draw(false);
  MessageBoxParams.bRecapture = false;
  if (m_nStatus == kWorking) PollRequest();
  if (m_nStatus == kWorking) DrawWorking();
  Present();
  return true;
}

void CWorkingState::DrawWorking() {
  const uint64_t now = GetUtcMilliseconds();
  if (m_nAnimTime != 0 && now - m_nAnimTime < kAnimationMs) return;
  m_nAnimTime = now;
  m_nAnimFrame = m_nAnimFrame % 5 + 1;
  CImageSet* set = FindSet("GAME_WORKING_ANIMATION");
  if (!set) return;
  m_Draw.SetTarget(nullptr);
  m_Draw.SetColorKeying(true);
  m_Draw.DrawFrameCentered(511, 399, set, m_nAnimFrame);
}

bool CWorkingState::OnCommand(int, int nId, LPARAM) {
  if (m_nStatus == kDone || (nId != kCmdCancel && nId != kCmdNo)) return false;
  // This Frame may itself finish the request; OnCancel then only sets the done status again and
  // the cancelled flag stays false.
  Frame();
  OnCancel();
  return true;
}

bool CWorkingState::OnKeyDown(WPARAM nKey, LPARAM) {
  // Esc is the Cancel button in every status: an answer of kCmdOk while the
  // request runs would reach no handler and leave the dialog open.
  if (m_nStatus == kDone || nKey != VK_ESCAPE) return false;
  PostToMain(kCmdCancel, 0);
  return true;
}

void CWorkingState::OnCancel() {
  if (m_nStatus == kWorking)
    CancelRequest();
  else
    SetStatus(kDone);
}

void CWorkingState::SetStatus(int nStatus) {
  m_nStatus = nStatus;
  m_nStatusTime = GetUtcMilliseconds();
}

// Changes the picture of a dialog already open, so buttons are made anew, the screen is captured
// again and the contents redrawn. m_sError must be filled before, as in ShowError.
void CWorkingState::SetDialogImage(const char* sName, int nFrame) {
  CMessageBoxState::SetDialogImage(sName, nFrame);
  m_bButtonsCreated = false;
  if (CDirSurf* copy = CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_DIALOG)) m_Draw.SetTarget(copy);
  CaptureScreen();
  std::snprintf(MessageBoxParams.sBody, sizeof MessageBoxParams.sBody, "%s", m_sError);
  DrawContents(true);
}

void CWorkingState::ShowError() {
  SetStatus(kError);
  GetLocalString("QXS_PARTY_ERROR_CANT_GET_QOR_ID", m_sError, sizeof m_sError, "");
  SetDialogImage("GAME_MESSAGEBOXES", 1);
  PlayNamedSound("GAME_DIALOGPOPUP");
}

// ---- WORKINGTELLAFRIEND ----

CWorkingTellAFriendState::~CWorkingTellAFriendState() { EndPosts(); }

void CWorkingTellAFriendState::Term() {
  EndPosts();
  CWorkingState::Term();
}

// Can be called more than once, since each pointer is cleared. A running post is cancelled and
// released before its owner ends, and its reply goes to m_sReply, so this must come before that
// buffer is cleared for another post.
void CWorkingTellAFriendState::EndPosts() {
  if (m_pServerPost) {
    if (m_hPost) {
      m_pServerPost->CancelPost(m_hPost);
      m_pServerPost->ReleasePost(m_hPost);
      m_hPost = nullptr;
    }
    m_pServerPost->Term();
    m_pServerPost.reset();
  }
  if (m_pHttpPost) {
    m_pHttpPost->Term();
    m_pHttpPost.reset();
  }
}

// The prefix takes 18 characters; the next 9 are skipped without a check, and the host starts at
// offset 27. A reply of 38 characters gives a host of 11. An empty result means failure.
std::string CWorkingTellAFriendState::ServerFromCheckReply(const char* sReply) {
  if (!sReply || std::strncmp(sReply, "retval=ok&check=ok", 18) != 0) return {};
  if (std::strlen(sReply) <= 27) return {};
  std::string host(sReply + 27, strnlen(sReply + 27, 255));
  return IsPlainHostName(host) ? host : std::string();
}

// -1 means no success, 0 means success without a usable number. The digits start at offset 19; a
// negative number becomes 0 and a large one is capped at 0x7FFFFFFF.
int CWorkingTellAFriendState::NumberFromFormReply(const char* sReply) {
  if (!sReply || std::strncmp(sReply, "retval=ok", 9) != 0) return -1;
  if (std::strlen(sReply) <= 19) return 0;
  char digits[64] = {};
  std::snprintf(digits, sizeof digits, "%.63s", sReply + 19);
  const long n = std::strtol(digits, nullptr, 10);
  return n < 0 ? 0 : n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

std::string CWorkingTellAFriendState::MakeFormBody(const TellFriendValues& v) {
  std::string form = "action=tellfriend&game=tsn&name=";
  form += v.sEscName;
  form += "&fromemail=";
  form += v.sEscAddress;
  // Numbers follow the slot, not the count: with friends 1 and 3 filled, toemail1 and toemail3 are
  // sent. Send has already escaped these values.
  for (int i = 0; i < 4; ++i)
    if (v.sEscFriends[i][0]) form += "&toemail" + std::to_string(i + 1) + "=" + v.sEscFriends[i];
  form += ProgramFields();
  if (form.size() > 4096) form.resize(4096);
  return form;
}

void CWorkingTellAFriendState::StartRequest() {
  TellFriendValues& v = GetTellFriendValues();
  v.nNumber = 0;
  v.bCancelled = false;
  m_nStage = kCheck;
  m_sServer[0] = 0;
  EndPosts();
  m_pServerPost = std::make_unique<CQorServerPost>();
  std::memset(m_sReply, 0, sizeof m_sReply);
  const std::string request = "action=check" + ProgramFields();
  if (m_pServerPost->Init() && m_pServerPost->PostString(GetTellFriendHost().c_str(), kTellFriendPath, request.c_str(),
                                                         0, m_sReply, kReplySize, &m_hPost, 60, 3, 5)) {
    SetStatus(kWorking);
    return;
  }
  // Without a started post there is nothing to cancel, so EndPosts must find no handle.
  m_hPost = nullptr;
  EndPosts();
  SetStatus(kDone);
}

void CWorkingTellAFriendState::StartFormPost() {
  m_nStage = kFormPost;
  EndPosts();
  m_pHttpPost = std::make_unique<CQorHTTPPost>();
  m_sForm = MakeFormBody(GetTellFriendValues());
  std::memset(m_sReply, 0, sizeof m_sReply);
  // Offering one byte less than kReplySize, after the zeroing above, keeps a closing zero behind
  // the longest reply.
  if (m_pHttpPost->Init(m_sServer, kTellFriendPath, 2, 60) != QHP_INITIALIZED ||
      QorHTTPPostIsError(m_pHttpPost->PostString(m_sForm.c_str(), m_sReply, kReplySize - 1))) {
    EndPosts();
    SetStatus(kDone);
  }
}

// Called from Frame while the status is kWorking. The first stage ends in the form post or in
// failure; the status stays kWorking between the two, so polling goes on.
void CWorkingTellAFriendState::PollRequest() {
  if (m_nStage == kCheck) {
    if (!m_pServerPost || !m_hPost) {
      SetStatus(kDone);
      return;
    }
    const int state = m_pServerPost->GetPostState(m_hPost);
    if (state == QSP_STATE_RUNNING) return;
    std::string host;
    if (state == QSP_STATE_DONE) host = ServerFromCheckReply(m_sReply);
    if (host.empty()) {
      EndPosts();
      SetStatus(kDone);
      return;
    }
    std::snprintf(m_sServer, sizeof m_sServer, "%s", host.c_str());
    StartFormPost();
    return;
  }
  if (!m_pHttpPost) {
    SetStatus(kDone);
    return;
  }
  const int state = m_pHttpPost->Update();
  if (QorHTTPPostIsWaiting(state) || state == QHP_POST_STARTED) return;
  if (state == QHP_COMPLETED) {
    const int n = NumberFromFormReply(m_sReply);
    // Both a refusal, -1, and an answer without a number are stored as 0.
    GetTellFriendValues().nNumber = n > 0 ? n : 0;
  }
  EndPosts();
  SetStatus(kDone);
}

void CWorkingTellAFriendState::CancelRequest() {
  EndPosts();
  // Done is set before OnCancel, which would otherwise see kWorking and call this method again
  // without end.
  SetStatus(kDone);
  GetTellFriendValues().bCancelled = true;
  OnCancel();
}
