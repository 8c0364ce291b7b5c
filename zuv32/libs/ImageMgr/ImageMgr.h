// The image manager: named sets of image frames filled from archive folders,
// restored or reloaded after the display lost its surfaces or changed mode,
// removed by name or prefix. A frame is a surface or a run-length frame with
// its hot spot and offset and draws itself for a drawable object; a picture
// with alpha keeps only its alpha bounding box in the surface.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zuv32/libs/ImageMgr/ImageLoaders.h"
#include "zuv32/libs/ImageMgr/RleFrame.h"
#include "zuv32/libs/Sprites/DrawObject.h"
#include "zuv32/libs/Sprites/FrameLink.h"

class CDirSurf;
class CDirectDrawMgr;
class CRezDir;
class CRezItem;
class CRezMgr;
class CQorLogSink;

constexpr int ENGINE_TYPE_IMAGE_FRAME = 10;
constexpr int ENGINE_TYPE_IMAGE_SET = 14;
constexpr int ENGINE_TYPE_IMAGE_MGR = 18;

// Engine flags the sets read (the engine root names them too).
constexpr DWORD IMAGE_ENGINE_FLAG_FIRST_FRAME_ONLY = 0x100;
constexpr DWORD IMAGE_ENGINE_FLAG_LOAD_ALL_FRAMES = 0x800;

// Draw flags beyond the sprite system's own.
constexpr DWORD DRAW_FLAG_OWN_BLT = 0x20;
constexpr DWORD DRAW_FLAG_EFFECTS = 0x40;
constexpr DWORD DRAW_FLAG_ADDITIVE = 0x100;
constexpr DWORD DRAW_FLAG_BLINK_VISIBLE = 0x10000000;
constexpr DWORD DRAW_FLAG_BLINK_HALF_HIDDEN = 0x20000000;
// Object flags the frames read.
constexpr DWORD OBJECT_FLAG_WORLD_COORDS = 0x40000;
constexpr DWORD OBJECT_FLAG_DIRECT_MODE = 0x8000000;

// Frame numbers above this are refused (well below the empty marker 99999).
constexpr int kMaxImageFrame = 9999;
constexpr int kImageSetEmptyFirst = 99999;

// A display page as the frames see it: the sprite system's page with its surface.
class CImagePage : public CSpritePage {
 public:
  virtual CDirSurf* GetPageSurface() const = 0;
  bool SetDrawClip(const RECT* pInclusive) override {
    m_bDrawClip = pInclusive != nullptr;
    if (pInclusive) m_rcDrawClip = *pInclusive;
    return true;
  }
  const RECT* GetDrawClip() const { return m_bDrawClip ? &m_rcDrawClip : nullptr; }
  CImagePage* AsImagePage() override { return this; }

 private:
  bool m_bDrawClip = false;
  RECT m_rcDrawClip = {};
};

// Module-wide: the transparent colour in the display's format (0 after Term)
// and the milliseconds of the current frame (blinking; they also add up to
// the frame time idle frames are measured by).
DWORD GetImageTransparentColor();
void SetImageFrameElapsed(int nMs);
// Image type id of an archive item type tag (0: not an image).
int ImageTypeFromItemType(uint32_t nItemType);
// The frame number: the decimal number from the name's first digit (0 without one).
long FrameNumberFromName(const char* sName);

class CImageFrame : public CEngineObject, public CSpriteFrame {
 public:
  CImageFrame() = default;
  ~CImageFrame() override;
  int GetType() const override { return ENGINE_TYPE_IMAGE_FRAME; }
  bool IsValid() const override { return m_nWidth > 0; }
  void Term() override;

  bool Create(int nWidth, int nHeight, bool bColorKey, bool bSysMem);
  bool LoadFromData(const void* pData, int nType, DWORD nSize, bool bColorKey, bool bSysMem);
  bool LoadFromItem(CRezItem* pItem, bool bColorKey);
  bool LoadFromFile(const char* sPath, bool bColorKey);
  void Clear();
  bool Restore(CRezItem* pItem, bool bColorKey);
  bool Reload(CRezItem* pItem, bool bColorKey);
  bool Draw(CDrawObject* pObject, CSpritePage* pPage) override;
  bool Place(CDrawObject* pObject, CSpritePage* pPage, SpriteDrawState& state, uint64_t& nKey, RECT& rcReach,
             bool& bVolatile, bool& bDrawDone) override;
  bool FlipVertical();
  void Mirror() {}
  void Rotate180() {
    FlipVertical();
    Mirror();
  }
  bool CopyFrom(CImageFrame* pOther);

