/*
 * Queues single images and pixels and draws them in list order, so later entries cover earlier
 * ones. The Add methods give the list ownership and return a borrowed pointer, valid only until
 * Draw or Clear removes the item.
 */
#include "zuv32/libs/Sprites/DrawList.h"

bool CDrawPixelItem::Set(int x, int y, BYTE nColour) {
  m_nColour = nColour;
  m_nFramesLeft = 2;
  SetPosition(x, y);
  return true;
}

void CDrawPixelItem::DrawInto(CSpritePage* pPage) { pPage->PutColourByte(m_nX, m_nY, m_nColour); }

bool CDrawImageItem::Set(int x, int y, CSpriteFrame* pFrame, DWORD dwFlags) {
  if (!pFrame) return false;
  m_pFrame = pFrame;
  m_dwItemFlags = dwFlags;
  m_nFramesLeft = 2;
  SetPosition(x, y);
  return true;
}

void CDrawImageItem::DrawInto(CSpritePage* pPage) {
  if (m_pFrame) m_pFrame->Draw(this, pPage);
}

CDrawPixelItem* CDrawListMgr::AddPixel(int x, int y, BYTE nColour) {
  auto p = std::make_unique<CDrawPixelItem>();
  p->m_pEngine = m_pEngine;
  if (!p->Set(x, y, nColour)) return nullptr;
  CDrawPixelItem* pRet = p.get();
  m_Items.push_back(std::move(p));
  return pRet;
}

CDrawImageItem* CDrawListMgr::AddImage(int x, int y, CSpriteFrame* pFrame, DWORD dwFlags) {
  auto p = std::make_unique<CDrawImageItem>();
  p->m_pEngine = m_pEngine;
  // A refused item is freed here and never reaches the list.
  if (!p->Set(x, y, pFrame, dwFlags)) return nullptr;
  CDrawImageItem* pRet = p.get();
  // Items added at the head end up in reverse order: A, then B, gives B, A.
  if (dwFlags & DRAWLIST_FLAG_AT_HEAD)
    m_Items.push_front(std::move(p));
  else
    m_Items.push_back(std::move(p));
  return pRet;
}

CDrawImageItem* CDrawListMgr::AddImageFromSet(int x, int y, CSpriteFrameSet* pSet, int nFrame, DWORD dwFlags) {
  // A hole inside the range passes this test, but its null frame is then refused by Set.
  if (!pSet || nFrame < pSet->GetFirstIndex() || nFrame > pSet->GetLastIndex()) return nullptr;
  return AddImage(x, y, pSet->GetFrameAt(nFrame), dwFlags);
}

CDrawImageItem* CDrawListMgr::AddImageByName(int x, int y, const std::string& sSetName, int nFrame, DWORD dwFlags) {
  return AddImageFromSet(x, y, m_pEngine ? m_pEngine->FindFrameSet(sSetName) : nullptr, nFrame, dwFlags);
}

void CDrawListMgr::Draw(CSpritePage* pTargetPage, CSpritePage* pSecondPage) {
  for (auto it = m_Items.begin(); it != m_Items.end();) {
    CDrawItem* p = it->get();
    if (pTargetPage) p->DrawInto(pTargetPage);
    const bool bSecond =
        pSecondPage && pSecondPage->HasSurface() && !(pSecondPage->GetPageObjectFlags() & PAGE_FLAG_KEEPS_PICTURE);
    if (bSecond) p->DrawInto(pSecondPage);
    --p->m_nFramesLeft;
    // An item drawn on both pages is finished at once. Otherwise it lasts two calls: the count
    // goes from 2 to 1 and it stays, then to 0 and it is erased.
    if (bSecond || p->m_nFramesLeft <= 0)
      it = m_Items.erase(it);
    else
      ++it;
  }
}
