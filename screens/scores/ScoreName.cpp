/*
 * Asks the player for a name after a finished game, then exchanges score tables with the server
 * while a working animation runs. The dialog has three views picked by two flags: m_bSubmitMode
 * for the exchange, m_bFailureView for its failure, and neither for the name (or the notice after
 * a cheated game). Characters pass through AddChar into a UTF-16 and a UTF-8 buffer, OK stores the
 * score and calls BeginSubmit, and Frame then calls UpdateSubmit until the tables are done.
 * Success pops the state; a failed fetch or a cancel leads through EndSubmit to the failure view,
 * which the player closes. The flags must be set before SwitchView, because drawing and button
 * creation read them.
 */
#include "screens/scores/ScoreName.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gameplay/core/PlayStats.h"
#include "gameplay/play/PlayState.h"
#include "online/HighScoreMgr.h"
#include "platform/core/imm.h"
#include "platform/core/timeapi.h"
#include "shell/cues/SoundCues.h"
#include "shell/dialogs/DialogControls.h"
#include "shell/dialogs/TextDrawer.h"
#include "shell/dialogs/TextField.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/text/LocalText.h"
#include "shell/users/UserList.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Util/QorStrings.h"
#include "zuv32/libs/Util/QorTranslationTable.h"
#include "zuv32/libs/Util/QorUtil.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

// When set, replaces GameTable as the source of the tables to exchange.
ScoreExchangeTables g_ExchangeTables;

// Maps a flat index to a table: 0 to 5 are the local tables, 6 to 11 the server's tables with the
// all-time flag off, and from 12 on those with it on. Index 14 gives town 14 % 6 + 1 = 3 and,
// being at least 12, that town's all-time table.
CHighScoreMgr* GameTable(int n) {
  if (n < 0 || n >= CScoreNameState::kTables) return nullptr;
  const int town = n % 6 + 1;
  if (n < 6) return GetLocalScoreTable(1, town);
  return GetServerScoreTable(town, n >= 12);
}

// Null while the engine is not valid or has no display or work page, so callers must test the
// result.
CDirSurf* WorkPage() {
  CZuvEngine& engine = GetZuvEngine();
  CDisplay* display = engine.IsValid() ? engine.GetDisplay() : nullptr;
  return display && display->GetWork() ? display->GetWork()->GetSurface() : nullptr;
}

// Counts UTF-16 units up to the terminator, not characters: a surrogate pair counts as two. The
// text must end in a zero unit.
size_t Units16(const UTF16* p) {
  size_t n = 0;
  while (p[n]) ++n;
  return n;
}

// The last entry of a full table goes to make room for one more.
void DropLastWhenFull(CHighScoreMgr& table) {
  // The test for an empty table also covers a capacity of zero, where there is no last entry to
  // drop.
  if (table.GetCount() < table.GetCapacity() || table.GetCount() == 0) return;
  // The entries are copied out by value before Clear, since the pointers from GetEntry can't be
  // relied on after it.
  std::vector<CHighScoreEntry> kept;
  for (int i = 0; i + 1 < table.GetCount(); ++i) kept.push_back(*table.GetEntry(i));
  table.Clear();
  for (const auto& e : kept) table.AddEntryCopy(&e);
}

}  // namespace

// One shared instance, made on first use. CopyRankedEntry takes the casual level from it to find
// the town's table.
ScoreGameValues& GetScoreGameValues() {
  static ScoreGameValues v;
  return v;
}

// The callback reads the play state and the statistics when it is called, not when it is
// installed. The facts are filled in for every mode; the return value tells whether the game
// counts for a table.
void InstallFinishedGameSource() {
  SetFinishedGameSource([](FinishedGameFacts& f) {
    const PlayGame& g = GetPlayGame();
    f.nMode = GetGameMode();
    f.nLevel = g.nLevel;
    f.nCompletionTime = g.nLevelTime;
    f.nWorkersEmployed = GetGameStats().Get(PLAYSTAT_WORKERS_RECEIVED);
    f.nMaterialsUsed = GetGameStats().Get(PLAYSTAT_MATERIALS_SPENT);
    f.sGameGuid = g.sGameId;
    f.nGameStart = static_cast<int64_t>(g.nGameStartTime);
    // Only a casual town has a table.
    return f.nMode == 1;
  });
}

