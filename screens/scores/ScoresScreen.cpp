/*
 * Draws one score table, chosen by town and kind, and lets the mouse switch both. Init picks the
 * opening tabs from the ranks of the last game and calls DrawTable, which composes the screen,
 * records what it showed and brings it up; a click on another tab or a redraw runs DrawTable
 * again. The recorded table, highlighted row and row count feed the script query at the end. Tabs,
 * rows and ranks count from 1 and 0 means none, while table entries count from 0. Term takes down
 * sprites and buttons before the base class ends.
 */
#include "screens/scores/ScoresScreen.h"

#include <cstdio>
#include <cstring>

#include "gameplay/effects/ScreenEffects.h"
#include "online/HighScoreMgr.h"
#include "screens/ScreenUtil.h"
#include "screens/scores/ScoreName.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/ScriptQueries.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorGui/QorGuiImage.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

constexpr int kLargeTabX[6] = {0, 163, 327, 491, 655, 819};
constexpr int kLargeTabY = 129, kLargeTabW = 164, kLargeTabH = 45;
constexpr POINT kSmallTab[3] = {{30, 185}, {194, 184}, {359, 184}};
constexpr int kSmallTabW = 163, kSmallTabH = 49;

// The margin widens the tab on all four sides, and the far edges are exclusive: large tab 1, at x
// 0 and 164 wide, takes x from -2 to 165.
bool InTab(int x, int y, int left, int top, int w, int h) {
  const int m = CScoresState::kTabMargin;
  return x >= left - m && x < left + w + m && y >= top - m && y < top + h + m;
}

CDisplay* Display() {
  CZuvEngine& engine = GetZuvEngine();
  return engine.IsValid() ? engine.GetDisplay() : nullptr;
}

CImageFrame* Frame(const char* sSet, int nFrame) {
  CImageMgr* images = GetGameImageMgr();
  CImageSet* set = images ? images->FindSet(sSet) : nullptr;
  return set ? set->GetFrame(nFrame) : nullptr;
}

// Colour-keyed into the back and the work page.
void CopyToPages(const char* sSet, int nFrame, int x, int y) {
  CDisplay* display = Display();
  CImageFrame* f = Frame(sSet, nFrame);
  if (!display || !f || !f->GetSurface()) return;
  const RECT dst = {x, y, x + f->GetWidth(), y + f->GetHeight()}, src = {0, 0, f->GetWidth(), f->GetHeight()};
  for (CEngineSurface* page : {display->GetBack(), display->GetWork()})
    if (page && page->GetSurface()) BlitSurfaceRect(page->GetSurface(), dst, f->GetSurface(), &src, DDBLT_KEYSRC);
}

// Sprites stand on their frame's centre; a highlight's top-left goes on its tab.
POINT TopLeftAt(const char* sSet, int nFrame, int x, int y) {
  // Halves round down: a frame 165 by 49 placed at (0, 126) gets its centre at (82, 150). An
  // unknown frame leaves the point as given.
  CImageFrame* f = Frame(sSet, nFrame);
  return f ? POINT{x + f->GetWidth() / 2, y + f->GetHeight() / 2} : POINT{x, y};
}

CSprite* MakeSprite(int nId, int x, int y, int z, const char* sLogic, const char* sSet, int nFrame) {
  CSpriteMgr* sprites = GetZuvEngine().GetSpriteMgr();
  CSprite* s = sprites ? sprites->CreateSpriteByLogicName(nId, x, y, z, sLogic, 0) : nullptr;
  if (s) s->SetImage(sSet, nFrame);
  return s;
}

CHighScoreMgr* TableOf(int nSmallTab, int nTown) {
  return nSmallTab == 1 ? GetLocalScoreTable(1, nTown) : GetServerScoreTable(nTown, nSmallTab == 3);
}

}  // namespace

// Neighbouring tabs overlap by their margins and the lower number wins: tab 1 reaches x 165 and
// tab 2 starts at 161, so x 162 answers 1.
int CScoresState::LargeTabAt(int x, int y) {
  for (int i = 0; i < 6; ++i)
    if (InTab(x, y, kLargeTabX[i], kLargeTabY, kLargeTabW, kLargeTabH)) return i + 1;
  return 0;
}

