#include "platform/core/profile.h"

#include <fcntl.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qwin {

std::string CommonAppDataFolder() {
  std::string base;
  if (const char* t = std::getenv("TESSARINE_DATA_HOME"); t && *t) {
    base = t;
  } else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = std::string(h) + "/.local/share";
  } else {
    base = "/tmp";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

std::string ExecutablePath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  buf[n] = 0;
  return std::string(buf);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool CreateFolder(const std::string& path) {
  if (path.empty()) return false;
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st;
  if (stat(p.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = p.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !CreateFolder(p.substr(0, slash))) return false;
  if (mkdir(p.c_str(), 0755) == 0) return true;
  return errno == EEXIST && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  if (path.empty() || (size && !data)) return false;
  std::string tmpl = path + ".tmpXXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (ok) fchmod(fd, 0644);
  if (close(fd) != 0) ok = false;
  if (ok && rename(name.data(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(name.data());
  return ok;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  if (path.empty()) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) out.clear();
  return ok;
}

}  // namespace qwin

// ---- INI files ----------------------------------------------------------------
namespace {

struct IniLine {
  std::string text;  // without the line end
  std::string eol;   // "\n", "\r\n" or "" on a last line without one
};

struct Ini {
  std::vector<IniLine> lines;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (IsBlank(s[a]) || s[a] == '\r')) ++a;
  while (b > a && (IsBlank(s[b - 1]) || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

void ParseIni(const std::string& data, Ini& ini) {
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    IniLine line;
    if (nl == std::string::npos) {
      line.text = data.substr(pos);
      pos = data.size();
    } else {
      line.text = data.substr(pos, nl - pos);
      line.eol = "\n";
      pos = nl + 1;
    }
    if (!line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.eol = "\r" + line.eol;
    }
    ini.lines.push_back(std::move(line));
  }
}

// An open write batch keeps one file's text in memory until it is committed.
struct Batch {
  int depth = 0;
  std::string file;
  Ini ini;
  bool present = false;  // the file exists (on disk or by a write in the batch)
  bool readable = true;
  bool dirty = false;
};
Batch g_batch;

bool InBatch(const char* file) { return g_batch.depth > 0 && file && g_batch.file == file; }

bool LoadIni(const char* file, Ini& ini) {
  std::string data;
  if (!file || !qwin::ReadWholeFile(file, data)) return false;
  ParseIni(data, ini);
  return true;
}

// The file's lines: the batch's copy while one is open for it, else read into storage.
const Ini& ReadIni(const char* file, Ini& storage, bool& loaded) {
  if (InBatch(file)) {
    loaded = g_batch.present;
    return g_batch.ini;
  }
  loaded = LoadIni(file, storage);
  return storage;
}

std::string Serialize(const Ini& ini) {
  std::string data;
  for (const auto& l : ini.lines) data += l.text + l.eol;
  return data;
}

// "[name]" -> name (trimmed); false for other lines.
bool SectionName(const std::string& text, std::string& name) {
  std::string t = Trim(text);
  if (t.rfind("\xEF\xBB\xBF", 0) == 0) t.erase(0, 3);  // a UTF-8 mark before the first section
  if (t.size() < 2 || t[0] != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  name = Trim(t.substr(1, close - 1));
  return true;
}

// "key=value" -> key and value (trimmed); false for comments and other lines.
bool KeyValue(const std::string& text, std::string& key, std::string& value) {
  std::string t = Trim(text);
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  return true;
}

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Finds the line range [begin, end) of a section's body; false when absent.
bool FindSection(const Ini& ini, const char* section, size_t& header, size_t& end) {
  std::string name;
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    if (!SectionName(ini.lines[i].text, name) || !Same(name, section)) continue;
    header = i;
    end = i + 1;
    while (end < ini.lines.size() && !SectionName(ini.lines[end].text, name)) ++end;
    return true;
  }
  return false;
}

// Copies a double-null-terminated list; Win32 returns size - 2 when cut.
DWORD CopyList(const std::vector<std::string>& items, char* out, DWORD outSize) {
  if (!out || outSize == 0) return 0;
  if (outSize == 1) {
    out[0] = 0;
    return 0;
  }
  DWORD pos = 0;
  for (const auto& it : items) {
    if (pos + it.size() + 2 > outSize) {
      size_t room = outSize - 2 - pos;
      std::memcpy(out + pos, it.data(), std::min(room, it.size()));
      pos += static_cast<DWORD>(std::min(room, it.size()));
      out[pos] = 0;
      out[pos + 1] = 0;
      return outSize - 2;
    }
    std::memcpy(out + pos, it.data(), it.size());
    pos += static_cast<DWORD>(it.size());
    out[pos++] = 0;
  }
  out[pos] = 0;
  return pos;
}

DWORD CopyValue(const std::string& v, char* out, DWORD outSize) {
  if (!out || outSize == 0) return 0;
  size_t n = std::min<size_t>(v.size(), outSize - 1);
  std::memcpy(out, v.data(), n);
  out[n] = 0;
  return static_cast<DWORD>(n);
}

bool LookupValue(const Ini& ini, const char* section, const char* key, std::string& value) {
  size_t header, end;
  if (!FindSection(ini, section, header, end)) return false;
  std::string k;
  for (size_t i = header + 1; i < end; ++i)
    if (KeyValue(ini.lines[i].text, k, value) && Same(k, key)) return true;
  return false;
}

std::string Unquote(const std::string& v) {
  if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* out, DWORD outSize,
                              const char* file) {
  Ini storage;
  bool loaded = false;
  const Ini& ini = ReadIni(file, storage, loaded);
  if (!section) {
    std::vector<std::string> names;
    std::string name;
    for (const auto& l : ini.lines)
      if (SectionName(l.text, name)) names.push_back(name);
    return CopyList(names, out, outSize);
  }
  if (!key) {
    std::vector<std::string> keys;
    size_t header, end;
    if (loaded && FindSection(ini, section, header, end)) {
      std::string k, v;
      for (size_t i = header + 1; i < end; ++i)
        if (KeyValue(ini.lines[i].text, k, v)) keys.push_back(k);
    }
    return CopyList(keys, out, outSize);
  }
  std::string value;
  if (loaded && LookupValue(ini, section, key, value)) return CopyValue(Unquote(value), out, outSize);
  std::string d = def ? def : "";
  while (!d.empty() && IsBlank(d.back())) d.pop_back();
  return CopyValue(d, out, outSize);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
  Ini storage;
  bool loaded = false;
  std::string value;
  if (!section || !key) return static_cast<UINT>(def);
  const Ini& ini = ReadIni(file, storage, loaded);
  if (!loaded || !LookupValue(ini, section, key, value)) return static_cast<UINT>(def);
  const char* p = value.c_str();
  while (IsBlank(*p)) ++p;
  bool neg = false;
  if (*p == '-' || *p == '+') neg = *p++ == '-';
  uint32_t n = 0;
  while (*p >= '0' && *p <= '9') n = n * 10u + static_cast<uint32_t>(*p++ - '0');
  return neg ? 0u - n : n;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
  if (!section || !*section || !file || !*file) return FALSE;
  Ini local;
  const bool batched = InBatch(file);
  Ini& ini = batched ? g_batch.ini : local;
  bool existed = batched ? g_batch.present : LoadIni(file, local);
  if (batched ? !g_batch.readable : (!existed && qwin::FileExists(file)))
    return FALSE;  // unreadable: leave it alone
  // New lines follow the file's own line ends.
  std::string eol = "\r\n";
  for (const auto& l : ini.lines)
    if (!l.eol.empty()) {
      eol = l.eol;
      break;
    }
  size_t header = 0, end = 0;
  bool hasSection = FindSection(ini, section, header, end);
  if (!key) {
    if (!hasSection) return TRUE;
    ini.lines.erase(ini.lines.begin() + static_cast<long>(header), ini.lines.begin() + static_cast<long>(end));
  } else if (!value) {
    if (!hasSection) return TRUE;
    std::string k, v;
    for (size_t i = header + 1; i < end; ++i)
      if (KeyValue(ini.lines[i].text, k, v) && Same(k, key)) {
        ini.lines.erase(ini.lines.begin() + static_cast<long>(i));
        break;
      }
  } else {
    std::string entry = std::string(key) + "=" + value;
    if (!hasSection) {
      if (!ini.lines.empty() && ini.lines.back().eol.empty()) ini.lines.back().eol = eol;
      ini.lines.push_back({std::string("[") + section + "]", eol});
      ini.lines.push_back({entry, eol});
    } else {
      bool done = false;
      std::string k, v;
      size_t lastEntry = header;
      for (size_t i = header + 1; i < end && !done; ++i) {
        if (!Trim(ini.lines[i].text).empty()) lastEntry = i;
        if (KeyValue(ini.lines[i].text, k, v) && Same(k, key)) {
          ini.lines[i].text = entry;
          done = true;
        }
      }
      if (!done) {
        if (ini.lines[lastEntry].eol.empty()) ini.lines[lastEntry].eol = eol;
        ini.lines.insert(ini.lines.begin() + static_cast<long>(lastEntry + 1), IniLine{entry, eol});
      }
    }
  }
  if (batched) {
    g_batch.present = true;
    g_batch.dirty = true;
    return TRUE;
  }
  std::string data = Serialize(ini);
  return qwin::WriteFileAtomic(file, data.data(), data.size()) ? TRUE : FALSE;
}

namespace qwin {

ProfileWriteBatch::ProfileWriteBatch(const std::string& file) {
  if (g_batch.depth > 0) {
    // Nested scopes for the same file share the outer batch; another file writes directly.
    m_bActive = g_batch.file == file;
    if (m_bActive) ++g_batch.depth;
    return;
  }
  m_bActive = true;
  g_batch = Batch{};
  g_batch.depth = 1;
  g_batch.file = file;
  g_batch.present = LoadIni(file.c_str(), g_batch.ini);
  g_batch.readable = g_batch.present || !FileExists(file);
  if (!g_batch.present) g_batch.ini = Ini{};
}

bool ProfileWriteBatch::Commit() {
  if (!m_bActive || g_batch.depth != 1 || !g_batch.dirty) return !m_bFailed;
  g_batch.dirty = false;
  std::string data = Serialize(g_batch.ini);
  if (!WriteFileAtomic(g_batch.file, data.data(), data.size())) m_bFailed = true;
  return !m_bFailed;
}

ProfileWriteBatch::~ProfileWriteBatch() {
  if (!m_bActive) return;
  Commit();
  if (--g_batch.depth == 0) g_batch = Batch{};
}

}  // namespace qwin
