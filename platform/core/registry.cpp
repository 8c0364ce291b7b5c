// The registry stand-in: keys and their values kept in one small text file in
// the data folder ("tessarine-registry.txt"), rewritten atomically on change,
// or once at the end of a RegistryWriteBatch.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/profile.h"

namespace {

struct RegValue {
  std::string name;
  DWORD type = REG_SZ;
  std::string data;  // raw bytes (REG_SZ includes no terminator)
};

// The list is flat and in file order: nothing but the path ties a sub-key to its parent.
struct RegKeyData {
  std::string path;
  std::vector<RegValue> values;
};

// What an HKEY points to unless it is a root. It keeps the path and no pointer to the key's data,
// because outside a batch the keys are read anew on each call, and the vector may move them when
// it grows.
struct OpenKey {
  std::string path;
};

// Null for anything but the two predefined handles. Those are plain numbers, so this test has to
// come before a handle is cast to OpenKey.
const char* RootName(HKEY root) {
  if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  return nullptr;
}

bool IsRoot(HKEY key) { return RootName(key) != nullptr; }

// The full path of a sub-key below an open key or a root; empty when invalid.
std::string FullPath(HKEY parent, const char* subKey) {
  std::string base;
  if (const char* r = RootName(parent))
    base = r;
  else if (parent)
    base = reinterpret_cast<OpenKey*>(parent)->path;
  else
    return std::string();
  std::string sub = subKey ? subKey : "";
  for (char& c : sub)
    if (c == '/') c = '\\';
  std::string out = base;
  size_t i = 0;
  while (i < sub.size()) {
    size_t j = sub.find('\\', i);
    if (j == std::string::npos) j = sub.size();
    // Empty parts are dropped, so leading, doubled and trailing separators vanish:
    // "/Software//Foo/" below HKEY_CURRENT_USER gives HKEY_CURRENT_USER\Software\Foo.
    if (j > i) out += "\\" + sub.substr(i, j - i);
    i = j + 1;
  }
  return out;
}

// Makes any byte string fit on one line of printable ASCII: a line feed becomes \x0a, a quote gets
// a backslash before it. ReadQuoted undoes this.
std::string Escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a quoted, escaped text at s[i]; advances i past the closing quote.
bool ReadQuoted(const std::string& s, size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  out.clear();
  while (i < s.size() && s[i] != '"') {
    if (s[i] == '\\') {
      if (i + 1 >= s.size()) return false;
      if (s[i + 1] == 'x') {
        // Both hex digits must be there; a cut or malformed escape refuses the whole text.
        if (i + 3 >= s.size() || HexDigit(s[i + 2]) < 0 || HexDigit(s[i + 3]) < 0) return false;
        out += static_cast<char>(HexDigit(s[i + 2]) * 16 + HexDigit(s[i + 3]));
        i += 4;
      } else {
        out += s[i + 1];
        i += 2;
      }
    } else {
      out += s[i++];
    }
  }
  // The text ended without its closing quote, as happens when the line was cut.
  if (i >= s.size()) return false;
  ++i;
  return true;
}

// Parses the file into keys; false when it exists but cannot be read or is too large.
bool Parse(const std::string& text, std::vector<RegKeyData>& keys) {
  keys.clear();
  if (text.size() > qwin::kMaxProfileFileSize) return false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    // A longer line is cut, but pos still moves past its real end, so the remainder is not taken
    // for a line of its own.
    std::string line = text.substr(pos, std::min(nl - pos, qwin::kMaxRegistryLine));
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      keys.push_back({line.substr(1, line.size() - 2), {}});
      continue;
    }
    // Values before the first key header belong to no key and are dropped.
    if (keys.empty()) continue;
    size_t i = 0;
    RegValue v;
    if (!ReadQuoted(line, i, v.name) || i >= line.size() || line[i] != '=') continue;
    std::string rest = line.substr(i + 1);
    if (rest.rfind("sz:", 0) == 0) {
      size_t j = 3;
      if (!ReadQuoted(rest, j, v.data)) continue;
      v.type = REG_SZ;
    } else if (rest.rfind("dword:", 0) == 0) {
      unsigned long n = std::strtoul(rest.c_str() + 6, nullptr, 16);
      DWORD d = static_cast<DWORD>(n);
      v.type = REG_DWORD;
      // Held as the DWORD's bytes in memory order, the form that RegQueryValueEx copies out and
      // Serialize reads back.
      v.data.assign(reinterpret_cast<const char*>(&d), 4);
    } else if (rest.rfind("hex(", 0) == 0) {
      size_t close = rest.find("):");
      if (close == std::string::npos) continue;
      v.type = static_cast<DWORD>(std::strtoul(rest.c_str() + 4, nullptr, 16));
      // Reading stops at the first pair that is not two hex digits, and the bytes before it are
      // kept. hex(3):01,ff gives type 3 with the bytes 01 and ff.
      for (size_t j = close + 2; j + 1 < rest.size();) {
        if (HexDigit(rest[j]) < 0 || HexDigit(rest[j + 1]) < 0) break;
        v.data += static_cast<char>(HexDigit(rest[j]) * 16 + HexDigit(rest[j + 1]));
        j += 2;
        if (j < rest.size() && rest[j] == ',') ++j;
      }
    } else {
      continue;
    }
    keys.back().values.push_back(std::move(v));
  }
  return true;
}