  int GetWidth() const override { return m_nWidth; }
  int GetHeight() const override { return m_nHeight; }
  int GetHotX() const { return m_nHotX; }
  int GetHotY() const { return m_nHotY; }
  int GetOffsetX() const { return m_nOffsetX; }
  int GetOffsetY() const { return m_nOffsetY; }
  // The pixels of a frame loaded from an archive item are decoded the first
  // time one of these (or Draw, FlipVertical, CopyFrom) needs them.
  DWORD GetFastBltFlags() const { return Pixels()->m_dwFastBlt; }
  // The whole picture's surface, as big as the frame (a frame kept at its
  // alpha bounding box is made whole for good first: callers read or write
  // its pixels and its mask).
  CDirSurf* GetSurface();
  // For blits only: the surface to blit onto (a kept part is made whole; a
  // mask keeps the form it has, which blits read as it is).
  CDirSurf* GetSurfaceToBlitOn();
  // For blits only: the kept surface to blit the frame's rectangle rcSrc
  // from, rcSrc and its place rcDst mapped onto the kept part (null when
  // nothing of the part is in rcSrc: what lies outside it is transparent).
  CDirSurf* GetSurfaceToBlitFrom(RECT& rcDst, RECT& rcSrc);
  // The surface as kept (a picture with alpha: its alpha bounding box).
  CDirSurf* GetStoredSurface() const { return Pixels()->m_pSurface; }
  CRleFrame* GetRleFrame() const { return Pixels()->m_pRle.get(); }
  // Whether the pixels still wait for their first use.
  bool IsDeferred() const { return m_pItem != nullptr; }
  // Decodes a deferred frame's pixels now; false when they cannot be decoded
  // (the frame keeps its size and draws nothing).
  bool DecodeDeferred();
  // A frame decoded from its item that only Draw has used since, not drawn
  // for nIdleMs of frame time, gives its pixels back and waits again.
  bool ReleaseIfIdle(DWORD nIdleMs);
  // For a frame that may give its pixels back: how long it has not been
  // drawn and the bytes its pixels hold (false for any other frame).
  bool GetReleasable(DWORD& nIdleMs, size_t& nBytes) const;
  // For a caller that only read the pixels: a frame decoded from its item
  // gives them back now and decodes them again at its next use (false when
  // it has none to give).
  bool GiveBackPixels();

 private:
  void TakeSize(int w, int h);
  void TakeLoadedSize();
  bool MakeWhole();
  bool MapToPart(RECT& dst, RECT& src) const;
  bool DeferItem(CRezItem* pItem, int nType, bool bColorKey);
  bool DecodeItem(CRezItem* pItem, int nType, bool bColorKey);
  // The frame with its pixels, which from now on are the caller's to use
  // and so stay.
  CImageFrame* Pixels() const {
    auto* self = const_cast<CImageFrame*>(this);
    if (m_pItem) self->DecodeDeferred();
    self->m_pReleasable = nullptr;
    return self;
  }
  bool DrawTo(CDrawObject* pObject, CDirSurf* pPage, const RECT* pLimit);
  // The frame's top left corner on the page (x, y) and the part of the page it
  // covers (inclusive); false when nothing of it shows.
  bool PlaceOn(CDrawObject* pObject, const CDirSurf* pPage, int& x, int& y, RECT& dst) const;

  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nHotX = 0;
  int m_nHotY = 0;
  int m_nOffsetX = 0;
  int m_nOffsetY = 0;
  int m_nPartX = 0;  // where the kept surface lies in the frame
  int m_nPartY = 0;
  DWORD m_dwFastBlt = 0;
  CDirSurf* m_pSurface = nullptr;
  std::unique_ptr<CRleFrame> m_pRle;
  // A deferred frame: the item its pixels come from, with the colour key
  // asked for and the transparent colour of the load.
  CRezItem* m_pItem = nullptr;
  bool m_bItemColorKey = false;
  DWORD m_dwItemKeyColor = 0;
  // A decoded frame that may give its pixels back: its item, and when it was
  // last drawn (frame time).
  CRezItem* m_pReleasable = nullptr;
  DWORD m_nLastDrawnMs = 0;
  // The item the pixels held now were decoded from.
  CRezItem* m_pDecodedFrom = nullptr;
  // Whether the pixels were decoded (and given back) before.
  bool m_bDecodedBefore = false;
};

class CImageSet : public CEngineObject, public CSpriteFrameSet {
 public:
  CImageSet() = default;
  ~CImageSet() override;
  int GetType() const override { return ENGINE_TYPE_IMAGE_SET; }
  void Term() override;

  void SetName(const char* sName);
  const char* GetName() const { return m_sName.c_str(); }
  int AddFramesFromDir(CRezDir* pDir);
  CImageFrame* AddFrameOfSize(int nWidth, int nHeight, int nFrame, bool bColorKey);
  CImageFrame* AddFrameFromData(const void* pData, int nType, int nFrame, DWORD nSize);
  CImageFrame* AddFrameFromFile(const char* sPath, int nFrame, bool bColorKey);
  CImageFrame* AddFrameFromItem(CRezItem* pItem, int nFrame, bool bColorKey);
  CImageFrame* AddFrameFromDataEx(const void* pData, int nType, DWORD nSize, int nFrame, bool bColorKey, bool bSysMem);
  CImageFrame* LoadFrame(int nFrame, CRezMgr* pArchive, const char* sDirPath);
  int RestoreFrames(CRezDir* pDir);
  bool RestoreFrame(CRezItem* pItem, int nFrame, bool bColorKey);
  int ReloadFrames(CRezDir* pDir);
  bool ReloadFrame(CRezItem* pItem, int nFrame, bool bColorKey);
  CImageFrame* GetFrame(int nFrame) const;

