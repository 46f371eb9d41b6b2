/*
 * Keeps applications, keys and byte values in a text file and serves them through handles. An open
 * reads the whole file into the handle's map; queries answer from that map, while a write changes
 * it and also joins a list of changes. Closing takes a lock on the directory, reads the file
 * again, replays the list over what it finds and replaces the file by a rename, so what others
 * wrote since the open is kept. HINI_USERPROFILE stands for a profile that is opened and closed
 * within each call.
 */
#include "platform/profile.h"

#include "platform/drive_map.h"
#include "platform/regular_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr BOOL kTrue = 1;
constexpr BOOL kFalse = 0;

using Section = std::map<std::string, std::string>;
using ProfileData = std::map<std::string, Section>;

// One write, kept so that it can be replayed at close. Key and value set stores, a key alone
// removes that key, neither removes the application; Write never builds a value without a key.
struct Change {
  std::string app;
  std::optional<std::string> key;    // none: remove the whole application
  std::optional<std::string> value;  // none: remove the key
};

// Per thread, so that a failed open elsewhere does not change the reason read here. OpenNative
// also resets it on success, and calls on HINI_USERPROFILE open a file too, so read it before the
// next profile call.
thread_local platform::ProfileOpenError t_lastOpenError = platform::ProfileOpenError::None;

std::mutex g_userPathMutex;
std::string g_userPathOverride;

// How long a writer waits for another writer's lock before giving up.
constexpr auto kLockWait = std::chrono::seconds(10);

}  // namespace

// What a HINI points to. data is the file as read plus the writes made through this handle, so
// queries see them before anything is on the disk. CloseHandle deletes the object.
struct Profile {
  std::string path;  // native
  ProfileData data;
  // In the order written, which the replay depends on: removing an application and then writing a
  // key leaves that key, the other way round leaves nothing.
  std::vector<Change> changes;
  // Makes CloseHandle write even without changes, so that opening a file that is not there and
  // closing it creates it.
  bool fileMissing = false;
};

namespace {

// --- escaping -------------------------------------------------------------------------------

// Length of the valid UTF-8 sequence at s[i] (>= 2), or 0 when the bytes there are not one.
size_t Utf8SequenceLength(const std::string& s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t len;
  // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would pass U+10FFFF.
  // Continuation bytes, 0x80 to 0xBF, are no start either.
  if (c >= 0xC2 && c <= 0xDF)
    len = 2;
  else if (c >= 0xE0 && c <= 0xEF)
    len = 3;
  else if (c >= 0xF0 && c <= 0xF4)
    len = 4;
  else
    return 0;
  // Comes before the loop, which would otherwise read past the end of a sequence that is cut off.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  // Overlong forms, surrogates and values past U+10FFFF do not come back as the same bytes
  // from every reader: keep them as escapes.
  if (c == 0xE0 && b(i + 1) < 0xA0) return 0;
  // ED A0 80 would be U+D800, the first surrogate; ED 9F BF is U+D7FF and still passes.
  if (c == 0xED && b(i + 1) > 0x9F) return 0;
  if (c == 0xF0 && b(i + 1) < 0x90) return 0;
  if (c == 0xF4 && b(i + 1) > 0x8F) return 0;
  return len;
}

void AppendHexByte(std::string& out, unsigned char c) {
  static const char digits[] = "0123456789abcdef";
  out += digits[c >> 4];
  out += digits[c & 0xF];
}

// Builds a form that ParseQuoted turns back into the same bytes. Valid UTF-8 stays readable, while
// a stray byte such as E9 becomes \xe9.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '\\': out += "\\\\"; ++i; continue;
      case '"': out += "\\\""; ++i; continue;
      // A raw line feed would end the line for ParseText, which splits the text before it looks at
      // quotes.
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      // Exactly two digits follow, so a digit that comes next as text is not drawn in: byte 01 and
      // then "2" is \x012 and reads back as these two.
      out += "\\x";
      AppendHexByte(out, c);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (size_t len = Utf8SequenceLength(s, i)) {
      out.append(s, i, len);
      i += len;
    } else {
      out += "\\x";
      AppendHexByte(out, c);
      ++i;
    }
  }
  out += '"';
  return out;
}

