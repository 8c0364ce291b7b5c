// SCORES: one table of 20 rows; six large tabs choose the casual town and
// three small tabs the kind (local, daily, all-time). The entry of the game
// just finished is shown above the table and highlighted in it.
#pragma once

#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameState.h"
#include "zuv32/libs/QorGui/QorGui.h"

class CHighScoreEntry;
class CHighScoreMgr;
class CSprite;

// The screen wipe that shows the table at the screen's start.
constexpr int kScoresWipeMs = 650;

enum ScoresCommand : int {
  kCmdScoresEndless = kCmdScoresCasual,
};

class CScoresState : public CGameState {
 public:
  static constexpr int kRows = 20;
  static constexpr int kHighlightId = 202;
  static constexpr int kTabMargin = 2;

  bool Init(int nType, int a, int b, int c) override;
  void Term() override;
  bool Frame() override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
  bool OnMouseMove(WPARAM nKeys, int x, int y) override;
  bool OnLButtonDown(WPARAM nKeys, int x, int y) override;
  bool OnLButtonUp(WPARAM nKeys, int x, int y) override;
  bool OnResume(int nClosedType) override;
  bool OnLeave(int nNextType) override;
  bool Redraw(bool bAsBackground) override;
  const CQorGuiMgr* GetControlList() const override { return &m_Gui; }

  void DrawTable(bool bWipe);

  // 1..6 or 0 / 1..3 or 0 for a screen point.
  static int LargeTabAt(int x, int y);
  static int SmallTabAt(int x, int y);
  // The small tab the screen opens on.
  static int ChooseSmallTab(bool bTabsRemoved, int nDailyRank, int nAlltimeRank, bool bTown1Empty);
  // 1..20: the first of the first 20 rows with the entry's game GUID; 0 when none.
  static int FindLocalRow(CHighScoreMgr& table, const CHighScoreEntry& entry);
  // 1..20: the first row at or after the rank whose name and time equal the
  // entry's; 0 when none (or the rank is unknown).
  static int FindHighlightedRow(CHighScoreMgr& table, const CHighScoreEntry& entry, int nRank);

  int GetSmallTab() const { return m_nSmallTab; }
  int GetLargeTab() const { return m_nLargeTab; }
  // What the last DrawTable showed: the table, row 0 shown, the highlighted row (0 = none).
  CHighScoreMgr* GetShownTable() const { return m_pShownTable; }
  bool IsEntryRowShown() const { return m_bEntryShown; }
  // The rank row 0 shows (0 = an empty cell).
  int GetEntryRank() const { return m_nEntryRank; }
  int GetHighlightedRow() const { return m_nHighlighted; }
  int GetRowsDrawn() const { return m_nRowsDrawn; }
  CSprite* GetLargeHighlight(int nTab) const { return m_pLarge[nTab - 1]; }
  CSprite* GetSmallHighlight(int k) const { return m_pSmall[k - 1]; }

 private:
  void UpdateHighlights(int x, int y);
  void MakeMenuButton();
  void DrawCell(const char* sText, int nLeft, int nRight, int y, DWORD nAlign, bool bHighlight);

  int m_nSmallTab = 1;
  int m_nLargeTab = 1;
  int m_nPlayedLevel = 1;
  bool m_bEscOnly = false;
  bool m_bTabsRemoved = false;
  CQorGuiMgr m_Gui;
  CSprite* m_pLarge[6] = {};
  CSprite* m_pSmall[18] = {};
  static constexpr int kDecorations = 5;  // the logo and four clouds
  int32_t m_anDecorationSerials[kDecorations] = {};
  int m_nDecorations = 0;
  CHighScoreMgr* m_pShownTable = nullptr;
  bool m_bEntryShown = false;
  int m_nEntryRank = 0;
  int m_nHighlighted = 0;
  int m_nRowsDrawn = 0;
  bool m_bDrawing = false;
};

// The scores screen's answer to a headless script's query ("scores").
void AddScoresScriptQueries();
