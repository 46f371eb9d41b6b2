/*
 * Reads archives through libarchive: it tells what kind a file is, lists its members as viewer
 * records and unpacks chosen members. Listing runs ReadEntries over an opened Reader and passes
 * records on in archive order. Unpacking runs WriteMembers on a thread of its own inside a staging
 * directory, then places the result in the target; a direct request writes straight into the
 * target. Both ways name members through ListedMemberName, so a name picked from the listing
 * matches again on unpacking. The state kept between calls is g_writer, which decides whether a
 * kind other than zip can be written.
 */
#include "zip/archive_formats.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sched.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <thread>

#include "platform/dos.h"
#include "platform/dos_copy.h"
#include "platform/dos_place.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/held_directory.h"
#include "platform/session.h"
#include "zip/archive_listing.h"
#include "zip/archiver.h"
#include "zip/safe_unpack.h"

namespace {

// Held by value and guarded by no lock, so it has to be set before another thread asks for it.
ArchiveWriter g_writer;

// 65536 bytes, the block size libarchive uses for reading the archive file.
constexpr std::size_t kReadBlock = 1 << 16;

// Freeing the reader also ends the life of the archive_entry it handed out, so nothing may keep an
// entry pointer or a name inside it past the Reader.
struct ReaderFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
// Freeing would close an open writer too but lose the error, so WriteMembers closes it explicitly
// first.
struct WriterFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;
using Writer = std::unique_ptr<archive, WriterFree>;

// The formats read here and the compressions around them: built-in ones only, so that reading
// never starts another program.
Reader NewReader() {
  // Null when memory runs out; callers test the Reader before using it.
  Reader a(archive_read_new());
  if (!a) return a;
  archive* r = a.get();
  // Zip is left out because DetectArchiveKind answers it from the file's head. The raw format is
  // not enabled either, so a compressed file with no archive inside fails at its first header.
  archive_read_support_format_tar(r);
  archive_read_support_format_gnutar(r);
  archive_read_support_format_7zip(r);
  archive_read_support_format_iso9660(r);
  archive_read_support_format_cpio(r);
  archive_read_support_format_ar(r);
  archive_read_support_format_rar(r);
  archive_read_support_format_rar5(r);
  archive_read_support_filter_gzip(r);
  archive_read_support_filter_bzip2(r);
  archive_read_support_filter_xz(r);
  archive_read_support_filter_lzma(r);
  archive_read_support_filter_lzip(r);
  archive_read_support_filter_zstd(r);
  archive_read_support_filter_lz4(r);
  archive_read_support_filter_compress(r);
  return a;
}

// The mask drops the variant, so ustar, pax and GNU tar all come out as Tar. The answer is
// meaningful only after a header has been read, when libarchive has settled the format.
ArchiveFormat FormatOf(archive* a) {
  switch (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR: return ArchiveFormat::Tar;
    case ARCHIVE_FORMAT_7ZIP: return ArchiveFormat::SevenZip;
    case ARCHIVE_FORMAT_ISO9660: return ArchiveFormat::Iso9660;
    case ARCHIVE_FORMAT_CPIO: return ArchiveFormat::Cpio;
    case ARCHIVE_FORMAT_AR: return ArchiveFormat::Ar;
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5: return ArchiveFormat::Rar;
    default: return ArchiveFormat::Unknown;
  }
}

// Answers the outermost compression, or an empty string for an uncompressed file. A gzipped tar
// has the filters gzip, none and gives "gzip"; a plain tar has only none and gives "".
std::string FilterOf(archive* a) {
  // Filter 0 is the outermost; the last one is the file itself ("none").
  const int count = archive_filter_count(a);
  for (int i = 0; i < count; ++i) {
    if (archive_filter_code(a, i) == ARCHIVE_FILTER_NONE) continue;
    const char* name = archive_filter_name(a, i);
    return name ? name : "";
  }
  return "";
}

// Turns a path as the caller holds it into the one handed to the system; callers take an empty
// answer as an archive that cannot be used.
std::string NativeArchive(const std::string& path) {
  const std::string unquoted = UnquotedPath(path);
  return ArchiverPath(unquoted);
}

// True where members lie in the file uncompressed, so that a member's archived size equals its own
// size. 7z and RAR compress inside the format and are false even with an empty filter; a gzipped
// tar is false because of its filter.
bool Stored(const ArchiveKind& kind) {
  return kind.filter.empty() && (kind.format == ArchiveFormat::Tar || kind.format == ArchiveFormat::Cpio ||
                                 kind.format == ArchiveFormat::Ar || kind.format == ArchiveFormat::Iso9660);
}

// The first call gives null when the name cannot be converted to the current locale; the UTF-8
// form is then tried and may be null as well. The text belongs to the entry, so it must be copied
// before the entry's pathname is changed.
const char* StoredName(archive_entry* e) {
  const char* name = archive_entry_pathname(e);
  return name ? name : archive_entry_pathname_utf8(e);
}

bool IsDirectory(archive_entry* e) { return archive_entry_filetype(e) == AE_IFDIR; }

// The hard link is asked first, because such an entry often carries a regular file's type or none
// and would otherwise pass as 'f'.
char TypeOf(archive_entry* e) {
  if (archive_entry_hardlink(e)) return 'h';
  switch (archive_entry_filetype(e)) {
    case AE_IFDIR: return 'd';
    case AE_IFLNK: return 'l';
    case AE_IFCHR: return 'c';
    case AE_IFBLK: return 'b';
    case AE_IFIFO: return 'p';
    case AE_IFSOCK: return 's';
    default: return 'f';
  }
}

// One member as a record of the viewer.
bool MakeEntry(archive_entry* e, const ArchiveKind& kind, const char* method, ArchiveEntry& out) {
  const char* stored = StoredName(e);
  if (!stored) return false;
  out.name = ListedMemberName(stored, IsDirectory(e));
  // A tar made from "." starts with the member "./", whose listed name is empty: the root itself
  // gets no record.
  if (out.name.empty()) return false;
  out.type = TypeOf(e);
  // For an entry that is no link the symlink target is null, and out.link stays as it was.
  if (const char* link = out.type == 'h' ? archive_entry_hardlink(e) : archive_entry_symlink(e)) out.link = link;
  // Only a file's size is data of its own (an ISO directory's record size is not).
  const la_int64_t size = out.type == 'f' && archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
  // A negative size from a broken header becomes 0; the cast alone would turn it into a huge
  // number.
  out.extractedSize = size > 0 ? static_cast<std::uint64_t>(size) : 0;
  // Where compression spans the whole stream or sits inside the format, no size per member is
  // worked out, and the record keeps its initial archived size and ratio.
  if (Stored(kind)) {
    out.archivedSize = out.extractedSize;
    CopyText(out.ratio, "0%");
  }
  CopyText(out.method, out.type == 'l' || out.type == 'h' ? "Link" : method);
  if (archive_entry_mtime_is_set(e)) {
    const std::time_t when = archive_entry_mtime(e);
    std::tm tm{};
    if (localtime_r(&when, &tm)) {
      // Brings any value to two digits, so the fields fit their buffers whatever time the archive
      // claims: tm_year 124 is 2024 and gives 24, and a negative year loses its sign.
      auto two = [](int value) { return static_cast<unsigned>(value < 0 ? -value : value) % 100u; };
      std::snprintf(out.date, sizeof out.date, "%02u-%02u-%02u", two(tm.tm_mon + 1), two(tm.tm_mday),
                    two(tm.tm_year + 1900));
      std::snprintf(out.time, sizeof out.time, "%02u:%02u", two(tm.tm_hour), two(tm.tm_min));
    }
  }
  return true;
}

// One method for the whole archive, with the compression taking precedence: a gzipped tar shows
// "gzip" for its files, a plain one "Stored". The answer is never empty, which ReadEntries relies
// on to work it out once.
std::string MethodOf(const ArchiveKind& kind) {
  if (!kind.filter.empty()) return kind.filter;
  switch (kind.format) {
    case ArchiveFormat::SevenZip: return "7z";
    case ArchiveFormat::Rar: return "RAR";
    default: return "Stored";
  }
}

// Reads the entries of an opened archive into records; answers how the reading ended.
struct ListRun {
  // Counts the records made, not the headers read, so the order numbers have no gaps where an
  // entry was skipped.
  ULONG entries = 0;
  std::uint64_t extracted = 0, archived = 0;
  bool stored = false;  // the members' own sizes are their archived sizes
  bool damaged = false, cancelled = false;
  std::string error;
};

// Fills kind from the first header and hands each record to member in archive order. The loop ends
// at the archive's end, at damage or at a cancel; records already handed over stand in each case.
template <class Member>
ListRun ReadEntries(archive* a, ArchiveKind& kind, const std::function<bool()>& cancelled, Member member) {
  ListRun run;
  std::string method;
  for (;;) {
    archive_entry* e = nullptr;
    const int r = archive_read_next_header(a, &e);
    if (r == ARCHIVE_EOF) break;
    // ARCHIVE_WARN still delivers a usable entry. Only the lower codes, ARCHIVE_FAILED and
    // ARCHIVE_FATAL, mean that the header could not be read.
    if (r < ARCHIVE_WARN) {
      run.damaged = true;
      if (const char* why = archive_error_string(a)) run.error = why;
      break;
    }
    // The test on method keeps this to one time even when the first entries yield no record and
    // the count stays at 0.
    if (run.entries == 0 && method.empty()) {
      // Known once the first header is read.
      kind.format = FormatOf(a);
      kind.filter = FilterOf(a);
      method = MethodOf(kind);
    }
    // The caller is asked only when the count stands at 255, 511 and so on, which keeps the call
    // cheap; an archive with fewer records is read through without asking.
    if ((run.entries & 255) == 255 && cancelled && cancelled()) {
      run.cancelled = true;
      break;
    }
    ArchiveEntry entry;
    if (!MakeEntry(e, kind, method.c_str(), entry)) continue;
    entry.order = run.entries++;
    run.extracted += entry.extractedSize;
    run.archived += entry.archivedSize;
    run.stored = Stored(kind);
    member(std::move(entry));
  }
  return run;
}

// A cancel outranks the rest. Damage counts as Damaged only once something was read: a bad header
// after 40 records leaves a partial listing, one before the first record means the file is no
// archive.
ListingOutcome OutcomeOf(const ListRun& run) {
  if (run.cancelled) return ListingOutcome::Cancelled;
  if (run.damaged) return run.entries ? ListingOutcome::Damaged : ListingOutcome::NotArchive;
  return run.entries ? ListingOutcome::Complete : ListingOutcome::Empty;
}

// --- unpacking ---

bool HasSwitch(const std::string& switches, char letter) {
  // Switches may be run together: in "-oj" both 'o' and 'j' are found. Case counts, and a lone "-"
  // is no switch.
  for (const std::string& word : platform::SplitArguments(switches))
    if (word.size() > 1 && word[0] == '-' && word.find(letter, 1) != std::string::npos) return true;
  return false;
}

// A relative name of plain parts: no "", ".", ".." part, nothing absolute.
bool StaysInside(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  std::size_t start = 0;
  // The "<=" lets the loop see the empty part after a final "/". "a/b/" gives "a", "b" and a last
  // empty part and passes; "a//b" has an empty part in the middle and is refused, as is ".." at
  // any place.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    // A directory's trailing "/" leaves one empty part at the end.
    if (part == "..") return false;
    if ((part.empty() || part == ".") && end != name.size()) return false;
    start = end + 1;
  }
  return true;
}