// Passing an empty function brings back the game's own tables.
void SetScoreExchangeTables(ScoreExchangeTables fn) { g_ExchangeTables = std::move(fn); }

// The range is checked before the replacement is asked, so that it only sees valid indexes. The
// result can still be null, and the exchange treats a null table as failed.
CHighScoreMgrBase* GetScoreExchangeTable(int n) {
  if (n < 0 || n >= CScoreNameState::kTables) return nullptr;
  return g_ExchangeTables ? g_ExchangeTables(n) : GameTable(n);
}

// Every language but English counts as one that may use an input method.
bool CScoreNameState::IsImeLanguage() const { return !GetGameMgr().IsEnglish(); }

// Picks the starting view. Over the play state it asks for a name or shows the cheater notice;
// over any other state it starts the exchange at once, or only marks itself for closing when world
// records are turned off.
bool CScoreNameState::Init(int nType, int a, int b, int c) {
  std::memset(m_sName, 0, sizeof m_sName);
  std::memset(m_wName, 0, sizeof m_wName);
  m_sShown[0] = 0;
  m_nLeadByte = 0;
  m_bCaretVisible = m_bComposing = false;
  m_bSubmitting = m_bFailureView = m_bCloseAtOnce = false;
  m_nTablesStarted = 0;
  for (int i = 0; i < kTables; ++i) m_bStartFailed[i] = false, m_nPoll[i] = 0;
  // The animation steps before it draws, so starting at 5 makes the first frame 5 % 5 + 1 = 1.
  m_nWorkingFrame = 5;
  m_bFlipPresentation = true;
  HighScoreRanks& ranks = GetHighScoreRanks();
  ranks.pRankedEntry = nullptr;  // the previous game's entry is no longer the one to rank
  ranks.nDailyRank = ranks.nAlltimeRank = 0;
  // The server tables of all six towns, daily and all-time, are emptied so that entries from an
  // earlier exchange don't mix with the ones about to be fetched.
  for (int t = 1; t <= 6; ++t)
    for (bool alltime : {false, true})
      if (CHighScoreMgr* table = GetServerScoreTable(t, alltime)) table->Clear();
  MessageBoxParams.sHeader[0] = MessageBoxParams.sBody[0] = 0;
  MessageBoxParams.bHeaderIsImage = false;
  const CQorInfo& info = GetMainInfo();
  m_nMaxSize = info.GetInt("BUILD", "SCORE_NAME_MAX_SIZE", 128);
  // Either of the two keys turns the blinking caret off when it is 1.
  m_bCaretDisabled = info.GetInt("BUILD", "disablescorenamecursor", 0) == 1 ||
                     info.GetInt("BUILD", "DISABLE_SCORE_NAME_CURSOR", 0) == 1;
  m_bForceNoWorldRecords = GetGameMgr().GetBuildParams().bForceDisableInternetHighScores;

  CState* covered = GetGameStateMgr().GetCoveredState();
  m_bSubmitMode = !(covered && covered->GetType() == STATE_PLAY);
  // The play state marks the game when a debug code was used in it.
  m_bCheated = !m_bSubmitMode && GetPlayGame().bCheated;
  const bool noWorldRecords = GetGameMgr().GetOptions().bDisableWorldRecords;
  bool ok = true;
  if (m_bSubmitMode) {
    if (noWorldRecords) {
      // The dialog itself is not initialized on this path. Frame pops the state, input is refused
      // until then, and Term has to know that there is no dialog to end.
      m_bCloseAtOnce = true;
      ok = CGameState::Init(nType, a, b, c);
    } else {
      SetDialogImage("GAME_WORKING", 1);
      ok = InitDialog(nType, a, b, c);
      BeginSubmit();
    }
  } else {
    if (m_bCheated) {
      SetDialogImage("GAME_MESSAGEBOXES", 1);
      GetLocalString("NO_HIGH_SCORE_CHEATER_TITLE", MessageBoxParams.sHeader, 254, "");
      GetLocalString("NO_HIGH_SCORE_CHEATER_BODY", MessageBoxParams.sBody, 1023, "");
      MessageBoxParams.nTitleFontSize = 20;
      if (GetGameMgr().IsEnglish()) {
        QorUpperAsciiInPlace(MessageBoxParams.sHeader);
        QorUpperAsciiInPlace(MessageBoxParams.sBody);
      }
    } else {
      SetDialogImage("GAME_MESSAGEBOXES", 34);
      std::snprintf(m_sName, sizeof m_sName, "%.128s", GetUserList().GetScoreName().c_str());
      // The name is held twice: m_wName is what AddChar edits, m_sName is what gets drawn and
      // stored. Both must describe the same text.
      Utf8ToUtf16(m_sName, m_wName, kNameUnits + 1, QOR_UTF_LENIENT);
      m_bCaretVisible = !m_bCaretDisabled;
      m_nCaretTime = GetGameTime();
    }
    UpdateShownName();
    ok = InitDialog(nType, a, b, c);
    if (IsImeLanguage()) {
      // Presented once, then by copying the whole work page.
      m_bFlipPresentation = false;
      m_Draw.SetPresentRect(false, 0, 0, 799, 599);
    }
  }
  // Where input methods serve only the text dialogs, this is one of them.
  if (GetGameMgr().ImeOnlyInTextDialogs()) GetGameMgr().AttachImeContext();
  m_bComposing = false;
  SetResults(kCmdOk, kCmdCancel);
  return ok;
}