int CScoresState::SmallTabAt(int x, int y) {
  for (int i = 0; i < 3; ++i)
    if (InTab(x, y, kSmallTab[i].x, kSmallTab[i].y, kSmallTabW, kSmallTabH)) return i + 1;
  return 0;
}

// The all-time table goes before the daily one, and a rank beyond kRows counts as no rank because
// its row isn't on the screen. Daily rank 3 with all-time rank 25 opens tab 2. Without a usable
// rank, an empty town 1 table opens the daily tab instead of a blank local one.
int CScoresState::ChooseSmallTab(bool bTabsRemoved, int nDailyRank, int nAlltimeRank, bool bTown1Empty) {
  if (bTabsRemoved) return 1;
  if (nAlltimeRank >= 1 && nAlltimeRank <= kRows) return 3;
  if (nDailyRank >= 1 && nDailyRank <= kRows) return 2;
  return bTown1Empty ? 2 : 1;
}

int CScoresState::FindLocalRow(CHighScoreMgr& table, const CHighScoreEntry& entry) {
  for (int i = 0; i < kRows && i < table.GetCount(); ++i)
    if (std::strcmp(table.GetEntry(i)->gameguid, entry.gameguid) == 0) return i + 1;
  return 0;
}

// Searches downwards from the rank, so an entry that has slipped down since the rank was given is
// still found, but one that moved up is not. With rank 3 and the matching name and time in row 4,
// the answer is 4; a rank above kRows finds nothing.
int CScoresState::FindHighlightedRow(CHighScoreMgr& table, const CHighScoreEntry& entry, int nRank) {
  if (nRank < 1) return 0;
  for (int i = nRank; i <= kRows && i <= table.GetCount(); ++i) {
    const CHighScoreEntry* e = table.GetEntry(i - 1);
    if (std::strcmp(e->name, entry.name) == 0 && e->completiontime == entry.completiontime) return i;
  }
  return 0;
}

bool CScoresState::Init(int nType, int a, int b, int c) {
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const bool ok = CGameState::Init(nType, a, b, c);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  m_bEscOnly = false;
  m_bTabsRemoved = GetGameMgr().GetBuildParams().bRemoveInternetHighScoreTabs;
  for (int i = 0; i < 6; ++i) {
    const POINT at = TopLeftAt("SCORES_LARGETABHIGHLIGHTS", i + 1, kLargeTabX[i], kLargeTabY - 3);
    m_pLarge[i] = MakeSprite(kHighlightId, at.x, at.y, 1000, "DoNothing", "SCORES_LARGETABHIGHLIGHTS", i + 1);
    if (m_pLarge[i]) m_pLarge[i]->SetHidden(true);
  }
  // The 18 sprites go town by town, three tabs each: k = 8 is tab 2 of town 3. With the internet
  // tabs removed the pointers stay null, and UpdateHighlights skips them.
  for (int k = 1; k <= 18; ++k) {
    m_pSmall[k - 1] = nullptr;
    if (m_bTabsRemoved) continue;
    const POINT& tab = kSmallTab[(k - 1) % 3];
    const int frame = (k - 1) % 3 + 1;
    const POINT at = TopLeftAt("SCORES_SMALLTABHIGHLIGHTS", frame, tab.x, tab.y - 3);
    m_pSmall[k - 1] = MakeSprite(kHighlightId, at.x, at.y, 1000, "DoNothing", "SCORES_SMALLTABHIGHLIGHTS", frame);
    if (m_pSmall[k - 1]) m_pSmall[k - 1]->SetHidden(true);
  }
  ShowCursor(TRUE);
  MakeMenuButton();
  const HighScoreRanks& ranks = GetHighScoreRanks();
  CHighScoreMgr* town1 = GetLocalScoreTable(1, 1);
  m_nSmallTab = ChooseSmallTab(m_bTabsRemoved, ranks.nDailyRank, ranks.nAlltimeRank, !town1 || town1->GetCount() == 0);
  m_nPlayedLevel = GetScoreGameValues().nCasualLevel;
  // Only the shown tab is forced into 1..6. A played level outside that range keeps its value and
  // so never equals a tab, which leaves the entry row off.
  m_nLargeTab = m_nPlayedLevel >= 1 && m_nPlayedLevel <= 6 ? m_nPlayedLevel : 1;
  m_nDecorations = 0;
  // Serials, not pointers, are kept for Term. A sprite that couldn't be made takes no slot, and
  // the array bound limits the count.
  auto keep = [this](CSprite* pSprite) {
    if (pSprite && m_nDecorations < kDecorations) m_anDecorationSerials[m_nDecorations++] = pSprite->m_nSerial;
  };
  keep(MakeSprite(1701, 169, 66, 1890, "DoNothing", "SCORES_LOGO", 1));
  const struct { int frame, x, z; } clouds[] = {{1, 512, 3}, {1, -475, 3}, {2, 812, 2}, {3, 75, 1}};
  for (const auto& cl : clouds) keep(MakeSprite(1701, cl.x, 63, cl.z, "GlobeCloudLogic", "SCORES_CLOUDS", cl.frame));
  if (GetPlayingMusicTrack() != kMusicTrackTitle) PlayMusic(kMusicTrackTitle, 0);
  // Redraw refuses to draw until this is set, since tabs and sprites aren't settled earlier.
  m_bDrawing = true;
  DrawTable(true);
  return ok;
}