bool ReadFile(const std::string& file, std::vector<RegKeyData>& keys) {
  keys.clear();
  std::string text;
  // A file that does not exist counts as read, with no keys, so that the first write can create
  // it. One that exists but was refused gives false, which keeps Save from replacing it.
  if (!qwin::ReadWholeFileBounded(file, qwin::kMaxProfileFileSize, text)) return !qwin::FileExists(file);
  return Parse(text, keys);
}

std::string Serialize(const std::vector<RegKeyData>& keys) {
  std::string out;
  for (const auto& k : keys) {
    out += "[" + k.path + "]\n";
    for (const auto& v : k.values) {
      out += "\"" + Escape(v.name) + "\"=";
      if (v.type == REG_SZ) {
        out += "sz:\"" + Escape(v.data) + "\"\n";
      } else if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD d;
        std::memcpy(&d, v.data.data(), 4);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x\n", d);
        out += buf;
      } else {
        // Other types, and a REG_DWORD that is not four bytes long, keep their type number and raw
        // bytes: the bytes 01 02 with type 4 give hex(4):01,02.
        char buf[16];
        std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
        out += buf;
        for (size_t i = 0; i < v.data.size(); ++i) {
          std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", static_cast<unsigned char>(v.data[i]));
          out += buf;
        }
        out += "\n";
      }
    }
    out += "\n";
  }
  return out;
}

bool WriteFile(const std::string& file, const std::vector<RegKeyData>& keys) {
  const std::string out = Serialize(keys);
  // The folder has to be there first, since the temporary file is made beside the target.
  qwin::CreateFolder(qwin::CommonAppDataFolder());
  return qwin::WriteFileAtomic(file, out.data(), out.size());
}

// An open batch keeps the parsed file until it ends.
struct Batch {
  // Number of live RegistryWriteBatch objects. Above 0, Load and Save work on the keys held here
  // and leave the file alone.
  int depth = 0;
  // Fixed when the outermost batch starts, so its commit goes to the path it began with.
  std::string file;
  std::vector<RegKeyData> keys;
  bool readable = true;
  bool dirty = false;
};
// Shared by the Reg functions and the batches without a lock, so calls must not overlap between
// threads.
Batch g_batch;

// The registry's keys: the batch's while one is open, else read now. False
// for a file that must be left alone.
bool Load(std::vector<RegKeyData>*& keys, std::vector<RegKeyData>& storage) {
  if (g_batch.depth > 0) {
    keys = &g_batch.keys;
    return g_batch.readable;
  }
  // The keys then live in the caller's storage, which must outlast its use of the pointer.
  keys = &storage;
  return ReadFile(qwin::RegistryFilePath(), storage);
}