// A state that closed at once without a dialog ends only its base part; otherwise TermDialog
// undoes InitDialog.
void CScoreNameState::Term() {
  if (m_bCloseAtOnce && !m_bDialogInit)
    CGameState::Term();
  else
    TermDialog();
  ResetImeWindowPos();
  if (GetGameMgr().ImeOnlyInTextDialogs()) GetGameMgr().DetachImeContext();
}

void CScoreNameState::SetImeWindowPos(int x, int y) { PlaceCompositionWindow(x, y); }

void CScoreNameState::ResetImeWindowPos() { ResetCompositionWindow(); }

// Asks the same face that DrawNameEdit uses, so that a character the field can't show is not
// accepted. Without a text engine every character passes.
bool CScoreNameState::CanDraw(UTF32 nCodePoint) {
  CQorText* text = GetGameText();
  return !text || text->HasGlyph("comic", nCodePoint);
}

// The caret is an underscore added to the shown copy only: "Ann" is shown as "Ann_" while m_sName
// stays "Ann". Call this after each change to the name or the caret, before drawing.
void CScoreNameState::UpdateShownName() {
  std::snprintf(m_sShown, sizeof m_sShown, "%s%s", m_sName, m_bCaretVisible ? "_" : "");
}

// Builds the controls for the current view: Cancel during the exchange, OK with a check box after
// a failure, OK alone for the name.
bool CScoreNameState::CreateButtons() {
  m_Gui.RemoveAll();
  m_Gui.Init(GetGameMainWindow(), nullptr);
  const int left = GetDialogLeft(), top = GetDialogTop(), w = GetDialogWidth(), h = GetDialogHeight();
  const DWORD flags = QORGUI_HOVERABLE | QORGUI_STICKY_HOVER;
  auto addButton = [&](int nCommand, const char* sSet, int y) {
    // The button is deleted here only if its image or its place in the list fails; after a
    // successful Add this function must not delete it.
    auto* button = new CDialogButton();
    if (!button->InitImageByName(1, left + w / 2, y, nCommand, &GetZuvEngine(), sSet, -1, flags) ||
        !m_Gui.Add(button, true))
      delete button;
  };
  if (m_bSubmitMode) {
    addButton(kCmdCancel, "GAME_BUTTONS_CANCEL", top + h - 51);
    m_nEscResult = kCmdCancel;
  } else if (m_bFailureView) {
    // OK stands at h - 86 here, 38 pixels higher than the h - 48 of the name view.
    addButton(kCmdOk, "GAME_BUTTONS_OK", top + (h - 48) - 38);
    auto* box = new CDialogCheckBox();
    if (box->InitImageByName(2, left + 58, top + 303, kCmdScoreNameRecordsOff, kCmdScoreNameRecordsOn, &GetZuvEngine(),
                             "GAME_CHECKBOXES", -1, flags) &&
        m_Gui.Add(box, true)) {
      box->SetState(GetGameMgr().GetOptions().bDisableWorldRecords ? 1 : 0);
      // The control's rectangle reaches 200 pixels further right than the box's own.
      RECT rc = box->GetRect();
      rc.right += 200;
      box->SetRect(rc, false);
    } else {
      delete box;
    }
  } else {
    addButton(kCmdOk, "GAME_BUTTONS_OK", top + (h - 10) - 38);
  }
  m_bButtonsCreated = true;
  return true;
}