// The chosen members: a name itself, or one below a chosen directory.
class Choice {
 public:
  // An empty list takes every member, so a caller with nothing chosen must not come this far.
  explicit Choice(const std::vector<std::string>& members) : all_(members.empty()), names_(members.begin(), members.end()) {}
  // Tries the name, then each directory above it with its "/". For "a/b/c" that is "a/b/c", "a/"
  // and "a/b/", so a directory has to be chosen in its listed form, with the slash.
  bool Takes(const std::string& name) const {
    if (all_ || names_.count(name)) return true;
    for (std::size_t slash = name.find('/'); slash != std::string::npos && slash + 1 < name.size();
         slash = name.find('/', slash + 1))
      if (names_.count(name.substr(0, slash + 1))) return true;
    return false;
  }

 private:
  bool all_;
  std::set<std::string> names_;
};

// The files this run wrote, so that a hard link can only name one of them; whatever replaces a
// name (a link, a directory) takes it and all below it off the list.
class Written {
 public:
  void File(const std::string& name) { files_.insert(name); }
  void Other(const std::string& name) {
    files_.erase(name);
    const std::string below = name.back() == '/' ? name : name + "/";
    // The set is sorted, so all names starting with "a/" stand side by side from lower_bound on,
    // and the walk ends at the first that does not.
    for (auto it = files_.lower_bound(below); it != files_.end() && it->rfind(below, 0) == 0;) it = files_.erase(it);
  }
  bool Has(const std::string& name) const { return files_.count(name) != 0; }

