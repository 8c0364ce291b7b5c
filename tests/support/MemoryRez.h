// Archive files served from memory: a file source whose files a test adds by
// path, or reads in from a folder of the source tree.
#pragma once

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "zuv32/libs/Rez/RezFileSource.h"

class CMemoryRez : public CRezFileSource {
 public:
  // Paths compare without case and with any separator.
  void Add(const std::string& sPath, const std::string& sText) { m_files[Key(sPath)] = sText; }
  // Every file below root/sUnder, under its path relative to root.
  void AddTree(const std::filesystem::path& root, const std::string& sUnder = {}) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(root / sUnder)) {
      if (!e.is_regular_file()) continue;
      std::ifstream f(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << f.rdbuf();
      Add(std::filesystem::relative(e.path(), root).generic_string(), ss.str());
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