// The name goes between the background and FinishDraw, or the background would cover it. The other
// two views have no text drawn here.
bool CScoreNameState::DrawContents(bool bRedraw) {
  if (!DrawBackground(bRedraw)) return false;
  if (!m_bSubmitMode && !m_bFailureView) DrawNameEdit(true);
  return FinishDraw(bRedraw);
}

// With bIntoCopy the text goes to the target of m_Draw, as part of a full redraw. Without it the
// text goes straight to the work page, which is enough for a keystroke or a caret blink and still
// has to be presented.
void CScoreNameState::DrawNameEdit(bool bIntoCopy) {
  CDirSurf* target = bIntoCopy ? m_Draw.GetTarget() : WorkPage();
  CQorText* text = GetGameText();
  if (!target || !text) return;
  const int left = GetDialogLeft(), top = GetDialogTop(), right = left + GetDialogWidth(),
            bottom = top + GetDialogHeight();
  CTextDrawer drawer;
  if (!drawer.Init(target, text)) return;
  if (m_bCheated) {
    drawer.SetFace("TAHOMA");
    drawer.SetSize(MessageBoxParams.nTitleFontSize + 4);
    drawer.SetRect(left + 50, top + 28, right - 50, top + 58);
    drawer.SetColor(253, 242, 167);
    drawer.SetShadowOffset(1, 1);
    drawer.SetShadowOpacity(128);
    drawer.Draw(MessageBoxParams.sHeader);
    CTextDrawer body;
    if (!body.Init(target, text)) return;
    body.SetFace("TAHOMA");
    body.SetSize(MessageBoxParams.nBodyFontSize);
    body.SetRect(left + 30, top + 50, right - 30, bottom - 40);
    body.SetShadowOffset(1, 1);
    body.SetShadowOpacity(63);
    body.Draw(MessageBoxParams.sBody);
    return;
  }
  Sleep(10);
  const RECT field = {left + 37, top + 168, left + 414, top + 201};
  // The field is filled before each drawing; otherwise a deleted letter or a hidden caret would
  // stay visible under the new text.
  target->FillRect(&field, RGB(8, 8, 8));
  drawer.SetFace("comic");
  drawer.SetSize(18);
  drawer.SetColor(255, 255, 255);
  drawer.SetAlign(32);
  drawer.SetRect(left + 42, top + 169, left + 412, top + 200);
  drawer.SetGlyphBounds(false);
  drawer.SetClipToRect(true);
  drawer.Draw(m_sShown);
  // The composition window follows the end of the name as drawn, measured
  // with the field's own face, size and left edge, so that it never covers
  // the last letter (any input method: the result comes as characters where
  // the dialog does not read it).
  int l = left + 42, t = top + 169, r = left + 412, b = top + 200;
  // This call only measures: it has no surface and leaves the right end of the text in r. An empty
  // name is not measured at all.
  const bool measured =
      *m_sName && text->DrawText(nullptr, nullptr, nullptr, m_sName, &l, &t, &r, &b, "comic", 18 * 64, 18 * 64,
                                 RGB(255, 255, 255), 255, 0, 0, 0, 0, 0, drawer.GetTextFlags() | QORTEXT_MEASURE, 0);
  // A name ending inside the field puts the window 2 pixels after it: with left at 200 and r at
  // 300, x is 302. An empty name, or one that reaches the field's right edge, puts it at left +
  // 41, here 241.
  SetImeWindowPos(measured && r > left + 42 && r < left + 412 ? r + 2 : left + 41, top + 171);
}