 private:
  std::set<std::string> files_;
};

std::uint64_t RoomAt(const std::string& native) {
  struct statvfs fs{};
  // When the file system cannot be asked, the room counts as unlimited and a full disk shows up as
  // a write error instead.
  if (statvfs(native.c_str(), &fs) != 0) return UINT64_MAX;
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

void Limit(std::vector<std::string>& notArrived) {
  constexpr std::size_t kNamed = 20;
  // Up to 21 lines stay as they are, since a summary would take the place of the one line it
  // saves. With 50 lines the first 20 remain, followed by "... and 30 more not extracted."
  if (notArrived.size() > kNamed + 1) {
    const std::size_t more = notArrived.size() - kNamed;
    notArrived.resize(kNamed);
    notArrived.push_back("... and " + std::to_string(more) + " more not extracted.");
  }
}

// Writes the chosen members with libarchive's writer, their names relative to the working
// directory of the calling thread (root, native, for its room).
struct WriteRun {
  // ok turns false only for what ends the whole run. A single member that was refused is noted in
  // notArrived and leaves ok true.
  bool ok = true, cancelled = false;
  unsigned written = 0;
  // What each top-level directory got: the files and links below it, and whether a link is
  // among them (then its members are placed one by one, which checks where links lead).
  struct Top {
    unsigned files = 0;
    bool link = false;
  };
  // Keyed by the first part of the name: "a/b/c" counts for "a". A file at the top level has no
  // entry here and is left to PlaceBranch.
  std::map<std::string, Top> tops;
  std::string failure;
  std::vector<std::string> notArrived, begun;
};

// One pass in archive order: each header is filtered, renamed and written, then its data is
// copied. A refused member is noted and passed over; damage, a write error, lack of room or a stop
// ends the run. The calling thread's working directory must already be root, because the names
// written are relative.
WriteRun WriteMembers(archive* a, const std::string& root, const LibarchiveUnpackRequest& request) {
  WriteRun run;
  Writer w(archive_write_disk_new());
  if (!w) {
    run.ok = false;
    run.failure = "Out of memory.";
    return run;
  }
  // No owner, no set-id bits, no attributes from the archive: the user's own files with its times.
  archive_write_disk_set_options(w.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                              ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                              ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
  const Choice choice(request.members);
  const bool junk = HasSwitch(request.switches, 'j');
  // A byte limit in the request replaces the disk's free room. Either is taken once, before
  // anything is written, so it can be held against the running total in bytes.
  const std::uint64_t room = request.byteLimit ? request.byteLimit : RoomAt(root);
  std::uint64_t bytes = 0;
  Written written;
  const ArchiveRunHooks& hooks = request.hooks;
  // The pause comes first, so that a cancel given while paused is seen as soon as whilePaused
  // returns.
  auto stopped = [&] {
    if (hooks.pauseRequested && hooks.pauseRequested() && hooks.whilePaused) hooks.whilePaused();
    return hooks.cancelled && hooks.cancelled();
  };
  // The first reason is kept; errors that follow from it do not cover it.
  auto fail = [&](const std::string& why) {
    run.ok = false;
    if (run.failure.empty()) run.failure = why;
  };
  for (;;) {
    archive_entry* e = nullptr;
    const int r = archive_read_next_header(a, &e);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      const char* why = archive_error_string(a);
      fail(std::string("The archive is damaged: ") + (why ? why : "unreadable header") + ".");
      break;
    }
    if (stopped()) {
      run.cancelled = true;
      fail("Stopped.");
      break;
    }
    const char* stored = StoredName(e);
    if (!stored) continue;
    // The same naming as in the listing, without which the chosen names would not match.
    std::string name = ListedMemberName(stored, IsDirectory(e));
    if (name.empty() || !choice.Takes(name)) continue;
    // Tested on the full name, before 'j' cuts it down to its last part.
    if (!StaysInside(name)) {
      run.notArrived.push_back("Not extracted, the name leads outside the target: " + name);
      continue;
    }
    const char type = TypeOf(e);
    if (type == 'c' || type == 'b' || type == 'p' || type == 's') {
      run.notArrived.push_back("Not extracted, a device, pipe or socket: " + name);
      continue;
    }
    // With 'j' the directories are dropped: "a/b.txt" is written as "b.txt", and a directory entry
    // itself is passed over.
    if (junk) {
      if (type == 'd') continue;
      name = name.substr(name.rfind('/') + 1);
    }
    if (type == 'h') {
      // The link may only name a file this run has written. Otherwise it could tie a new name to a
      // file that was in the directory before, and writing through one would change the other.
      const std::string to = ListedMemberName(archive_entry_hardlink(e), false);
      if (!StaysInside(to) || !written.Has(to)) {
        run.notArrived.push_back("Not extracted, a hard link to no file of this archive: " + name);
        continue;
      }
      // The target is given in its cleaned form, since a file stored as "./a" was written as "a".
      archive_entry_copy_hardlink(e, to.c_str());
    }
    // The writer gets a directory's path without its "/", while name keeps the slash for the
    // messages and the choice.
    std::string path = name;
    if (type == 'd' && path.back() == '/') path.pop_back();
    archive_entry_copy_pathname(e, path.c_str());
    // Set-id and sticky bits fall away: 04755 becomes 0755. A directory stored as 0555 is written
    // as 0755, otherwise nothing could be created in it.
    const mode_t perm = archive_entry_perm(e) & 0777;
    // A directory stays open to its owner until its members are placed.
    archive_entry_set_perm(e, type == 'd' ? (perm | 0700) : perm);
    const la_int64_t size = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
    // Taking the smaller of room and bytes keeps the unsigned subtraction from wrapping. With room
    // 100 and 90 bytes written, a member of 20 is refused before it is begun, as only 10 are left.
    if (size > 0 && static_cast<std::uint64_t>(size) > room - std::min(room, bytes)) {
      fail(request.byteLimit ? "Stopped: " + name + " would pass the size limit of the extract."
                             : "Not enough room on the disk for " + name + ".");
      break;
    }
    // Needed only to report a failed run; the bound keeps a huge archive from filling memory with
    // names.
    if (run.begun.size() < 10000) run.begun.push_back(name);
    // Told when the member is taken up, before its data, so one whose header is then refused has
    // been counted as well.
    if (hooks.memberDone) hooks.memberDone();
    if (archive_write_header(w.get(), e) < ARCHIVE_WARN) {
      const char* why = archive_error_string(w.get());
      run.notArrived.push_back("Not extracted (" + std::string(why ? why : "refused") + "): " + name);
      // After a refused header it is uncertain what stands under this name, so no later hard link
      // may rely on it.
      written.Other(name);
      continue;
    }
    bool dataOk = true;
    // A hard link may carry the data of its file (cpio gives it to the last of its names).
    if (type == 'f' || type == 'h') {
      const void* block = nullptr;
      size_t length = 0;
      la_int64_t offset = 0;
      for (;;) {
        const int d = archive_read_data_block(a, &block, &length, &offset);
        if (d == ARCHIVE_EOF) break;
        if (d < ARCHIVE_WARN) {
          const char* why = archive_error_string(a);
          fail("The archive is damaged at " + name + ": " + (why ? why : "unreadable data") + ".");
          dataOk = false;
          break;
        }
        // Counts the data really delivered, because a header may leave the size out or understate
        // it. This check is the one that holds the limit.
        bytes += length;
        if (bytes > room) {
          fail(request.byteLimit ? "Stopped: " + name + " passes the size limit of the extract."
                                 : "Not enough room on the disk for " + name + ".");
          dataOk = false;
          break;
        }
        // The offset is passed on so that the gaps of a sparse file stay gaps.
        if (archive_write_data_block(w.get(), block, length, offset) < ARCHIVE_WARN) {
          const char* why = archive_error_string(w.get());
          fail("Cannot write " + name + ": " + (why ? why : "write error") + ".");
          dataOk = false;
          break;
        }
        // Asked after every block, so that a large member can be paused or stopped in its middle.
        if (stopped()) {
          run.cancelled = true;
          fail("Stopped.");
          dataOk = false;
          break;
        }
      }
    }
    // Called after a failure too, so that the entry gets closed; its own error counts only when
    // the data had gone well.
    if (archive_write_finish_entry(w.get()) < ARCHIVE_WARN && dataOk) {
      const char* why = archive_error_string(w.get());
      fail("Cannot write " + name + ": " + (why ? why : "write error") + ".");
      dataOk = false;
    }
    if (!dataOk) break;
    ++run.written;
    if (type == 'f' || type == 'h') written.File(name);
    else written.Other(name);
    // A directory entry creates its Top without adding to the files, so an empty directory can be
    // moved over whole too.
    if (const std::size_t slash = name.find('/'); slash != std::string::npos) {
      WriteRun::Top& top = run.tops[name.substr(0, slash)];
      if (type != 'd') ++top.files;
      if (type == 'l') top.link = true;
    }
  }
  // libarchive puts off directory times and some permissions until the close, so errors can still
  // appear here. They are reported only when nothing failed earlier.
  if (archive_write_close(w.get()) < ARCHIVE_WARN && run.ok) {
    const char* why = archive_error_string(w.get());
    fail(std::string("Cannot finish the extract: ") + (why ? why : "write error") + ".");
  }
  return run;
}

}  // namespace

