// Text runs drawn lately: the pixels a draw blended, in the order it blended
// them, so that the same draw onto a target of the same size blends exactly
// those pixels again without laying out or rasterising anything.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/wintypes.h"
#include "zuv32/libs/QorText/QorTextTarget.h"

struct QorTextRunPixel {
  uint16_t x, y;
  uint8_t t;       // weight
  uint8_t colour;  // index into the run's colours
};

struct QorTextRun {
  std::vector<QorTextRunPixel> pixels;
  std::vector<COLORREF> colours;
  // What the draw answered besides its pixels.
  int left = 0, top = 0, right = 0, bottom = 0;
  int lines = 0;
  bool overflow = false;
};

class CQorTextRunCache {
 public:
  // At most this many pixels kept in all (6 bytes each).
  static constexpr size_t kDefaultBudget = 48 * 1024;
  // A run of more pixels is not kept.
  static constexpr size_t kLargestRun = 16 * 1024;

  // The run kept under key (now the most recently used), or null.
  const QorTextRun* Find(const std::string& key);
  // Keeps a run, dropping the least recently used ones beyond the budget.
  void Add(const std::string& key, QorTextRun run);
  void Clear();
  size_t GetCount() const { return m_runs.size(); }
  size_t GetPixelCount() const { return m_nPixels; }
  void SetBudget(size_t nPixels);

 private:
  using Entry = std::pair<std::string, QorTextRun>;
  std::list<Entry> m_runs;  // most recent first
  std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
  size_t m_nPixels = 0;
  size_t m_nBudget = kDefaultBudget;
};

// Passes every pixel on to the target and writes it down.
class CQorTextRecordingTarget : public CQorTextTarget {
 public:
  explicit CQorTextRecordingTarget(CQorTextTarget* pTarget) : m_pTarget(pTarget) {}
  int GetWidth() const override { return m_pTarget->GetWidth(); }
  int GetHeight() const override { return m_pTarget->GetHeight(); }
  bool UsesGammaTable() const override { return m_pTarget->UsesGammaTable(); }
  void BlendPixel(int x, int y, COLORREF colour, int t) override;
  // False once the run grew too large (or a colour or place did not fit) to be kept.
  bool Keepable() const { return m_bKeep; }
  QorTextRun& Run() { return m_run; }

 private:
  CQorTextTarget* m_pTarget;
  QorTextRun m_run;
  bool m_bKeep = true;
};

// Blends a kept run's pixels onto the target, in their order.
void ReplayQorTextRun(const QorTextRun& run, CQorTextTarget* pTarget);