bool CScoreNameState::Redraw(bool bAsBackground) {
  if (m_bCloseAtOnce) return false;
  const bool ok = CMessageBoxState::Redraw(bAsBackground);
  if (!m_bFlipPresentation) {
    m_Draw.SetPresentRect(false, 0, 0, 0, 0);
    m_Draw.Present(true);
  }
  return ok;
}

// Runs one step of the current view and then presents. The paths that pop the state return at
// once, without presenting.
bool CScoreNameState::Frame() {
  if (m_bCloseAtOnce) {
    if (CDirSurf* copy = CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_DIALOG)) {
      m_Draw.SetTarget(copy);
      m_Gui.Draw(true);
      m_Draw.SetTarget(nullptr);
    }
    GetGameStateMgr().PopState();
    return true;
  }
  m_Gui.Update();
  m_Gui.Draw(false);
  MessageBoxParams.bRecapture = false;
  if (m_bSubmitMode || m_bFailureView) {
    // Remembered first, because UpdateSubmit clears m_bSubmitMode on success and failure alike.
    // Only a failure also sets m_bFailureView, which is how the two are told apart below.
    const bool wasSubmitting = m_bSubmitMode;
    if (m_bSubmitMode) UpdateSubmit();
    if (!m_bFailureView) UpdateWorkingAnimation();
    if (wasSubmitting && !m_bSubmitMode && !m_bFailureView) {
      // Success: the covered screen goes on to the scores.
      if (CGameState* covered = GetCovered()) covered->Redraw(true);
      GetGameStateMgr().PopState();
      return true;
    }
  } else if (!m_bCheated && !m_bCaretDisabled && !m_bComposing) {
    const DWORD now = GetGameTime();
    // The unsigned difference stays right when the clock wraps around.
    if (now - m_nCaretTime >= kCaretMs) {
      m_nCaretTime = now;
      m_bCaretVisible = !m_bCaretVisible;
      UpdateShownName();
      DrawNameEdit(false);
    }
  }
  Present();
  if (!m_bFlipPresentation) m_Draw.SetPresentRect(false, 0, 0, 0, 0);
  return true;
}

void CScoreNameState::UpdateWorkingAnimation() {
  const DWORD now = timeGetTime();
  // A time of zero means that no frame has been drawn yet, so the first one doesn't wait.
  if (m_nWorkingTime != 0 && now - m_nWorkingTime < kAnimationMs) return;
  m_nWorkingTime = now;
  m_nWorkingFrame = m_nWorkingFrame % 5 + 1;
  CImageMgr* images = GetGameImageMgr();
  CImageSet* set = images ? images->FindSet("GAME_WORKING_ANIMATION") : nullptr;
  if (!set) return;
  // SwitchView points m_Draw at the dialog copy; the animation must not be drawn there. The
  // position below is fixed on the screen, not counted from the dialog's corner.
  m_Draw.SetTarget(nullptr);
  m_Draw.SetColorKeying(true);
  m_Draw.DrawFrame(409, 373, set, m_nWorkingFrame);
}

// Only resets the bookkeeping; the first table is started by the next UpdateSubmit. With world
// records off nothing begins, and UpdateSubmit then does nothing.
void CScoreNameState::BeginSubmit() {
  if (GetGameMgr().GetOptions().bDisableWorldRecords) return;
  m_bSubmitting = true;
  m_nSubmitStart = timeGetTime();
  m_nTablesStarted = 0;
  for (int i = 0; i < kTables; ++i) m_bStartFailed[i] = false, m_nPoll[i] = 0;
}