// The one form in which members are known: "./a/b" and ".//a/b" become "a/b", "." becomes empty,
// and a directory "a" becomes "a/". A leading "/" without "./" before it stays, so that
// StaysInside can refuse the name.
std::string ListedMemberName(std::string_view stored, bool directory) {
  while (stored.starts_with("./")) {
    stored.remove_prefix(2);
    while (stored.starts_with("/")) stored.remove_prefix(1);
  }
  if (stored == ".") stored = {};
  std::string name(stored);
  if (directory && !name.empty() && name.back() != '/') name += '/';
  return name;
}

// Answers Unknown, with no error, for whatever cannot be read or recognised. Zip is settled by the
// first four bytes; other kinds need libarchive to read one header.
ArchiveKind DetectArchiveKind(const std::string& path) {
  ArchiveKind kind;
  const std::string native = NativeArchive(path);
  if (native.empty()) return kind;
  char head[4] = {};
  ULONG read = 0;
  bool regular = false;
  // Pipes, devices and directories are turned away before libarchive opens the path, and an empty
  // file is no archive.
  if (ReadFileHead(native.c_str(), head, sizeof head, &read, &regular) != NO_ERROR || !regular || read == 0) return kind;
  if (StartsLikeZip(std::string_view(head, read))) {
    kind.format = ArchiveFormat::Zip;
    return kind;
  }
  Reader a = NewReader();
  if (!a || archive_read_open_filename(a.get(), native.c_str(), kReadBlock) != ARCHIVE_OK) return kind;
  archive_entry* e = nullptr;
  const int r = archive_read_next_header(a.get(), &e);
  // An empty tar (its end blocks alone) is still a tar.
  if (r == ARCHIVE_OK || r == ARCHIVE_WARN || r == ARCHIVE_EOF) {
    kind.format = FormatOf(a.get());
    if (kind.format != ArchiveFormat::Unknown) kind.filter = FilterOf(a.get());
  }
  return kind;
}

