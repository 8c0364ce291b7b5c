#include "platform/core/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qwin {

namespace {
std::function<void(const std::string&)> g_notice;

void Notice(const std::string& line) {
  if (g_notice) g_notice(line);
}

// A folder that is the user's alone: a real folder (no link), owned by the
// user, that no one else may enter.
bool IsPrivateFolder(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Without any home: the user's home from the user database when it is a
// folder of the user's own, else a private folder in the temporary folder
// (made 0700); "" when that folder exists and is not private.
std::string FolderWithoutHome() {
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    struct stat st;
    if (stat(pw->pw_dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid())
      return std::string(pw->pw_dir) + "/.local/share";
  }
  std::string tmp = "/tmp";
  if (const char* t = std::getenv("TMPDIR"); t && t[0] == '/') tmp = t;
  while (tmp.size() > 1 && tmp.back() == '/') tmp.pop_back();
  const std::string own = tmp + "/tessarine-" + std::to_string(static_cast<unsigned long>(geteuid()));
  if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
    Notice("ERROR - No home folder, and the private data folder " + own + " cannot be made\n");
    return std::string();
  }
  if (!IsPrivateFolder(own)) {
    Notice("ERROR - No home folder, and " + own +
           " is not a private folder of this user (a link, someone else's, or open to others); it is not used\n");
    return std::string();
  }
  return own;
}
}  // namespace