// The caller has already changed keys. Inside a batch, true means that the change is held in
// memory; whether it reaches the disk is known from Commit.
bool Save(std::vector<RegKeyData>& keys, bool readable) {
  if (!readable) return false;
  if (g_batch.depth > 0) {
    g_batch.dirty = true;
    return true;
  }
  return WriteFile(qwin::RegistryFilePath(), keys);
}

// The returned pointer holds until a key is added to the vector.
RegKeyData* Find(std::vector<RegKeyData>& keys, const std::string& path) {
  for (auto& k : keys)
    if (strcasecmp(k.path.c_str(), path.c_str()) == 0) return &k;
  return nullptr;
}

// The handle is owned by whoever opened the key, until RegCloseKey deletes it.
HKEY NewHandle(const std::string& path) { return reinterpret_cast<HKEY>(new OpenKey{path}); }

}  // namespace

LONG RegOpenKeyEx(HKEY root, const char* subKey, DWORD, DWORD, HKEY* result) {
  if (!result) return ERROR_FILE_NOT_FOUND;
  *result = nullptr;
  std::string path = FullPath(root, subKey);
  if (path.empty()) return ERROR_FILE_NOT_FOUND;
  std::vector<RegKeyData> storage, *keys = nullptr;
  // The result is not needed: a refused file leaves no keys, so the lookup below fails by itself.
  Load(keys, storage);
  if (!Find(*keys, path)) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(path);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY root, const char* subKey, DWORD, char*, DWORD, DWORD, void*, HKEY* result,
                    DWORD* disposition) {
  if (!result) return ERROR_FILE_NOT_FOUND;
  *result = nullptr;
  std::string path = FullPath(root, subKey);
  if (path.empty()) return ERROR_FILE_NOT_FOUND;
  std::vector<RegKeyData> storage, *keys = nullptr;
  bool readable = Load(keys, storage);
  bool existed = Find(*keys, path) != nullptr;
  if (!existed) {
    keys->push_back({path, {}});
    if (!Save(*keys, readable)) {
      // In a batch this is the shared list, so a key that was not accepted must come out again, or
      // later reads would find it.
      keys->pop_back();
      return ERROR_FILE_NOT_FOUND;
    }
  }
  if (disposition) *disposition = existed ? 2u /*opened*/ : 1u /*created*/;
  *result = NewHandle(path);
  return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  // A root is not a pointer to an OpenKey, so it has to be turned away before the cast below.
  if (!key || IsRoot(key)) return ERROR_FILE_NOT_FOUND;
  std::vector<RegKeyData> storage, *keys = nullptr;
  Load(keys, storage);
  RegKeyData* k = Find(*keys, reinterpret_cast<OpenKey*>(key)->path);
  if (!k) return ERROR_FILE_NOT_FOUND;
  std::string n = name ? name : "";
  for (const auto& v : k->values) {
    if (strcasecmp(v.name.c_str(), n.c_str()) != 0) continue;
    if (type) *type = v.type;
    // Texts are returned with their terminator.
    DWORD need = static_cast<DWORD>(v.data.size() + (v.type == REG_SZ ? 1 : 0));
    if (!dataSize) return data ? ERROR_MORE_DATA : ERROR_SUCCESS;
    // Asking for the size alone: a stored "abc" of type REG_SZ reports 4, its terminator included.
    if (!data) {
      *dataSize = need;
      return ERROR_SUCCESS;
    }
    // Nothing is copied into a buffer that is too small; the caller learns the size needed and can
    // call again.
    if (*dataSize < need) {
      *dataSize = need;
      return ERROR_MORE_DATA;
    }
    std::memcpy(data, v.data.data(), v.data.size());
    if (v.type == REG_SZ) data[v.data.size()] = 0;
    *dataSize = need;
    return ERROR_SUCCESS;
  }
  return ERROR_FILE_NOT_FOUND;
}

