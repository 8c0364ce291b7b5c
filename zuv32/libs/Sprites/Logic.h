// Sprite logics: the per-object logic instance and the registry of named logics.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "zuv32/libs/EngineBase/EngineObject.h"
#include "zuv32/libs/Sprites/LogicStream.h"

class CSprite;

// A sprite logic. Its result is ignored.
typedef int (*SpriteLogicFn)(CSprite* pSprite);

// State codes the framework writes; every other code belongs to the logics.
enum LogicStateCode : int32_t {
  LOGIC_STATE_NEW = 0,
  LOGIC_STATE_RUNNING = 15,
  LOGIC_STATE_COUNTDOWN_DONE = 28,
  LOGIC_STATE_DELETING = 29,
  LOGIC_STATE_BEFORE_SAVE = 80,
  LOGIC_STATE_SAVING = 81,
  LOGIC_STATE_LOADING = 82,
  LOGIC_STATE_AFTER_LOAD = 83,
};

// Save and load messages.
enum LogicMessage : int {
  LOGIC_MSG_BEFORE_SAVE = 3,
  LOGIC_MSG_SAVE = 4,
  LOGIC_MSG_LOAD = 7,
  LOGIC_MSG_AFTER_LOAD = 8,
};

// Optional object that also receives a logic's messages; owned by the logic.
class CLogicMsgHandler {
 public:
  virtual ~CLogicMsgHandler() = default;
  virtual bool HandleMessage(CQorStream* pStream, int nMessage, intptr_t a, intptr_t b) = 0;
};

class CLogic : public CEngineObject {
 public:
  static constexpr int kNumVars = 80;
  // Largest data block a saved record may ask for.
  static constexpr uint32_t kMaxLoadedDataSize = 16u << 20;

  CLogic() = default;
  ~CLogic() override;

  int GetType() const override { return ENGINE_TYPE_LOGIC; }
  bool IsValid() const override { return m_pfnLogic != nullptr; }
  using CEngineObject::Init;
  // False for a null callback. Keeps the state code; the instance is of no
  // registered name.
  bool Init(SpriteLogicFn pfnLogic, DWORD nFlags);
  // Init with the definition's callback, keeping the name it is registered under.
  bool InitFrom(const CLogic& definition, DWORD nFlags);
  void Term() override;

  // True while the logic waits, false when it is due this frame.
  bool CountDown(int nStepMs);
  bool HandleMessage(CQorStream* pStream, int nMessage, intptr_t a, intptr_t b);
  // Runs the callback (nothing without one).
  int Run(CSprite* pSprite) const { return m_pfnLogic ? m_pfnLogic(pSprite) : 0; }

  // The logic's own data block; saved raw, so it must never hold pointers.
  void* AllocData(uint32_t nBytes);
  void FreeData();
  void* GetData() const { return m_pData.get(); }
  uint32_t GetDataSize() const { return m_nDataSize; }
  void SetMsgHandler(CLogicMsgHandler* pHandler);
  CLogicMsgHandler* GetMsgHandler() const { return m_pMsgHandler.get(); }

  // Saved record size for the current data block.
  uint32_t GetRecordSize() const { return 340 + m_nDataSize; }

  SpriteLogicFn m_pfnLogic = nullptr;
  int32_t m_nState = LOGIC_STATE_NEW;
  uint32_t m_nTimer = 0;
  uint32_t m_nTicks = 0;
  int32_t m_anVars[kNumVars] = {};
  // Two unsaved words for the logic's own use; pointer-sized.
  uintptr_t m_aUser[2] = {};
  CEngineObject* m_pRelated = nullptr;
  int32_t m_nRelatedSerial = 0;
  // The registered name of the definition the instance was made from, or null.
  const char* m_sDefinitionName = nullptr;

 private:
  std::unique_ptr<uint8_t[]> m_pData;
  uint32_t m_nDataSize = 0;
  std::unique_ptr<CLogicMsgHandler> m_pMsgHandler;
};

class CLogicMgr : public CEngineObject {
 public:
  CLogicMgr() = default;
  ~CLogicMgr() override { Term(); }

  int GetType() const override { return ENGINE_TYPE_LOGIC_MGR; }
  void Term() override { m_Logics.clear(); }

  // Stores a definition under the name (replacing an earlier one); null for a null callback.
  CLogic* RegisterLogic(SpriteLogicFn pfnLogic, const std::string& sName, DWORD nFlags);
  // A lookup that may find nothing (a probe).
  CLogic* FindLogic(const std::string& sName) const;
  // The definition an object is created by: a name not registered is
  // reported by the audit ("MISSING logic NAME").
  CLogic* FindLogicToCreate(const std::string& sName) const;
  // The name of the definition the instance was made from while that name
  // still runs its callback, else the first name that runs it, or empty.
  std::string FindLogicName(const CLogic* pInstance) const;
  size_t GetCount() const { return m_Logics.size(); }

 private:
  std::map<std::string, std::unique_ptr<CLogic>> m_Logics;
};