std::string CommonAppDataFolder() {
  std::string base;
  if (const char* t = std::getenv("TESSARINE_DATA_HOME"); t && *t) {
    base = t;
  } else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = std::string(h) + "/.local/share";
  } else {
    base = FolderWithoutHome();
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

PathKind LookAtPath(const std::string& path) {
  struct stat st;
  if (path.empty() || lstat(path.c_str(), &st) != 0) return errno == ENOENT ? PathKind::kNothing : PathKind::kOther;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? PathKind::kNothing : PathKind::kOther;
  return S_ISREG(st.st_mode) ? PathKind::kFile : PathKind::kOther;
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

namespace {
std::function<void(const std::string&)> g_writeObserver;

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// The file a write to path lands in: symbolic links are followed (a dangling
// one to the file it names), but only links of the user's own (or the
// administrator's): "" for a link someone else planted. Gives up after 40 links.
std::string WriteTargetOf(const std::string& path) {
  std::string p = path;
  for (int i = 0; i < 40; ++i) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    if (st.st_uid != geteuid() && st.st_uid != 0) {
      Notice("WARNING - " + p + " is a link of another user; it is not followed\n");
      return std::string();
    }
    char buf[PATH_MAX];
    ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return p;
    std::string link(buf, static_cast<size_t>(n));
    p = link[0] == '/' ? link : FolderOf(p) + "/" + link;
  }
  return p;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
bool WriteAll(int fd, const char* p, size_t left) {
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// A fresh, locked temporary file beside target holding data, synced; its
// name in name and its descriptor, still open, in fd. The lock tells
// RemoveStaleTempFiles that the write is still running: the caller closes fd
// once the file has its final name.
bool WriteTemp(const std::string& target, const void* data, size_t size, mode_t mode, std::string& name, int& fd) {
  std::string tmpl = target + ".tmpXXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  fd = mkstemp(buf.data());
  if (fd < 0) return false;
  name = buf.data();
  flock(fd, LOCK_EX | LOCK_NB);
  bool ok = WriteAll(fd, static_cast<const char*>(data), size);
  if (ok && fchmod(fd, mode) != 0) ok = false;
  if (ok && fsync(fd) != 0) ok = false;
  if (!ok) {
    unlink(name.c_str());
    close(fd);
    fd = -1;
  }
  return ok;
}

void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Keeps the file at target as its last good copy: a second name for the same
// file (a copy where links are not supported), put in place by a rename.
void KeepLastCopy(const std::string& target) {
  const std::string last = LastGoodCopyPath(target);
  std::string name;
  for (int attempt = 0; attempt < 8 && name.empty(); ++attempt) {
    std::string tmpl = last + ".tmpXXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    int fd = mkstemp(buf.data());
    if (fd < 0) return;
    close(fd);
    unlink(buf.data());
    if (link(target.c_str(), buf.data()) == 0) {
      name = buf.data();
    } else if (errno != EEXIST) {
      std::string data;
      struct stat st;
      int fd = -1;
      if (stat(target.c_str(), &st) != 0 || !ReadWholeFile(target, data) ||
          !WriteTemp(last, data.data(), data.size(), st.st_mode & 07777, name, fd))
        return;
      if (rename(name.c_str(), last.c_str()) != 0) unlink(name.c_str());
      close(fd);
      return;
    }
  }
  if (name.empty()) return;
  // Between two names of one file (the last copy already is the target) the
  // rename does nothing and the temporary name would stay.
  if (rename(name.c_str(), last.c_str()) != 0 || access(name.c_str(), F_OK) == 0) unlink(name.c_str());
}

bool IsTempSuffix(const std::string& name, size_t at) {
  if (name.size() != at + 10 || name.compare(at, 4, ".tmp") != 0) return false;
  for (size_t i = at + 4; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}
}  // namespace

std::string LastGoodCopyPath(const std::string& path) { return path + ".bak"; }

bool RenamePath(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || rename(from.c_str(), to.c_str()) != 0) return false;
  SyncFolder(FolderOf(to));
  return true;
}

namespace {
std::function<bool(const std::string&)> g_lastCopyGuard;
}

void SetLastCopyGuard(std::function<bool(const std::string& target)> guard) { g_lastCopyGuard = std::move(guard); }

bool WriteFileAtomic(const std::string& path, const void* data, size_t size, bool keepLast) {
  if (path.empty() || (size && !data)) return false;
  const std::string target = WriteTargetOf(path);
  if (target.empty()) return false;
  struct stat st;
  const bool existed = stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const mode_t mode = existed ? (st.st_mode & 07777) : 0644;
  std::string name;
  int fd = -1;
  if (!WriteTemp(target, data, size, mode, name, fd)) return false;
  if (keepLast && existed && (!g_lastCopyGuard || g_lastCopyGuard(target))) KeepLastCopy(target);
  // The lock is held until the file has its final name.
  if (rename(name.c_str(), target.c_str()) != 0) {
    unlink(name.c_str());
    close(fd);
    return false;
  }
  // Its bytes were synced before the rename: the close has nothing left to report.
  close(fd);
  SyncFolder(FolderOf(target));
  if (g_writeObserver) g_writeObserver(path);
  return true;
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

bool ReadWholeFileBounded(const std::string& path, size_t maxSize, std::string& out, bool* pTooLarge) {
  out.clear();
  if (pTooLarge) *pTooLarge = false;
  if (path.empty()) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  struct stat st;
  bool tooLarge = fstat(fileno(f), &st) == 0 && st.st_size > static_cast<off_t>(maxSize);
  char buf[65536];
  size_t n;
  while (!tooLarge && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    out.append(buf, n);
    tooLarge = out.size() > maxSize;  // grown since the size was taken
  }
  bool ok = !tooLarge && !std::ferror(f);
  std::fclose(f);
  if (!ok) out.clear();
  if (pTooLarge) *pTooLarge = tooLarge;
  if (tooLarge && g_notice) {
    g_notice("WARNING - " + path + " is larger than " + std::to_string(maxSize) +
             " bytes; it is read as empty and left as it is\n");
  }
  return ok;
}

int RemoveStaleTempFiles(const std::string& folder, const std::function<bool(const std::string& target)>& isOwn) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name.size() <= 10 || !IsTempSuffix(name, name.size() - 10)) continue;
    if (isOwn && isOwn(name.substr(0, name.size() - 10))) names.push_back(name);
  }
  closedir(dir);
  int removed = 0;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // A write still running holds its lock.
    bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (stale && unlink(path.c_str()) == 0) ++removed;
    close(fd);
  }
  return removed;
}

void SetFileNoticeSink(std::function<void(const std::string& line)> sink) { g_notice = std::move(sink); }
void SetFileWriteObserver(std::function<void(const std::string& path)> observer) {
  g_writeObserver = std::move(observer);
}

}  // namespace qwin

