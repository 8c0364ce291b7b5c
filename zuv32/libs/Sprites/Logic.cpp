/*
 * Keeps sprite behaviours as named definitions and as instances made from them, with timers,
 * variables, an optional data block and a save format. CLogicMgr stores one definition per name,
 * InitFrom copies its function and name into an instance, and FindLogicName leads back from
 * instance to name. Saving and loading take two messages each: LOGIC_MSG_BEFORE_SAVE turns the
 * related object into a serial for the record, and LOGIC_MSG_AFTER_LOAD looks the object up again
 * by that serial.
 */
#include "zuv32/libs/Sprites/Logic.h"

#include <cstring>
#include <mutex>
#include <set>

#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Util/Audit.h"

CLogic::~CLogic() { Term(); }

bool CLogic::Init(SpriteLogicFn pfnLogic, DWORD nFlags) {
  if (!pfnLogic) return false;
  m_pfnLogic = pfnLogic;
  m_sDefinitionName = nullptr;
  m_dwObjectFlags = nFlags;
  m_pData.reset();
  m_nDataSize = 0;
  m_pMsgHandler.reset();
  m_nTimer = 0;
  m_nTicks = 0;
  for (int i = 0; i < 5; ++i) m_anVars[i] = 0;
  m_aUser[0] = m_aUser[1] = 0;
  return true;
}

bool CLogic::InitFrom(const CLogic& definition, DWORD nFlags) {
  if (!Init(definition.m_pfnLogic, nFlags)) return false;
  // Must follow Init, which clears the name. Copying the pointer is enough because registered
  // names are interned.
  m_sDefinitionName = definition.m_sDefinitionName;
  return true;
}

void CLogic::Term() {
  m_pfnLogic = nullptr;
  FreeData();
  m_pMsgHandler.reset();
  m_pRelated = nullptr;
}

// Frees the previous block first, so pointers from an earlier call become invalid. The new block
// is zeroed; a size of 0 only frees.
void* CLogic::AllocData(uint32_t nBytes) {
  FreeData();
  if (nBytes == 0) return nullptr;
  m_pData.reset(new uint8_t[nBytes]());
  m_nDataSize = nBytes;
  return m_pData.get();
}

void CLogic::FreeData() {
  m_pData.reset();
  m_nDataSize = 0;
}

// Takes ownership: the handler must come from new, and the one it replaces is deleted.
void CLogic::SetMsgHandler(CLogicMsgHandler* pHandler) { m_pMsgHandler.reset(pHandler); }

// Answers true while the logic should keep waiting: first the milliseconds run out, then the
// ticks, one per call. Timer 50, ticks 2 and step 30 give true three times (timer 20; timer 0,
// ticks 1; ticks 0), then false.
bool CLogic::CountDown(int nStepMs) {
  if (m_nTimer != 0) {
    uint32_t nStep = nStepMs > 0 ? static_cast<uint32_t>(nStepMs) : 0;
    // With the engine flag set, a long frame of 250 ms counts as 100.
    if (m_pEngine && (m_pEngine->GetEngineFlags() & ENGINE_FLAG_CLAMP_LOGIC_STEP) && nStep > 100) nStep = 100;
    if (nStep < m_nTimer) {
      m_nTimer -= nStep;
      return true;
    }
    // Time left over from the step is dropped, not carried on to the ticks.
    m_nTimer = 0;
  }
  if (m_nTicks == 0) return false;
  --m_nTicks;
  return true;
}

namespace {

// Words 0-41, the raw bytes 168-263, then words 66-79.
constexpr int kFirstWordsEnd = 42;
// Byte 168 is word 42 (42 * 4) and 96 bytes are 24 words, so the raw part ends at word 66 and the
// three parts cover each variable once. Changing a constant changes the saved record.
constexpr int kRawBytesStart = 168;
constexpr int kRawBytesLen = 96;
constexpr int kLastWordsStart = 66;

bool WriteVars(CQorStream* s, const int32_t* v) {
  for (int i = 0; i < kFirstWordsEnd; ++i)
    if (!s->WriteS32(v[i])) return false;
  if (!s->Write(reinterpret_cast<const uint8_t*>(v) + kRawBytesStart, kRawBytesLen)) return false;
  for (int i = kLastWordsStart; i < CLogic::kNumVars; ++i)
    if (!s->WriteS32(v[i])) return false;
  return true;
}

// Must read in exactly the order WriteVars writes.
bool ReadVars(CQorStream* s, int32_t* v) {
  for (int i = 0; i < kFirstWordsEnd; ++i)
    if (!s->ReadS32(v[i])) return false;
  if (!s->Read(reinterpret_cast<uint8_t*>(v) + kRawBytesStart, kRawBytesLen)) return false;
  for (int i = kLastWordsStart; i < CLogic::kNumVars; ++i)
    if (!s->ReadS32(v[i])) return false;
  return true;
}

}  // namespace