// Gives for example "tar (gzip)" or "7z". Unknown gives an empty text.
std::string ArchiveKindText(const ArchiveKind& kind) {
  std::string text;
  switch (kind.format) {
    case ArchiveFormat::Unknown: return "";
    case ArchiveFormat::Zip: return "ZIP";
    case ArchiveFormat::Tar: text = "tar"; break;
    case ArchiveFormat::SevenZip: text = "7z"; break;
    case ArchiveFormat::Iso9660: text = "ISO 9660"; break;
    case ArchiveFormat::Cpio: text = "cpio"; break;
    case ArchiveFormat::Ar: text = "ar"; break;
    case ArchiveFormat::Rar: text = "RAR"; break;
  }
  if (!kind.filter.empty()) text += " (" + kind.filter + ")";
  return text;
}

// Reads the archive once and passes the records on in batches through listing.batch, on the
// calling thread. The totals and the outcome come only with the return.
ArchiveListingResult ListArchiveMembers(const ArchiveListing& listing) {
  ArchiveListingResult result;
  const std::string native = NativeArchive(listing.archivePath);
  FILESTATUS3 info{};
  if (native.empty() || DosQueryPathInfo(native.c_str(), FIL_STANDARD, &info, sizeof info) != NO_ERROR) {
    result.outcome = ListingOutcome::Missing;
    return result;
  }
  Reader a = NewReader();
  if (!a) return result;
  if (archive_read_open_filename(a.get(), native.c_str(), kReadBlock) != ARCHIVE_OK) {
    const char* why = archive_error_string(a.get());
    result.errorLine = why ? why : "";
    result.outcome = ListingOutcome::NotArchive;
    return result;
  }
  std::vector<ArchiveEntry> pending;
  pending.reserve(256);
  bool shownFirst = false;
  ArchiveKind kind;
  const ListRun run = ReadEntries(a.get(), kind, listing.cancelled, [&](ArchiveEntry&& entry) {
    pending.push_back(std::move(entry));
    // The first few go at once, so that the viewer fills before a long archive is read through.
    if (pending.size() >= listing.batchSize || (!shownFirst && pending.size() >= 256)) {
      shownFirst = true;
      // Order numbers start at 0, so the last one plus 1 is the number of records so far: order
      // 255 means 256.
      const ULONG read = pending.back().order + 1;
      if (listing.batch) listing.batch(std::move(pending), read);
      // Brings the moved-from vector back to a known empty state before it is filled again.
      pending.clear();
    }
  });
  // Called even with nothing pending, so that the receiver always gets the final count.
  if (listing.batch) listing.batch(std::move(pending), run.entries);
  result.outcome = OutcomeOf(run);
  result.entries = run.entries;
  result.extracted = run.extracted;
  // Stored members: their sum, as the column shows; compressed ones: the archive's own size.
  result.archived = info.cbFile;
  // The size from cbFile stands only where stat fails.
  struct stat st{};
  if (run.stored) result.archived = run.archived;
  else if (::stat(native.c_str(), &st) == 0) result.archived = static_cast<std::uint64_t>(st.st_size);
  result.errorLine = run.error;
  return result;
}