  int GetFirst() const { return m_nFirst; }
  int GetLast() const { return m_nLast; }
  bool HasOnDemandFrames() const { return m_bOnDemand; }
  int GetFrameCount() const;
  int ReleaseIdleFrames(DWORD nIdleMs);
  void SetLog(CQorLogSink* pLog) { m_pLog = pLog; }

  // CSpriteFrameSet
  std::string GetSetName() const override { return m_sName; }
  int GetFirstIndex() const override { return m_nFirst; }
  int GetLastIndex() const override { return m_nLast; }
  CSpriteFrame* GetFrameAt(int nFrame) const override { return GetFrame(nFrame); }

 private:
  template <typename Load>
  CImageFrame* AddFrame(int nFrame, Load load);
  int WalkFrames(CRezDir* pDir, bool bReload);

  std::string m_sName;
  std::vector<std::unique_ptr<CImageFrame>> m_frames;  // by frame number, holes allowed
  int m_nFirst = kImageSetEmptyFirst;
  int m_nLast = 0;
  bool m_bOnDemand = false;
  CQorLogSink* m_pLog = nullptr;
};

class CImageMgr : public CEngineObject {
 public:
  CImageMgr() = default;
  ~CImageMgr() override;
  int GetType() const override { return ENGINE_TYPE_IMAGE_MGR; }
  bool Init() override;
  void Term() override;

  CImageFrame* AddFrameOfSize(int nWidth, int nHeight, const char* sSetName, int nFrame, bool bColorKey);
  CImageFrame* AddFrameOfSizeToSet(int nWidth, int nHeight, CImageSet* pSet, int nFrame, bool bColorKey);
  CImageFrame* AddFrameFromDataToSet(const void* pData, int nType, CImageSet* pSet, int nFrame, DWORD nSize);
  CImageFrame* AddFrameFromData(const void* pData, int nType, const char* sSetName, int nFrame, DWORD nSize);
  CImageFrame* AddFrameFromItemToSet(CRezItem* pItem, CImageSet* pSet, int nFrame, bool bColorKey);
  CImageFrame* AddFrameFromItem(CRezItem* pItem, const char* sSetName, int nFrame, bool bColorKey);
  CImageFrame* AddFrameFromFileToSet(const char* sPath, CImageSet* pSet, int nFrame, bool bColorKey);
  CImageFrame* AddFrameFromFile(const char* sPath, const char* sSetName, int nFrame, bool bColorKey);
  int AddImageSetsFromPath(CRezMgr* pArchive, const char* sPath);
  int AddImageSetsFromDir(CRezDir* pDir, const char* sPrefix, const char* sSeparator);
  CImageFrame* LoadFrame(const char* sSetName, int nFrame, CRezMgr* pArchive, const char* sDirPath);
  int RestoreImageSets(CRezDir* pDir, const char* sPrefix, const char* sSeparator);
  int ReloadImageSets(CRezDir* pDir, const char* sPrefix, const char* sSeparator);
  void DeleteImageSet(CImageSet* pSet);
  void DeleteImageSetByName(const char* sSetName);
  void RemoveAll();
  int RemoveImageSetsByPrefix(const char* sPrefix, const char* sSeparator);
  // Every set's frames that may give their pixels back and were not drawn
  // for nIdleMs of frame time do so; the number released.
  int ReleaseIdleFrames(DWORD nIdleMs);
  // While the frames that may give their pixels back hold more than
  // nBudgetBytes, the longest idle of them (idle for nIdleMs at least) do;
  // the number released.
  int ReleaseIdleFramesOver(size_t nBudgetBytes, DWORD nIdleMs);
  bool SetTransparentColor(int nRed, int nGreen, int nBlue);
  bool RegisterDecoder(CImageDecoder* pDecoder);

  CImageSet* FindSet(const char* sSetName) const;
  size_t GetSetCount() const { return m_sets.size(); }
  std::vector<std::string> GetSetNames() const;
  // Called after every folder walk (the engine's progress callback).
  void SetProgressCallback(void (*fn)(void*), void* pCtx) {
    m_pfnProgress = fn;
    m_pProgressCtx = pCtx;
  }
  void SetLog(CQorLogSink* pLog) { m_pLog = pLog; }

 private:
  CImageSet* FindOrMakeSet(const char* sSetName);
  int WalkSets(CRezDir* pDir, const char* sPrefix, const char* sSeparator, bool bReload);

  std::map<std::string, std::unique_ptr<CImageSet>> m_sets;
  void (*m_pfnProgress)(void*) = nullptr;
  void* m_pProgressCtx = nullptr;
  CQorLogSink* m_pLog = nullptr;
};