bool CLogic::HandleMessage(CQorStream* pStream, int nMessage, intptr_t a, intptr_t b) {
  switch (nMessage) {
    case LOGIC_MSG_BEFORE_SAVE: {
      const CLogicObject* pObj = dynamic_cast<const CLogicObject*>(m_pRelated);
      // Serial 0 stands for no related object, or one that is not a CLogicObject.
      m_nRelatedSerial = pObj ? pObj->m_nSerial : 0;
      break;
    }
    case LOGIC_MSG_SAVE: {
      if (!pStream) return false;
      bool bOk = pStream->WriteS32(m_nState) && pStream->WriteU32(m_nTimer) && pStream->WriteU32(m_nTicks) &&
                 WriteVars(pStream, m_anVars) && pStream->WriteS32(m_nRelatedSerial) && pStream->WriteU32(m_nDataSize);
      if (bOk && m_nDataSize) bOk = pStream->Write(m_pData.get(), m_nDataSize);
      if (!bOk) return false;
      break;
    }
    case LOGIC_MSG_LOAD: {
      if (!pStream) return false;
      // Read into temporaries; the instance only changes once the whole record is good.
      int32_t nState, nSerial;
      uint32_t nTimer, nTicks, nSize;
      int32_t anVars[kNumVars];
      if (!pStream->ReadS32(nState) || !pStream->ReadU32(nTimer) || !pStream->ReadU32(nTicks) ||
          !ReadVars(pStream, anVars) || !pStream->ReadS32(nSerial) || !pStream->ReadU32(nSize))
        return false;
      // Checked before allocating, so a damaged size cannot ask for more than the cap or than the
      // stream still holds.
      if (nSize > kMaxLoadedDataSize || nSize > pStream->GetRemaining()) return false;
      std::unique_ptr<uint8_t[]> pData;
      if (nSize) {
        pData.reset(new uint8_t[nSize]);
        if (!pStream->Read(pData.get(), nSize)) return false;
      }
      m_nState = nState;
      m_nTimer = nTimer;
      m_nTicks = nTicks;
      std::memcpy(m_anVars, anVars, sizeof(anVars));
      m_nRelatedSerial = nSerial;
      m_pData = std::move(pData);
      m_nDataSize = nSize;
      break;
    }
    case LOGIC_MSG_AFTER_LOAD:
      // Resolved in a separate message because the related object may be loaded after this one.
      // Serial 0 leaves m_pRelated unchanged.
      if (m_nRelatedSerial != 0) {
        CSpriteMgr* pMgr = m_pEngine ? m_pEngine->GetSpriteMgr() : nullptr;
        m_pRelated = pMgr ? pMgr->FindMappedBySerial(m_nRelatedSerial) : nullptr;
      }
      break;
    default: break;
  }
  // The handler runs after the built-in work, so data it saves follows the logic's own record. A
  // failed save or load returns earlier and never reaches it.
  if (m_pMsgHandler) return m_pMsgHandler->HandleMessage(pStream, nMessage, a, b);
  return true;
}

namespace {

// Registered names live as long as the program, so instances may keep them
// after their registry is gone.
const char* InternLogicName(const std::string& sName) {
  static std::mutex lock;
  static std::set<std::string> names;
  std::lock_guard<std::mutex> hold(lock);
  // Set nodes do not move when names are added, so the returned pointer stays valid.
  return names.insert(sName).first->c_str();
}

}  // namespace

CLogic* CLogicMgr::RegisterLogic(SpriteLogicFn pfnLogic, const std::string& sName, DWORD nFlags) {
  if (!pfnLogic) return nullptr;
  auto pDef = std::make_unique<CLogic>();
  pDef->m_pEngine = m_pEngine;
  pDef->m_nId = static_cast<int32_t>(m_Logics.size());
  pDef->Init(pfnLogic, nFlags);
  pDef->m_sDefinitionName = InternLogicName(sName);
  CLogic* p = pDef.get();
  // Registering a name again destroys its earlier definition and invalidates pointers to it;
  // instances keep their own function and name.
  m_Logics[sName] = std::move(pDef);
  return p;
}

CLogic* CLogicMgr::FindLogic(const std::string& sName) const {
  auto it = m_Logics.find(sName);
  return it == m_Logics.end() ? nullptr : it->second.get();
}

CLogic* CLogicMgr::FindLogicToCreate(const std::string& sName) const {
  CLogic* pDef = FindLogic(sName);
  if (!pDef) QorAuditMissing("logic", sName.c_str());
  return pDef;
}

std::string CLogicMgr::FindLogicName(const CLogic* pInstance) const {
  if (!pInstance || !pInstance->m_pfnLogic) return std::string();
  if (pInstance->m_sDefinitionName) {
    const CLogic* pDef = FindLogic(pInstance->m_sDefinitionName);
    // Several names can share one function, so the remembered name is preferred, but only while it
    // still leads to the same function. Otherwise the first definition with that function answers.
    if (pDef && pDef->m_pfnLogic == pInstance->m_pfnLogic) return pInstance->m_sDefinitionName;
  }
  for (const auto& [sName, pDef] : m_Logics)
    if (pDef->m_pfnLogic == pInstance->m_pfnLogic) return sName;
  return std::string();
}
