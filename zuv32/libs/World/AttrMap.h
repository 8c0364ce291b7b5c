// Attribute maps: a value per cell, with directional scans.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zuv32/libs/World/WorldData.h"

class CAttrMap {
 public:
  virtual ~CAttrMap() = default;
  // Takes the record at nOffset; false for a bad record.
  virtual bool InitFromRecord(const CWorldBytes& data, uint64_t nOffset) = 0;
  virtual void FreeData() {}
  virtual int GetValue(int x, int y) const = 0;
  virtual uint64_t GetRecordSize() const = 0;
  // The first cell after (x, y) whose value differs from the start cell's: its
  // coordinate along the scan and its value. False when the edge comes first.
  virtual bool ScanLeft(int x, int y, int& nAt, int& nValue) const;
  virtual bool ScanLeftFor(int x, int y, int nValue, int& nAt) const;
  virtual bool ScanUp(int x, int y, int& nAt, int& nValue) const;
  virtual bool ScanUpFor(int x, int y, int nValue, int& nAt) const;
  virtual bool ScanRight(int x, int y, int& nAt, int& nValue) const;
  virtual bool ScanRightFor(int x, int y, int nValue, int& nAt) const;
  virtual bool ScanDown(int x, int y, int& nAt, int& nValue) const;
  virtual bool ScanDownFor(int x, int y, int nValue, int& nAt) const;

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight; }

  // Makes the map of the record's type; null for an unknown type or a bad record.
  static std::unique_ptr<CAttrMap> FromRecord(const CWorldBytes& data, uint64_t nOffset);

 protected:
  // Walks from (x, y) by (dx, dy) to the first cell that differs from the
  // start (bFor false) or holds nWanted (bFor true).
  bool Walk(int x, int y, int dx, int dy, bool bFor, int nWanted, int& nAt, int& nValue) const;
  // Where the walk may jump to next after position nPos along the axis; the
  // default steps one cell.
  virtual int NextCandidate(int nPos, int nStep, bool bHorizontal, int nOther) const;

  int m_nWidth = 0;
  int m_nHeight = 0;
};

class CAttrMapUniform : public CAttrMap {
 public:
  bool InitFromRecord(const CWorldBytes& data, uint64_t nOffset) override;
  int GetValue(int, int) const override { return m_nValue; }
  uint64_t GetRecordSize() const override { return 20; }
  bool ScanLeft(int, int, int& nAt, int&) const override { return (nAt = 0), false; }
  bool ScanLeftFor(int, int, int, int& nAt) const override { return (nAt = 0), false; }
  bool ScanUp(int, int, int& nAt, int&) const override { return (nAt = 0), false; }
  bool ScanUpFor(int, int, int, int& nAt) const override { return (nAt = 0), false; }
  bool ScanRight(int, int, int& nAt, int&) const override { return (nAt = m_nWidth - 1), false; }
  bool ScanRightFor(int, int, int, int& nAt) const override { return (nAt = m_nWidth - 1), false; }
  bool ScanDown(int, int, int& nAt, int&) const override { return (nAt = m_nHeight - 1), false; }
  bool ScanDownFor(int, int, int, int& nAt) const override { return (nAt = m_nHeight - 1), false; }
  int m_nValue = 0;
};

class CAttrMapRect : public CAttrMap {
 public:
  bool InitFromRecord(const CWorldBytes& data, uint64_t nOffset) override;
  int GetValue(int x, int y) const override;
  uint64_t GetRecordSize() const override { return 40; }
  int m_nOutside = 0, m_nInside = 0;
  int m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;

 protected:
  int NextCandidate(int nPos, int nStep, bool bHorizontal, int nOther) const override;
};

class CAttrMapGrid : public CAttrMap {
 public:
  bool InitFromRecord(const CWorldBytes& data, uint64_t nOffset) override;
  void FreeData() override { m_Cells.clear(); }
  int GetValue(int x, int y) const override;
  uint64_t GetRecordSize() const override { return 16 + uint64_t(m_nWidth) * uint64_t(m_nHeight); }
  int m_nShift = 0;
  std::vector<uint8_t> m_Cells;
};