// ---- INI files ----------------------------------------------------------------
namespace {

struct IniLine {
  std::string text;  // without the line end
  std::string eol;   // "\n", "\r\n" or "" on a last line without one
};

// The lines of one section: its header, the lines up to the last one that is
// not blank (new keys go after it) and the blank lines after that. The lines
// before the first header form a section without a header.
struct IniSection {
  bool hasHeader = false;
  IniLine header;
  std::vector<IniLine> body;
  std::vector<IniLine> tail;
  std::unordered_map<std::string, size_t> keys;  // folded key -> its first line in body
};

// A file parsed once; sections and keys are found through the indexes.
struct Ini {
  std::vector<IniSection> sections;               // [0] holds the lines before the first header
  std::unordered_map<std::string, size_t> index;  // folded name -> its first section
  // The section last found and the name it was asked by: callers ask for one
  // section many times running. Section indexes only change when one is removed.
  mutable std::string lastAsked;
  mutable size_t lastFound = SIZE_MAX;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimView(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (IsBlank(s[a]) || s[a] == '\r')) ++a;
  while (b > a && (IsBlank(s[b - 1]) || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

bool IsBlankLine(const std::string& s) {
  for (char c : s)
    if (!IsBlank(c) && c != '\r') return false;
  return true;
}

// Names compare as C texts without case: up to a NUL, ASCII letters folded.
void FoldInto(std::string_view s, std::string& out) {
  static const auto kLower = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return t;
  }();
  out.resize(s.size());
  size_t n = 0;
  for (; n < s.size() && s[n]; ++n) out[n] = kLower[static_cast<unsigned char>(s[n])];
  out.resize(n);
}
std::string Fold(std::string_view s) {
  std::string out;
  FoldInto(s, out);
  return out;
}
// The same for a lookup, in a buffer kept between calls.
const std::string& FoldedName(std::string_view s) {
  thread_local std::string t_folded;
  FoldInto(s, t_folded);
  return t_folded;
}

// "[name]" -> name (trimmed); false for other lines.
bool SectionNameView(std::string_view text, std::string_view& name) {
  std::string_view t = TrimView(text);
  if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);  // a UTF-8 mark before the first section
  if (t.size() < 2 || t[0] != '[') return false;
  size_t close = t.find(']');
  if (close == std::string_view::npos) return false;
  name = TrimView(t.substr(1, close - 1));
  return true;
}
bool SectionName(const std::string& text, std::string& name) {
  std::string_view v;
  if (!SectionNameView(text, v)) return false;
  name.assign(v.data(), v.size());
  return true;
}

// "key=value" -> key and value (trimmed); false for comments and other lines.
bool KeyValueView(std::string_view text, std::string_view& key, std::string_view& value) {
  std::string_view t = TrimView(text);
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = TrimView(t.substr(0, eq));
  value = TrimView(t.substr(eq + 1));
  return true;
}
bool KeyValue(const std::string& text, std::string& key, std::string& value) {
  std::string_view k, v;
  if (!KeyValueView(text, k, v)) return false;
  key.assign(k.data(), k.size());
  value.assign(v.data(), v.size());
  return true;
}
// The key of a "key=value" line, folded; false for other lines.
bool FoldedKey(std::string_view text, std::string& folded) {
  std::string_view k, v;
  if (!KeyValueView(text, k, v)) return false;
  FoldInto(k, folded);
  return true;
}

void IndexKeys(IniSection& sec) {
  sec.keys.clear();
  std::string k;
  for (size_t i = 0; i < sec.body.size(); ++i)
    if (FoldedKey(sec.body[i].text, k)) sec.keys.emplace(k, i);
}

void IndexSections(Ini& ini) {
  ini.index.clear();
  ini.lastFound = SIZE_MAX;
  std::string_view name;
  for (size_t i = 1; i < ini.sections.size(); ++i)
    if (SectionNameView(ini.sections[i].header.text, name)) ini.index.emplace(Fold(name), i);
}

void AddLine(IniSection& sec, IniLine line) {
  if (IsBlankLine(line.text)) {
    sec.tail.push_back(std::move(line));
    return;
  }
  for (auto& t : sec.tail) sec.body.push_back(std::move(t));
  sec.tail.clear();
  std::string k;
  if (FoldedKey(line.text, k)) sec.keys.emplace(std::move(k), sec.body.size());
  sec.body.push_back(std::move(line));
}

size_t g_parses = 0;

// Splits data into lines, each cut at maxLine characters (the rest of the line is dropped).
void ParseIni(const std::string& data, Ini& ini, size_t maxLine) {
  ++g_parses;
  ini = Ini{};
  ini.sections.emplace_back();
  size_t pos = 0;
  std::string_view name;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    size_t stop = nl == std::string::npos ? data.size() : nl;
    IniLine line;
    size_t len = stop - pos;
    bool cr = len > 0 && data[stop - 1] == '\r';
    if (cr) --len;
    line.text = data.substr(pos, len < maxLine ? len : maxLine);
    if (nl != std::string::npos)
      line.eol = cr ? "\r\n" : "\n";
    else if (cr)
      line.eol = "\r";
    pos = nl == std::string::npos ? data.size() : nl + 1;
    if (SectionNameView(line.text, name)) {
      IniSection sec;
      sec.hasHeader = true;
      sec.header = std::move(line);
      ini.index.emplace(Fold(name), ini.sections.size());
      ini.sections.push_back(std::move(sec));
    } else {
      AddLine(ini.sections.back(), std::move(line));
    }
  }
}

IniLine* LastLine(Ini& ini) {
  for (size_t i = ini.sections.size(); i-- > 0;) {
    IniSection& s = ini.sections[i];
    if (!s.tail.empty()) return &s.tail.back();
    if (!s.body.empty()) return &s.body.back();
    if (s.hasHeader) return &s.header;
  }
  return nullptr;
}

// The line end new lines get: the file's own first one.
// A lone CR ends no line for the reader (it splits at LF), so it is never copied.
bool EndsLine(const std::string& eol) { return !eol.empty() && eol != "\r"; }

std::string FileEol(const Ini& ini) {
  for (const auto& s : ini.sections) {
    if (s.hasHeader && EndsLine(s.header.eol)) return s.header.eol;
    for (const auto* v : {&s.body, &s.tail})
      for (const auto& l : *v)
        if (EndsLine(l.eol)) return l.eol;
  }
  return "\r\n";
}

std::string Serialize(const Ini& ini) {
  size_t size = 0;
  for (const auto& s : ini.sections) {
    if (s.hasHeader) size += s.header.text.size() + s.header.eol.size();
    for (const auto* v : {&s.body, &s.tail})
      for (const auto& l : *v) size += l.text.size() + l.eol.size();
  }
  std::string data;
  data.reserve(size);
  for (const auto& s : ini.sections) {
    if (s.hasHeader) data.append(s.header.text).append(s.header.eol);
    for (const auto* v : {&s.body, &s.tail})
      for (const auto& l : *v) data.append(l.text).append(l.eol);
  }
  return data;
}

IniSection* FindSection(Ini& ini, const char* section) {
  if (ini.lastFound != SIZE_MAX && ini.lastAsked == section) return &ini.sections[ini.lastFound];
  auto it = ini.index.find(FoldedName(section));
  if (it == ini.index.end()) return nullptr;
  ini.lastAsked = section;
  ini.lastFound = it->second;
  return &ini.sections[it->second];
}
const IniSection* FindSection(const Ini& ini, const char* section) {
  return FindSection(const_cast<Ini&>(ini), section);
}

// An open write batch keeps one file's text in memory until it is committed.
struct Batch {
  int depth = 0;
  std::string file;
  Ini ini;
  bool present = false;  // the file exists (on disk or by a write in the batch)
  bool readable = true;
  bool dirty = false;
  bool fromDisk = false;  // read from (and written to) the file itself
  bool discarded = false;
  bool stamped = false;  // the file's stamp when its lines were read
  qwin::FileStamp stamp;
};
Batch g_batch;

// The lines of the file last read or written whole, while it is unchanged
// on disk: the next batch over it takes them instead of reading it again.
struct KnownFile {
  bool valid = false;
  std::string file;
  qwin::FileStamp stamp;
  Ini ini;
};
KnownFile g_known;

bool TakeKnown(const std::string& file, Ini& ini, qwin::FileStamp& stamp) {
  qwin::FileStamp now;
  if (!g_known.valid || g_known.file != file || !qwin::StampOf(file, now) || !(now == g_known.stamp)) return false;
  ini = std::move(g_known.ini);
  stamp = now;
  g_known = KnownFile{};
  return true;
}

void KeepKnown(const std::string& file, const qwin::FileStamp& stamp, Ini&& ini) {
  g_known.valid = true;
  g_known.file = file;
  g_known.stamp = stamp;
  g_known.ini = std::move(ini);
}

bool InBatch(const char* file) { return g_batch.depth > 0 && file && g_batch.file == file; }

bool ParseBounded(const std::string& data, Ini& ini) {
  ini = Ini{};
  ini.sections.emplace_back();
  if (data.size() > qwin::kMaxProfileFileSize) return false;
  ParseIni(data, ini, qwin::kMaxProfileLine);
  return true;
}

bool LoadIni(const char* file, Ini& ini) {
  std::string data;
  ini = Ini{};
  ini.sections.emplace_back();
  if (!file || !qwin::ReadWholeFileBounded(file, qwin::kMaxProfileFileSize, data)) return false;
  return ParseBounded(data, ini);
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

DWORD CopyValue(std::string_view v, char* out, DWORD outSize) {
  if (!out || outSize == 0) return 0;
  size_t n = std::min<size_t>(v.size(), outSize - 1);
  std::memcpy(out, v.data(), n);
  out[n] = 0;
  return static_cast<DWORD>(n);
}

// The value points into the line it was read from.
bool LookupValue(const Ini& ini, const char* section, const char* key, std::string_view& value) {
  const IniSection* sec = FindSection(ini, section);
  if (!sec) return false;
  auto it = sec->keys.find(FoldedName(key));
  std::string_view k;
  return it != sec->keys.end() && KeyValueView(sec->body[it->second].text, k, value);
}

std::string_view Unquote(std::string_view v) {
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
    for (const auto& s : ini.sections)
      if (s.hasHeader && SectionName(s.header.text, name)) names.push_back(name);
    return CopyList(names, out, outSize);
  }
  if (!key) {
    std::vector<std::string> keys;
    const IniSection* sec = loaded ? FindSection(ini, section) : nullptr;
    if (sec) {
      std::string k, v;
      for (const auto& l : sec->body)
        if (KeyValue(l.text, k, v)) keys.push_back(k);
    }
    return CopyList(keys, out, outSize);
  }
  std::string_view value;
  if (loaded && LookupValue(ini, section, key, value)) return CopyValue(Unquote(value), out, outSize);
  std::string d = def ? def : "";
  while (!d.empty() && IsBlank(d.back())) d.pop_back();
  return CopyValue(d, out, outSize);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
  Ini storage;
  bool loaded = false;
  std::string_view found;
  if (!section || !key) return static_cast<UINT>(def);
  const Ini& ini = ReadIni(file, storage, loaded);
  if (!loaded || !LookupValue(ini, section, key, found)) return static_cast<UINT>(def);
  const std::string value(found);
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
    return FALSE;  // unreadable or too large: leave it alone
  // New lines follow the file's own line ends.
  const std::string eol = FileEol(ini);
  IniSection* sec = FindSection(ini, section);
  if (!key) {
    if (!sec) return TRUE;
    ini.sections.erase(ini.sections.begin() + (sec - ini.sections.data()));
    IndexSections(ini);
  } else if (!value) {
    if (!sec) return TRUE;
    auto it = sec->keys.find(FoldedName(key));
    if (it != sec->keys.end()) {
      sec->body.erase(sec->body.begin() + static_cast<long>(it->second));
      // Blank lines now at the end of the body belong to the tail.
      while (!sec->body.empty() && IsBlankLine(sec->body.back().text)) {
        sec->tail.insert(sec->tail.begin(), std::move(sec->body.back()));
        sec->body.pop_back();
      }
      IndexKeys(*sec);
    }
  } else {
    std::string entry = std::string(key) + "=" + value;
    if (!sec) {
      if (IniLine* last = LastLine(ini); last && !EndsLine(last->eol)) last->eol = eol;
      IniSection ns;
      ns.hasHeader = true;
      ns.header = {std::string("[") + section + "]", eol};
      ns.body.push_back({entry, eol});
      IndexKeys(ns);
      std::string name;
      if (SectionName(ns.header.text, name)) ini.index.emplace(Fold(name), ini.sections.size());
      ini.sections.push_back(std::move(ns));
    } else if (auto it = sec->keys.find(FoldedName(key)); it != sec->keys.end()) {
      sec->body[it->second].text = std::move(entry);
    } else {
      IniLine& last = sec->body.empty() ? sec->header : sec->body.back();
      if (last.eol.empty()) last.eol = eol;
      // Indexed as a reading of the line would find it.
      std::string k;
      if (FoldedKey(entry, k)) sec->keys.emplace(std::move(k), sec->body.size());
      sec->body.push_back({std::move(entry), eol});
    }
  }
  if (batched) {
    g_batch.present = true;
    g_batch.dirty = true;
    return TRUE;
  }
  std::string data = Serialize(ini);
  return qwin::WriteFileAtomic(file, data.data(), data.size(), true) ? TRUE : FALSE;
}

namespace qwin {

namespace {
// Nested scopes for the same file share the outer batch; another file writes
// directly. True when this scope opens a new batch (its file not read yet).
bool OpenBatch(const std::string& file, bool& active) {
  if (g_batch.depth > 0) {
    active = g_batch.file == file;
    if (active) ++g_batch.depth;
    return false;
  }
  active = true;
  g_batch = Batch{};
  g_batch.depth = 1;
  g_batch.file = file;
  return true;
}
}  // namespace

ProfileWriteBatch::ProfileWriteBatch(const std::string& file) {
  if (!OpenBatch(file, m_bActive)) return;
  g_batch.fromDisk = true;
  if (TakeKnown(file, g_batch.ini, g_batch.stamp)) {
    g_batch.present = g_batch.stamped = true;
  } else {
    // Stamped before the read: a change while it is read is found next time.
    g_batch.stamped = StampOf(file, g_batch.stamp);
    g_batch.present = LoadIni(file.c_str(), g_batch.ini);
  }
  g_batch.readable = g_batch.present || !FileExists(file);
}

ProfileWriteBatch::ProfileWriteBatch(const std::string& file, const std::string& contents) {
  if (!OpenBatch(file, m_bActive)) return;
  g_batch.present = ParseBounded(contents, g_batch.ini);
  g_batch.readable = g_batch.present;
}

std::string ProfileWriteBatch::PendingText() const { return m_bActive ? Serialize(g_batch.ini) : std::string(); }

void ProfileWriteBatch::Discard() {
  if (!m_bActive) return;
  g_batch.dirty = false;
  g_batch.discarded = true;
}

bool ProfileWriteBatch::Commit() {
  if (!m_bActive || g_batch.depth != 1 || !g_batch.dirty) return !m_bFailed;
  g_batch.dirty = false;
  std::string data = Serialize(g_batch.ini);
  if (!WriteFileAtomic(g_batch.file, data.data(), data.size(), true))
    m_bFailed = true;
  else
    m_bWrote = true;
  return !m_bFailed;
}

ProfileWriteBatch::~ProfileWriteBatch() {
  if (!m_bActive) return;
  Commit();
  if (--g_batch.depth > 0) return;
  // What the file now holds stays known while it is unchanged.
  FileStamp stamp;
  if (g_batch.fromDisk && g_batch.present && !g_batch.dirty && !g_batch.discarded && !m_bFailed &&
      StampOf(g_batch.file, stamp) && stamp.size <= kMaxProfileFileSize &&
      (m_bWrote || (g_batch.stamped && stamp == g_batch.stamp)))
    KeepKnown(g_batch.file, stamp, std::move(g_batch.ini));
  g_batch = Batch{};
}

size_t ProfileParseCount() { return g_parses; }

bool StampOf(const std::string& path, FileStamp& out) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out.dev = static_cast<uint64_t>(st.st_dev);
  out.ino = static_cast<uint64_t>(st.st_ino);
  out.size = static_cast<uint64_t>(st.st_size);
  out.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out.ctimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

}  // namespace qwin

namespace qwin {

struct ProfileText::Impl {
  Ini ini;
  bool parsed = false;
};

ProfileText::ProfileText(const std::string& text) : m(std::make_unique<Impl>()) {
  m->parsed = ParseBounded(text, m->ini);
}

ProfileText::~ProfileText() = default;

void KeepParsedFile(const std::string& path, const FileStamp& stamp, ProfileText&& text) {
  if (text.m->parsed) KeepKnown(path, stamp, std::move(text.m->ini));
}

bool ProfileText::Has(const char* section, const char* key) const {
  std::string_view value;
  return m->parsed && section && key && LookupValue(m->ini, section, key, value);
}

std::string ProfileText::Get(const char* section, const char* key) const {
  std::string_view value;
  if (!m->parsed || !section || !key || !LookupValue(m->ini, section, key, value)) return std::string();
  return std::string(Unquote(value));
}

}  // namespace qwin
