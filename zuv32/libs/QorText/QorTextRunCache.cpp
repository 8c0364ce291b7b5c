/*
 * Keeps recorded pixel runs in a list ordered by last use, beside a map from key to list position
 * and a running pixel total. CQorTextRecordingTarget fills a run while a draw goes ahead, Add can
 * then store it, and Find hands it back for ReplayQorTextRun. List, map and total have to change
 * together.
 */
#include "zuv32/libs/QorText/QorTextRunCache.h"

const QorTextRun* CQorTextRunCache::Find(const std::string& key) {
  auto it = m_index.find(key);
  if (it == m_index.end()) return nullptr;
  // Splicing relinks the node without copying it, so the iterator held in m_index stays valid.
  m_runs.splice(m_runs.begin(), m_runs, it->second);
  return &it->second->second;
}

void CQorTextRunCache::Add(const std::string& key, QorTextRun run) {
  if (run.pixels.size() > kLargestRun || run.pixels.size() > m_nBudget) return;
  if (auto it = m_index.find(key); it != m_index.end()) {
    m_nPixels -= it->second->second.pixels.size();
    m_runs.erase(it->second);
    m_index.erase(it);
  }
  run.pixels.shrink_to_fit();
  m_nPixels += run.pixels.size();
  m_runs.emplace_front(key, std::move(run));
  m_index[key] = m_runs.begin();
  // The new run alone fits the budget, so dropping from the back stops before reaching it.
  while (m_nPixels > m_nBudget && !m_runs.empty()) {
    m_nPixels -= m_runs.back().second.pixels.size();
    m_index.erase(m_runs.back().first);
    m_runs.pop_back();
  }
}

void CQorTextRunCache::Clear() {
  m_runs.clear();
  m_index.clear();
  m_nPixels = 0;
}

void CQorTextRunCache::SetBudget(size_t nPixels) {
  m_nBudget = nPixels;
  Clear();
}

void CQorTextRecordingTarget::BlendPixel(int x, int y, COLORREF colour, int t) {
  m_pTarget->BlendPixel(x, y, colour, t);
  if (!m_bKeep) return;
  if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF || t < 0 || t > 255 ||
      m_run.pixels.size() >= CQorTextRunCache::kLargestRun) {
    m_bKeep = false;
    m_run.pixels.clear();
    return;
  }
  size_t c = 0;
  while (c < m_run.colours.size() && m_run.colours[c] != colour) ++c;
  if (c == m_run.colours.size()) {
    // Index 255 is the last that fits uint8_t, so a 257th colour ends the recording.
    if (c > 0xFF) {
      m_bKeep = false;
      return;
    }
    m_run.colours.push_back(colour);
  }
  m_run.pixels.push_back({uint16_t(x), uint16_t(y), uint8_t(t), uint8_t(c)});
}

void ReplayQorTextRun(const QorTextRun& run, CQorTextTarget* pTarget) {
  for (const QorTextRunPixel& p : run.pixels) pTarget->BlendPixel(p.x, p.y, run.colours[p.colour], p.t);
}
