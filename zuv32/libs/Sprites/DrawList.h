// The engine's draw list: single images and pixels shown for one or two frames.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "zuv32/libs/Sprites/DrawObject.h"
#include "zuv32/libs/Sprites/FrameLink.h"

class CDrawItem : public CDrawObject {
 public:
  virtual void DrawInto(CSpritePage* pPage) = 0;
  int32_t m_nFramesLeft = 0;
};

class CDrawPixelItem : public CDrawItem {
 public:
  int GetType() const override { return ENGINE_TYPE_DRAW_PIXEL_ITEM; }
  bool Set(int x, int y, BYTE nColour);
  void DrawInto(CSpritePage* pPage) override;
  BYTE m_nColour = 0;
};

class CDrawImageItem : public CDrawItem {
 public:
  int GetType() const override { return ENGINE_TYPE_DRAW_IMAGE_ITEM; }
  bool IsValid() const override { return m_pFrame != nullptr; }
  bool Set(int x, int y, CSpriteFrame* pFrame, DWORD dwFlags);
  void DrawInto(CSpritePage* pPage) override;
  CSpriteFrame* m_pFrame = nullptr;  // not owned
  DWORD m_dwItemFlags = 0;
};

// A page with this engine flag keeps its picture between frames.
constexpr DWORD PAGE_FLAG_KEEPS_PICTURE = 0x20000;

// AddImage flag: put the item under everything already queued.
constexpr DWORD DRAWLIST_FLAG_AT_HEAD = 0x1;

class CDrawListMgr : public CEngineObject {
 public:
  CDrawListMgr() = default;
  ~CDrawListMgr() override { Clear(); }

  int GetType() const override { return ENGINE_TYPE_DRAW_LIST_MGR; }
  void Term() override { Clear(); }

  CDrawPixelItem* AddPixel(int x, int y, BYTE nColour);
  CDrawImageItem* AddImage(int x, int y, CSpriteFrame* pFrame, DWORD dwFlags);
  CDrawImageItem* AddImageFromSet(int x, int y, CSpriteFrameSet* pSet, int nFrame, DWORD dwFlags);
  CDrawImageItem* AddImageByName(int x, int y, const std::string& sSetName, int nFrame, DWORD dwFlags);
  void Draw(CSpritePage* pTargetPage, CSpritePage* pSecondPage);
  void Clear() { m_Items.clear(); }
  size_t GetCount() const { return m_Items.size(); }

 private:
  std::list<std::unique_ptr<CDrawItem>> m_Items;
};