// Replaces any earlier Menu button, so repeated calls from DrawTable don't pile up buttons. The
// button is deleted here if its setup or the Add fails; after a successful Add the list holds it.
void CScoresState::MakeMenuButton() {
  m_Gui.RemoveById(kCmdScoresMenu);
  m_Gui.Init(GetGameMainWindow(), nullptr);
  auto* button = new CQorGuiSpriteButton();
  if (!button->InitSpriteByName(kCmdScoresMenu, 512, 748, 10, kCmdScoresMenu, &GetZuvEngine(), "SCORES_BUTTONS_MENU",
                                QORGUI_HOVERABLE | QORGUI_STICKY_HOVER) ||
      !m_Gui.Add(button, true))
    delete button;
}

// Paints the work page only; DrawTable copies it to the back page later. The grey fill comes
// before the text test, so an empty string still clears the cell, as for an entry without a rank.
void CScoresState::DrawCell(const char* sText, int nLeft, int nRight, int y, DWORD nAlign, bool bHighlight) {
  CDisplay* display = Display();
  CDirSurf* work = display && display->GetWork() ? display->GetWork()->GetSurface() : nullptr;
  if (!work) return;
  const RECT cell = {nLeft, y, nRight, y + 17};
  work->FillRect(&cell, RGB(193, 193, 193));
  CQorText* text = GetGameText();
  if (!text || !*sText) return;
  int l = nLeft - 7, t = y - 1, r = nRight - 7, b = y + 18;
  text->DrawText(nullptr, nullptr, work, sText, &l, &t, &r, &b, "tahoma", 896, 896,
                 bHighlight ? RGB(35, 103, 245) : RGB(50, 50, 50), 255, 0, 0, 0, 0, 0, nAlign | 0x1C01, 0);
}

