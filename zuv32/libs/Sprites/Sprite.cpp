/*
 * Implements the objects that carry a logic: their creation, running, drawing bookkeeping,
 * collisions, saving and loading, and a parent that owns child sprites. Saving and loading run as
 * messages passed down a chain: the animation player first, then the sprite's own record, then the
 * base object's record, then the logic callback under a temporary state code, and last the logic
 * itself. Both directions use this order, so the stream is read back as it was written. Pointers
 * are not stored; names and serials stand in for them and are looked up again. The engine pointer
 * must be set before Create, which hands it on to the logic.
 */
#include "zuv32/libs/Sprites/Sprite.h"

#include <algorithm>
#include <cstring>

#include "zuv32/libs/Sprites/SpriteMgr.h"

namespace {

// Starts at 1 because a linked serial of 0 means no link.
int32_t g_nNextSerial = 1;

// Reads or writes the fixed words of a record in one field order.
class CRecordCodec {
 public:
  explicit CRecordCodec(std::vector<uint8_t>* pOut) : m_pOut(pOut) {}
  CRecordCodec(const uint8_t* pIn, size_t nLen) : m_pIn(pIn), m_nLen(nLen) {}

  // Writes or reads 4 bytes, lowest first, so 0x01020304 becomes 04 03 02 01. Reading past the end
  // leaves v unchanged and sets the failure mark, which is never cleared.
  void Word(int32_t& v) {
    if (m_pOut) {
      uint32_t u = static_cast<uint32_t>(v);
      for (int i = 0; i < 4; ++i) m_pOut->push_back(static_cast<uint8_t>(u >> (8 * i)));
    } else if (m_nPos + 4 <= m_nLen) {
      uint32_t u = 0;
      for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(m_pIn[m_nPos + i]) << (8 * i);
      v = static_cast<int32_t>(u);
      m_nPos += 4;
    } else {
      m_bFailed = true;
    }
  }
  void Word(uint32_t& v) {
    int32_t s = static_cast<int32_t>(v);
    Word(s);
    v = static_cast<uint32_t>(s);
  }
  void Name(std::string& s) {
    constexpr size_t kLen = 128;
    if (m_pOut) {
      size_t n = std::min(s.size(), kLen - 1);
      m_pOut->insert(m_pOut->end(), s.begin(), s.begin() + n);
      // Since n is at most 127, at least one zero byte follows the text.
      m_pOut->insert(m_pOut->end(), kLen - n, 0);
    } else if (m_nPos + kLen <= m_nLen) {
      const char* p = reinterpret_cast<const char*>(m_pIn + m_nPos);
      s.assign(p, strnlen(p, kLen - 1));
      m_nPos += kLen;
    } else {
      m_bFailed = true;
    }
  }
  void Rect(RECT& rc) {
    Word(rc.left);
    Word(rc.top);
    Word(rc.right);
    Word(rc.bottom);
  }
  void Box(SpriteBox& b) {
    Word(b.left);
    Word(b.top);
    Word(b.right);
    Word(b.bottom);
  }
  void DrawState(SpriteDrawState& d) {
    Word(d.x);
    Word(d.y);
    Rect(d.rc);
    Word(d.width);
    Word(d.height);
    Word(d.drawn);
  }
  bool Failed() const { return m_bFailed; }

