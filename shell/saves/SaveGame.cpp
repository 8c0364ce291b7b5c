/*
 * Moves a game checkpoint between memory and the current user's save file. Saving takes two steps:
 * CheckpointGame or SetCheckpoint fills the buffer, then SaveGame enciphers it into an image and
 * writes that to disk. Loading runs the other way through LoadFromFile and ReadImage, and leaves
 * the plain bytes in the same buffer for the game to pick up. Both directions take the path from
 * the user's profile and the game mode.
 */
#include "shell/saves/SaveGame.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/core/profile.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/log/LogSystem.h"
#include "shell/users/UserList.h"
#include "zuv32/libs/Cipher/QorEnc1.h"

// The buffer keeps this size for good; m_nCheckpointLength alone says how much of it is in use.
CSaveFile::CSaveFile() : m_Checkpoint(kImageSize) {}

bool CSaveFile::CheckpointGame(bool bReady, const Writer& writer) {
  if (!bReady || !writer) return false;
  size_t n = 0;
  if (!writer(m_Checkpoint.data(), m_Checkpoint.size(), n)) return false;
  if (n > m_Checkpoint.size()) return false;
  m_nCheckpointLength = n;
  return true;
}

bool CSaveFile::SetCheckpoint(const void* pData, size_t nLen) {
  // A null pointer is accepted with length 0, which simply empties the checkpoint.
  if (nLen > m_Checkpoint.size() || (nLen && !pData)) return false;
  if (nLen) std::memcpy(m_Checkpoint.data(), pData, nLen);
  m_nCheckpointLength = nLen;
  return true;
}

bool CSaveFile::BuildImage(int nMode, std::vector<BYTE>& image) const {
  // The buffer can hold more than the file can. The limit allows two text characters per byte:
  // (189905 - 1) / 2 - 1 = 94951 bytes give 189902 characters, so the end byte lands at offset
  // 189902, before the version byte at 189905.
  if (m_nCheckpointLength > kMaxCheckpoint) {
    LogPrintf("CGameMgr::SaveGame() - Save data too large for the save file! (%i / %i)\n",
              static_cast<int>(m_nCheckpointLength), static_cast<int>(kMaxCheckpoint));
    return false;
  }
  image.assign(kImageSize, 0);
  if (!QorEnc1EncryptBuffer(m_Checkpoint.data(), static_cast<int>(m_nCheckpointLength),
                            reinterpret_cast<char*>(image.data()), static_cast<int>(kImageSize), 0))
    return false;
  // Stamped after enciphering, because the cipher is given the whole image as its output room.
  image[kVersionOffset] = kVersion;
  image[kModeOffset] = static_cast<BYTE>(nMode);
  return true;
}

bool CSaveFile::SaveToFile(const std::string& sPath, int nMode) {
  std::vector<BYTE> image;
  if (!BuildImage(nMode, image)) return false;
  // Written beside the old file and renamed over it, so a failed or cut
  // write leaves the previous save as it was.
  if (!qwin::WriteFileAtomic(sPath, image.data(), image.size())) {
    LogPrintf("CGameMgr::SaveGame() - Unable to write the save file!\n");
    return false;
  }
  return true;
}

bool CSaveFile::SaveGame(bool bReady, CUserList& users) {
  if (!bReady) return false;
  users.EnsureCurrentUser();
  int nMode = GetGameMode();
  std::string path;
  if (!users.GetCurrentUser().GetSaveFileName(path, nMode)) return false;
  // The profile the file is named after reaches the settings file first.
  if (!users.WriteUnstored()) LogPrintf("WARNING - The profile of the save is not in the settings file yet\n");
  // A profile that could not be stored only logs a warning; the save is still written.
  return SaveToFile(path, nMode);
}

bool CSaveFile::ReadImage(const BYTE* pData, size_t nSize, int& nMode) {
  // Only a short image is refused; bytes beyond kImageSize are ignored.
  if (!pData || nSize < kImageSize) {
    LogPrintf("CGameMgr::LoadGame() - Unable to read all the data from the save file!");
    return false;
  }
  BYTE version = pData[kVersionOffset];
  if (version != kVersion) {
    LogPrintf("CGameMgr::LoadGame() - Save file version mismatch! (%i / %i)", version, kVersion);
    return false;
  }
  BYTE mode = pData[kModeOffset];
  if (mode != 0 && mode != 1) {
    LogPrintf("CGameMgr::LoadGame() - Invalid game mode in save data!");
    return false;
  }
  // The text ends at its end byte, and never past the version byte.
  const void* pEnd = std::memchr(pData, 0, kVersionOffset);
  size_t nText = pEnd ? static_cast<size_t>(static_cast<const BYTE*>(pEnd) - pData) : kVersionOffset;
  std::string text(reinterpret_cast<const char*>(pData), nText);
  // Deciphered aside, so a refused file leaves the checkpoint untouched.
  std::vector<BYTE> plain(kImageSize);
  int nLen = 0;
  if (!QorEnc1DecryptBuffer(text.c_str(), plain.data(), static_cast<int>(plain.size()), &nLen, 0) || nLen < 0 ||
      static_cast<size_t>(nLen) > plain.size()) {
    LogPrintf("CGameMgr::LoadGame() - Unable to decrypt the save data!");
    return false;
  }
  nMode = mode;
  // Fits because the decrypted length was checked against a buffer of the same size as the
  // checkpoint.
  std::memcpy(m_Checkpoint.data(), plain.data(), static_cast<size_t>(nLen));
  m_nCheckpointLength = static_cast<size_t>(nLen);
  return true;
}

bool CSaveFile::LoadFromFile(const std::string& sPath, int& nMode) {
  std::ifstream in(sPath, std::ios::binary);
  if (!in) return false;
  // The file's image is needed only while it is read.
  std::vector<BYTE> image(kImageSize);
  in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(kImageSize));
  // A short file puts the stream in a failed state, but gcount still gives the bytes read, and
  // ReadImage turns the short count down.
  size_t nRead = static_cast<size_t>(in.gcount());
  return ReadImage(image.data(), nRead, nMode);
}

bool CSaveFile::LoadGame(bool bEngineValid, CUserList& users) {
  if (!bEngineValid) return false;
  users.EnsureCurrentUser();
  std::string path;
  if (!users.GetCurrentUser().GetSaveFileName(path, GetGameMode())) return false;
  int nMode = 0;
  if (!LoadFromFile(path, nMode)) return false;
  // The mode and the loading flag change only after the file has passed every check, so a failed
  // load leaves both alone.
  SetGameMode(nMode);
  m_bLoading = true;
  return true;
}

bool CSaveFile::SaveGameExists(CUserList& users, int nMode) {
  users.EnsureCurrentUser();
  std::string path;
  if (!users.GetCurrentUser().GetSaveFileName(path, nMode)) return false;
  // Only tests that the file opens; its contents may still be refused by LoadGame.
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}

bool CSaveFile::DeleteSaveGame(CUserList& users, int nMode) {
  users.EnsureCurrentUser();
  std::string path;
  if (!users.GetCurrentUser().GetSaveFileName(path, nMode)) return false;
  // Also false when there was no file to delete. The checkpoint in memory stays.
  return std::remove(path.c_str()) == 0;
}

CSaveFile& GetSaveFile() {
  static CSaveFile s_Save;
  return s_Save;
}
