// The script reader: header, lines, tokens, arguments and the command table.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Qxm/Qxm.h"
#include "zuv32/libs/Qxm/QxmRunner.h"
#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Util/QorStrings.h"

// While this is off, AlphaOn() is false, so the mask commands refuse to work and source alpha is
// ignored when drawing.
bool QxmAlphaEnabled = false;

namespace qxm {

int ParseInt(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && std::isspace((unsigned char)s[i])) ++i;
  bool neg = false;
  // One sign at most is taken; after a second one no digits are found and the result is 0.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Held at one above INT_MAX so that any number of digits cannot overflow, while "-2147483648"
    // still comes out exactly. The same digits without the sign are clamped to 2147483647.
    if (v > (long long)INT_MAX + 1) v = (long long)INT_MAX + 1;
  }
  if (neg) v = -v;
  return (int)std::clamp<long long>(v, INT_MIN, INT_MAX);
}

bool EqualNoCase(const std::string& a, const char* b) {
  return QorEqualNoCase(std::string_view(a), std::string_view(b));
}

bool SameRgb(QorRGBA a, QorRGBA b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

std::vector<std::string> Tokenize(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) ++i;
    if (i >= line.size()) break;
    std::string tok;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '\\') {
        // The backslash itself is dropped, and one at the very end of the line adds nothing.
        if (i + 1 < line.size()) tok.push_back(line[++i]);
      } else if (c == '"') {
        // Quotes can open and close inside a token and are not kept: a"b c"d gives the one token
        // ab cd. An unclosed quote runs to the end of the line.
        quoted = !quoted;
      } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
        break;
      } else {
        tok.push_back(c);
      }
    }
    // Added even when empty, so a pair of quotes with nothing between them still counts as an
    // argument.
    out.push_back(std::move(tok));
  }
  return out;
}

// Only a missing token fails; one that is not a number reads as 0 and counts as given.
bool Args::Int(int* pValue) {
  if (!Has()) return false;
  *pValue = ParseInt(Next());
  return true;
}

bool Args::Colour(QorRGBA* pColour) {
  if (Remaining() < 3) {
    // The leftover tokens are used up so that no later reader takes part of a colour for something
    // else.
    m_next = m_tokens.size();
    return false;
  }
  int c[3];
  // Out-of-range channels are pulled in: 300 becomes 255 and -5 becomes 0. The alpha already in
  // the result is kept.
  for (int& v : c) v = std::clamp(ParseInt(Next()), 0, 255);
  *pColour = QorMakeRGBA((uint8_t)c[0], (uint8_t)c[1], (uint8_t)c[2], pColour->alpha);
  return true;
}

void Args::OptInt(int* pValue) {
  if (Has()) *pValue = ParseInt(Next());
}

void Args::OptColour(QorRGBA* pColour) {
  // The answer is not needed, because Colour leaves the value untouched when the group is
  // incomplete.
  if (Has()) Colour(pColour);
}

void Args::OptBool(bool* pValue) {
  if (!Has()) return;
  const std::string& t = Next();
  if (EqualNoCase(t, "true"))
    *pValue = true;
  else if (EqualNoCase(t, "false"))
    *pValue = false;
}

void Args::OptKeyword(const char* const* names, int count, int* pValue) {
  if (!Has()) return;
  const std::string& t = Next();
  for (int i = 0; i < count; ++i)
    if (EqualNoCase(t, names[i])) *pValue = i + 1;
}

// Width and height must be at least 1, since the clamps need an upper bound that is not below 0.
bool Args::ReqRect(long width, long height, Rect* pRect) {
  if (Remaining() < 4) {
    m_next = m_tokens.size();
    return false;
  }
  long v[4];
  for (long& x : v) x = ParseInt(Next());
  // The corners may come in either order. On a picture 40 wide, 50 and 10 give left 10 and right
  // 39. A rectangle wholly outside shrinks to the nearest edge row or column, so the result always
  // covers at least one pixel.
  pRect->left = std::clamp(std::min(v[0], v[2]), 0L, width - 1);
  pRect->right = std::clamp(std::max(v[0], v[2]), 0L, width - 1);
  pRect->top = std::clamp(std::min(v[1], v[3]), 0L, height - 1);
  pRect->bottom = std::clamp(std::max(v[1], v[3]), 0L, height - 1);
  return true;
}

