// QXM packed-image scripts: a small text script builds one picture at load
// time from other pictures of the archives, fills, recolours, masks,
// resamples and rotates it, and writes localised text into it.
#pragma once

#include "platform/core/wintypes.h"
#include "zuv32/libs/ImageMgr/ImageLoaders.h"

class CQorImage;
class CQorText;
class CRezFileSource;

// Alpha channels of loaded pictures are used and kept only while this is on
// (the game switches it on at start-up).
extern bool QxmAlphaEnabled;

// Results of RunQxmScript below 0.
enum : int {
  QXM_ERR_HEADER = -1,      // no script, too short, not "QXM ", or nothing after the header line
  QXM_ERR_VERSION = -2,     // not version "1.0"
  QXM_ERR_START_LATE = -3,  // startsize or startimage after the first command
  QXM_ERR_NO_START = -4,    // the first command is neither startsize nor startimage
  QXM_ERR_STARTSIZE = -5,   // startsize failed
  QXM_ERR_STARTIMAGE = -6,  // startimage failed
  QXM_ERR_UNKNOWN_COMMAND = -7,
};

// Script longest line; the rest of a longer line is read as the next line.
constexpr int kQxmMaxLine = 1023;
// Named pictures up to this size share one read buffer.
constexpr int kQxmSharedBufferSize = 65536;

// Runs the script into pTarget. pRez reads the named pictures; pText draws
// the text commands (either may be null: those commands then fail). Answers
// the number of commands run, or one of the codes above; the target keeps
// whatever was done before a failure.
int RunQxmScript(CRezFileSource* pRez, const char* pScript, int nSize, CQorImage* pTarget, int nImageType, int nBpp,
                 CQorText* pText);

// The size the script's picture has, told by its start (startsize, or the
// header of a PNG or JPEG startimage) when no later command changes it;
// false when only running it can tell. Looks up the texts of its captions
// as a run would.
bool PeekQxmSize(CRezFileSource* pRez, const char* pScript, int nSize, CQorText* pText, int* pWidth, int* pHeight);

// The image manager's plug-in decoder for ".QXM" items.
class CQxmDecoder : public CImageDecoder {
 public:
  // A null text system means the game's one text object.
  explicit CQxmDecoder(CRezFileSource* pRez = nullptr, CQorText* pText = nullptr);
  void SetFileSource(CRezFileSource* pRez) { m_pRez = pRez; }
  void SetText(CQorText* pText) { m_pText = pText; }
  bool Decode(CQorImage& image, const void* pData, DWORD nSize) override;
  bool PeekSize(const void* pData, DWORD nSize, int* pWidth, int* pHeight) override;

 private:
  CRezFileSource* m_pRez;
  CQorText* m_pText;
};