// Reads the bytes in place, so data must stay valid until the return. It cannot be cancelled, each
// record goes to member at once, and result.archived is not filled in.
ArchiveListingResult ListArchiveMembersInMemory(const void* data, std::size_t size,
                                                const std::function<void(ArchiveEntry&&)>& member) {
  ArchiveListingResult result;
  Reader a = NewReader();
  if (!a) return result;
  if (archive_read_open_memory(a.get(), data, size) != ARCHIVE_OK) {
    result.outcome = ListingOutcome::NotArchive;
    return result;
  }
  ArchiveKind kind;
  const ListRun run = ReadEntries(a.get(), kind, {}, member);
  result.outcome = OutcomeOf(run);
  result.entries = run.entries;
  result.extracted = run.extracted;
  result.errorLine = run.error;
  return result;
}

// Without direct, members are written to a staging directory in the target and get their real
// names only after the whole run succeeded, so a failed or stopped run leaves the existing files
// alone. With direct they go straight into the target, which suits a directory made for this call.
LibarchiveUnpackResult LibarchiveUnpack(const LibarchiveUnpackRequest& request) {
  LibarchiveUnpackResult result;
  const std::string archivePath = NativeArchive(request.archive);
  if (archivePath.empty()) {
    result.failure = "No archive " + request.archive + ".";
    return result;
  }
  platform::HeldDirectory held;
  std::string into = request.target;
  if (!request.direct) {
    // What a run that died left here goes first; a live run's stays (it holds its directory).
    platform::RemoveUnheldDirectories(request.target.c_str(), kUnpackStagingPrefix);
    if (APIRET rc = held.Make(request.target.c_str(), kUnpackStagingPrefix)) {
      result.failure = "Cannot extract into " + request.target + ": " + PlaceCause(rc) + ".";
      return result;
    }
    into = held.Path();
  }
  std::string native;
  if (platform::IsNativeAbsolute(into)) native = into;
  else if (platform::ToNativePath(into, native) != NO_ERROR) native.clear();
  char real[PATH_MAX];
  // realpath fails when the directory does not exist, and otherwise gives the thread an absolute
  // path free of links to change to.
  if (native.empty() || !realpath(native.c_str(), real)) {
    result.failure = "Cannot extract into " + request.target + ".";
    if (held.Holds() && held.Remove() != NO_ERROR) result.left = held.Path();
    return result;
  }
  Reader a = NewReader();
  WriteRun run;
  if (!a || archive_read_open_filename(a.get(), archivePath.c_str(), kReadBlock) != ARCHIVE_OK) {
    const char* why = a ? archive_error_string(a.get()) : nullptr;
    run.ok = false;
    run.failure = "Cannot read " + request.archive + (why ? std::string(": ") + why : std::string()) + ".";
  } else {
    // The writer runs on a thread whose working directory is its own (unshare CLONE_FS) and lies
    // in the private directory: member names stay relative, so libarchive's checks (no "..", no
    // absolute name, no link on the way) start there, as they do for bsdtar -C.
    try {
      // The lambda works on locals of this function by reference; that holds because the join
      // comes before any of them is read again or goes out of scope.
      std::thread writer([&] {
        if (unshare(CLONE_FS) != 0 || chdir(real) != 0) {
          run.ok = false;
          run.failure = "Cannot extract into " + request.target + ": " + std::strerror(errno) + ".";
          return;
        }
        run = WriteMembers(a.get(), real, request);
      });
      writer.join();
    } catch (const std::system_error&) {
      run.ok = false;
      run.failure = "Cannot extract: no thread could start.";
    }
  }
  result.cancelled = run.cancelled;
  result.written = run.written;
  result.failure = run.failure;
  result.notArrived = run.notArrived;
  if (run.ok && !request.direct) {
    platform::PlaceRules rules;
    // 'f' and 'u' outrank 'o' and 'n': both replace only by a newer file, and 'f' also brings
    // nothing the target lacks. Otherwise 'n' outranks 'o', so "-on" keeps the default rules just
    // as no switch does.
    const bool freshen = HasSwitch(request.switches, 'f'), update = HasSwitch(request.switches, 'u');
    const bool keep = HasSwitch(request.switches, 'n');
    if (freshen || update) {
      rules.replace = platform::PlaceReplace::IfNewer;
      rules.onlyExisting = freshen;
    } else if (HasSwitch(request.switches, 'o') && !keep) {
      rules.replace = platform::PlaceReplace::Always;
    }
    // A directory the target does not hold yet goes over whole, in one rename, unless a link
    // lies below it: the same end as placing its members one by one, without the walk.
    unsigned whole = 0;
    // Freshening may not add a directory, so the shortcut is left out for it.
    if (!rules.onlyExisting)
      for (const auto& [top, got] : run.tops) {
        std::string from, to;
        // A backslash in the name could be taken for a separator in a drive path, so such a
        // directory is left to PlaceBranch.
        if (got.link || top.find('\\') != std::string::npos ||
            platform::JoinPath(held.Path(), top, from) != NO_ERROR ||
            platform::JoinPath(request.target, top, to) != NO_ERROR)
          continue;
        platform::EntryKind kind{};
        // A later entry may have replaced the directory by something else; only what is a
        // directory now is moved whole.
        if (platform::QueryEntryKind(from.c_str(), kind) != NO_ERROR || kind != platform::EntryKind::Directory) continue;
        // A failed rename is no error: the directory stays in staging and PlaceBranch below deals
        // with its members one by one. Files are added to the count only after a rename that
        // worked.
        if (platform::RenameFile(from.c_str(), to.c_str()) == NO_ERROR) whole += got.files;
      }
    platform::PlaceResult placed;
    const APIRET rc = platform::PlaceBranch(held.Path().c_str(), request.target.c_str(), rules, placed);
    if (rc != NO_ERROR) result.notArrived.push_back("Nothing extracted into " + request.target + ": " + PlaceCause(rc) + ".");
    result.unpacked = rc == NO_ERROR;
    // What went over whole is no longer in staging when PlaceBranch runs, so the two counts do not
    // overlap.
    result.placed = whole + static_cast<unsigned>(placed.placed.size());
    AddStayed(placed, "extracted", keep, result.notArrived);
  } else if (run.ok) {
    result.unpacked = true;
    result.placed = run.written;
  } else if (!request.direct) {
    // Nothing of a failed run reaches a real name.
    for (const std::string& name : run.begun) result.notArrived.push_back("Not extracted: " + name);
  }
  // Shortened only now, after the last line was added, so that the summary counts them all.
  Limit(result.notArrived);
  // Comes after the placing, since whatever is still in staging goes with it. A directory that
  // could not be removed is named in left for the caller to report.
  if (held.Holds() && held.Remove() != NO_ERROR) result.left = held.Path();
  return result;
}

