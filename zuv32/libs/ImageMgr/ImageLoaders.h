// Image file loaders of the off-screen surfaces: BMP, PCX and PID by our own
// code, JPEG, PNG, JPEG-2000 and TGA through the imaging kit, the plug-in
// decoder type and already decoded kit images. Every loader is bounded by
// the data's size and refuses bad data without touching the surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/imagekit/QorImage.h"

class CDirectDrawMgr;
class COffscreenSurf;

// Whether PNG alpha channels are kept (the game turns it on at start-up).
extern bool PngAlphaEnabled;

// The plug-in decoder (image type 9): fills a kit image from the data.
class CImageDecoder {
 public:
  virtual ~CImageDecoder() = default;
  virtual bool Decode(CQorImage& image, const void* pData, DWORD nSize) = 0;
  // The size Decode would give, when the data tells it without decoding;
  // false when only the decode can tell.
  virtual bool PeekSize(const void* /*pData*/, DWORD /*nSize*/, int* /*pWidth*/, int* /*pHeight*/) { return false; }
  uint32_t m_nType = 0;  // archive item type tag
  char m_sExt[5] = {};   // at most 4 characters, e.g. "QXM"
};
void SetImageLoaderDecoder(CImageDecoder* pDecoder);
CImageDecoder* GetImageLoaderDecoder();

// The display's palette for 8-bit displays (null when there is none).
void SetImageLoaderPalette(const PALETTEENTRY* pEntries);
const PALETTEENTRY* GetImageLoaderPalette();

// PID header fields (little-endian, 32-byte header).
constexpr DWORD PID_FLAG_COLORKEY = 0x01;
constexpr DWORD PID_FLAG_NOT_SYSMEM = 0x02;
constexpr DWORD PID_FLAG_SYSMEM = 0x04;
constexpr DWORD PID_FLAG_RLE_FRAME = 0x20;
constexpr DWORD PID_FLAG_RLE_MODE2 = 0x40;
constexpr DWORD PID_FLAG_PALETTE = 0x80;
constexpr DWORD PID_FLAG_KEY_BYTE = 0x100;
constexpr DWORD PID_FLAG_KEEP_INDICES = 0x200;
constexpr size_t kPidHeaderSize = 32;
constexpr size_t kPidPaletteSize = 768;

struct PidHeader {
  DWORD nFlags = 0;
  int nWidth = 0;
  int nHeight = 0;
  int nOffsetX = 0;  // signed 32-bit at 16
  int nOffsetY = 0;  // signed 32-bit at 20
  int nKeyByte = 0;  // byte at 24
  const uint8_t* pRle = nullptr;
  size_t nRleSize = 0;
  const uint8_t* pPalette = nullptr;  // 768 bytes red, green, blue, or null
};
// The header, the run data and the palette of a PID; false when the header
// lies (sizes out of range, a palette flag without room for header and palette).
bool ParsePidHeader(const void* pData, size_t nSize, PidHeader* pHeader);

// What a picture's header tells before its pixels are decoded.
struct ImageHeaderInfo {
  int nWidth = 0;
  int nHeight = 0;
  bool bHotSpot = false;  // a PNG's oFFs before its picture data: the hot spot is minus the offset
  int nHotX = 0;
  int nHotY = 0;
};
// Copies nCount bytes from nPos into pOut; false when they do not lie inside the data.
using ImageByteReader = bool (*)(void* pCtx, size_t nPos, size_t nCount, uint8_t* pOut);
// The size of a PNG (IHDR; its chunks must reach IEND within the data, with
// picture data among them; the hot spot as above) or a JPEG (its frame
// header) read through the reader; false for any other type or a header
// that is not sound. Only the chunk and segment headers are read.
bool ReadImageHeader(int nType, size_t nSize, ImageByteReader read, void* pCtx, ImageHeaderInfo* pOut);
// The same over bytes in memory.
bool ReadImageHeader(int nType, const void* pData, size_t nSize, ImageHeaderInfo* pOut);

// A picture in neutral form before it goes into a surface: rows top-down,
// 8-bit indices (with a palette) or red, green, blue triples.
struct LoadedPixels {
  int nWidth = 0;
  int nHeight = 0;
  int nDepth = 0;  // 8 or 24
  std::vector<uint8_t> pixels;
  bool bHasPalette = false;
  PALETTEENTRY palette[256] = {};
  std::vector<uint8_t> alpha;  // top-down mask or empty
};

// PCX run-length rows: each coded row holds the width rounded up to even
// bytes per plane (the pad byte is dropped); a run may go on into the next
// row. Writes planes x width x height bytes, planes interleaved per pixel in
// the order given (plane 0 first). False when the data runs out.
bool DecodeRleRows(const uint8_t* pSrc, size_t nSrc, int nWidth, int nHeight, int nPlanes, uint8_t* pDst);

bool DecodeBmpPixels(const void* pData, size_t nSize, LoadedPixels* pOut);
bool DecodePcxPixels(const void* pData, size_t nSize, LoadedPixels* pOut);
// Without a palette in the file the pixels stay indices without a palette.
bool DecodePidPixels(const void* pData, size_t nSize, LoadedPixels* pOut);
// A 24-bit kit image (bottom-up) to neutral form; alpha kept when asked.
bool KitImageToPixels(const CQorImage& image, bool bKeepAlpha, LoadedPixels* pOut);

// The pixels in a surface's format, rows top-down, width x bytes per pixel
// each; an 8-bit surface takes indices straight or the nearest entries of
// the display palette. False for a depth or palette it cannot serve.
bool ConvertPixels(const LoadedPixels& px, int nSurfaceDepth, const PALETTEENTRY* pDisplayPalette,
                   std::vector<uint8_t>* pOut);

// The surface loaders (registered with the surfaces by RegisterImageLoaders).
// A picture decoded by the image kit, converted into the surface in one pass
// (alpha plane kept as the mask with bKeepAlpha).
bool LoadKitImageIntoSurface(COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const CQorImage& img, bool bKeepAlpha,
                             bool bCreate, DWORD nCaps);
bool LoadImageIntoSurface(COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const LoadedPixels& px, bool bCreate,
                          DWORD nCaps);
bool CreateSurfaceFromImageData(int nType, COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const void* pData, DWORD nSize,
                                DWORD nCaps, LONG nColorKey);
bool ReloadSurfaceFromImageData(int nType, COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const void* pData, DWORD nSize,
                                LONG nColorKey);
// File forms: the whole file read, then the memory form.
bool CreateSurfaceFromImageFile(int nType, COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const char* sPath, DWORD nCaps,
                                LONG nColorKey);
bool ReloadSurfaceFromImageFile(int nType, COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const char* sPath,
                                LONG nColorKey);
// An 8-bit RT_BITMAP resource of the executable.
bool CreateSurfaceFromBitmapResource(COffscreenSurf* pSurf, CDirectDrawMgr* pMgr, const char* sName, DWORD nCaps);
// Installs the loaders of types 1, 2, 4 to 10 and the bitmap resource loader with the surfaces.
void RegisterImageLoaders();

// Reads a whole file; false when it cannot be opened, is empty or reads short.
bool ReadImageFile(const char* sPath, std::vector<uint8_t>* pOut);
