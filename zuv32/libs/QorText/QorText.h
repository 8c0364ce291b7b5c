// TrueType text: the loaded fonts and the drawing of UTF-8 text into a
// rectangle, with wrapping, alignment, shadow, opacity, gamma and clipping.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "zuv32/libs/QorText/QorFontFace.h"
#include "zuv32/libs/QorText/QorTextRunCache.h"
#include "zuv32/libs/QorText/QorTextTarget.h"

class CQorInfo;
class CRezFileSource;
class CQorLogSink;
class CQorImage;
class CDirSurf;

// DrawText flags.
enum : DWORD {
  QORTEXT_ALIGN_TOP = 0x1,
  QORTEXT_ALIGN_BOTTOM = 0x2,
  QORTEXT_ALIGN_LEFT = 0x4,
  QORTEXT_ALIGN_RIGHT = 0x8,
  QORTEXT_NO_WRAP = 0x10,
  QORTEXT_WRAP_ANYWHERE = 0x20,
  QORTEXT_MEASURE = 0x40,
  QORTEXT_HINTED = 0x80,
  QORTEXT_SNAP_BOTTOM = 0x100,
  QORTEXT_SNAP_TOP = 0x200,
  QORTEXT_FONT_BOX_VERTICAL = 0x400,
  QORTEXT_CLIP = 0x800,
  QORTEXT_FACE_BOX_HORIZONTAL = 0x1000,
  QORTEXT_HARD_EDGES = 0x2000,
};

// Where system fonts ([font] blocks with system=true) are read from unless the
// settings name another folder.
#define QORTEXT_DEFAULT_SYSTEM_FONT_FOLDER "/usr/share/fonts/"

// Font flags.
enum : DWORD { QORTEXTFONT_WRAP_ON_CHARS = 0x1 };

struct CQorTextFont {
  std::string m_sName;
  std::unique_ptr<CQorFontFace> m_pFace;
  std::vector<BYTE> m_data;  // the font file's bytes while the face reads from memory (none from an archive)
  DWORD m_dwFlags = 0;
};

class CQorText {
 public:
  CQorText() = default;
  ~CQorText() { Term(); }
  CQorText(const CQorText&) = delete;
  CQorText& operator=(const CQorText&) = delete;

  bool Init(CQorInfo* pInfo, CRezFileSource* pRez, const char* sSystemFontFolder, bool bLoadFonts);
  void Term();
  bool IsInitialized() const { return m_bInitialized; }
  void SetLog(CQorLogSink* pLog) { m_pLog = pLog; }

  bool LoadFontsFromInfoFile(bool bDefault);
  CQorTextFont* LoadFont(const char* sFile, const char* sName, bool bSystem, int nIndex, bool bFromDisk, DWORD nFlags,
                         int nGamma);
  // Takes the font file's bytes (read elsewhere) and keeps them with the face.
  CQorTextFont* LoadFontFromMemory(std::vector<BYTE> data, const char* sName, int nIndex, DWORD nFlags, int nGamma);
  CQorTextFont* FindFont(const char* sName) const;
  CQorTextFont* GetDefaultFont() const { return m_pDefaultFont; }
  // Whether the font (the default one when it is not loaded) has a glyph of
  // its own for the code point, rather than the empty box.
  bool HasGlyph(const char* sFont, unsigned int nCodePoint) const;
  void SetDefaultFont(CQorTextFont* pFont) { m_pDefaultFont = pFont; }
  size_t GetFontCount() const { return m_fonts.size(); }
  const std::string& GetSystemFontFolder() const { return m_sSystemFontFolder; }

  // Any target may be null; with none the text is only laid out (and measured with 0x40).
  bool DrawText(CQorImage* pImage, HDC hDC, CDirSurf* pSurface, const char* sUtf8Text, int* pLeft, int* pTop,
                int* pRight, int* pBottom, const char* sFont, int nSizeX, int nSizeY, COLORREF colour, int nOpacity,
                int nShadowX, int nShadowY, COLORREF shadowColour, int nShadowOpacity, int nLineSpacing, DWORD dwFlags,
                int nExtra);
  bool DrawTextToTarget(CQorTextTarget* pTarget, const char* sUtf8Text, int* pLeft, int* pTop, int* pRight,
                        int* pBottom, const char* sFont, int nSizeX, int nSizeY, COLORREF colour, int nOpacity,
                        int nShadowX, int nShadowY, COLORREF shadowColour, int nShadowOpacity, int nLineSpacing,
                        DWORD dwFlags, int nExtra);
  // The text is the "val" of the [text] block whose "id" is sId.
  bool DrawTextById(CDirSurf* pSurface, const char* sId, int* pLeft, int* pTop, int* pRight, int* pBottom,
                    const char* sFont, int nSizeX, int nSizeY, COLORREF colour, int nOpacity, int nShadowX,
                    int nShadowY, COLORREF shadowColour, int nShadowOpacity, int nLineSpacing, DWORD dwFlags,
                    int nExtra);
  bool DrawTextByIdToImage(CQorImage* pImage, const char* sId, int* pLeft, int* pTop, int* pRight, int* pBottom,
                           const char* sFont, int nSizeX, int nSizeY, COLORREF colour, int nOpacity, int nShadowX,
                           int nShadowY, COLORREF shadowColour, int nShadowOpacity, int nLineSpacing, DWORD dwFlags,
                           int nExtra);
  const char* FindTextById(const char* sId) const;

  int GetLineCount() const { return m_nLines; }
  bool HasOverflow() const { return m_bOverflow; }
  CQorInfo* GetInfo() const { return m_pInfo; }
  // The runs drawn lately, drawn again from what they blended.
  CQorTextRunCache& GetRunCache() { return m_runCache; }

 private:
  bool ReadThroughFileSource(const char* sFile, std::vector<BYTE>& out) const;
  CQorTextFont* LoadFontFromArchive(const char* sFile, const char* sName, int nIndex, DWORD nFlags, int nGamma);
  CQorTextFont* AddFont(std::unique_ptr<CQorTextFont> font, const char* sName, DWORD nFlags);

  std::vector<std::unique_ptr<CQorTextFont>> m_fonts;  // load order
  CQorInfo* m_pInfo = nullptr;
  CRezFileSource* m_pRez = nullptr;
  CQorTextFont* m_pDefaultFont = nullptr;
  std::string m_sSystemFontFolder;
  int m_nLines = 0;
  bool m_bOverflow = false;
  bool m_bInitialized = false;
  CQorTextRunCache m_runCache;
  CQorLogSink* m_pLog = nullptr;
};

// The game's one text object.
CQorText& QorGetText();