ExtractOutcome LibarchiveExtractMembers(const std::string& archive, const std::vector<std::string>& members,
                                        const std::string& target, const std::string& switches,
                                        const ArchiveRunHooks& hooks) {
  ExtractOutcome outcome;
  FILESTATUS3 status{};
  if (DosQueryPathInfo(target.c_str(), FIL_STANDARD, &status, sizeof status) != NO_ERROR ||
      !(status.attrFile & FILE_DIRECTORY)) {
    outcome.failure = "Cannot extract into " + target + ".";
    return outcome;
  }
  for (const std::string& member : members)
    if (member.find('/') != std::string::npos) outcome.withPaths = true;
  LibarchiveUnpackRequest request;
  request.archive = archive;
  request.target = target;
  request.switches = switches;
  request.members = members;
  request.hooks = hooks;
  const LibarchiveUnpackResult result = LibarchiveUnpack(request);
  // The members are not passed on a command line, so no batches are needed and one pass serves the
  // whole list.
  outcome.runs = 1;
  outcome.stopped = result.cancelled;
  outcome.warnings = result.notArrived;
  if (!result.left.empty()) outcome.warnings.push_back("Not removed: " + result.left);
  if (result.unpacked) {
    // Bounded by written, as notArrived also holds members that were never written and the
    // subtraction must not go below zero.
    const std::size_t stayed = std::min<std::size_t>(result.notArrived.size(), result.written);
    outcome.extracted = static_cast<unsigned>(result.written - stayed);
    // A chosen directory brings what lies below it: the count is of the members chosen.
    if (!members.empty()) outcome.extracted = std::min<unsigned>(outcome.extracted, static_cast<unsigned>(members.size()));
    // One member that stayed behind is enough to leave done false, with the reasons in warnings
    // and no failure text. A cancelled run has no failure text either and is known by stopped.
    outcome.done = result.notArrived.empty();
  } else if (!result.cancelled) {
    outcome.failure = result.failure;
  }
  return outcome;
}

