/*
 * Decodes ANI resource records into frame programs and steps a sprite through them. CAniMgr walks
 * a resource directory and owns the results, CAni::Parse turns one item into a vector of
 * CAniFrame, and CAniPlayer runs it by keeping bare pointers to the animation and its current
 * frame. Each Update either waits out the time left or carries out one frame (image, move, sound)
 * and then picks the next. An animation must therefore outlive the players running it, and its
 * frames must not be changed meanwhile. BindSprite drops the current animation, so it comes before
 * Start or Bind.
 */
#include "zuv32/libs/Ani/Ani.h"

#include <algorithm>
#include <cstring>

#include "platform/core/timeapi.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Sprites/LogicStream.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Util/Audit.h"

namespace {
// Little-endian. The top byte is cast before its shift because a value of 128 or more moved up by
// 24 would reach the sign bit of an int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
// Going through int16_t extends the sign: the bytes FF FF give -1, where U16 gives 65535.
int32_t S16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
int32_t U16(const uint8_t* p) { return p[0] | (p[1] << 8); }

// Positions stay inside 32 bits however long an animation moves them.
int32_t AddClamped(int32_t a, int32_t b) {
  // The sum is made in 64 bits, so 2147483647 + 5 stays at 2147483647 and does not overflow.
  const int64_t v = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// ------------------------------------------------------------------ CAniFrame

size_t CAniFrame::Read(CSoundMgr* pSounds, const uint8_t* pData, size_t nSize) {
  if (!pData || nSize < kAniFrameSize) return 0;
  m_nFlags = U16(pData);
  m_nImageAction = S16(pData + 2);
  m_nLoopCode = S16(pData + 4);
  m_nMoveKind = S16(pData + 6);
  m_nValue = S16(pData + 8);
  m_nDuration = S16(pData + 10);
  m_nEvent = S16(pData + 12);
  m_nDx = S16(pData + 14);
  m_nDy = S16(pData + 16);
  m_nUnused = U16(pData + 18);
  m_soundNames.clear();
  m_sounds.clear();
  // Without the flag the next record follows directly after these 20 bytes.
  if (!(m_nFlags & ANI_FRAME_HAS_SOUNDS)) return kAniFrameSize;
  // The list must end with its terminator inside the data.
  const uint8_t* list = pData + kAniFrameSize;
  const void* end = std::memchr(list, 0, nSize - kAniFrameSize);
  if (!end) return 0;
  const size_t len = static_cast<const uint8_t*>(end) - list;
  ResolveSounds(pSounds, std::string(reinterpret_cast<const char*>(list), len));
  // The extra byte is the terminator: a list of 3 characters makes the record 20 + 3 + 1 = 24
  // bytes long.
  return kAniFrameSize + len + 1;
}

// Appends to both vectors in step, so an index means the same sound in each. An unknown name keeps
// its place as a null entry, which PlaySound treats as silence.
void CAniFrame::ResolveSounds(CSoundMgr* pSounds, const std::string& sList) {
  std::string name;
  auto flush = [&] {
    // Several separators in a row, or leading ones, add no empty names.
    if (name.empty()) return;
    m_soundNames.push_back(name);
    m_sounds.push_back(pSounds ? pSounds->FindSound(name.c_str()) : nullptr);
    if (!m_sounds.back()) QorAuditMissing("sound", name.c_str());
    name.clear();
  };
  for (char c : sList) {
    // Control characters, the space and '!' (33) all separate names. The unsigned cast keeps bytes
    // from 128 up in the name where char is signed.
    if (static_cast<unsigned char>(c) < 34)
      flush();
    else
      name += c;
  }
  // The last name has no separator after it, so it is added here.
  flush();
}

// With ANI_FRAME_COUNT_UPDATES a duration of 3 counts as 3 * 22 = 66 ms; zero or less counts as
// one game frame. Update does not use this figure but reads m_nDuration itself.
int CAniFrame::TotalMs() const {
  if (m_nDuration <= 0) return kAniFrameMs;
  return (m_nFlags & ANI_FRAME_COUNT_UPDATES) ? m_nDuration * kAniFrameMs : m_nDuration;
}

// ----------------------------------------------------------------------- CAni

void CAni::Clear() {
  m_frames.clear();
  m_sImageSet.clear();
  m_nTotalMs = 0;
}

// The data is a 32-byte header, the image set name, then the frames back to back. On failure the
// animation is left with no frames.
bool CAni::Parse(CSoundMgr* pSounds, const uint8_t* pData, size_t nSize, DWORD nFlags) {
  Clear();
  m_fSpeed = 1.0f;
  if (!pData || nSize < kAniHeaderSize) return false;
  m_nFlags = nFlags | U32(pData + 8);
  const uint32_t count = U32(pData + 12);
  const uint32_t nameLen = U32(pData + 16);
  // Subtracting from nSize cannot wrap after the size check above, while adding a huge nameLen to
  // the header size could.
  if (nameLen > nSize - kAniHeaderSize) return false;
  size_t pos = kAniHeaderSize + nameLen;
  // Every frame takes at least a record: a count beyond that is a lie.
  if (count > (nSize - pos) / kAniFrameSize) return false;
  m_sImageSet.assign(reinterpret_cast<const char*>(pData + kAniHeaderSize), nameLen);
  // Cuts the name at its first zero byte, as nameLen may count a terminator or padding that would
  // spoil the comparison in CAniPlayer::Bind.
  m_sImageSet.resize(std::strlen(m_sImageSet.c_str()));
  // The count was checked against the data, so this cannot ask for a huge block: 100 bytes left
  // allow at most 5 frames.
  m_frames.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    CAniFrame f;
    const size_t used = f.Read(pSounds, pData + pos, nSize - pos);
    if (used == 0) {
      Clear();
      return false;
    }
    pos += used;
    m_nTotalMs += f.TotalMs();
    m_frames.push_back(std::move(f));
  }
  return true;
}

bool CAni::LoadFromItem(CSoundMgr* pSounds, CRezItem* pItem, DWORD nFlags) {
  if (!pItem || pItem->GetType() != kRezTypeAni) return false;
  const uint8_t* data = pItem->GetData();
  const bool ok = data && Parse(pSounds, data, pItem->GetSize(), nFlags);
  // Parse copies what it keeps, so the data is released whether or not it succeeded.
  pItem->FreeData();
  return ok;
}

// -------------------------------------------------------------------- CAniMgr

CAni* CAniMgr::AddAni(const char* sName, std::unique_ptr<CAni> pAni) {
  if (!sName || !pAni) return nullptr;
  pAni->m_sName = sName;
  CAni* p = pAni.get();
  // Assigning destroys an earlier animation of this name, so no player may still be running it.
  m_anis[sName] = std::move(pAni);
  return p;
}

CAni* CAniMgr::CreateAni(const char* sName, CRezItem* pItem) {
  auto ani = std::make_unique<CAni>();
  if (!ani->LoadFromItem(m_pSounds, pItem, 0)) return nullptr;
  return AddAni(sName, std::move(ani));
}

// Works through subdirectories first, adding each one's name to the prefix. The result counts the
// items that loaded, at every depth; an item that fails is skipped.
int CAniMgr::AddAnisFromDir(CRezDir* pDir, const char* sPrefix, const char* sSeparator) {
  if (!pDir) return 0;
  int count = 0;
  for (CRezDir* sub = pDir->GetFirstSubDir(); sub; sub = pDir->GetNextSubDir(sub))
    count += AddAnisFromDir(sub, CSoundMgr::JoinName(sPrefix, sSeparator, sub->GetName()).c_str(), sSeparator);
  CRezType* type = pDir->GetTypeGroup(kRezTypeAni);
  if (!type) return count;
  for (CRezItem* item = type->GetFirstItem(); item; item = type->GetNextItem(item))
    if (CreateAni(CSoundMgr::JoinName(sPrefix, sSeparator, item->GetName()).c_str(), item)) ++count;
  return count;
}

int CAniMgr::RemoveAnisByPrefix(const char* sPrefix, const char* sSeparator) {
  // The separator belongs to the match: "A" with "_" removes "A_X" but keeps "AB_X". If both are
  // empty, every animation matches.
  const std::string head = std::string(sPrefix ? sPrefix : "") + (sSeparator ? sSeparator : "");
  int count = 0;
  for (auto it = m_anis.begin(); it != m_anis.end();) {
    if (it->first.compare(0, head.size(), head) == 0) {
      it = m_anis.erase(it);
      ++count;
    } else {
      ++it;
    }
  }
  return count;
}

CAni* CAniMgr::FindAni(const std::string& sName) const {
  auto it = m_anis.find(sName);
  if (it == m_anis.end()) QorAuditMissing("animation", sName.c_str());
  return it == m_anis.end() ? nullptr : it->second.get();
}

// ----------------------------------------------------------------- CAniPlayer

void CAniPlayer::BindSprite(CSprite* pSprite) {
  m_pSprite = pSprite;
  m_pAni = nullptr;
  m_pFrame = nullptr;
  m_fSpeed = 1.0f;
  m_bStopped = true;
  m_bCountUpdates = false;
  // The sprite's engine decides the event mode; the player's own engine is asked only without a
  // sprite.
  const CEngineLinks* engine = pSprite ? pSprite->GetEngine() : GetEngine();
  m_bEventMode = engine && (engine->GetEngineFlags() & ENGINE_FLAG_ANI_EVENTS) != 0;
}

// A null or empty animation leaves m_pFrame null, and Update then answers -1.
void CAniPlayer::Start(CAni* pAni) {
  m_pAni = pAni;
  m_nFrameIndex = 0;
  m_nTimeLeft = 0;
  m_bStopped = false;
  m_pFrame = pAni && !pAni->m_frames.empty() ? &pAni->m_frames[0] : nullptr;
  m_nPendingEvent = m_nShownEvent = m_pFrame ? m_pFrame->m_nEvent : 0;
  m_fSpeed = pAni ? pAni->m_fSpeed : 1.0f;
}

// Keeps the animation but sets the speed to 1, where Start takes the animation's own. With
// bResetTime false, the wait in progress runs out before frame 0 is carried out.
void CAniPlayer::Restart(bool bResetTime) {
  m_nFrameIndex = 0;
  m_bStopped = false;
  m_pFrame = m_pAni && !m_pAni->m_frames.empty() ? &m_pAni->m_frames[0] : nullptr;
  m_nPendingEvent = m_nShownEvent = m_pFrame ? m_pFrame->m_nEvent : 0;
  m_fSpeed = 1.0f;
  if (bResetTime) m_nTimeLeft = 0;
}

void CAniPlayer::Term() {
  m_pSprite = nullptr;
  m_pAni = nullptr;
  m_pFrame = nullptr;
}

bool CAniPlayer::Bind(const std::string& sAniName, bool bStepNow) {
  CAni* ani = m_pMgr ? m_pMgr->FindAni(sAniName) : nullptr;
  if (!ani) return false;
  // The sprite's image is changed only when the animation names another set than the current one;
  // if that set is not found, the image stays.
  if (m_pSprite && !ani->m_sImageSet.empty() &&
      (!m_pSprite->m_pImageSet || m_pSprite->m_pImageSet->GetSetName() != ani->m_sImageSet)) {
    CSpriteFrameSet* set = m_pSprite->GetEngine() ? m_pSprite->GetEngine()->FindFrameSet(ani->m_sImageSet) : nullptr;
    if (set) m_pSprite->SetImageFromSet(set, set->GetFirstIndex());
  }
  Start(ani);
  // Start left no time to wait, so a step of 0 ms carries out the first frame at once.
  if (bStepNow) Update(0);
  return true;
}

// Takes the field by reference so that event mode can clear it: the event is reported once and
// later calls give 0. Otherwise the same value is repeated.
int CAniPlayer::Answer(int32_t& nField) {
  const int v = nField;
  if (m_bEventMode) nField = 0;
  return v;
}

int CAniPlayer::AnswerStopped(int nValue) {
  // A stopped player no longer moves its events along: in event mode both
  // fields hold the last frame's event, so both are cleared to report it once.
  if (m_bEventMode) m_nShownEvent = m_nPendingEvent = 0;
  return nValue;
}

// Running past the end wraps, so with 4 frames GoTo(4) goes to frame 0. Needs an animation with at
// least one frame, which Update ensures by testing m_pFrame.
void CAniPlayer::GoTo(int nFrame) {
  const int n = static_cast<int>(m_pAni->m_frames.size());
  if (nFrame >= n || nFrame < 0) nFrame = 0;
  // The event of the frame being left must be saved before the pending one is overwritten below.
  m_nShownEvent = m_nPendingEvent;
  m_nFrameIndex = nFrame;
  m_pFrame = &m_pAni->m_frames[nFrame];
  m_nPendingEvent = m_pFrame->m_nEvent;
}

bool CAniPlayer::SpriteFrameIs(int nIndex) const { return m_pSprite && m_pSprite->m_nFrameIndex == nIndex; }

void CAniPlayer::ApplyImage(const CAniFrame& f) {
  if (!m_pSprite || !m_pSprite->m_pImageSet || f.m_nImageAction == 0) return;
  CSpriteFrameSet* set = m_pSprite->m_pImageSet;
  const int first = set->GetFirstIndex(), last = set->GetLastIndex();
  const int cur = m_pSprite->m_nFrameIndex;
  int next = cur;
  // With images 1 to 8 and the sprite on 7, action 6 with value 3 stops at 8 and action 7 gives 4.
  // Actions 1 and 2 wrap round instead of stopping.
  switch (f.m_nImageAction) {
    case 1: next = cur >= last ? first : cur + 1; break;
    case 2: next = cur <= first ? last : cur - 1; break;
    case 3: next = f.m_nValue; break;
    case 4: next = first; break;
    case 5: next = last; break;
    case 6: next = static_cast<int64_t>(cur) + f.m_nValue > last ? last : cur + f.m_nValue; break;
    case 7: next = static_cast<int64_t>(cur) - f.m_nValue < first ? first : cur - f.m_nValue; break;
    default: return;
  }
  m_pSprite->SetImageFromSet(set, next);
}

void CAniPlayer::ApplyMove(const CAniFrame& f) {
  if (!m_pSprite) return;
  // Offsets are cleared for each frame carried out, so a kind 1 shift lasts only until the next
  // one. Kinds 2 and 3 change the position itself.
  m_pSprite->m_nOffsetX = 0;
  m_pSprite->m_nOffsetY = 0;
  switch (f.m_nMoveKind) {
    case 1:
      m_pSprite->m_nOffsetX = f.m_nDx;
      m_pSprite->m_nOffsetY = f.m_nDy;
      break;
    case 2:
      // A relative move follows the mirroring: with dx 5, a sprite at x 100 goes to 105, or to 95
      // when mirrored.
      m_pSprite->m_nX =
          AddClamped(m_pSprite->m_nX, (m_pSprite->m_dwDrawFlags & DRAW_FLAG_MIRROR_LR) ? -f.m_nDx : f.m_nDx);
      m_pSprite->m_nY = AddClamped(m_pSprite->m_nY, f.m_nDy);
      break;
    case 3:
      m_pSprite->m_nX = f.m_nDx;
      m_pSprite->m_nY = f.m_nDy;
      break;
    default: break;
  }
}

// A linear congruential generator in wrapping 32-bit arithmetic, giving 0 to 32767. It takes its
// seed from the clock on first use unless SeedSounds came earlier, so a fixed seed repeats the
// same picks.
int CAniPlayer::NextRand() {
  if (!m_bSeeded) SeedSounds(timeGetTime());
  m_nRand = m_nRand * 214013u + 2531011u;
  return static_cast<int>((m_nRand >> 16) & 0x7FFF);
}

void CAniPlayer::PlaySound(const CAniFrame& f) {
  if (f.m_sounds.empty() || !m_pSprite) return;
  const bool onlyDrawn =
      (f.m_nFlags & ANI_FRAME_SOUND_IF_DRAWN) || (m_pSprite->m_dwObjectFlags & OBJ_FLAG_SOUND_IF_DRAWN);
  if (onlyDrawn && !m_pSprite->m_DrawState.IsDrawn()) return;
  CSoundItem* s = f.m_sounds[static_cast<size_t>(NextRand()) % f.m_sounds.size()];
  if (!s) return;
  if (f.m_nFlags & ANI_FRAME_SOUND_PANNED)
    s->PlayPanned(m_pSprite->m_nX);
  else
    s->PlayLimited();
}

// Carries out at most one frame per call. Time beyond the wait is dropped: 50 ms against 20 left
// runs the next frame and loses 30.
int CAniPlayer::Update(DWORD nElapsedMs) {
  if (!m_pAni || !m_pFrame) return -1;
  if (m_nTimeLeft > 0) {
    // The unit of the wait was set by the frame last carried out. When updates are counted, a
    // duration of 3 waits through three calls and the fourth goes on.
    if (m_bCountUpdates) {
      --m_nTimeLeft;
      return Answer(m_nShownEvent);
    }
    if (static_cast<int64_t>(nElapsedMs) < m_nTimeLeft) {
      m_nTimeLeft -= static_cast<int>(nElapsedMs);
      return Answer(m_nShownEvent);
    }
    m_nTimeLeft = 0;
  }
  m_nShownEvent = m_nPendingEvent;
  if (m_bStopped) return AnswerStopped(m_nShownEvent);

  // GoTo may move m_pFrame below, but f still refers to the frame carried out in this call.
  const CAniFrame& f = *m_pFrame;
  ApplyImage(f);
  ApplyMove(f);
  PlaySound(f);
  m_nTimeLeft = f.m_nDuration;
  // The speed multiplies the duration, so 2.0 turns 100 into 200 and plays slower; fractions are
  // cut off.
  if (m_fSpeed != 1.0f) m_nTimeLeft = static_cast<int>(static_cast<float>(f.m_nDuration) * m_fSpeed);
  m_bCountUpdates = (f.m_nFlags & ANI_FRAME_COUNT_UPDATES) != 0;

  const CSpriteFrameSet* set = m_pSprite ? m_pSprite->m_pImageSet : nullptr;
  const int first = set ? set->GetFirstIndex() : 0, last = set ? set->GetLastIndex() : 0;
  // Codes 1 to 5 stay on this frame until the sprite's image index fits, tested after ApplyImage.
  // Image action 1 with code 3 thus repeats one record until the last image is reached. Codes not
  // listed repeat the frame for good.
  switch (f.m_nLoopCode) {
    case 0: GoTo(m_nFrameIndex + 1); break;
    case 1:
      if (SpriteFrameIs(f.m_nValue)) GoTo(m_nFrameIndex + 1);
      break;
    case 2:
      if (set && SpriteFrameIs(first)) GoTo(m_nFrameIndex + 1);
      break;
    case 3:
      if (set && SpriteFrameIs(last)) GoTo(m_nFrameIndex + 1);
      break;
    case 4:
      if (set && SpriteFrameIs(first + 1)) GoTo(m_nFrameIndex + 1);
      break;
    case 5:
      if (set && SpriteFrameIs(last - 1)) GoTo(m_nFrameIndex + 1);
      break;
    case 7:
      // Loops to frame 1 without a wait, so frame 0 serves as a start that is not repeated. An
      // animation of one frame wraps to 0.
      GoTo(1);
      m_nTimeLeft = 0;
      break;
    case 8:
      m_nFrameIndex = 0;
      m_pFrame = &m_pAni->m_frames[0];
      // Unlike GoTo, this shows frame 0's event already during the wait that follows.
      m_nPendingEvent = m_nShownEvent = m_pFrame->m_nEvent;
      m_fSpeed = 1.0f;
      break;
    case 9: m_bStopped = true; break;
    default: break;
  }
  if (m_bStopped) return AnswerStopped(m_nTimeLeft > 0 ? m_nShownEvent : m_nPendingEvent);
  // A frame without a wait answers with the pending event, which after GoTo is that of the next
  // frame.
  return m_nTimeLeft > 0 ? Answer(m_nShownEvent) : Answer(m_nPendingEvent);
}

bool CAniPlayer::HandleMessage(CQorStream* pStream, int nMessage, intptr_t, intptr_t) {
  if (nMessage == LOGIC_MSG_SAVE) {
    if (!pStream) return false;
    uint32_t speed;
    std::memcpy(&speed, &m_fSpeed, 4);
    // The load branch reads these values in the same order, so both must change together.
    return pStream->WriteS32(m_nFrameIndex) && pStream->WriteS32(m_nTimeLeft) &&
           pStream->WriteS32(m_bCountUpdates ? 1 : 0) && pStream->WriteS32(m_bStopped ? 1 : 0) &&
           pStream->WriteS32(m_bEventMode ? 1 : 0) && pStream->WriteS32(m_nPendingEvent) &&
           pStream->WriteS32(m_nShownEvent) && pStream->WriteU32(speed) &&
           pStream->WriteName128(m_pAni ? m_pAni->m_sName : std::string());
  }
  if (nMessage == LOGIC_MSG_LOAD) {
    if (!pStream) return false;
    // Everything is read into locals first, so a stream that ends early leaves the player as it
    // was.
    int32_t index, timeLeft, counting, stopped, eventMode, pending, shown;
    uint32_t speed;
    std::string name;
    if (!pStream->ReadS32(index) || !pStream->ReadS32(timeLeft) || !pStream->ReadS32(counting) ||
        !pStream->ReadS32(stopped) || !pStream->ReadS32(eventMode) || !pStream->ReadS32(pending) ||
        !pStream->ReadS32(shown) || !pStream->ReadU32(speed) || !pStream->ReadName128(name))
      return false;
    float fSpeed;
    std::memcpy(&fSpeed, &speed, 4);
    // Comparisons with NaN are false, so only the negated form catches it.
    if (!(fSpeed > 0.0f && fSpeed < 1000.0f)) fSpeed = 1.0f;  // NaN and absurd speeds
    // The animation is found again by name, so the manager must hold it before a load. If it is
    // missing, the player ends up without an animation, yet the load succeeds.
    CAni* ani = m_pMgr && !name.empty() ? m_pMgr->FindAni(name) : nullptr;
    m_pAni = ani;
    m_pFrame = nullptr;
    if (ani && !ani->m_frames.empty()) {
      // The animation may have fewer frames than the saved index needs: index 6 of 4 frames starts
      // at 0.
      if (index < 0 || index >= static_cast<int32_t>(ani->m_frames.size())) index = 0;
      m_nFrameIndex = index;
      m_pFrame = &ani->m_frames[index];
    } else {
      m_pAni = nullptr;
      m_nFrameIndex = 0;
    }
    m_nTimeLeft = timeLeft < 0 ? 0 : timeLeft;
    m_bCountUpdates = counting != 0;
    m_bStopped = stopped != 0;
    m_bEventMode = eventMode != 0;
    m_nPendingEvent = pending;
    m_nShownEvent = shown;
    m_fSpeed = fSpeed;
    return true;
  }
  return true;
}