LONG RegSetValueEx(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  if (!key || IsRoot(key) || (dataSize && !data)) return ERROR_FILE_NOT_FOUND;
  std::vector<RegKeyData> storage, *keys = nullptr;
  const bool readable = Load(keys, storage);
  if (!readable) return ERROR_FILE_NOT_FOUND;
  // This refers into the handle, not into keys, so it stays valid when push_back below moves the
  // keys.
  const std::string& path = reinterpret_cast<OpenKey*>(key)->path;
  RegKeyData* k = Find(*keys, path);
  if (!k) {
    // The key can be gone from the file although its handle is still open; setting a value brings
    // it back.
    keys->push_back({path, {}});
    k = &keys->back();
  }
  RegValue nv;
  nv.name = name ? name : "";
  nv.type = type;
  nv.data.assign(reinterpret_cast<const char*>(data), dataSize);
  // Texts are stored up to their first NUL, and RegQueryValueEx puts the terminator back: "abc"
  // passed with size 4 is kept as 3 bytes.
  if (type == REG_SZ) {
    size_t z = nv.data.find('\0');
    if (z != std::string::npos) nv.data.resize(z);
  }
  bool replaced = false;
  // The loop goes on after a match, so duplicates in a file edited by hand all get the new value,
  // and the name takes the new spelling.
  for (auto& v : k->values)
    if (strcasecmp(v.name.c_str(), nv.name.c_str()) == 0) {
      v = nv;
      replaced = true;
    }
  if (!replaced) k->values.push_back(nv);
  return Save(*keys, readable) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG RegCloseKey(HKEY key) {
  // Roots were never allocated, so closing one does nothing and succeeds.
  if (!key || IsRoot(key)) return ERROR_SUCCESS;
  delete reinterpret_cast<OpenKey*>(key);
  return ERROR_SUCCESS;
}

namespace qwin {

std::string RegistryFilePath() { return CommonAppDataFolder() + "/tessarine-registry.txt"; }

RegistryWriteBatch::RegistryWriteBatch() {
  // Only the batch that finds the depth at 0 becomes the outer one and reads the file; an inner
  // one joins its keys.
  if (g_batch.depth++ > 0) return;
  m_bOuter = true;
  g_batch.file = RegistryFilePath();
  g_batch.readable = ReadFile(g_batch.file, g_batch.keys);
  g_batch.dirty = false;
}

RegistryWriteBatch::RegistryWriteBatch(const std::string& contents) {
  // When joining an open batch, contents is ignored.
  if (g_batch.depth++ > 0) return;
  m_bOuter = true;
  g_batch.file = RegistryFilePath();
  g_batch.readable = Parse(contents, g_batch.keys);
  g_batch.dirty = false;
}

std::string RegistryWriteBatch::PendingText() const { return Serialize(g_batch.keys); }

void RegistryWriteBatch::Discard() {
  // With the flag cleared, the destructor's Commit finds nothing to write. An inner batch cannot
  // discard the outer one's changes.
  if (m_bOuter) g_batch.dirty = false;
}

bool RegistryWriteBatch::Commit() {
  // An inner batch writes nothing and returns true. With nothing pending, the outer one repeats
  // whether an earlier write failed.
  if (!m_bOuter || !g_batch.dirty) return !m_bFailed;
  g_batch.dirty = false;
  if (!WriteFile(g_batch.file, g_batch.keys)) m_bFailed = true;
  return !m_bFailed;
}

RegistryWriteBatch::~RegistryWriteBatch() {
  // The commit must come before the reset below, which empties the keys it writes.
  if (m_bOuter) Commit();
  // At depth 0 the keys are dropped, and the next call reads the file again.
  if (--g_batch.depth == 0) g_batch = Batch{};
}

}  // namespace qwin