// One step of the exchange, called each frame: polls the started tables, starts at most one more,
// then decides whether to go on. In m_nPoll 1 means still running and 3 failed; 2 and 0 let the
// next table start.
void CScoreNameState::UpdateSubmit() {
  if (!m_bSubmitting) return;
  for (int n = 0; n < m_nTablesStarted && n < kTables; ++n) {
    CHighScoreMgrBase* table = GetScoreExchangeTable(n);
    // A table that couldn't be started is never polled and stays failed.
    m_nPoll[n] = m_bStartFailed[n] || !table ? 3 : table->PollServer();
  }
  if (m_nTablesStarted < kTables) {
    const int n = m_nTablesStarted;
    const int previous = n > 0 ? m_nPoll[n - 1] : 2;
    const DWORD now = timeGetTime();
    // The next table starts once the one before it reports 2 or 0, or when its time has come.
    // Table 4 thus starts at the latest on the first step after 4 * kTableSpacingMs, even if table
    // 3 is slow or failed. Table 0 has none before it and starts at once.
    if (previous == 2 || previous == 0 || now - m_nSubmitStart >= DWORD(n) * kTableSpacingMs) {
      CHighScoreMgrBase* table = GetScoreExchangeTable(n);
      // The local tables come first and send their entries; the ones after them fetch from the
      // server.
      const bool started =
          table && (n < kLocalTables ? table->BeginPutEntriesToServer() : table->BeginGetEntriesFromServer());
      m_bStartFailed[n] = !started;
      m_nPoll[n] = started ? 1 : 3;
      ++m_nTablesStarted;
    }
  }
  bool failed = false, busy = m_nTablesStarted < kTables;
  for (int n = 0; n < m_nTablesStarted && n < kTables; ++n) {
    // Only a failed fetch fails the exchange, and it does so without waiting for the others. A
    // local table that couldn't be sent is passed over.
    if (n >= kLocalTables && m_nPoll[n] == 3) failed = true;
    if (m_nPoll[n] == 1) busy = true;
  }
  if (!failed && busy) return;
  m_bSubmitting = false;
  m_bSubmitMode = false;
  if (failed) {
    // Fetches still running are cancelled before the failure view appears, so that none goes on
    // behind it.
    for (int n = 0; n < kTables; ++n)
      if (CHighScoreMgrBase* table = GetScoreExchangeTable(n)) table->CancelServer();
    EndSubmit();
    return;
  }
  const HighScoreRanks& ranks = GetHighScoreRanks();
  // Without a ranked entry there is nothing to place in the fetched tables.
  if (ranks.pRankedEntry) {
    CopyRankedEntry(ranks.nDailyRank, false);
    CopyRankedEntry(ranks.nAlltimeRank, true);
  }
}

// Makes sure the player's new entry is in the fetched table of its town. A rank of 0, as set by
// Init, means no rank and is turned away with those above 20.
void CScoreNameState::CopyRankedEntry(int nRank, bool bAlltime) {
  const CHighScoreEntry* entry = GetHighScoreRanks().pRankedEntry;
  if (!entry || nRank < 1 || nRank > 20) return;
  const int k = GetScoreTableIndex(GetGameMode(), GetScoreGameValues().nCasualLevel);
  if (k < 0 || k >= kLocalTables) return;
  CHighScoreMgr* table = GetServerScoreTable(k + 1, bAlltime);
  if (!table) return;
  // Ranks count from 1 and entries from 0, so rank 3 is compared with entry 2. If the same entry
  // is already there, adding it would list it twice; a table shorter than the rank has none there,
  // and the entry is added.
  const CHighScoreEntry* there = nRank - 1 < table->GetCount() ? table->GetEntry(nRank - 1) : nullptr;
  if (there && there->IsEqual(*entry)) return;
  DropLastWhenFull(*table);
  table->AddEntryCopy(entry);
}

// Stops the requests but leaves the view as it is; the caller goes on with EndSubmit.
void CScoreNameState::CancelSubmit() {
  if (!m_bSubmitting) return;
  for (int n = 0; n < kTables; ++n)
    if (CHighScoreMgrBase* table = GetScoreExchangeTable(n)) table->CancelServer();
  m_bSubmitting = false;
}

void CScoreNameState::SwitchView(const char* sSetName, int nFrame) {
  SetDialogImage(sSetName, nFrame);
  // The old buttons belong to the previous view, so they are marked as not created.
  m_bButtonsCreated = false;
  if (CDirSurf* copy = CMessageBoxDraw::GetCopy(CMessageBoxDraw::COPY_DIALOG)) m_Draw.SetTarget(copy);
  PlayNamedSound("GAME_WORKINGDIALOG");
  CaptureScreen();
  DrawContents(true);
}

// Used for a failure and for a cancel by the player. The dialog stays open until the failure view
// is answered.
void CScoreNameState::EndSubmit() {
  m_bSubmitMode = false;
  m_bFailureView = true;
  SwitchView("GAME_MESSAGEBOXES", 12);
}