void Args::OptRect(long width, long height, Rect* pRect) {
  // ReqRect writes nothing when it fails, and the whole picture takes its place.
  if (!ReqRect(width, height, pRect)) *pRect = Rect{0, 0, width - 1, height - 1};
}

namespace {

using Handler = bool (Runner::*)(Args&);
struct Command {
  const char* name;
  Handler fn;
};

// The two start commands are absent because WalkCommands recognises them itself. A command added
// here that alters the picture's size must be added to ChangesSize as well.
const Command kCommands[] = {
    {"draw", &Runner::Draw},
    {"drawtrans", &Runner::DrawTrans},
    {"drawaltmask", &Runner::DrawAltMask},
    {"fill", &Runner::Fill},
    {"setifcolor", &Runner::SetIfColor},
    {"setifnotcolor", &Runner::SetIfNotColor},
    {"setifcolorandonedge", &Runner::SetIfColorAndOnEdge},
    {"setifcolorandnearcolor", &Runner::SetIfColorAndNearColor},
    {"rotateleft", &Runner::RotateLeft},
    {"rotateright", &Runner::RotateRight},
    {"rotate180", &Runner::Rotate180},
    {"flip", &Runner::Flip},
    {"flipy", &Runner::Flip},
    {"mirror", &Runner::Mirror},
    {"flipx", &Runner::Mirror},
    {"flipinregion", &Runner::FlipInRegion},
    {"flipyinregion", &Runner::FlipInRegion},
    {"mirrorinregion", &Runner::MirrorInRegion},
    {"flipxinregion", &Runner::MirrorInRegion},
    {"text", &Runner::Text},
    {"textallimg", &Runner::TextAllImg},
    {"textraw", &Runner::TextRaw},
    {"textallimgraw", &Runner::TextAllImgRaw},
    {"recolorrange", &Runner::RecolorRange},
    {"resample", &Runner::Resample},
    {"resamplepercent", &Runner::ResamplePercent},
    {"translate", &Runner::Translate},
    {"rotate", &Runner::Rotate},
    {"createmask", &Runner::CreateMask},
    {"fillmask", &Runner::FillMask},
    {"setmaskifcolor", &Runner::SetMaskIfColor},
    {"computemaskfromcolor", &Runner::ComputeMaskFromColor},
    {"light", &Runner::Light},
    {"gamma", &Runner::Gamma},
};

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The next line's text: leading blanks, tabs and line ends skipped, at most
// kQxmMaxLine characters, a comment cut off. False at the end of the data.
bool ReadLine(const char* p, size_t n, size_t* pPos, std::string* pLine) {
  size_t i = *pPos;
  while (i < n && (p[i] == ' ' || p[i] == '\t' || IsLineEnd(p[i]))) ++i;
  if (i >= n) {
    *pPos = i;
    return false;
  }
  // The search stops at a line end or at the length limit. In the second case the position stays
  // inside the line, and the next call goes on from there.
  const size_t start = i;
  while (i < n && !IsLineEnd(p[i]) && i - start < (size_t)kQxmMaxLine) ++i;
  *pPos = i;
  pLine->assign(p + start, i - start);
  // "#" starts a comment unless a backslash came earlier on the line.
  bool backslash = false;
  // The backslash flag is never reset, so after any backslash every later "#" on the line is plain
  // text. Quotes do not protect a "#".
  for (size_t k = 0; k < pLine->size(); ++k) {
    const char c = (*pLine)[k];
    if (c == '\\') backslash = true;
    if (c == '#' && !backslash) {
      pLine->resize(k);
      break;
    }
  }
  return true;
}

// Runs fn(name, args, bStartSize) on every command of the script: the
// header checked, the first command a start and no later one. A result of
// fn below 0 ends the walk with it; else the number of commands.
template <typename Fn>
int WalkCommands(const char* pScript, int nSize, Fn fn) {
  // The length test comes before the comparisons, which read the first seven bytes.
  if (!pScript || nSize < 8 || std::memcmp(pScript, "QXM ", 4) != 0) return QXM_ERR_HEADER;
  if (std::memcmp(pScript + 4, "1.0", 3) != 0) return QXM_ERR_VERSION;
  const size_t n = (size_t)nSize;
  // Position 7 is just behind the version; the rest of the header line is skipped unread.
  size_t pos = 7;
  while (pos < n && !IsLineEnd(pScript[pos])) ++pos;
  while (pos < n && IsLineEnd(pScript[pos])) ++pos;
  if (pos >= n) return QXM_ERR_HEADER;

  int count = 0;
  std::string line;
  while (ReadLine(pScript, n, &pos, &line)) {
    std::vector<std::string> tokens = Tokenize(line);
    // Such lines are not counted, so comments may stand before the start command.
    if (tokens.empty()) continue;  // only a comment
    Args args(std::move(tokens));
    const std::string name = args.Has() ? args.Next() : std::string();
    const bool bStartSize = EqualNoCase(name, "startsize");
    const bool bStart = bStartSize || EqualNoCase(name, "startimage");
    // The count is 0 only until the first command has run, which makes this pair of tests hold the
    // start to first place and to a single use.
    if (count == 0 && !bStart) return QXM_ERR_NO_START;
    if (count > 0 && bStart) return QXM_ERR_START_LATE;
    if (const int r = fn(name, args, bStart, bStartSize); r < 0) return r;
    // Counts every command that fn let through, including one that did no work.
    ++count;
  }
  return count;
}

// Case does not matter, and null means the name is not in the table.
const Command* FindCommand(const std::string& name) {
  const Command* pCmd = nullptr;
  for (const Command& c : kCommands)
    if (EqualNoCase(name, c.name)) pCmd = &c;
  return pCmd;
}

// The commands that change the picture's size.
bool ChangesSize(const std::string& name) {
  // PeekQxmSize trusts this list: a size-changing command left out would make it report the
  // start's size for a picture that ends up different.
  for (const char* s : {"rotateleft", "rotateright", "rotate", "resample", "resamplepercent"})
    if (EqualNoCase(name, s)) return true;
  return false;
}

// The size of a named picture from its header (PNG and JPEG).
bool NamedImageSize(CRezFileSource* pRez, const std::string& sName, int* pW, int* pH) {
  int size = 0;
  char found[512] = {};
  char* pFound = found;
  int foundSize = (int)sizeof(found);
  // The first call passes no buffer and only learns the size and the full name found, which
  // supplies the extension.
  if (!pRez || sName.empty() || !pRez->Load(sName.c_str(), nullptr, &size, &pFound, &foundSize) || size <= 0)
    return false;
  const size_t len = std::strlen(found);
  if (len < 3) return false;
  const std::string ext(found + len - 3);
  // Other formats answer 0 and then false, so the size can only be learned by running the script.
  const int type = EqualNoCase(ext, "png") ? IMAGE_TYPE_PNG : EqualNoCase(ext, "jpg") ? IMAGE_TYPE_JPG : 0;
  if (!type) return false;
  std::vector<uint8_t> bytes((size_t)size);
  void* pData = bytes.data();
  int got = size;
  ImageHeaderInfo h;
  // A short read is refused here, unlike in LoadImage, which decodes whatever arrived.
  if (!pRez->Load(sName.c_str(), &pData, &got) || got != size || !ReadImageHeader(type, bytes.data(), bytes.size(), &h))
    return false;
  *pW = h.nWidth;
  *pH = h.nHeight;
  return true;
}

}  // namespace