 private:
  std::vector<uint8_t>* m_pOut = nullptr;
  const uint8_t* m_pIn = nullptr;
  size_t m_nLen = 0;
  size_t m_nPos = 0;
  bool m_bFailed = false;
};

// The logic-object record's fields, names of the extra logics excluded.
void CodeLogicObject(CRecordCodec& c, CLogicObject& o, std::string& sName) {
  // This sequence is the record layout for both directions: moving, adding or dropping a call
  // changes how existing saves are read, and kRecordSize has to follow. The object's own m_nSerial
  // is not part of it.
  c.DrawState(o.m_PrevDrawState);
  c.Name(sName);
  c.Word(o.m_anSingleFields[0]);
  c.Word(o.m_dwCategory);
  c.Word(o.m_dwMaskA);
  c.Word(o.m_dwMaskB);
  c.Word(o.m_dwSpare);
  c.Word(o.m_nTen1);
  c.Word(o.m_nTen2);
  c.Word(o.m_anSingleFields[1]);
  c.Word(o.m_nStartX);
  c.Word(o.m_nStartY);
  c.Word(o.m_nStartZ);
  c.Word(o.m_anSingleFields[2]);
  for (int32_t& v : o.m_anLogicFields) c.Word(v);
  c.Box(o.m_Box0);
  c.Box(o.m_BoxA);
  c.Box(o.m_BoxB);
  for (int32_t& v : o.m_anFurtherFields) c.Word(v);
  c.Word(o.m_nOffsetX);
  c.Word(o.m_nOffsetY);
  c.DrawState(o.m_DrawState);
  c.Word(o.m_dwDrawFlags);
  c.Word(o.m_nBlink);
  c.Word(o.m_nBlinkPeriod);
  for (int32_t& v : o.m_anDrawWords) c.Word(v);
  c.Rect(o.m_rcClip);
  c.Word(o.m_nId);
  c.Word(o.m_dwObjectFlags);
  c.Word(o.m_nLinkedSerial);
}

CLogicMgr* LogicMgrOf(const CEngineObject* p) { return p->m_pEngine ? p->m_pEngine->GetLogicMgr() : nullptr; }

// Indexed by message number: 3, 4, 7 and 8 give the four save and load codes. The other entries
// only fill the gaps, as HandleMessage returns earlier for those numbers.
const LogicStateCode kMessageStates[9] = {LOGIC_STATE_NEW,         LOGIC_STATE_NEW,     LOGIC_STATE_NEW,
                                          LOGIC_STATE_BEFORE_SAVE, LOGIC_STATE_SAVING,  LOGIC_STATE_NEW,
                                          LOGIC_STATE_NEW,         LOGIC_STATE_LOADING, LOGIC_STATE_AFTER_LOAD};

// Edges count as inside, so rectangles that merely touch, one ending at 10 and the other starting
// at 10, intersect.
bool RectsIntersect(const RECT& a, const RECT& b) {
  return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

}  // namespace

int32_t PeekNextSerial() { return g_nNextSerial; }

CLogicObject::CLogicObject() : m_nSerial(g_nNextSerial++) {}

CLogicObject::~CLogicObject() {
  // Leave the world grid cell that still links this object.
  SpriteGridLink& g = m_GridLink;
  // A set pCell means the link sits in a cell's doubly linked list. With no predecessor it is the
  // head, so the cell's own head pointer must move on; otherwise the cell would keep pointing at a
  // destroyed object. The cell has to exist as long as pCell is set.
  if (g.pCell) {
    if (g.pPrev)
      g.pPrev->pNext = g.pNext;
    else
      *static_cast<SpriteGridLink**>(g.pCell) = g.pNext;
    if (g.pNext) g.pNext->pPrev = g.pPrev;
  }
}

bool CLogicObject::Create(int x, int y, int z, const CLogic* pDefinition) {
  InitPosition(x, y);
  m_nZ = z;
  m_nStartX = x;
  m_nStartY = y;
  m_nStartZ = z;
  m_nTen1 = m_nTen2 = 10;
  std::fill(std::begin(m_anSingleFields), std::end(m_anSingleFields), 0);
  std::fill(std::begin(m_anLogicFields), std::end(m_anLogicFields), 0);
  std::fill(std::begin(m_anFurtherFields), std::end(m_anFurtherFields), 0);
  m_Logic.m_pEngine = m_pEngine;
  m_Logic.m_nId = m_nId;
  // On failure the position and the cleared fields are already changed, while extra logics, masks
  // and grid link keep their earlier values.
  if (!pDefinition || !m_Logic.InitFrom(*pDefinition, pDefinition->m_dwObjectFlags)) return false;
  for (int i = 0; i < 3; ++i) {
    m_apExtra[i].reset();
    m_apExtraOther[i] = nullptr;
  }
  m_dwCategory = m_dwMaskA = m_dwMaskB = 0;
  m_Box0 = m_BoxA = m_BoxB = SpriteBox();
  m_GridLink.x = x;
  m_GridLink.y = y;
  m_GridLink.pOwner = this;
  DWORD dwDef = pDefinition->m_dwObjectFlags;
  if (dwDef & 1)
    m_dwObjectFlags |= OBJ_FLAG_GRID_B;
  else if (dwDef & 2)
    m_dwObjectFlags |= OBJ_FLAG_GRID_C;
  return true;
}

int CLogicObject::RunLogic() {
  CSprite* p = AsSprite();
  return p ? m_Logic.Run(p) : 0;
}

bool CLogicObject::SetExtraLogic(int nSlot, const CLogic* pDefinition) {
  if (nSlot < 0 || nSlot > 2 || !pDefinition) return false;
  if (m_apExtra[nSlot]) {
    // An existing instance is reused, so a pointer from GetExtraLogic stays valid when the slot
    // gets another logic.
    m_apExtra[nSlot]->Term();
  } else {
    m_apExtra[nSlot] = std::make_unique<CLogic>();
    m_apExtra[nSlot]->m_pEngine = m_pEngine;
    m_apExtra[nSlot]->m_nId = m_nId;
  }
  return m_apExtra[nSlot]->InitFrom(*pDefinition, 0);
}

bool CLogicObject::SetExtraLogicByName(int nSlot, const std::string& sLogicName) {
  CLogicMgr* pMgr = LogicMgrOf(this);
  return pMgr && SetExtraLogic(nSlot, pMgr->FindLogicToCreate(sLogicName));
}

CLogic* CLogicObject::GetExtraLogic(int nSlot) const {
  return nSlot >= 0 && nSlot <= 2 ? m_apExtra[nSlot].get() : nullptr;
}

CLogicObject* CLogicObject::GetExtraOther(int nSlot) const {
  return nSlot >= 0 && nSlot <= 2 ? m_apExtraOther[nSlot] : nullptr;
}

bool CLogicObject::RunExtraLogic(int nSlot, CLogicObject* pOther) {
  CLogic* pLogic = GetExtraLogic(nSlot);
  CSprite* pSelf = AsSprite();
  if (!pLogic || !pLogic->IsValid() || !pSelf) return false;
  // Stored before the run because the callback receives only its own sprite and gets the other
  // object through GetExtraOther. The slot does not own it, and the pointer stays set after the
  // run.
  m_apExtraOther[nSlot] = pOther;
  pLogic->Run(pSelf);
  return true;
}

bool CLogicObject::WriteRecord(CQorStream* pStream) const {
  std::vector<uint8_t> out;
  out.reserve(kRecordSize);
  CRecordCodec c(&out);
  std::string sName = m_sName;
  // The codec takes non-const references to serve both directions; when writing it leaves the
  // values as they are, which makes the cast acceptable.
  CodeLogicObject(c, const_cast<CLogicObject&>(*this), sName);
  CLogicMgr* pMgr = LogicMgrOf(this);
  for (int i = 0; i < 3; ++i) {
    // The extras are saved by registered name only; an empty name leaves the slot empty on load.
    std::string s = pMgr ? pMgr->FindLogicName(m_apExtra[i].get()) : std::string();
    c.Name(s);
  }
  return pStream->Write(out.data(), out.size());
}

bool CLogicObject::ReadRecord(CQorStream* pStream) {
  uint8_t buf[kRecordSize];
  if (!pStream->Read(buf, sizeof(buf))) return false;
  CRecordCodec c(buf, sizeof(buf));
  std::string sName;
  CodeLogicObject(c, *this, sName);
  std::string asExtra[3];
  for (std::string& s : asExtra) c.Name(s);
  m_sName = sName;
  CLogicMgr* pMgr = LogicMgrOf(this);
  for (int i = 0; i < 3; ++i) {
    const CLogic* pDef = pMgr && !asExtra[i].empty() ? pMgr->FindLogicToCreate(asExtra[i]) : nullptr;
    if (pDef) {
      SetExtraLogic(i, pDef);
    } else {
      m_apExtra[i].reset();
      m_apExtraOther[i] = nullptr;
    }
  }
  // Fails if the fields need more than kRecordSize bytes; by then the object has already been
  // overwritten.
  return !c.Failed();
}

bool CLogicObject::HandleMessage(CQorStream* pStream, int nMessage, intptr_t a, intptr_t b) {
  switch (nMessage) {
    case LOGIC_MSG_BEFORE_SAVE: {
      const CLogicObject* pLinked = dynamic_cast<const CLogicObject*>(m_pLinked);
      m_nLinkedSerial = pLinked ? pLinked->m_nSerial : 0;
      break;
    }
    case LOGIC_MSG_SAVE:
      if (!pStream || !WriteRecord(pStream)) return false;
      break;
    case LOGIC_MSG_LOAD:
      if (!pStream || !ReadRecord(pStream)) return false;
      break;
    case LOGIC_MSG_AFTER_LOAD: {
      CSpriteMgr* pMgr = m_pEngine ? m_pEngine->GetSpriteMgr() : nullptr;
      // The serial is resolved in this later message because the linked object may be loaded after
      // this one.
      m_pLinked = m_nLinkedSerial != 0 && pMgr ? pMgr->FindMappedBySerial(m_nLinkedSerial) : nullptr;
      break;
    }
    default: return m_Logic.HandleMessage(pStream, nMessage, a, b);
  }
  // The logic sees the message as a state code; its own code comes back
  // afterwards unless the callback chose another.
  const int32_t nCode = kMessageStates[nMessage];
  const int32_t nOld = m_Logic.m_nState;
  m_Logic.m_nState = nCode;
  RunLogic();
  // A running logic in state 15 sees 81 during a save and gets 15 back, but if its callback sets
  // 29, that stays. This comes before the logic's own handling, so the logic does not meet the
  // temporary code there.
  if (m_Logic.m_nState == nCode) m_Logic.m_nState = nOld;
  return m_Logic.HandleMessage(pStream, nMessage, a, b);
}

CSprite::~CSprite() = default;

bool CSprite::Create(int x, int y, int z, const CLogic* pDefinition) {
  m_pAttached = nullptr;
  m_sAttachedName.clear();
  // The player is made once and kept when the sprite is created again.
  if (!m_pAniPlayer && m_pEngine) m_pAniPlayer.reset(m_pEngine->CreateAniPlayer(this));
  return CLogicObject::Create(x, y, z, pDefinition);
}

bool CSprite::Draw(CSpritePage* pTarget) { return m_pFrame && pTarget ? m_pFrame->Draw(this, pTarget) : false; }

void CSprite::Erase(CSpritePage* pTarget, CSpritePage* pBackground) {
  // Taken before the current state is marked as not drawn, so GetDirtyRects can still report the
  // area just restored.
  m_PrevDrawState = m_DrawState;
  if (m_DrawState.IsDrawn()) {
    if (pTarget && pBackground) pTarget->CopyRect(pBackground, m_DrawState.rc);
    m_DrawState.drawn = -1;
  }
}

int CSprite::GetDirtyRects(RECT aRects[2]) const {
  const bool bCur = m_DrawState.IsDrawn(), bPrev = m_PrevDrawState.IsDrawn();
  if (bCur && bPrev) {
    const RECT& a = m_DrawState.rc;
    const RECT& b = m_PrevDrawState.rc;
    if (RectsIntersect(a, b)) {
      // One enclosing rectangle replaces two overlapping ones: (0, 0, 10, 10) and (5, 5, 20, 20)
      // give (0, 0, 20, 20).
      aRects[0] = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
      return 1;
    }
    aRects[0] = a;
    aRects[1] = b;
    return 2;
  }
  if (bCur) {
    aRects[0] = m_DrawState.rc;
    return 1;
  }
  if (bPrev) {
    aRects[0] = m_PrevDrawState.rc;
    return 1;
  }
  return 0;
}

void CSprite::CopyDirtyRects(CSpritePage* pDst, CSpritePage* pSrc, int /*nReserved*/) {
  RECT a[2];
  int n = GetDirtyRects(a);
  if (!pDst || !pSrc) return;
  for (int i = 0; i < n; ++i) pDst->CopyRect(pSrc, a[i]);
}

void CSprite::DrawDebugRects(CSpritePage*, CSpritePage*, int) {
  RECT a[2];
  GetDirtyRects(a);  // computed only; nothing is drawn
}

bool CSprite::HandleMessage(CQorStream* pStream, int nMessage, intptr_t a, intptr_t b) {
  if (m_pAniPlayer && !m_pAniPlayer->HandleMessage(pStream, nMessage, a, b)) return false;
  if (nMessage == LOGIC_MSG_SAVE) {
    if (!pStream) return false;
    std::vector<uint8_t> out;
    CRecordCodec c(&out);
    int32_t nHasFrame = m_pFrame ? 1 : 0;
    std::string sSet = m_pImageSet ? m_pImageSet->GetSetName() : std::string();
    std::string sAttached = m_pAttached ? m_sAttachedName : std::string();
    // Three words and two names make 12 + 256 = 268 bytes. The load branch reads kRecordSize bytes
    // at once and decodes in the same order, so all three must change together.
    c.Word(m_nFrameValue);
    c.Word(m_nFrameIndex);
    c.Word(nHasFrame);
    c.Name(sSet);
    c.Name(sAttached);
    if (!pStream->Write(out.data(), out.size())) return false;
  } else if (nMessage == LOGIC_MSG_LOAD) {
    if (!pStream) return false;
    uint8_t buf[kRecordSize];
    if (!pStream->Read(buf, sizeof(buf))) return false;
    CRecordCodec c(buf, sizeof(buf));
    int32_t nValue = 0, nIndex = -1, nHasFrame = 0;
    std::string sSet, sAttached;
    c.Word(nValue);
    c.Word(nIndex);
    c.Word(nHasFrame);
    c.Name(sSet);
    c.Name(sAttached);
    m_nFrameValue = nValue;
    m_nFrameIndex = nIndex;
    m_pImageSet = sSet.empty() || !m_pEngine ? nullptr : m_pEngine->FindFrameSet(sSet);
    m_pFrame = nullptr;
    // The frame comes back only if the set was found, a frame was present at save time and the
    // index still lies in the set's range; otherwise set and index stay without a frame.
    if (m_pImageSet && nHasFrame == 1 && nIndex >= m_pImageSet->GetFirstIndex() &&
        nIndex <= m_pImageSet->GetLastIndex())
      m_pFrame = m_pImageSet->GetFrameAt(nIndex);
    m_pAttached = nullptr;
    m_sAttachedName.clear();
    // A name that is no longer found leaves nothing attached, and loading goes on.
    if (!sAttached.empty()) AttachObject(sAttached);
  }
  return CLogicObject::HandleMessage(pStream, nMessage, a, b);
}

CSpriteFrame* CSprite::SetImageFromSet(CSpriteFrameSet* pSet, int nFrame) {
  m_pImageSet = pSet;
  m_pFrame =
      pSet && nFrame >= pSet->GetFirstIndex() && nFrame <= pSet->GetLastIndex() ? pSet->GetFrameAt(nFrame) : nullptr;
  // Kept even when out of range: frame 9 of a set from 1 to 8 gives a null frame but index 9.
  m_nFrameIndex = nFrame;
  return m_pFrame;
}

CSpriteFrame* CSprite::SetImage(const std::string& sSetName, int nFrame) {
  return SetImageFromSet(m_pEngine ? m_pEngine->FindFrameSet(sSetName) : nullptr, nFrame);
}

CSpriteFrame* CSprite::SetImageSet(const std::string& sSetName) {
  CSpriteFrameSet* pSet = m_pEngine ? m_pEngine->FindFrameSet(sSetName) : nullptr;
  // An unknown set keeps the current image here, whereas SetImage clears it.
  if (!pSet) return nullptr;
  return SetImageFromSet(pSet, pSet->GetFirstIndex());
}

bool CSprite::SetAni(const std::string& sAniName, bool bStepNow) {
  return m_pAniPlayer && m_pAniPlayer->Bind(sAniName, bStepNow);
}

bool CSprite::AttachObject(const std::string& sName) {
  void* p = m_pEngine ? m_pEngine->FindSoundObject(sName) : nullptr;
  if (!p) return false;
  m_pAttached = p;
  m_sAttachedName = sName;
  return true;
}

void CSprite::OnCollision(CSprite* pOther) {
  if (m_dwObjectFlags & OBJ_FLAG_COLLISION_COUNTDOWN) {
    // With a countdown of 5, two hits of amount 3 give 2 and then -1, and the second sets the done
    // state. The collision logic does not run in this mode.
    Countdown() -= pOther ? pOther->Amount() : 0;
    if (Countdown() <= 0) m_Logic.m_nState = LOGIC_STATE_COUNTDOWN_DONE;
  } else {
    RunExtraLogic(EXTRA_LOGIC_COLLISION, pOther);
  }
}

CParentSprite::~CParentSprite() { DeleteChildren(); }

bool CParentSprite::Create(int x, int y, int z, const CLogic* pDefinition) {
  // Children go first, even if creation then fails, so pointers to them are invalid after this
  // call.
  DeleteChildren();
  return CSprite::Create(x, y, z, pDefinition);
}

bool CParentSprite::Draw(CSpritePage* pTarget) {
  // Children are drawn in the order they were added; the parent draws no frame of its own.
  for (auto& p : m_Children) p->Draw(pTarget);
  return true;
}

void CParentSprite::Erase(CSpritePage* pTarget, CSpritePage* pBackground) {
  for (auto& p : m_Children) p->Erase(pTarget, pBackground);
}

void CParentSprite::CopyDirtyRects(CSpritePage* pDst, CSpritePage* pSrc, int nReserved) {
  for (auto& p : m_Children) p->CopyDirtyRects(pDst, pSrc, nReserved);
}

void CParentSprite::DrawDebugRects(CSpritePage* pDst, CSpritePage* pSrc, int nReserved) {
  for (auto& p : m_Children) p->DrawDebugRects(pDst, pSrc, nReserved);
}

CSprite* CParentSprite::CreateChild(int32_t nId, int x, int y, int z, const CLogic* pDefinition, DWORD dwFlags) {
  auto pChild = std::make_unique<CSprite>(nId, dwFlags);
  pChild->m_pEngine = m_pEngine;
  if (!pChild->Create(x, y, z, pDefinition)) return nullptr;
  CSprite* p = pChild.get();
  // The list owns the child from here on; the returned pointer holds until the children are
  // deleted, even when the list grows.
  m_Children.push_back(std::move(pChild));
  if (dwFlags & OBJ_FLAG_RUN_AT_CREATE) p->RunLogic();
  return p;
}

CSprite* CParentSprite::CreateChildByLogicName(int32_t nId, int x, int y, int z, const std::string& sLogicName,
                                               DWORD dwFlags) {
  CLogicMgr* pMgr = LogicMgrOf(this);
  const CLogic* pDef = pMgr ? pMgr->FindLogicToCreate(sLogicName) : nullptr;
  return pDef ? CreateChild(nId, x, y, z, pDef, dwFlags) : nullptr;
}

bool CParentSprite::AddChild(CSprite* pChild) {
  if (!pChild) return false;
  // Takes ownership, so the child must come from new and must not be added twice or owned
  // elsewhere. Its engine pointer is not set here.
  m_Children.emplace_back(pChild);
  return true;
}

void CParentSprite::DeleteChildren() { m_Children.clear(); }

int CParentSprite::RunChildLogics() {
  // A child logic may add children; walk by index.
  for (size_t i = 0; i < m_Children.size(); ++i) m_Children[i]->RunLogic();
  return static_cast<int>(m_Children.size());
}