void CScoreNameState::Close(int nCommand) { CloseWith(kCmdScoreNameClosed, nCommand, false, nCommand); }

bool CScoreNameState::OnCommand(int, int nId, LPARAM) {
  if (m_bCloseAtOnce) return false;
  switch (nId) {
    case kCmdOk:
      // In the name view OK takes the name and goes on to the exchange; in the other views it
      // falls through and acts like Cancel.
      if (!m_bSubmitMode && !m_bFailureView) {
        m_bFlipPresentation = true;
        m_Draw.SetPresentRect(true, 0, 0, 0, 0);
        // After a cheated game neither score nor name is stored, but the exchange still follows
        // when world records are on.
        if (!m_bCheated) {
          m_bCaretVisible = false;
          UpdateShownName();
          // The score is added before BeginSubmit, so that it can be among the entries sent.
          AddFinishedGameScore(m_sName);
          GetUserList().SetScoreName(m_sName);
          GetUserList().MarkUnstored();  // the table reaches the file with the profile
        }
        if (GetGameMgr().GetOptions().bDisableWorldRecords) {
          Close(nId);
          return true;
        }
        m_bSubmitMode = true;
        BeginSubmit();
        SwitchView("GAME_WORKING", 1);
        return true;
      }
      [[fallthrough]];
    case kCmdCancel:
      ResetImeWindowPos();
      m_bFlipPresentation = true;
      m_Draw.SetPresentRect(true, 0, 0, 0, 0);
      // Leaving during the exchange doesn't close the dialog: it stops the requests and shows the
      // failure view. Another OK or Cancel there closes it.
      if (m_bSubmitMode) {
        CancelSubmit();
        EndSubmit();
      } else {
        Close(nId);
      }
      return true;
    case kCmdScoreNameRecordsOff:
    case kCmdScoreNameRecordsOn:
      // On means that the box is ticked and world records are disabled. When the build forces them
      // off, the click leaves the option alone.
      if (!m_bForceNoWorldRecords) GetGameMgr().GetOptions().bDisableWorldRecords = nId == kCmdScoreNameRecordsOn;
      return true;
    default: return false;
  }
}

bool CScoreNameState::OnKeyDown(WPARAM nKey, LPARAM) {
  if (m_bCloseAtOnce) return false;
  if (nKey == VK_RETURN) {
    // Return is swallowed during the exchange, where kCmdOk would cancel it.
    if (!m_bSubmitMode) PostResult(kCmdOk);
    return true;
  }
  if (nKey == VK_ESCAPE) {
    // Esc accepts the name; during the exchange it cancels.
    PostResult(m_bSubmitMode ? kCmdCancel : kCmdOk);
    return true;
  }
  return false;
}

bool CScoreNameState::OnChar(WPARAM wParam, LPARAM) {
  AddChar(static_cast<int>(wParam));
  return true;
}

bool CScoreNameState::OnImeChar(WPARAM wParam, LPARAM) {
  // The systems this runs on hand over whole characters: no lead bytes to pair.
  AddChar(static_cast<int>(wParam));
  return true;
}

// A composition hides the caret while it runs (languages with an input method only).
bool CScoreNameState::OnImeStartComposition(HWND, WPARAM, LPARAM) {
  if (!IsImeLanguage()) return false;
  m_bCaretVisible = false;
  m_bComposing = true;
  UpdateShownName();
  DrawNameEdit(false);
  return true;
}

bool CScoreNameState::OnImeEndComposition(HWND, WPARAM, LPARAM) {
  if (!IsImeLanguage()) return false;
  Present();
  // Lets Frame blink the caret again; it stays hidden until the next blink is due.
  m_bComposing = false;
  return true;
}

