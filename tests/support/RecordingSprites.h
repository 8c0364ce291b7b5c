// Recording stand-ins for frames, sets and pages.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zuv32/libs/Sprites/DrawObject.h"
#include "zuv32/libs/Sprites/FrameLink.h"
#include "zuv32/libs/Sprites/Logic.h"

// One visible draw onto a recording page. x and y are the object's own position, before its offset
// and the frame's half size are applied; the shifted corner goes to the object's m_DrawState
// instead.
struct DrawRecord {
  int nFrameTag;
  int x, y;
  // Borrowed from the caller of Draw, so it may be followed only while that object lives.
  const CDrawObject* pObject;
  DWORD dwDrawFlags;
};

class CRecordingPage : public CSpritePage {
 public:
  bool HasSurface() const override { return bSurface; }
  DWORD GetPageObjectFlags() const override { return dwFlags; }
  void PutColourByte(int x, int y, BYTE c) override { Pixels.push_back({x, y, c}); }
  // Moves no pixels and ignores the source page; true lets the caller carry on as after a real
  // copy.
  bool CopyRect(CSpritePage*, const RECT& rc) override {
    Copies.push_back(rc);
    return true;
  }
  struct Pixel {
    int x, y;
    BYTE c;
  };
  bool bSurface = true;
  DWORD dwFlags = 0;
  std::vector<DrawRecord> Draws;
  std::vector<Pixel> Pixels;
  std::vector<RECT> Copies;
};

// A frame of a given size, hot spot at its centre; records draws on recording pages.
class CRecordingFrame : public CSpriteFrame {
 public:
  CRecordingFrame(int nTag, int w, int h) : m_nTag(nTag), m_nW(w), m_nH(h) {}
  int GetWidth() const override { return m_nW; }
  int GetHeight() const override { return m_nH; }
  // A hidden object gets drawn = -1, keeps the rest of its old draw state and leaves no record.
  bool Draw(CDrawObject* p, CSpritePage* pPage) override {
    if (p->IsHidden()) {
      p->m_DrawState.drawn = -1;
      return false;
    }
    // The hot spot is the integer half of the size: an 8 x 8 frame for an object at (100, 50) with
    // no offset starts at (96, 46).
    const int x = p->m_nX + p->m_nOffsetX - m_nW / 2, y = p->m_nY + p->m_nOffsetY - m_nH / 2;
    p->m_DrawState.x = x;
    p->m_DrawState.y = y;
    // Right and bottom are inclusive, so that frame ends at (103, 53) while width and height stay
    // 8.
    p->m_DrawState.rc = {x, y, x + m_nW - 1, y + m_nH - 1};
    p->m_DrawState.width = m_nW;
    p->m_DrawState.height = m_nH;
    p->m_DrawState.drawn = 0;
    // A null page or one of another class still has the draw state filled in, but nothing is
    // recorded.
    if (auto* r = dynamic_cast<CRecordingPage*>(pPage))
      r->Draws.push_back({m_nTag, p->m_nX, p->m_nY, p, p->m_dwDrawFlags});
    return true;
  }
  int m_nTag, m_nW, m_nH;
};

class CRecordingSet : public CSpriteFrameSet {
 public:
  CRecordingSet(std::string sName, int nFirst, int nLast, int w = 8, int h = 8) : m_sName(std::move(sName)) {
    // Each frame's tag is its index, which is how a DrawRecord tells which frame was drawn. With
    // nFirst above nLast the set is empty.
    for (int i = nFirst; i <= nLast; ++i) m_Frames[i] = std::make_unique<CRecordingFrame>(i, w, h);
    m_nFirst = nFirst;
    m_nLast = nLast;
  }
  std::string GetSetName() const override { return m_sName; }
  int GetFirstIndex() const override { return m_nFirst; }
  int GetLastIndex() const override { return m_nLast; }
  CSpriteFrame* GetFrameAt(int n) const override {
    auto it = m_Frames.find(n);
    return it == m_Frames.end() ? nullptr : it->second.get();
  }
  // Throws std::out_of_range for a missing index, where GetFrameAt returns null.
  CRecordingFrame* Frame(int n) { return m_Frames.at(n).get(); }
  std::string m_sName;
  int m_nFirst, m_nLast;
  std::map<int, std::unique_ptr<CRecordingFrame>> m_Frames;
};

// An engine with a table of sets.
class CTestLinks : public CEngineLinks {
 public:
  CSpriteFrameSet* FindFrameSet(const std::string& s) const override {
    auto it = Sets.find(s);
    return it == Sets.end() ? nullptr : it->second.get();
  }
  void* FindSoundObject(const std::string& s) const override {
    // The address of the map's value serves as the sound object; std::map keeps it valid until
    // that entry is erased.
    return Sounds.count(s) ? const_cast<int*>(&Sounds.at(s)) : nullptr;
  }
  CRecordingSet* AddSet(const std::string& s, int nFirst, int nLast, int w = 8, int h = 8) {
    // Adding a name again destroys the earlier set, so pointers to it or its frames must not be
    // kept.
    Sets[s] = std::make_unique<CRecordingSet>(s, nFirst, nLast, w, h);
    return Sets[s].get();
  }
  std::map<std::string, std::unique_ptr<CRecordingSet>> Sets;
  std::map<std::string, int> Sounds;
};