ArchiveOutcome LibarchiveUnpackMember(const std::string& archive, const std::string& member,
                                      const std::string& workDirectory, const char* prefix, MemberCopy& copy,
                                      const ArchiveRunHooks& hooks) {
  ArchiveOutcome outcome;
  if (!BeginMemberCopy(member, workDirectory, prefix, copy, outcome)) return outcome;
  LibarchiveUnpackRequest request;
  request.archive = archive;
  request.target = copy.directory;
  request.members = {member};
  // BeginMemberCopy has just made the directory for this member, so there is nothing to protect by
  // staging.
  request.direct = true;
  request.hooks = hooks;
  const LibarchiveUnpackResult result = LibarchiveUnpack(request);
  if (!result.unpacked) {
    outcome.failure = result.cancelled ? "Stopped." : result.failure;
    return outcome;
  }
  // A run can succeed without writing anything: either no name matched, or the member was refused,
  // and then the first note says why.
  if (result.written == 0) {
    outcome.failure = result.notArrived.empty() ? member + " is not in the archive." : result.notArrived.front();
    return outcome;
  }
  // Success is judged by what now lies on disk; this also sets the copy's path and its stamp,
  // which CopyChanged compares with later.
  return CheckMemberCopy(copy);
}

ArchiveOutcome LibarchiveUnpackAll(const std::string& archive, const std::string& workDirectory, std::string& made,
                                   const ArchiveRunHooks& hooks) {
  ArchiveOutcome outcome;
  if (!MakeUnpackAllDirectory(workDirectory, made, outcome)) return outcome;
  LibarchiveUnpackRequest request;
  request.archive = archive;
  request.target = made;
  // request.members stays empty, which takes every member.
  request.switches = "-o";
  request.hooks = hooks;
  const LibarchiveUnpackResult result = LibarchiveUnpack(request);
  outcome.warnings = result.notArrived;
  // Here done stays true when single members did not arrive, unlike in LibarchiveExtractMembers;
  // the caller has to look at warnings for those.
  outcome.done = result.unpacked;
  if (result.cancelled) outcome.failure = "Stopped.";
  else if (!outcome.done) outcome.failure = result.failure;
  return outcome;
}

void SetArchiveWriter(const ArchiveWriter& writer) { g_writer = writer; }
// Answers a reference to the shared writer, so a later SetArchiveWriter shows through it; copy it
// to keep one state.
const ArchiveWriter& CurrentArchiveWriter() { return g_writer; }

// Zip needs no writer set. Any other kind needs one whose writable callback exists and agrees, so
// before SetArchiveWriter the answer for them is false.
bool ArchiveKindWritable(const ArchiveKind& kind) {
  if (kind.format == ArchiveFormat::Zip) return true;
  return ReadThroughLibarchive(kind) && g_writer.writable && g_writer.writable(kind);
}