// The result of a composition is read here; its other messages are the
// input method's own.
bool CScoreNameState::OnImeComposition(HWND hwnd, WPARAM, LPARAM lParam) {
  if (!IsImeLanguage()) return false;
  if ((lParam & GCS_RESULTSTR) && GetWindowsVersionCode() > 1499) {
    HIMC himc = ImmGetContext(hwnd);
    UTF16 result[kNameUnits + 2] = {};
    // The size passed is one unit short of the buffer, which keeps the last unit zero. The result
    // is in bytes, so 6 bytes are 3 units; a negative error code gives no turns of the loop below.
    const LONG bytes = himc ? ImmGetCompositionStringW(himc, GCS_RESULTSTR, result, sizeof result - sizeof(UTF16)) : 0;
    ImmReleaseContext(hwnd, himc);
    for (LONG i = 0; i < bytes / LONG(sizeof(UTF16)) && i < kNameUnits + 1; ++i) AddChar(result[i]);
    // The message counts as handled, so that the same text doesn't arrive a second time as
    // characters.
    return true;
  }
  if (lParam == GCS_CURSORPOS) {
    m_Draw.SetPresentRect(false, 210, 312, 590, 338);
    m_Draw.Present(true);
    m_Draw.SetPresentRect(false, 0, 0, 0, 0);
    m_Draw.Present(true);
  }
  return false;
}

// Appends the character to a copy of the name, checks the result as whole code points, and only
// then writes both buffers back. A refused character leaves the name unchanged. Backspace takes
// the same path as a character of code 8.
bool CScoreNameState::AddChar(int ch) {
  if (m_bSubmitMode || m_bFailureView || m_bCloseAtOnce || m_bCheated) return false;
  if (CTranslationTable* table = GetGameMgr().GetTranslationTable()) ch = table->Translate(static_cast<uint32_t>(ch));
  const size_t units = Units16(m_wName);
  // Room for a full name, one more unit and the terminator, so that a backspace can be appended
  // even to a full name.
  UTF16 with[kNameUnits + 2] = {};
  std::memcpy(with, m_wName, units * sizeof(UTF16));
  with[units] = static_cast<UTF16>(ch);
  UTF32 code[kNameUnits + 2] = {};
  if (!Utf16ToUtf32(with, code, kNameUnits + 2, QOR_UTF_STRICT)) {
    // Half of a pair waits for its other half.
    if (units < static_cast<size_t>(kNameUnits)) m_wName[units] = static_cast<UTF16>(ch);
    return false;
  }
  size_t n = 0;
  while (code[n]) ++n;
  // A zero character on an empty name leaves no last code point to look at.
  if (n == 0) return false;
  const UTF32 last = code[n - 1];
  // Removes the backspace and the code point before it: "ab" plus backspace has n = 3, entries 2
  // and 1 are cleared, and "a" remains. A surrogate pair is one code point here and goes as a
  // whole. On an empty name only the backspace itself is removed.
  if (last == 8) {
    code[n - 1] = 0;
    if (n >= 2) code[n - 2] = 0;
  } else if (last < 32) {
    return false;
  } else if (units >= static_cast<size_t>(kNameUnits) || static_cast<int>(units) >= m_nMaxSize || !CanDraw(last)) {
    return false;
  }
  char utf8[260] = {};
  // At most 127 bytes plus the terminator go into m_sName. With three-byte characters, 42 take 126
  // bytes and fit, while the 43rd would make 129 and is refused.
  if (!Utf32ToUtf8(code, utf8, sizeof utf8, QOR_UTF_LENIENT) || std::strlen(utf8) > 127) return false;
  UTF16 rebuilt[kNameUnits + 2] = {};
  if (!Utf32ToUtf16(code, rebuilt, kNameUnits + 2, QOR_UTF_LENIENT)) return false;
  // Clearing first leaves a terminator after the copied units, which are capped at kNameUnits, and
  // nothing of a longer old name.
  std::memset(m_wName, 0, sizeof m_wName);
  std::memcpy(m_wName, rebuilt,
              Units16(rebuilt) < kNameUnits ? Units16(rebuilt) * sizeof(UTF16) : kNameUnits * sizeof(UTF16));
  static_assert(sizeof m_sName > 127);
  std::memcpy(m_sName, utf8, std::strlen(utf8) + 1);
  UpdateShownName();
  DrawNameEdit(false);
  PlayNamedSound("GAME_TICK");
  // While flipping is off the new letter is presented right away; otherwise the next Frame does
  // it.
  if (!m_bFlipPresentation) Present();
  return true;
}
