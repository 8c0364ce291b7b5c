/*
 * Holds 256 colours twice, as a DirectDraw palette and as an array in memory. The loaders for
 * files, resources and raw bytes differ in where they find the colours and in their byte order,
 * and they all end in CreateFromEntries, which replaces what was held. Later changes go through
 * SetEntries, which updates the array first and then passes that part of it to DirectDraw.
 */
#include "zuv32/libs/DDrawMgr/DIRPAL.h"

#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "platform/core/resources.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/Util/QorStrings.h"

namespace {

const char kFile[] = "DIRPAL.cpp";

// Keeps the dot, as in ".BMP"; a path without one gives an empty string, which sends
// CreateFromFile to the resources.
std::string UpperExtension(const char* sPath) {
  const char* dot = std::strrchr(sPath, '.');
  return QorUpperAscii(dot ? dot : "");
}

// The display's reserved colours: the first ten and the last ten entries.
const BYTE kSystemColours[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},     {128, 0, 128},   {0, 128, 128},
    {192, 192, 192}, {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
    {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

}  // namespace

CDirPal::~CDirPal() { Release(); }

bool CDirPal::CreateFromEntries(IDirectDraw2* pDD, const PALETTEENTRY* pEntries, DWORD nCaps) {
  if (!pDD || !pEntries) return false;
  // Follows the argument checks, so a null argument leaves the current palette alone. The array is
  // freed here, so pEntries must not point into this object's own entries.
  Release();
  m_pEntries = new (std::nothrow) PALETTEENTRY[256];
  m_pSecond = new (std::nothrow) PALETTEENTRY[256];
  if (!m_pEntries || !m_pSecond) {
    Release();
    return false;
  }
  std::memcpy(m_pEntries, pEntries, 256 * sizeof(PALETTEENTRY));
  std::memset(m_pSecond, 0, 256 * sizeof(PALETTEENTRY));
  HRESULT hr = pDD->CreatePalette(nCaps, m_pEntries, &m_pPalette, nullptr);
  if (FAILED(hr)) {
    DDREPORT(kFile, 96, hr);
    m_pPalette = nullptr;
    Release();
    return false;
  }
  return true;
}

bool CDirPal::CreateFromRGB(IDirectDraw2* pDD, const BYTE* pRGB, DWORD nCaps) {
  if (!pRGB) return false;
  PALETTEENTRY e[256];
  for (int i = 0; i < 256; ++i) e[i] = {pRGB[i * 3], pRGB[i * 3 + 1], pRGB[i * 3 + 2], 0};
  return CreateFromEntries(pDD, e, nCaps);
}

bool CDirPal::CreateFromMemory(IDirectDraw2* pDD, const void* pData, DWORD nLength, DWORD nCaps) {
  if (!pData || nLength < 768) return false;
  // Takes the last 768 bytes, 256 colours of three bytes: a block of 1000 bytes is read from
  // offset 232.
  return CreateFromRGB(pDD, static_cast<const BYTE*>(pData) + (nLength - 768), nCaps);
}

bool CDirPal::CreateFromFile(IDirectDraw2* pDD, const char* sPath, DWORD nCaps) {
  if (!sPath) return false;
  std::string ext = UpperExtension(sPath);
  std::vector<BYTE> data;
  if (ext == ".BMP") {
    // A bitmap's colour table follows 54 bytes of headers and has four bytes per colour, stored
    // blue, green, red.
    if (!ReadSurfaceFile(sPath, data) || data.size() < 54 + 1024) return false;
    PALETTEENTRY e[256];
    const BYTE* p = data.data() + 54;
    for (int i = 0; i < 256; ++i) e[i] = {p[i * 4 + 2], p[i * 4 + 1], p[i * 4], 0};
    return CreateFromEntries(pDD, e, nCaps);
  }
  if (ext == ".PCX") {
    if (!ReadSurfaceFile(sPath, data) || data.size() < 768) return false;
    // A PCX file has its palette at the very end, while a PAL file is read from its start.
    return CreateFromRGB(pDD, data.data() + data.size() - 768, nCaps);
  }
  if (ext == ".PAL") {
    if (!ReadSurfaceFile(sPath, data) || data.size() < 768) return false;
    return CreateFromRGB(pDD, data.data(), nCaps);
  }
  // With any other extension the path is taken as the name of a PALETTE resource.
  HRSRC res = FindResource(nullptr, sPath, "PALETTE");
  if (!res || SizeofResource(nullptr, res) < 768) return false;
  const void* p = LockResource(LoadResource(nullptr, res));
  if (!p) return false;
  return CreateFromRGB(pDD, static_cast<const BYTE*>(p), nCaps);
}

bool CDirPal::MergeSystemColours() {
  if (!m_pEntries) return false;
  const int nReserved = 20;
  for (int i = 0; i < nReserved / 2; ++i) {
    const BYTE* lo = kSystemColours[i];
    const BYTE* hi = kSystemColours[nReserved / 2 + i];
    m_pEntries[i] = {lo[0], lo[1], lo[2], 0};
    // The second ten colours go to entries 246 to 255.
    m_pEntries[256 - nReserved / 2 + i] = {hi[0], hi[1], hi[2], 0};
  }
  return SetEntries(0, 256, m_pEntries);
}

bool CDirPal::SetEntries(int nStart, int nCount, const PALETTEENTRY* pEntries) {
  // The range must end within the 256 entries: start 250 with count 6 passes, count 7 doesn't.
  if (!m_pPalette || !m_pEntries || !pEntries || nStart < 0 || nCount < 0 || nStart + nCount > 256) return false;
  // MergeSystemColours passes the array itself, already changed, so there is nothing to move.
  if (pEntries != m_pEntries + nStart) std::memmove(m_pEntries + nStart, pEntries, nCount * sizeof(PALETTEENTRY));
  // Waits for the vertical blank so the colours don't change in the middle of a drawn frame;
  // without a current manager or its DirectDraw object the wait is skipped.
  if (CDirectDrawMgr* mgr = CDirectDrawMgr::GetCurrent())
    if (mgr->GetDirectDraw()) mgr->GetDirectDraw()->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
  HRESULT hr = m_pPalette->SetEntries(0, static_cast<DWORD>(nStart), static_cast<DWORD>(nCount), m_pEntries + nStart);
  if (FAILED(hr)) {
    DDREPORT(kFile, 212, hr);
    return false;
  }
  return true;
}

// Clears the pointers, so it can be called on an empty or half-created palette and again from the
// destructor.
void CDirPal::Release() {
  if (m_pPalette) {
    m_pPalette->Release();
    m_pPalette = nullptr;
  }
  delete[] m_pEntries;
  delete[] m_pSecond;
  m_pEntries = m_pSecond = nullptr;
  m_nFlags = 0;
}