void CScoresState::DrawTable(bool bWipe) {
  CDisplay* display = Display();
  if (!display) return;
  CopyToPages("SCORES_BACKGROUND", 1, 0, 0);
  m_Gui.Draw(true);
  CopyToPages("SCORES_LARGETABS", m_nLargeTab, 0, 129);
  if (!m_bTabsRemoved) CopyToPages("SCORES_SMALLTABS", m_nSmallTab, 30, 185);
  MakeMenuButton();

  CHighScoreMgr* table = TableOf(m_nSmallTab, m_nLargeTab);
  m_pShownTable = table;
  const HighScoreRanks& ranks = GetHighScoreRanks();
  const CHighScoreEntry* entry = ranks.pRankedEntry;
  int localRow = 0;
  if (entry && m_nSmallTab == 1 && table) localRow = FindLocalRow(*table, *entry);
  const int rank = m_nSmallTab == 1 ? localRow : m_nSmallTab == 2 ? ranks.nDailyRank : ranks.nAlltimeRank;
  m_bEntryShown = entry && m_nLargeTab == m_nPlayedLevel;
  // Row i lies at top + 21 * i: row 1 is at 302 with the small tabs and at 262 without, and
  // 17-pixel cells leave 4 pixels between rows.
  const int top = m_bTabsRemoved ? 241 : 281;
  char buf[64];
  auto drawRow = [&](const char* sRank, const CHighScoreEntry& e, int y, bool hi) {
    DrawCell(sRank, 198, 234, y, 24, hi);
    DrawCell(e.name, 241, 560, y, 20, hi);
    FormatThousands(buf, e.workersemployed);
    DrawCell(buf, 564, 621, y, 24, hi);
    FormatThousands(buf, e.materialsused);
    DrawCell(buf, 625, 713, y, 24, hi);
    if (!FormatTimeMs(buf, static_cast<uint32_t>(e.completiontime))) std::snprintf(buf, sizeof buf, "--:--");
    DrawCell(buf, 726, 815, y, 24, hi);
  };
  // A rank is shown only for a positive time; otherwise the cell stays empty.
  m_nEntryRank = m_bEntryShown && entry->completiontime > 0 && rank >= 1 ? rank : 0;
  if (m_bEntryShown) {
    buf[0] = 0;
    if (m_nEntryRank) std::snprintf(buf, sizeof buf, "%i", m_nEntryRank);
    const std::string shown = buf;
    drawRow(shown.c_str(), *entry, m_bTabsRemoved ? 223 : 263, true);
  }
  // The rank is just the starting row for the search; name and time must still match, so a rank
  // with no such row after it highlights nothing.
  m_nHighlighted = entry && table ? FindHighlightedRow(*table, *entry, rank) : 0;
  m_nRowsDrawn = 0;
  for (int i = 1; table && i <= kRows && i <= table->GetCount(); ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%i", i);
    drawRow(number, *table->GetEntry(i - 1), top + 21 * i, i == m_nHighlighted);
    ++m_nRowsDrawn;
  }
  display->CopyWorkToBack();
  m_Gui.Draw(false);
  if (bWipe)
    RevealNextScreen(kScoresWipeMs);
  else
    DrawSpritesAndFlip(false);
}

// A highlight shows only over a tab that is under the mouse and not already selected. Of the small
// ones just the three of the shown town qualify, so hovering tab 2 in town 3 shows k = 8.
void CScoresState::UpdateHighlights(int x, int y) {
  const int large = LargeTabAt(x, y), small = SmallTabAt(x, y);
  for (int i = 0; i < 6; ++i)
    if (m_pLarge[i]) m_pLarge[i]->SetHidden(!(large == i + 1 && large != m_nLargeTab));
  for (int k = 1; k <= 18; ++k) {
    if (!m_pSmall[k - 1]) continue;
    const int tab = (k - 1) % 3 + 1, town = (k - 1) / 3 + 1;
    m_pSmall[k - 1]->SetHidden(!(town == m_nLargeTab && small == tab && small != m_nSmallTab));
  }
}

bool CScoresState::OnMouseMove(WPARAM nKeys, int x, int y) {
  m_Gui.OnMouseMove(static_cast<DWORD>(nKeys), x, y);
  UpdateHighlights(x, y);
  return true;
}

bool CScoresState::OnLButtonDown(WPARAM nKeys, int x, int y) {
  if (m_Gui.OnLButtonDown(static_cast<DWORD>(nKeys), x, y)) return true;
  const int small = m_bTabsRemoved ? 0 : SmallTabAt(x, y), large = LargeTabAt(x, y);
  bool changed = false;
  if (small && small != m_nSmallTab) m_nSmallTab = small, changed = true;
  if (large && large != m_nLargeTab) m_nLargeTab = large, changed = true;
  if (changed) {
    DrawTable(false);
    // The tab just chosen is still under the mouse and must lose its highlight now, not at the
    // next mouse move.
    UpdateHighlights(x, y);
  }
  return true;
}