int Runner::Run(const char* pScript, int nSize) {
  return WalkCommands(pScript, nSize, [this](const std::string& name, Args& args, bool bStart, bool bStartSize) -> int {
    if (bStart) {
      // A failed start ends the run, as there is no picture for later commands to work on.
      if (bStartSize ? !StartSize(args) : !StartImage(args)) return bStartSize ? QXM_ERR_STARTSIZE : QXM_ERR_STARTIMAGE;
      return 0;
    }
    const Command* pCmd = FindCommand(name);
    if (!pCmd) return (int)QXM_ERR_UNKNOWN_COMMAND;
    (this->*pCmd->fn)(args);
    // The command's own answer is dropped: a missing picture, for example, leaves the target as it
    // was, and the script goes on with the next line.
    return 0;
  });
}

bool Runner::LoadImage(const std::string& sName, CQorImage* pOut) {
  if (!m_pRez || sName.empty()) return false;
  int size = 0;
  char found[512] = {};
  char* pFound = found;
  int foundSize = (int)sizeof(found);
  if (!m_pRez->Load(sName.c_str(), nullptr, &size, &pFound, &foundSize) || size <= 0) return false;
  const size_t len = std::strlen(found);
  if (len < 3) return false;
  // The format follows the last three letters of the name that was found, not of the name in the
  // script, which may lack an extension.
  const std::string ext(found + len - 3);
  int format = QORIMG_FORMAT_UNKNOWN;
  if (EqualNoCase(ext, "jpg"))
    format = QORIMG_FORMAT_JPG;
  else if (EqualNoCase(ext, "png"))
    format = QORIMG_FORMAT_PNG;
  else if (EqualNoCase(ext, "tga"))
    format = QORIMG_FORMAT_TGA;
  else if (EqualNoCase(ext, "jp2"))
    format = QORIMG_FORMAT_JP2;
  else if (EqualNoCase(ext, "pcx"))
    format = QORIMG_FORMAT_PCX;
  else
    return false;

  std::vector<uint8_t> own;
  std::vector<uint8_t>* pBuf = &own;
  // Up to 65536 bytes go into a buffer that is allocated once at full size and reused; each small
  // picture overwrites the one before. Larger ones get a buffer of their own that is freed on
  // return.
  if (size <= kQxmSharedBufferSize) {
    if (m_shared.empty()) m_shared.resize(kQxmSharedBufferSize);
    pBuf = &m_shared;
  } else {
    own.resize((size_t)size);
  }
  void* pData = pBuf->data();
  int got = size;
  // Fewer bytes than announced are accepted, and only those are decoded.
  if (!m_pRez->Load(sName.c_str(), &pData, &got) || got <= 0 || got > size) return false;
  return pOut->Decode(pBuf->data(), (size_t)got, format);
}

}  // namespace qxm

