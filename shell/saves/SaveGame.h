// The save file: the checkpoint of the running game, enciphered into a fixed
// image of 190,000 bytes with a version and a mode byte in the clear.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"

class CUserList;

class CSaveFile {
 public:
  static constexpr size_t kImageSize = 190000;
  static constexpr size_t kVersionOffset = 189905;
  static constexpr size_t kModeOffset = 189910;
  static constexpr BYTE kVersion = 10;
  // The enciphered text with its end byte must end before the version byte.
  static constexpr size_t kMaxCheckpoint = (kVersionOffset - 1) / 2 - 1;

  // Serialises the running game into the buffer; false when it cannot.
  using Writer = std::function<bool(BYTE* pBuffer, size_t nCapacity, size_t& nWritten)>;

  CSaveFile();

  // bReady: a play state exists and the engine is valid.
  bool CheckpointGame(bool bReady, const Writer& writer);
  // Writes the last checkpoint for the current user and game mode.
  bool SaveGame(bool bReady, CUserList& users);
  // Reads, checks and deciphers the current user's save of the game mode the
  // caller has set; the mode byte of the file becomes the game mode.
  bool LoadGame(bool bEngineValid, CUserList& users);
  bool SaveGameExists(CUserList& users, int nMode);
  bool DeleteSaveGame(CUserList& users, int nMode);

  // The same on explicit paths.
  bool SaveToFile(const std::string& sPath, int nMode);
  bool LoadFromFile(const std::string& sPath, int& nMode);

  // Builds the file image of the checkpoint; false when it does not fit.
  bool BuildImage(int nMode, std::vector<BYTE>& image) const;
  // Checks and deciphers an image of any size into the checkpoint.
  bool ReadImage(const BYTE* pData, size_t nSize, int& nMode);

  const BYTE* GetCheckpoint() const { return m_Checkpoint.data(); }
  size_t GetCheckpointLength() const { return m_nCheckpointLength; }
  bool SetCheckpoint(const void* pData, size_t nLen);
  void ClearCheckpoint() { m_nCheckpointLength = 0; }

  // Set when a game was continued from the file; read by the play state.
  bool IsLoadingSavedGame() const { return m_bLoading; }
  void SetLoadingSavedGame(bool b) { m_bLoading = b; }

 private:
  std::vector<BYTE> m_Checkpoint;
  size_t m_nCheckpointLength = 0;
  bool m_bLoading = false;
};

// The game's one save-file object.
CSaveFile& GetSaveFile();
