/*
 * Builds a tar or 7z archive in a scratch directory beside the target and renames it into place
 * once complete, either from new files alone or with an existing archive streamed across first.
 * Write drives both cases: it flattens the additions into a list, settles the Shape, lets Run copy
 * the old members and append the additions, then closes, syncs and renames. Run carries the hooks,
 * the outcome, one data buffer and the sets of dropped and replaced names through these steps.
 * When a Run method returns false it has set either a failure text or the stopped flag, and the
 * rename is then skipped.
 */
#include "zip/archive_rewrite.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "platform/drive_map.h"
#include "platform/held_directory.h"
#include "zip/archiver.h"

namespace {

// Used both to make the scratch directory and to find leftovers of dead runs, so the two must
// agree: after a change, directories left under the old prefix are no longer found.
constexpr const char* kScratchPrefix = ".corvalin-arc-";
constexpr const char* kScratchName = "archive";
// 262144 bytes, both for the reader's file blocks and for Run's buffer. Cancel and pause are
// looked at between such blocks, so a larger value also makes them slower to act.
constexpr std::size_t kBlock = 256 * 1024;

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;
using Entry = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

// Owns one descriptor and closes it at the end of the scope; -1 means it owns none. The field is
// open to its users: WriteAdded fills it late, and Write closes by hand to see the result and then
// sets -1 to prevent a second close.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// The code comes in as a number because building the strings could overwrite errno. "Cannot read",
// "/a/b" and ENOENT give "Cannot read /a/b: No such file or directory."
std::string Errno(const char* what, const std::string& path, int code) {
  return std::string(what) + " " + path + ": " + std::strerror(code) + ".";
}

// The library's words, and the system's where it has a cause ("Write error" says little alone).
std::string LibraryError(archive* a, const std::string& what) {
  const char* text = archive_error_string(a);
  std::string said = text && *text ? text : "the archive library failed";
  const int code = archive_errno(a);
  // The library also uses negative codes of its own, for which strerror has no words, hence the
  // test for a positive one. A plain "Write error" with ENOSPC gains " (No space left on device)";
  // a text that already holds the cause is left alone.
  if (code > 0 && said.find(std::strerror(code)) == std::string::npos) said += std::string(" (") + std::strerror(code) + ")";
  return what + ": " + said + ".";
}

// Returns a null reader on failure, and the library's message goes with it, so callers word their
// own. Success does not yet prove an archive: the format is settled when the first header is read.
Reader OpenReader(const std::string& path) {
  Reader reader(archive_read_new(), archive_read_free);
  archive_read_support_filter_all(reader.get());
  archive_read_support_format_all(reader.get());
  if (archive_read_open_filename(reader.get(), path.c_str(), kBlock) != ARCHIVE_OK) return Reader(nullptr, archive_read_free);
  return reader;
}

// The writer's setting of what the reader found: the tar family is written as pax (ustar
// headers wherever a name fits), so that any name and size can be added.
struct Shape {
  bool sevenZip = false;
  std::vector<int> filters;  // outermost last, as the reader numbers them in reverse
};

// Decides which compressions OpenWriter may be asked for. The reader takes more kinds than these,
// so a code added here must also be one archive_write_add_filter accepts.
bool FilterWritable(int code) {
  switch (code) {
    case ARCHIVE_FILTER_NONE:
    case ARCHIVE_FILTER_GZIP:
    case ARCHIVE_FILTER_BZIP2:
    case ARCHIVE_FILTER_XZ:
    case ARCHIVE_FILTER_ZSTD:
    case ARCHIVE_FILTER_LZ4: return true;
    default: return false;
  }
}

// Reads the first header to learn the shape. why: set when it cannot be written.
bool ShapeOf(archive* reader, Shape& shape, std::string& why, bool& empty, archive_entry** first = nullptr) {
  // A header can be taken from the stream only once. A caller that goes on to copy the members
  // therefore asks for it through first and hands it to CopyOld; the entry stays the reader's and
  // holds until the next header is read.
  archive_entry* entry = nullptr;
  const int rc = archive_read_next_header(reader, &entry);
  if (first) *first = entry;
  // The end-of-archive code lies above ARCHIVE_WARN, so an archive without members passes the
  // error test below.
  empty = rc == ARCHIVE_EOF;
  if (rc < ARCHIVE_WARN) {
    why = LibraryError(reader, "Not an archive that can be rewritten");
    return false;
  }
  // The mask removes the variant: ustar, pax and GNU tar all reduce to ARCHIVE_FORMAT_TAR, so one
  // comparison covers the family.
  const int format = archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK;
  if (format == ARCHIVE_FORMAT_7ZIP) {
    shape.sevenZip = true;
  } else if (format != ARCHIVE_FORMAT_TAR && !(empty && format == 0)) {
    const char* name = archive_format_name(reader);
    why = std::string("The ") + (name ? name : "archive") + " format is only read, not written.";
    return false;
  }
  // A plain tar counts 1 (the raw file), so the loop starts at -1 and does not run; a tar.gz
  // counts 2, and the loop looks at index 0, the gzip layer.
  const int count = archive_filter_count(reader);
  // The last filter is the raw file itself.
  for (int i = count - 2; i >= 0; --i) {
    const int code = archive_filter_code(reader, i);
    if (!FilterWritable(code)) {
      const char* name = archive_filter_name(reader, i);
      why = std::string("Its ") + (name ? name : "compression") + " compression is only read, not written.";
      return false;
    }
    if (code != ARCHIVE_FILTER_NONE) shape.filters.push_back(code);
  }
  if (shape.sevenZip && !shape.filters.empty()) {
    why = "A compressed 7z archive is only read, not written.";
    return false;
  }
  return true;
}

// Zip yields the same plain tar shape as Tar: no Shape stands for zip, so a caller has to deal
// with that format before it gets here.
Shape ShapeOfFormat(ArchiveWriteFormat format) {
  Shape shape;
  switch (format) {
    case ArchiveWriteFormat::Zip:
    case ArchiveWriteFormat::Tar: break;
    case ArchiveWriteFormat::TarGz: shape.filters = {ARCHIVE_FILTER_GZIP}; break;
    case ArchiveWriteFormat::TarBz2: shape.filters = {ARCHIVE_FILTER_BZIP2}; break;
    case ArchiveWriteFormat::TarXz: shape.filters = {ARCHIVE_FILTER_XZ}; break;
    case ArchiveWriteFormat::TarZst: shape.filters = {ARCHIVE_FILTER_ZSTD}; break;
    case ArchiveWriteFormat::TarLz4: shape.filters = {ARCHIVE_FILTER_LZ4}; break;
    case ArchiveWriteFormat::SevenZip: shape.sevenZip = true; break;
  }
  return shape;
}

// Format and filters must be set before the writer is opened. Each step runs only while rc is
// ARCHIVE_OK, so the message belongs to the first step that failed. A warning counts as failure
// too; the library gives one where a filter would need an external program. The descriptor stays
// the caller's: freeing the writer does not close it.
Writer OpenWriter(const Shape& shape, int fd, std::string& why) {
  Writer writer(archive_write_new(), archive_write_free);
  int rc = shape.sevenZip ? archive_write_set_format_7zip(writer.get())
                          : archive_write_set_format_pax_restricted(writer.get());
  for (int code : shape.filters)
    if (rc == ARCHIVE_OK) rc = archive_write_add_filter(writer.get(), code);
  // Whole blocks only where the format needs them: a compressed tar ends where its data ends.
  if (rc == ARCHIVE_OK && !shape.filters.empty()) rc = archive_write_set_bytes_in_last_block(writer.get(), 1);
  if (rc == ARCHIVE_OK) rc = archive_write_open_fd(writer.get(), fd);
  if (rc != ARCHIVE_OK) {
    why = LibraryError(writer.get(), "The archive cannot be written");
    return Writer(nullptr, archive_write_free);
  }
  return writer;
}

// "./a/b/" and "a/b" are one member.
std::string Normal(std::string name) {
  while (name.starts_with("./")) name.erase(0, 2);
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  // "././a/b/" has become "a/b" here, "/" is kept because one character must remain, and "./" has
  // become empty. Names have to pass through here before they are compared, or the two spellings
  // of one member would not meet.
  return name;
}

// Both sets must hold names in Normal's form. exact is asked for the whole name only, drop also
// for each parent: "a/b/c" is looked up as "a/b/c", "a/b" and "a". Cutting at slashes keeps "ab"
// when "a" is dropped.
bool Dropped(const std::string& name, const std::set<std::string>& drop, const std::set<std::string>& exact) {
  if (exact.count(name)) return true;
  if (drop.empty()) return false;
  std::string part = name;
  for (;;) {
    if (drop.count(part)) return true;
    const std::size_t slash = part.rfind('/');
    if (slash == std::string::npos) return false;
    part.resize(slash);
  }
}

bool ValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The sequence length from the lead byte's high bits: 0xC3 >> 5 is 6, so two bytes. A stray
    // continuation byte such as 0x80 matches no pattern and gives 0, which is refused.
    const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (!length || i + length > text.size()) return false;
    // The mask keeps the lead byte's payload: 0x7f >> 2 is 0x1f for two bytes. For C3 A9 that
    // leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    unsigned code = length == 1 ? c : c & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    // Overlong forms, surrogates and what lies beyond Unicode are no UTF-8 either.
    static constexpr unsigned kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by length. C0 AF decodes to 0x2F, below the 0x80 that two bytes must
    // reach, so this second spelling of '/' is refused.
    if (code < kLeast[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return false;
    i += length;
  }
  return true;
}

// The additions with each directory's tree listed: what goes into the archive, in order.
struct Added {
  // status is what lstat said at listing time; WriteAdded looks at a regular file again when it
  // opens it. linkText is filled for symbolic links only.
  std::string source, member;
  struct stat status {};
  std::string linkText;
};

// Walks depth first and puts a directory before what lies below it, an order that Write's UTF-8
// filter depends on. What cannot be read becomes a warning and the walk goes on. bytes grows by
// the sizes of regular files only, as only their data counts in the progress.
void Expand(const std::string& source, const std::string& member, std::vector<Added>& out,
            std::vector<std::string>& warnings, std::uint64_t& bytes) {
  Added added;
  added.source = source;
  added.member = member;
  if (lstat(source.c_str(), &added.status) != 0) {
    warnings.push_back(Errno("Not added:", source, errno));
    return;
  }
  const mode_t type = added.status.st_mode & S_IFMT;
  if (type == S_IFLNK) {
    std::string text(4096, '\0');
    const ssize_t length = readlink(source.c_str(), text.data(), text.size());
    if (length < 0) {
      warnings.push_back(Errno("Not added:", source, errno));
      return;
    }
    // readlink writes no terminator; the returned length is the only mark of where the text ends.
    text.resize(static_cast<std::size_t>(length));
    added.linkText = std::move(text);
    out.push_back(std::move(added));
    return;
  }
  if (type == S_IFREG) {
    bytes += static_cast<std::uint64_t>(added.status.st_size);
    out.push_back(std::move(added));
    return;
  }
  if (type != S_IFDIR) {
    warnings.push_back("Not added: " + source + " is no file, directory or link.");
    return;
  }
  // Listed before the directory is opened, so one that cannot be entered still gets its own entry,
  // and only its contents are missing.
  out.push_back(added);
  // A directory is entered by its own name only, never through a link in its place.
  const int fd = open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!dir) {
    // When fdopendir fails the descriptor is still ours; once it succeeds, closedir closes it.
    if (fd >= 0) close(fd);
    warnings.push_back(Errno("Not added below", source, errno));
    return;
  }
  std::vector<std::string> names;
  while (dirent* found = readdir(dir)) {
    const std::string name = found->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Closed before the recursion, so a deep tree does not hold one open descriptor per level.
  closedir(dir);
  // readdir gives no fixed order; sorting lets the same tree give the same member order each time.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) Expand(source + "/" + name, member + "/" + name, out, warnings, bytes);
}

// The owner's and group's names beside their numbers, as the tar tools store them.
void NameOwners(archive_entry* entry, const struct stat& status) {
  // One buffer serves both lookups, and the found names point into it. The user's name must
  // therefore be copied into the entry before the group is looked up. An id without a name, or a
  // record too large for the buffer, leaves just the number.
  std::vector<char> buffer(16384);
  struct passwd user {};
  struct passwd* foundUser = nullptr;
  if (getpwuid_r(status.st_uid, &user, buffer.data(), buffer.size(), &foundUser) == 0 && foundUser)
    archive_entry_copy_uname(entry, foundUser->pw_name);
  struct group group {};
  struct group* foundGroup = nullptr;
  if (getgrgid_r(status.st_gid, &group, buffer.data(), buffer.size(), &foundGroup) == 0 && foundGroup)
    archive_entry_copy_gname(entry, foundGroup->gr_name);
}

// The data of a regular file into the writer. false with why on a failure; stopped when asked.
bool StreamFile(int fd, const std::string& path, archive* writer, const RewriteHooks& hooks, std::uint64_t& done,
                std::uint64_t total, std::vector<char>& buffer, std::string& why, bool& stopped) {
  // Pause comes before cancel, so that a cancel given during the pause is seen as soon as it ends.
  // On false, either stopped is set or why is filled, and callers choose between Stop and Fail by
  // that.
  for (;;) {
    if (hooks.pausePoint) hooks.pausePoint();
    if (hooks.cancelled && hooks.cancelled()) {
      stopped = true;
      return false;
    }
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      // An interrupted read took no data, so it is tried again, by way of the pause and cancel
      // checks.
      if (errno == EINTR) continue;
      why = Errno("Cannot read", path, errno);
      return false;
    }
    if (got == 0) return true;
    // The size was fixed in the member's header and the library takes no bytes beyond it. A file
    // that grew after its fstat therefore ends in a short count and fails the run.
    if (archive_write_data(writer, buffer.data(), static_cast<std::size_t>(got)) != got) {
      why = LibraryError(writer, "The archive cannot be written");
      return false;
    }
    done += static_cast<std::uint64_t>(got);
    if (hooks.progress) hooks.progress(done, total);
  }
}