bool CScoresState::OnLButtonUp(WPARAM nKeys, int x, int y) {
  return m_Gui.OnLButtonUp(static_cast<DWORD>(nKeys), x, y);
}

bool CScoresState::OnCommand(int, int nId, LPARAM) {
  switch (nId) {
    case kCmdScoresMenu:
    case kCmdScoresEndless:
      Frame();
      Frame();
      GetGameStateMgr().SetState(nId == kCmdScoresMenu ? STATE_TITLE : STATE_ENDLESS, 0, 0, 0);
      return true;
    case kCmdScoresIgnored: return true;
    default: return false;
  }
}

bool CScoresState::OnKeyDown(WPARAM nKey, LPARAM) {
  const bool go = nKey == VK_ESCAPE || (!m_bEscOnly && (nKey == VK_RETURN || nKey == VK_SPACE));
  if (!go) return false;
  GetGameStateMgr().SetState(STATE_TITLE, 0, 0, 0);
  return true;
}

bool CScoresState::Frame() {
  m_Gui.Update();
  m_Gui.Draw(false);
  return CGameState::Frame();
}

bool CScoresState::OnResume(int) { return Redraw(false); }

// Returns false before Init has allowed drawing and once Term has begun. As a background for
// another state it skips the additional Flip at the end.
bool CScoresState::Redraw(bool bAsBackground) {
  if (!m_bDrawing) return false;
  DrawTable(false);
  if (!bAsBackground)
    if (CDisplay* display = Display()) display->Flip();
  return true;
}

// The title music plays on without a break when the next state is the title; Init likewise doesn't
// restart it.
bool CScoresState::OnLeave(int nNextType) {
  if (nNextType != STATE_TITLE && GetPlayingMusicTrack() == kMusicTrackTitle) StopMusic(3000);
  return CGameState::OnLeave(nNextType);
}

void CScoresState::Term() {
  // Cleared first, so that a Redraw during the teardown does nothing.
  m_bDrawing = false;
  // The sprites show this screen's pictures: they go before the pictures do.
  RemoveSpritesById(kHighlightId, true);
  for (int i = 0; i < m_nDecorations; ++i) RemoveSpriteBySerial(m_anDecorationSerials[i], true);
  m_nDecorations = 0;
  // The buttons' sprites too, at once: the next screen may draw before a
  // sprite update would end them.
  m_Gui.RemoveAll();
  if (CSpriteMgr* sprites = GetZuvEngine().GetSpriteMgr()) sprites->DeleteFlaggedSprites();
  CGameState::Term();
  for (auto& p : m_pLarge) p = nullptr;
  for (auto& p : m_pSmall) p = nullptr;
  Reset();
}

void AddScoresScriptQueries() {
  // "scores": the town and kind shown, the row highlighted, then one line a
  // row of the table as drawn. Nothing off the scores screen.
  AddScriptQuery("scores", [](const std::vector<std::string>&, std::vector<std::string>& lines) {
    auto* s = dynamic_cast<CScoresState*>(GetGameStateMgr().GetCurrentState());
    if (!s) return;
    lines.push_back("scores " + QueryField("town", s->GetLargeTab()) + " " + QueryField("tab", s->GetSmallTab()) + " " +
                    QueryField("rows", s->GetRowsDrawn()) + " " + QueryField("highlighted", s->GetHighlightedRow()) +
                    " " + QueryField("entry", s->IsEntryRowShown() ? 1 : 0) + " " +
                    QueryField("entryrank", s->GetEntryRank()));
    CHighScoreMgr* table = s->GetShownTable();
    // The table may have changed since it was drawn, so a missing entry ends the list.
    for (int i = 1; table && i <= s->GetRowsDrawn(); ++i) {
      const CHighScoreEntry* e = table->GetEntry(i - 1);
      if (!e) break;
      lines.push_back("row " + QueryField("rank", i) + " " + QueryField("name", std::string(e->name)) + " " +
                      QueryField("time", e->completiontime));
    }
  });
}