// True when Quote would copy each character unchanged, which is what lets FormatName leave the
// quotes away.
bool IsPlainText(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '"') return false;
    if (c < 0x80) {
      ++i;
    } else if (size_t len = Utf8SequenceLength(s, i)) {
      i += len;
    } else {
      return false;
    }
  }
  return true;
}

// Names are written bare where that reads back unchanged, else quoted.
std::string FormatName(const std::string& name, bool isApp) {
  // Each test answers a step of ParseLine, which trims blanks around a key, takes a leading ; or #
  // for a comment and [ for a header, and ends a bare name at the first ] or =. So the key a=b is
  // quoted, while the application a=b stays bare.
  bool bare = !name.empty() && IsPlainText(name) && name.front() != ' ' && name.back() != ' ' &&
              name.front() != ';' && name.front() != '#' && name.front() != '[' &&
              name.find(isApp ? ']' : '=') == std::string::npos;
  return bare ? name : Quote(name);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses a quoted string starting at line[pos] == '"'; leaves pos after the closing quote.
bool ParseQuoted(const std::string& line, size_t& pos, std::string& out) {
  out.clear();
  ++pos;
  while (pos < line.size()) {
    char c = line[pos++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= line.size()) return false;
    char e = line[pos++];
    switch (e) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // pos is already past the x, so two more characters must remain in the line before they
        // are looked at.
        if (pos + 2 > line.size()) return false;
        int hi = HexValue(line[pos]), lo = HexValue(line[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        pos += 2;
        break;
      }
      // An unknown escape fails the whole string, and with it the line.
      default: return false;
    }
  }
  return false;  // no closing quote
}

void SkipBlanks(const std::string& line, size_t& pos) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
}

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Reads one of two forms. Quoted text gains the NUL that FormatText left off, so "abc" is four
// bytes; hex: gives the exact bytes, and none after it make an empty value. Anything else is
// unreadable.
bool ParseValue(const std::string& line, size_t pos, std::string& value) {
  SkipBlanks(line, pos);
  if (pos < line.size() && line[pos] == '"') {
    if (!ParseQuoted(line, pos, value)) return false;
    SkipBlanks(line, pos);
    if (pos != line.size()) return false;
    value += '\0';
    return true;
  }
  // pos is at most line.size(), so compare does not throw, and a value that is missing altogether
  // just does not match.
  if (line.compare(pos, 4, "hex:") != 0) return false;
  pos += 4;
  std::string rest = TrimBlanks(line.substr(pos));
  // Two digits make a byte; an even count also keeps rest[i + 1] inside the string.
  if (rest.size() % 2 != 0) return false;
  value.clear();
  for (size_t i = 0; i < rest.size(); i += 2) {
    int hi = HexValue(rest[i]), lo = HexValue(rest[i + 1]);
    if (hi < 0 || lo < 0) return false;
    value += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

// One line into data. False when the line cannot be read; a section header that cannot be read
// leaves current null, so that the keys below it are not put under the section before.
bool ParseLine(const std::string& line, ProfileData& data, Section*& current) {
  size_t pos = 0;
  SkipBlanks(line, pos);
  // Comments are accepted but not stored, so the next write of the file leaves them out.
  if (pos == line.size() || line[pos] == ';' || line[pos] == '#') return true;
  if (line[pos] == '[') {
    current = nullptr;
    ++pos;
    std::string name;
    if (pos < line.size() && line[pos] == '"') {
      if (!ParseQuoted(line, pos, name)) return false;
    } else {
      size_t close = line.find(']', pos);
      if (close == std::string::npos) return false;
      name = line.substr(pos, close - pos);
      pos = close;
    }
    // Both forms must stand on the closing bracket now; after a quoted name it has to follow at
    // once, with no blank between.
    if (pos >= line.size() || line[pos] != ']') return false;
    ++pos;
    SkipBlanks(line, pos);
    if (pos != line.size() || name.empty()) return false;
    // A header that appears twice goes on with the same section. The pointer stays valid while
    // other sections are added, because std::map does not move its nodes.
    current = &data[name];
    return true;
  }
  if (!current) return false;  // a key before any section, or below one that could not be read
  std::string key;
  if (line[pos] == '"') {
    if (!ParseQuoted(line, pos, key)) return false;
    SkipBlanks(line, pos);
    if (pos >= line.size() || line[pos] != '=') return false;
  } else {
    size_t eq = line.find('=', pos);
    if (eq == std::string::npos) return false;
    key = TrimBlanks(line.substr(pos, eq - pos));
    pos = eq;
  }
  if (key.empty()) return false;
  std::string value;
  // pos is on the = in both forms. The key is stored only once its value has been read, and of two
  // lines with the same key the later wins.
  if (!ParseValue(line, pos + 1, value)) return false;
  (*current)[key] = std::move(value);
  return true;
}

// The whole text; false at the first line that cannot be read. With lost, such lines are passed
// over and counted instead, and what reads stays.
bool ParseText(const std::string& text, ProfileData& data, ULONG* lost = nullptr) {
  data.clear();
  if (lost) *lost = 0;
  Section* current = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Takes files with CR LF line ends as well.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (ParseLine(line, data, current)) continue;
    if (!lost) return false;
    ++*lost;
  }
  // A section without keys has nothing to keep.
  for (auto it = data.begin(); it != data.end();) it = it->second.empty() ? data.erase(it) : std::next(it);
  return true;
}

// Text means one NUL, at the very end. "ab\0" qualifies; "ab", an empty value and "a\0b\0" do not
// and are written as hex, since ParseValue adds exactly one NUL to quoted text.
bool IsStringValue(const std::string& v) {
  return !v.empty() && v.back() == '\0' && v.find('\0') == v.size() - 1;
}

// Follows the order of the maps, so the same data gives the same text. No data gives an empty
// file.
std::string FormatText(const ProfileData& data) {
  std::string out;
  for (const auto& [app, keys] : data) {
    if (keys.empty()) continue;
    if (!out.empty()) out += '\n';
    out += '[';
    out += FormatName(app, true);
    out += "]\n";
    for (const auto& [key, value] : keys) {
      out += FormatName(key, false);
      out += '=';
      if (IsStringValue(value)) {
        out += Quote(value.substr(0, value.size() - 1));
      } else {
        out += "hex:";
        for (char c : value) AppendHexByte(out, static_cast<unsigned char>(c));
      }
      out += '\n';
    }
  }
  return out;
}

// Runs twice for a write: at once on the handle's data, and at close on the file as read then.
// Removing what is not there does nothing, since another writer may have removed it meanwhile.
void Apply(ProfileData& data, const Change& change) {
  if (!change.key) {
    data.erase(change.app);
    return;
  }
  if (!change.value) {
    auto it = data.find(change.app);
    if (it == data.end()) return;
    it->second.erase(*change.key);
    // An application that lost its last key goes too, so that lists of applications do not name
    // it.
    if (it->second.empty()) data.erase(it);
    return;
  }
  data[change.app][*change.key] = *change.value;
}

// --- files ----------------------------------------------------------------------------------

enum class ReadResult { Ok, Missing, Unreadable, Damaged };

ReadResult ReadFile(const std::string& path, ProfileData& data, ULONG* lost = nullptr) {
  data.clear();
  std::string text;
  const int err = platform::ReadRegularFile(path, text);
  if (err == ENOENT) {
    // A missing file in a directory that does not exist cannot become a profile.
    std::string dir = path.substr(0, path.rfind('/'));
    // For a file in the root dir is empty and the check is left out.
    struct stat st;
    if (!dir.empty() && (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return ReadResult::Unreadable;
    return ReadResult::Missing;
  }
  if (err) return ReadResult::Unreadable;
  // With lost given ParseText does not fail, so Damaged comes only from a strict read.
  return ParseText(text, data, lost) ? ReadResult::Ok : ReadResult::Damaged;
}

// write may take only part of the bytes, so the loop goes on behind what was taken. After false
// errno still tells the reason.
bool WriteAll(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// ReplaceFileAtomically names its files with this and RemoveStaleTemps finds them by it, so the
// two have to share it.
std::string TempPrefix(const std::string& path) { return platform::NativeBaseName(path) + ".tmp-"; }

// Temporary files are only written while the lock is held, so one found then was left by a
// writer that died.
void RemoveStaleTemps(const std::string& path) {
  std::string dir = platform::NativeDirectoryOf(path), prefix = TempPrefix(path);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) ::unlink((dir + "/" + e->d_name).c_str());
  }
  ::closedir(d);
}

// Writers lock the profile's directory, so that no lock file shows up among the user's files.
class FileLock {
 public:
  // flock has no time limit of its own, so this tries without blocking every 5 ms until kLockWait
  // is over. A failure shows only in locked(), which the caller has to test.
  explicit FileLock(const std::string& path) {
    // O_CLOEXEC keeps a started program from inheriting the descriptor, which would hold the lock
    // after this object is gone.
    fd_ = ::open(platform::NativeDirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        locked_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  bool locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

bool WriteAtomically(const std::string& path, const std::string& text) {
  return platform::ReplaceFileAtomically(path, text) == 0;
}

// Puts opens and closes in this process one after the other. OpenNative and CloseHandle expect the
// caller to hold it; taking it again inside them would block.
std::mutex g_openCloseMutex;

bool ResolvePath(const char* fileName, std::string& native) {
  if (!fileName || !*fileName) return false;
  std::string name = fileName;
  if (platform::IsNativeAbsolute(name)) {
    native = name;
  } else if (platform::ToNativePath(name, native) != 0) {
    return false;
  }
  // Write through a symbolic link to its target, so the link stays a link.
  char resolved[PATH_MAX];
  struct stat st;
  // lstat looks at the link itself. A file that does not exist yet fails here and keeps its path,
  // so that it can still be created.
  if (::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(native.c_str(), resolved))
    native = resolved;
  return true;
}

// Reads the file into a new handle, which the caller ends with CloseHandle. The failing cases
// delete it here and leave the reason in t_lastOpenError.
HINI OpenNative(const std::string& native, ULONG* lost = nullptr) {
  auto* p = new Profile;
  p->path = native;
  switch (ReadFile(native, p->data, lost)) {
    case ReadResult::Ok: break;
    case ReadResult::Missing: p->fileMissing = true; break;
    case ReadResult::Unreadable:
      delete p;
      t_lastOpenError = platform::ProfileOpenError::Unreadable;
      return nullptr;
    case ReadResult::Damaged:
      delete p;
      t_lastOpenError = platform::ProfileOpenError::Damaged;
      return nullptr;
  }
  t_lastOpenError = platform::ProfileOpenError::None;
  return p;
}

// Ends the handle even when the write fails, so a close cannot be tried again. With no changes and
// the file present it succeeds without touching the disk.
BOOL CloseHandle(Profile* p) {
  bool ok = true;
  if (!p->changes.empty() || p->fileMissing) {
    // Locked before the read: what another writer stored between the read and the rename would be
    // lost.
    FileLock lock(p->path);
    // Starts from the file and not from p->data, which may be older than what others wrote since
    // the open.
    ProfileData current;
    ReadResult r = lock.locked() ? ReadFile(p->path, current) : ReadResult::Unreadable;
    // A file that became unreadable or damaged since the open is not written over.
    if (r == ReadResult::Ok || r == ReadResult::Missing) {
      RemoveStaleTemps(p->path);
      for (const Change& c : p->changes) Apply(current, c);
      ok = WriteAtomically(p->path, FormatText(current));
    } else {
      ok = false;
    }
  }
  delete p;
  return ok ? kTrue : kFalse;
}

// The user profile is always open: each call opens it, acts and closes, so that every write
// reaches the file at once and other processes see it.
HINI OpenUserProfile() {
  std::string path = platform::UserProfilePath();
  std::string dir = platform::NativeDirectoryOf(path);
  std::string partial;
  // Makes each directory on the way: for /home/u/.config it tries /home, /home/u and then the
  // whole. Results are ignored, since existing ones fail too; a directory still missing makes
  // OpenNative answer Unreadable.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') ::mkdir(dir.substr(0, i).c_str(), 0700);
  }
  std::lock_guard<std::mutex> guard(g_openCloseMutex);
  return OpenNative(path);
}

// The handle to use within one call. An ordinary one is passed through and stays open; for
// HINI_USERPROFILE one is opened here and closed by Close, or by the destructor when the outcome
// does not matter.
struct Access {
  explicit Access(HINI h) : handle(h == HINI_USERPROFILE ? OpenUserProfile() : h), owned(h == HINI_USERPROFILE) {}
  ~Access() {
    if (owned && handle) {
      std::lock_guard<std::mutex> guard(g_openCloseMutex);
      CloseHandle(handle);
    }
  }
  bool Close() {
    // For an ordinary handle nothing reaches the file yet; the answer only says that there is a
    // handle.
    if (!owned || !handle) return handle != nullptr;
    std::lock_guard<std::mutex> guard(g_openCloseMutex);
    BOOL ok = CloseHandle(handle);
    // Keeps the destructor from closing it a second time.
    handle = nullptr;
    return ok;
  }
  HINI handle;
  bool owned;
};

// The value a query names: a key's bytes, or the list of names (each with its NUL and one more
// NUL at the end) when the key or the application is null.
bool QueryValue(const Profile* p, const char* app, const char* key, std::string& out) {
  // The applications A and BC give "A\0BC\0\0", six bytes; no applications give a single NUL.
  if (!app) {
    out.clear();
    for (const auto& [name, keys] : p->data) {
      out += name;
      out += '\0';
    }
    out += '\0';
    return true;
  }
  auto it = p->data.find(app);
  if (it == p->data.end()) return false;
  if (!key) {
    out.clear();
    for (const auto& [name, value] : it->second) {
      out += name;
      out += '\0';
    }
    out += '\0';
    return true;
  }
  auto kt = it->second.find(key);
  if (kt == it->second.end()) return false;
  out = kt->second;
  return true;
}

// Both write calls end here. The change shows in the handle's data at once, but an ordinary handle
// reaches the file only at PrfCloseProfile, HINI_USERPROFILE in the Close below.
BOOL Write(HINI profile, const char* app, const char* key, const std::optional<std::string>& value) {
  // Empty names are refused because ParseLine rejects them: a file that held one would read as
  // damaged.
  if (!profile || !app || !*app) return kFalse;
  if (key && !*key) return kFalse;
  Access a(profile);
  if (!a.handle) return kFalse;
  Change c{app, key ? std::optional<std::string>(key) : std::nullopt, key ? value : std::nullopt};
  Apply(a.handle->data, c);
  a.handle->changes.push_back(std::move(c));
  return a.Close() ? kTrue : kFalse;
}

}  // namespace

HINI PrfOpenProfile(HAB, const char* fileName) {
  std::string native;
  if (!ResolvePath(fileName, native)) {
    t_lastOpenError = platform::ProfileOpenError::Unreadable;
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(g_openCloseMutex);
  return OpenNative(native);
}

namespace platform {

HINI OpenProfileKeepingWhatReads(const char* fileName, ULONG& lostLines) {
  // ParseText sets this too, but an open that fails earlier never gets there.
  lostLines = 0;
  std::string native;
  if (!ResolvePath(fileName, native)) {
    t_lastOpenError = ProfileOpenError::Unreadable;
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(g_openCloseMutex);
  HINI profile = OpenNative(native, &lostLines);
  // Nothing is written back unless the caller writes: a file that is not there stays so.
  if (profile) profile->fileMissing = false;
  return profile;
}

}  // namespace platform

BOOL PrfCloseProfile(HINI profile) {
  // This handle is no real pointer, so it is answered before anything follows it.
  if (profile == HINI_USERPROFILE) return kTrue;
  if (!profile) return kFalse;
  std::lock_guard<std::mutex> guard(g_openCloseMutex);
  return CloseHandle(profile);
}

BOOL PrfQueryProfileSize(HINI profile, const char* app, const char* key, ULONG* size) {
  if (!profile || !size) return kFalse;
  Access a(profile);
  if (!a.handle) return kFalse;
  std::string value;
  if (!QueryValue(a.handle, app, key, value)) return kFalse;
  *size = static_cast<ULONG>(value.size());
  return kTrue;
}

BOOL PrfQueryProfileData(HINI profile, const char* app, const char* key, void* buffer, ULONG* size) {
  if (!profile || !size) return kFalse;
  Access a(profile);
  if (!a.handle) return kFalse;
  std::string value;
  if (!QueryValue(a.handle, app, key, value)) return kFalse;
  // size comes in as the room and goes out as the bytes copied. Room 4 for a value of 6 bytes
  // copies 4 and answers kFalse.
  ULONG n = std::min<ULONG>(*size, static_cast<ULONG>(value.size()));
  if (n && buffer) std::memcpy(buffer, value.data(), n);
  *size = n;
  return n == value.size() ? kTrue : kFalse;
}

ULONG PrfQueryProfileString(HINI profile, const char* app, const char* key, const char* deflt, char* buffer,
                            ULONG maxLength) {
  if (!buffer || maxLength == 0) return 0;
  std::string value;
  bool found = false;
  if (profile) {
    Access a(profile);
    if (a.handle) found = QueryValue(a.handle, app, key, value);
  }
  if (!found) {
    // Stands in for a missing profile, application or key. A null default gives an empty string,
    // for which the answer is 1.
    value = deflt ? deflt : "";
    value += '\0';
  }
  // A stored value that is not text still arrives terminated.
  if (value.empty() || value.back() != '\0') value += '\0';
  // n is at least 1, since neither side can be 0 here. "hello" with maxLength 4 copies "hell",
  // then the NUL replaces the last byte: "hel", answer 4.
  ULONG n = std::min<ULONG>(maxLength, static_cast<ULONG>(value.size()));
  std::memcpy(buffer, value.data(), n);
  buffer[n - 1] = '\0';
  return n;
}

BOOL PrfWriteProfileData(HINI profile, const char* app, const char* key, const void* data, ULONG size) {
  std::optional<std::string> value;
  // Null data means removal, while data of size 0 stores an empty value.
  if (data) value = std::string(static_cast<const char*>(data), size);
  return Write(profile, app, key, value);
}

BOOL PrfWriteProfileString(HINI profile, const char* app, const char* key, const char* value) {
  std::optional<std::string> v;
  // The NUL is stored with the text; by it IsStringValue knows the value as text and the file
  // shows it quoted.
  if (value) v = std::string(value, std::strlen(value) + 1);
  return Write(profile, app, key, v);
}

namespace platform {

ProfileOpenError LastProfileOpenError() { return t_lastOpenError; }

std::string UserProfilePath() {
  {
    std::lock_guard<std::mutex> guard(g_userPathMutex);
    if (!g_userPathOverride.empty()) return g_userPathOverride;
  }
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A relative XDG_CONFIG_HOME is ignored, as the XDG specification asks.
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  return base + "/corvalin/OS2.INI";
}

// Takes effect at the next call on the user profile, since each of them asks for the path again.
// An empty path goes back to the one from the environment.
void SetUserProfilePath(const std::string& path) {
  std::lock_guard<std::mutex> guard(g_userPathMutex);
  g_userPathOverride = path;
}

int ReplaceFileAtomically(const std::string& path, std::string_view contents) {
  // Together with the process id this gives each call its own temporary name, across threads and
  // processes.
  static std::atomic<unsigned> counter{0};
  std::string dir = NativeDirectoryOf(path);
  std::string temp = (dir == "/" ? "" : dir) + "/" + TempPrefix(path) + std::to_string(::getpid()) + "-" +
                     std::to_string(counter++);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  struct stat old;
  // The mask takes the file type out of st_mode. fchmod, unlike the mode given to open, is not
  // narrowed by the umask.
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  // Synced before the rename: in the other order a crash could leave the name on a file whose
  // contents never reached the disk. EIO stands in so that a failure is not answered as 0.
  int err = WriteAll(fd, contents) && ::fsync(fd) == 0 ? 0 : (errno ? errno : EIO);
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    return err;
  }
  // The rename itself is on the disk only once the directory is.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure here is not reported, since the new contents already stand under the name.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

}  // namespace platform