bool Stopped(const RewriteHooks& hooks) {
  if (hooks.pausePoint) hooks.pausePoint();
  return hooks.cancelled && hooks.cancelled();
}

// The whole run: old members (when reader is set), then the additions, into the writer.
struct Run {
  const RewriteHooks& hooks;
  RewriteOutcome& outcome;
  // done counts on the scale of total: the reader's position while old members are copied, then
  // the added files' bytes on top of it.
  std::uint64_t done = 0, total = 0;
  std::vector<char> buffer = std::vector<char>(kBlock);

  // Fail and Stop return false so that a method can end with them in one statement. Stop leaves
  // failure empty, which keeps a cancelled run apart from a broken one.
  bool Fail(std::string why) {
    outcome.failure = std::move(why);
    return false;
  }
  bool Stop() {
    outcome.stopped = true;
    return false;
  }

  bool CopyOld(archive* reader, archive* writer, const std::set<std::string>& drop, const std::set<std::string>& exact,
               const std::map<std::string, std::string>& replace, std::uint64_t archiveSize, bool firstRead,
               archive_entry* first) {
    // ShapeOf has already taken the first header, so the first pass starts from that entry; asking
    // the reader again would lose the first member.
    archive_entry* entry = first;
    bool have = firstRead;
    for (;;) {
      if (!have) {
        const int rc = archive_read_next_header(reader, &entry);
        if (rc == ARCHIVE_EOF) return true;
        if (rc < ARCHIVE_WARN) return Fail(LibraryError(reader, "The archive cannot be read to its end"));
      }
      have = false;
      if (Stopped(hooks)) return Stop();
      // The normal form serves comparison and messages only: the entry keeps its stored path, so
      // "./a" is written back as "./a".
      const std::string name = Normal(archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "");
      if (Dropped(name, drop, exact)) {
        ++outcome.dropped;
        // Kept for the hard link test below, since a tar holds the file itself before the links
        // that name it.
        droppedNames.insert(name);
        if (hooks.dropped) hooks.dropped(name);
        archive_read_data_skip(reader);
        Progress(reader, archiveSize);
        continue;
      }
      // A hard link holds no data of its own: with its file gone it would name nothing, and
      // its data would be lost with it.
      if (const char* target = archive_entry_hardlink(entry); target && droppedNames.count(Normal(target)))
        return Fail(Normal(target) + " is also in the archive as " + name + " (a hard link): delete both.");
      // The data is written whole: the holes of a sparse member are its zeros now.
      archive_entry_sparse_clear(entry);
      if (hooks.member) hooks.member(name);
      // The keys of replace are kept as the caller wrote them and normalised one by one here,
      // which is why this is a search and not a lookup.
      const auto replaced = std::find_if(replace.begin(), replace.end(),
                                         [&name](const auto& pair) { return Normal(pair.first) == name; });
      // A file, or a hard link to one (whose type some formats leave unset).
      const bool file = archive_entry_filetype(entry) == AE_IFREG || archive_entry_hardlink(entry);
      if (replaced != replace.end() && file) {
        if (!WriteReplaced(reader, writer, entry, replaced->second)) return false;
        // Write compares this set with the plan afterwards, so a member that was asked for but
        // never met fails the run.
        replacedNames.insert(name);
        ++outcome.replaced;
        continue;
      }
      // Here and at the other header and finish calls a warning is let through; only codes below
      // ARCHIVE_WARN end the run.
      if (archive_write_header(writer, entry) < ARCHIVE_WARN)
        return Fail(LibraryError(writer, "Member " + name + " cannot be written"));
      for (;;) {
        const la_ssize_t got = archive_read_data(reader, buffer.data(), buffer.size());
        // A damaged member ends the whole rewrite; skipping it would put an archive with less data
        // in the old one's place.
        if (got < 0) return Fail(LibraryError(reader, "Member " + name + " cannot be read"));
        if (got == 0) break;
        if (archive_write_data(writer, buffer.data(), static_cast<std::size_t>(got)) != got)
          return Fail(LibraryError(writer, "Member " + name + " cannot be written"));
        Progress(reader, archiveSize);
        if (Stopped(hooks)) return Stop();
      }
      if (archive_write_finish_entry(writer) < ARCHIVE_WARN)
        return Fail(LibraryError(writer, "Member " + name + " cannot be written"));
      ++outcome.copied;
      Progress(reader, archiveSize);
    }
  }

