// A fresh folder of the test's own, removed afterwards; unless asked not to,
// TESSARINE_DATA_HOME points at it while it lives.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The variable belongs to the whole process, so objects whose lives overlap must be destroyed in
// reverse order for the first value to come back.
class TempDir {
 public:
  explicit TempDir(bool bDataHome = true) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tess_test_XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, hence the writable copy.
    char* p = mkdtemp(tmpl.data());
    m_path = p ? p : tmpl;
    if (bDataHome) {
      const char* sBefore = std::getenv("TESSARINE_DATA_HOME");
      m_bDataHome = true;
      // Kept apart from the text, so that a variable set to an empty value is not confused with
      // one that was unset.
      m_bHadDataHome = sBefore != nullptr;
      // Copied before setenv, which may invalidate the pointer from getenv.
      if (sBefore) m_sDataHomeBefore = sBefore;
      setenv("TESSARINE_DATA_HOME", m_path.c_str(), 1);
    }
  }
  // A copy would delete the folder while the other object still used it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    if (m_bDataHome) {
      if (m_bHadDataHome)
        setenv("TESSARINE_DATA_HOME", m_sDataHomeBefore.c_str(), 1);
      else
        unsetenv("TESSARINE_DATA_HOME");
    }
    std::error_code ec;
    // The error_code form reports failure without throwing, as a destructor needs.
    std::filesystem::remove_all(m_path, ec);
  }
  // With a trailing separator, as the data folder is kept.
  std::string Folder() const { return m_path + "/"; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  std::filesystem::path Path() const { return m_path; }

  // A file that cannot be opened reads as an empty string, the same as an empty file.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Replaces old contents; the parent folder must already exist.
  static void Write(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
  }

 private:
  std::string m_path;
  bool m_bDataHome = false, m_bHadDataHome = false;
  std::string m_sDataHomeBefore;
};

// "{" hex "-" ... "}" with eleven groups of upper-case hex digits.
inline bool IsBracedGuid(const std::string& s) {
  // The size is tested first because front and back are undefined on an empty string.
  if (s.size() < 2 || s.front() != '{' || s.back() != '}') return false;
  int groups = 1;
  bool digit = false;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    char c = s[i];
    if (c == '-') {
      // A dash needs a digit before it, which refuses "{-A}" and "{A--B}".
      if (!digit) return false;
      ++groups;
      digit = false;
    } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) {
      digit = true;
    } else {
      return false;
    }
  }
  // The last group has no dash after it, so its digit is checked here. Eleven groups means ten
  // dashes.
  return digit && groups == 11;
}