int RunQxmScript(CRezFileSource* pRez, const char* pScript, int nSize, CQorImage* pTarget, int nImageType, int nBpp,
                 CQorText* pText) {
  if (!pTarget) return QXM_ERR_HEADER;
  // The runner lives for this one script, so its shared read buffer is freed at the end.
  qxm::Runner runner(pRez, pTarget, nImageType, nBpp, pText);
  return runner.Run(pScript, nSize);
}

bool PeekQxmSize(CRezFileSource* pRez, const char* pScript, int nSize, CQorText* pText, int* pWidth, int* pHeight) {
  using namespace qxm;
  int w = 0, h = 0;
  const int r =
      WalkCommands(pScript, nSize, [&](const std::string& name, Args& args, bool bStart, bool bStartSize) -> int {
        // Applies the same conditions as StartSize but creates no picture.
        if (bStartSize) return args.Int(&w) && args.Int(&h) && w > 0 && h > 0 ? 0 : -1;
        if (bStart) return args.Has() && NamedImageSize(pRez, args.Next(), &w, &h) ? 0 : -1;
        // An unknown name would make the real run fail, and a size change would make the start's
        // size wrong, so both end the walk.
        if (!FindCommand(name) || ChangesSize(name)) return -1;
        // A caption's text is looked up now, as the run would (an audit names a missing one).
        if (pText && (EqualNoCase(name, "text") || EqualNoCase(name, "textallimg")) && args.Has()) {
          const std::string& id = args.Next();
          CQorInfo* pInfo = pText->GetInfo();
          // A text block with an image of its own has no text to look up, so the lookup is made
          // only when that key is missing or empty.
          const CQorInfoBlock* pBlock = pInfo ? pInfo->FindBlock("text", "id", id.c_str(), true) : nullptr;
          const char* sImage = pBlock ? pBlock->GetString("image", nullptr) : nullptr;
          if (!(sImage && *sImage)) pText->FindTextById(id.c_str());
        }
        return 0;
      });
  // A count of 0 means that no start was seen, so there is no size to tell. The caller's values
  // are written only on success.
  if (r <= 0) return false;
  *pWidth = w;
  *pHeight = h;
  return true;
}