  // The old archive's share of the progress is how far into its file the reader is.
  void Progress(archive* reader, std::uint64_t archiveSize) {
    // Index -1 asks for the raw file's bytes, before decompression, which is the scale of
    // archiveSize. With a 10 MB archive and 2 MB to add, a reader halfway through reports 5 of 12.
    std::uint64_t read = static_cast<std::uint64_t>(archive_filter_bytes(reader, -1));
    if (read > archiveSize) read = archiveSize;
    if (hooks.progress) hooks.progress(read, total);
    // Set, not added, so that the first added file counts on from where the reader stopped.
    done = read;
  }

  std::set<std::string> replacedNames, droppedNames;

  bool WriteReplaced(archive* reader, archive* writer, archive_entry* old, const std::string& path) {
    // The old data is passed over before the new is written; the entry stays usable until the next
    // header is read.
    archive_read_data_skip(reader);
    const std::string name = archive_entry_pathname(old);
    Fd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (fd.fd < 0 || fstat(fd.fd, &status) != 0) return Fail(Errno("Cannot read the edited copy", path, errno));
    if (!S_ISREG(status.st_mode)) return Fail("The edited copy " + path + " is no file.");
    // The reader owns the old entry, so the changes go into a clone, which also carries over the
    // owner, the permissions and the other fields not set below.
    Entry entry(archive_entry_clone(old), archive_entry_free);
    // An edited hard link becomes a file of its own.
    archive_entry_set_hardlink(entry.get(), nullptr);
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_sparse_clear(entry.get());
    archive_entry_set_size(entry.get(), status.st_size);
    archive_entry_set_mtime(entry.get(), status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
    if (archive_write_header(writer, entry.get()) < ARCHIVE_WARN)
      return Fail(LibraryError(writer, "Member " + name + " cannot be written"));
    std::string why;
    bool stopped = false;
    // The edited copy's size is not part of total. Its bytes are counted in a throwaway variable
    // and the hooks passed on have no progress, while cancel and pause still work.
    std::uint64_t ignored = done;
    if (!StreamFile(fd.fd, path, writer, RewriteHooks{hooks.cancelled, hooks.pausePoint, {}, {}, {}}, ignored, total,
                    buffer, why, stopped))
      return stopped ? Stop() : Fail(why);
    if (archive_write_finish_entry(writer) < ARCHIVE_WARN)
      return Fail(LibraryError(writer, "Member " + name + " cannot be written"));
    return true;
  }

  bool WriteAdded(archive* writer, const Added& added) {
    if (Stopped(hooks)) return Stop();
    if (hooks.member) hooks.member(added.member);
    Entry entry(archive_entry_new(), archive_entry_free);
    archive_entry_copy_pathname(entry.get(), added.member.c_str());
    archive_entry_copy_stat(entry.get(), &added.status);
    // Owners by number only, and never a set-id bit from what is added.
    archive_entry_set_perm(entry.get(), added.status.st_mode & 0777);
    // Each added file is stored with its full data, even where several names on the disk share one
    // file, so each counts as having a single link.
    archive_entry_set_nlink(entry.get(), 1);
    const mode_t type = added.status.st_mode & S_IFMT;
    // Stays at -1 for links and directories, which is how the data step below knows there is
    // nothing to stream.
    Fd fd;
    if (type == S_IFLNK) {
      // lstat gives a link's text length as its size. Left in place, the header would announce
      // data that never follows.
      archive_entry_set_size(entry.get(), 0);
      archive_entry_copy_symlink(entry.get(), added.linkText.c_str());
    } else if (type == S_IFDIR) {
      archive_entry_set_size(entry.get(), 0);
    } else {
      fd.fd = open(added.source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      struct stat status {};
      if (fd.fd < 0 || fstat(fd.fd, &status) != 0) return Fail(Errno("Cannot read", added.source, errno));
      // What was listed as a file must still be a file (not a FIFO put in its place).
      if (!S_ISREG(status.st_mode)) return Fail("Not added: " + added.source + " is no longer a file.");
      // The size must be that of the file now open, not the listed one, because the header
      // announces how many bytes follow. The copy also overwrites permissions and link count, so
      // both are set again.
      archive_entry_copy_stat(entry.get(), &status);
      archive_entry_set_perm(entry.get(), status.st_mode & 0777);
      archive_entry_set_nlink(entry.get(), 1);
    }
    NameOwners(entry.get(), added.status);
    if (archive_write_header(writer, entry.get()) < ARCHIVE_WARN)
      return Fail(LibraryError(writer, "Cannot add " + added.source));
    if (fd.fd >= 0) {
      std::string why;
      bool stopped = false;
      if (!StreamFile(fd.fd, added.source, writer, hooks, done, total, buffer, why, stopped))
        return stopped ? Stop() : Fail(why);
    }
    if (archive_write_finish_entry(writer) < ARCHIVE_WARN)
      return Fail(LibraryError(writer, "Cannot add " + added.source));
    ++outcome.added;
    return true;
  }
};

std::string NativeOfHeld(const platform::HeldDirectory& held) { return ArchiverPath(held.Path()); }

// The rewrite or the creation. old: the archive read (empty: a new one of shape).
RewriteOutcome Write(const std::string& archive, bool rewrite, Shape shape, const RewritePlan& plan,
                     const RewriteHooks& hooks) {
  RewriteOutcome outcome;
  Run run{hooks, outcome};

  // A link to the archive is followed to the file it names, which is the one rewritten.
  std::string real = archive;
  if (rewrite) {
    char* resolved = realpath(archive.c_str(), nullptr);
    if (!resolved) {
      outcome.failure = Errno("Cannot open", archive, errno);
      return outcome;
    }
    real = resolved;
    std::free(resolved);
  }
  struct stat oldStatus {};
  Reader reader(nullptr, archive_read_free);
  archive_entry* first = nullptr;
  bool firstRead = false;
  std::set<std::string> drop;
  // Normalised once here, because Dropped compares plain strings: "docs/" in the plan has to meet
  // "docs" in the archive.
  for (const std::string& name : plan.drop) drop.insert(Normal(name));
  std::vector<Added> added;
  std::uint64_t addedBytes = 0;
  for (const ArchiveAddition& addition : plan.add)
    Expand(addition.source, Normal(addition.member), added, outcome.warnings, addedBytes);
  // Added names replace old members of the same name (a file with all below it, a directory
  // only its own entry, so that what it held stays).
  std::set<std::string> exact;
  // Only what Expand could list is here, so an addition that failed with a warning does not push
  // out the old member of its name. Adding the directory "docs" drops the old entry "docs" but
  // keeps "docs/a.txt"; adding a file "docs" drops both.
  for (const Added& item : added) (S_ISDIR(item.status.st_mode) ? exact : drop).insert(item.member);
  if (rewrite) {
    if (stat(real.c_str(), &oldStatus) != 0) {
      outcome.failure = Errno("Cannot open", archive, errno);
      return outcome;
    }
    reader = OpenReader(real);
    if (!reader) {
      outcome.failure = "Cannot open " + archive + " as an archive.";
      return outcome;
    }
    std::string why;
    bool empty = false;
    if (!ShapeOf(reader.get(), shape, why, empty, &first)) {
      outcome.failure = why;
      return outcome;
    }
    firstRead = !empty;
  }
  // 7z keeps names in UTF-16: a name that is no UTF-8 would arrive as another name, so it stays
  // out (with what lies below it) and is told.
  if (shape.sevenZip) {
    // The last refused name. Expand lists a directory right before its tree, so remembering one
    // name is enough to take out everything below it.
    std::string refused;
    std::erase_if(added, [&](const Added& item) {
      if (!refused.empty() && item.member.starts_with(refused + "/")) {
        // Taken off again so that total matches the bytes that will really be streamed.
        if (S_ISREG(item.status.st_mode)) addedBytes -= static_cast<std::uint64_t>(item.status.st_size);
        return true;
      }
      if (ValidUtf8(item.member)) return false;
      refused = item.member;
      if (S_ISREG(item.status.st_mode)) addedBytes -= static_cast<std::uint64_t>(item.status.st_size);
      outcome.warnings.push_back("Not added: " + item.source + " (its name is no UTF-8, which 7z needs).");
      return true;
    });
  }
  run.total = static_cast<std::uint64_t>(rewrite ? oldStatus.st_size : 0) + addedBytes;

  // The scratch directory lies in the real archive's directory, as rename works only within one
  // file system.
  const std::string directory = platform::NativeDirectoryOf(real);
  platform::RemoveUnheldDirectories(directory.c_str(), kScratchPrefix);
  platform::HeldDirectory held;
  if (APIRET rc = held.Make(directory.c_str(), kScratchPrefix)) {
    outcome.failure = "Cannot write beside " + archive + " (error " + std::to_string(rc) + ").";
    return outcome;
  }
  const std::string scratch = NativeOfHeld(held) + "/" + kScratchName;
  // Set only when the data is closed and synced; the rename below depends on it alone.
  bool written = false;
  {
    // In a directory only this run can enter: a new archive gets the usual permissions (the
    // umask's), a rewritten one the old archive's.
    Fd fd(open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, rewrite ? 0600 : 0666));
    if (fd.fd < 0) {
      outcome.failure = Errno("Cannot write beside", archive, errno);
    } else {
      std::string why;
      Writer writer = OpenWriter(shape, fd.fd, why);
      if (!writer) {
        outcome.failure = why;
      } else {
        // A new archive has nothing to copy and counts as copied. The old members go before the
        // additions, and a failure here skips all later steps.
        bool ok = !rewrite || run.CopyOld(reader.get(), writer.get(), drop, exact, plan.replace,
                                          static_cast<std::uint64_t>(oldStatus.st_size), firstRead, first);
        for (const auto& [name, from] : plan.replace)
          if (!run.replacedNames.count(Normal(name))) outcome.notReplaced.push_back(name);
        // Asked only after a complete copy, since a run that ended early has not met every member.
        // A member both dropped and replaced also lands here, because dropping comes first.
        if (ok && !outcome.notReplaced.empty()) {
          outcome.failure = outcome.notReplaced.front() + " is no file in the archive.";
          ok = false;
        }
        for (std::size_t i = 0; ok && i < added.size(); ++i) ok = run.WriteAdded(writer.get(), added[i]);
        // Closing writes the archive's end and flushes what the filters still hold, so it can fail
        // when all members went well. Freeing the writer would close it too, but without a result
        // to check.
        if (ok && archive_write_close(writer.get()) != ARCHIVE_OK) {
          outcome.failure = LibraryError(writer.get(), "The archive cannot be written");
          ok = false;
        }
        if (ok && rewrite) {
          // The file was made with 0600, so a rewrite is readable by its owner alone until its
          // data is complete.
          if (fchmod(fd.fd, oldStatus.st_mode & 07777) != 0) {
            outcome.failure = Errno("Cannot write", scratch, errno);
            ok = false;
          }
          // Another owner cannot be given by every user: then the file stays the writer's own.
          if (ok && fchown(fd.fd, oldStatus.st_uid, oldStatus.st_gid) != 0) errno = 0;
        }
        // The data must reach the disk before the rename; otherwise a crash could leave the
        // archive's name on a file with missing contents.
        if (ok && fsync(fd.fd) != 0) {
          outcome.failure = Errno("Cannot write", archive, errno);
          ok = false;
        }
        written = ok;
      }
    }
    // A late write error may show only at close, so it still takes written back. The writer's
    // scope has ended by now, so nothing uses the descriptor any more.
    if (fd.fd >= 0 && close(fd.fd) != 0 && written) {
      outcome.failure = Errno("Cannot write", archive, errno);
      written = false;
    }
    fd.fd = -1;
  }
  if (written) {
    // A rewrite replaces the archive in one step; a new archive takes only a free name.
    const int rc = rewrite ? rename(scratch.c_str(), real.c_str())
                           : renameat2(AT_FDCWD, scratch.c_str(), AT_FDCWD, real.c_str(), RENAME_NOREPLACE);
    if (rc != 0) {
      outcome.failure = Errno(errno == EEXIST ? "Another file appeared as" : "Cannot replace", archive, errno);
    } else {
      outcome.done = true;
      // Syncing the directory makes the rename itself last through a crash. The result is not
      // looked at, as the new archive is already in place.
      Fd dir(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (dir.fd >= 0) fsync(dir.fd);
    }
  }
  // The counts tell what the archive now holds; without the rename none of the work took effect.
  // Warnings and notReplaced are kept.
  if (!outcome.done) outcome.copied = outcome.dropped = outcome.replaced = outcome.added = 0;
  held.Remove();
  return outcome;
}

}  // namespace

const char* ArchiveWriteExtension(ArchiveWriteFormat format) {
  switch (format) {
    case ArchiveWriteFormat::Zip: return "";
    case ArchiveWriteFormat::Tar: return ".tar";
    case ArchiveWriteFormat::TarGz: return ".tar.gz";
    case ArchiveWriteFormat::TarBz2: return ".tar.bz2";
    case ArchiveWriteFormat::TarXz: return ".tar.xz";
    case ArchiveWriteFormat::TarZst: return ".tar.zst";
    case ArchiveWriteFormat::TarLz4: return ".tar.lz4";
    case ArchiveWriteFormat::SevenZip: return ".7z";
  }
  return "";
}

bool ArchiveWritable(const std::string& archive, std::string* why) {
  // A zip stays with the archivers, told by its first bytes before the library reads further.
  {
    // Opening a FIFO for reading would otherwise wait for a writer; with O_NONBLOCK the open
    // returns and the file type test refuses it.
    Fd fd(open(archive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    char head[4] = {};
    if (fd.fd < 0 || fstat(fd.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      if (why) *why = "Cannot open " + archive + " as an archive.";
      return false;
    }
    // The two bytes after "PK" are small in a zip's records: 3 and 4 before a member, 5 and 6 when
    // the archive is empty. A file shorter than four bytes goes on to the library.
    if (read(fd.fd, head, sizeof head) == 4 && head[0] == 'P' && head[1] == 'K' && head[2] < 9 && head[3] < 9) {
      if (why) *why = "A zip archive is written by the archiver.";
      return false;
    }
  }
  Reader reader = OpenReader(archive);
  std::string reason;
  bool empty = false;
  Shape shape;
  // Only the first header is read, so damage further in shows up during the rewrite and not here.
  const bool writable = reader ? ShapeOf(reader.get(), shape, reason, empty) : false;
  if (!reader) reason = "Cannot open " + archive + " as an archive.";
  if (why) *why = writable ? std::string() : reason;
  return writable;
}

std::vector<ArchiveAddition> AdditionsOf(const std::vector<std::string>& sources, const std::string& prefix) {
  std::vector<ArchiveAddition> additions;
  // The prefix "docs/" and the source "/home/x/a.txt" give the member "docs/a.txt"; ".", "/" and
  // "" all mean the top.
  std::string top = Normal(prefix);
  if (top == "." || top == "/") top.clear();
  for (const std::string& source : sources) {
    std::string path = source;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The trailing slashes are gone by now, so a directory given as "/home/x/" still has "x" as
    // its name. One addition is made per source, in the same order, which the zip job relies on.
    const std::string name = platform::NativeBaseName(path);
    additions.push_back({path, top.empty() ? name : top + "/" + name});
  }
  return additions;
}

RewriteOutcome RewriteArchive(const RewritePlan& plan, const RewriteHooks& hooks) {
  return Write(plan.archive, true, Shape{}, plan, hooks);
}

RewriteOutcome CreateArchive(const std::string& archive, ArchiveWriteFormat format,
                             const std::vector<ArchiveAddition>& add, const RewriteHooks& hooks) {
  RewritePlan plan;
  plan.archive = archive;
  plan.add = add;
  struct stat status {};
  // lstat also finds a link whose target is gone. Such a name counts as there, and the run then
  // fails when the link is resolved instead of making a new archive.
  const bool there = lstat(archive.c_str(), &status) == 0;
  return Write(archive, there, ShapeOfFormat(format), plan, hooks);
}

void RemoveDeadRewriteScratch(const std::string& directory) {
  platform::RemoveUnheldDirectories(directory.c_str(), kScratchPrefix);
}
