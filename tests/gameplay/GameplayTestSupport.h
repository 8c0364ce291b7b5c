// Test stand-ins: archive files served from memory and play hooks whose
// answers the tests set.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "gameplay/play/PlayHooks.h"
#include "zuv32/libs/Rez/RezFileSource.h"

class CMemoryRez : public CRezFileSource {
 public:
  // Paths compare without case and with any separator.
  void Add(const std::string& sPath, const std::string& sText) { m_files[Key(sPath)] = sText; }
  // Every file of the main archive's text sources in the source tree.
  void AddSourceArchive() {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(TESS_SOURCE_DIR) / "assets" / "MAIN";
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      std::ifstream f(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << f.rdbuf();
      Add(fs::relative(e.path(), root).generic_string(), ss.str());
    }
  }
  bool Load(const char* sPath, void** ppData, int* pnSize, char** = nullptr, int* = nullptr) override {
    auto it = m_files.find(Key(sPath ? sPath : ""));
    if (it == m_files.end()) return false;
    const std::string& s = it->second;
    if (pnSize) *pnSize = static_cast<int>(s.size());
    if (ppData) {
      char* p = new char[s.size() + 1];
      std::memcpy(p, s.data(), s.size());
      p[s.size()] = 0;
      *ppData = p;
    }
    return true;
  }

 private:
  static std::string Key(const std::string& s) {
    std::string k;
    for (char c : s) {
      bool bWord = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= ' ' && c <= '.');
      k += bWord ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : '/';
    }
    return k;
  }
  std::map<std::string, std::string> m_files;
};

class CTestHooks : public CPlayHooks {
 public:
  CTestHooks() { SetPlayHooks(this); }
  ~CTestHooks() override { SetPlayHooks(nullptr); }

  int GetPlaySubState() const override { return nSubState; }
  bool IsDebugSpeedUp() const override { return bSpeedUp; }
  bool IsTutorialRunning() const override { return bTutorial; }
  bool IsEnglish() const override { return bEnglish; }
  bool IsPlotPrime(int nPlot) const override { return nPlot == nPrimePlot; }
  bool IsPlotSelected(int nPlot) const override { return nPlot == nSelectedPlot; }
  int GetBusyWorkers(int) const override { return nBusyWorkers; }
  bool PlayerHasWorkingType(int nType) const override {
    for (int n : workingTypes)
      if (n == nType) return true;
    return false;
  }
  int GetTotalRent() const override { return nTotalRent; }
  void ShowCollectRent() override { ++nCollectRent; }
  void ShowCompound(int nPlot) override { compounds.push_back(nPlot); }
  void RaiseEventCountdowns(int nMs) override { nRaisedTo = nMs; }
  int GetBarPage() const override { return nBarPage; }
  void FlashBarTab(int nTab) override { flashedTabs.push_back(nTab); }
  void FlagBarRedraw() override { ++nBarRedraws; }
  void PlaySound(const char* sName) override { sounds.push_back(sName); }

  int nSubState = 2;
  bool bSpeedUp = false;
  bool bTutorial = false;
  bool bEnglish = true;
  int nPrimePlot = -1;
  int nSelectedPlot = -1;
  int nBusyWorkers = 0;
  std::vector<int> workingTypes;
  int nTotalRent = 0;
  int nCollectRent = 0;
  std::vector<int> compounds;
  int nRaisedTo = 0;
  int nBarPage = 0;
  std::vector<int> flashedTabs;
  int nBarRedraws = 0;
  std::vector<std::string> sounds;
};
