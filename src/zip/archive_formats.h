#pragma once
// Archives other than ZIP, read through libarchive: what kind a file is (told by its content),
// its members as the viewer's records, and unpacking them into a directory without ever writing
// outside it. ZIP itself stays with the archivers (zip and unzip). The writer of the kinds that
// can be written fills in ArchiveWriter once at start-up; the viewer and the member jobs reach it
// through here. Runs on a worker, except DetectArchiveKind, which is quick enough for Enter.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zip/archive_actions.h"
#include "zip/list_archive.h"

struct ZipViewData;

enum class ArchiveFormat { Unknown, Zip, Tar, SevenZip, Iso9660, Cpio, Ar, Rar };

struct ArchiveKind {
  ArchiveFormat format = ArchiveFormat::Unknown;
  std::string filter;  // the compression around it: "", "gzip", "bzip2", "xz", "lzma", "zstd", "lz4", ...
};

// By the first bytes: a zip signature is Zip, else what libarchive recognises among the formats
// above (tar, 7z, ISO 9660, cpio, ar, RAR) in any of its compressions; Unknown for anything else,
// a missing file and a directory. Path in drive form or native (double quotes allowed).
ArchiveKind DetectArchiveKind(const std::string& path);
// Read here rather than by unzip.
inline bool ReadThroughLibarchive(const ArchiveKind& kind) {
  return kind.format != ArchiveFormat::Unknown && kind.format != ArchiveFormat::Zip;
}
// The kind in words for the viewer ("tar.gz", "7z", "ISO 9660" ...).
std::string ArchiveKindText(const ArchiveKind& kind);

// The member name as the viewer shows and selects it: leading "./" taken away, a directory
// ending in "/". Empty for the archive's own top (".").
std::string ListedMemberName(std::string_view stored, bool directory);

// Lists the members into the viewer's records, batch by batch as ListArchive does. The archived
// size of a member is known only where the format stores it uncompressed (tar, cpio, ar, ISO
// without compression around them); the totals' archived bytes are the archive's own size.
ArchiveListingResult ListArchiveMembers(const ArchiveListing& listing);
// The same over an archive held in memory (the fuzz target): no totals of the file's size.
ArchiveListingResult ListArchiveMembersInMemory(const void* data, std::size_t size,
                                                const std::function<void(ArchiveEntry&&)>& member);

struct LibarchiveUnpackRequest {
  std::string archive;               // drive form or native
  std::string target;                // drive form, an existing directory
  std::string switches;              // the extract's unzip switches that apply: f, u, n, o, j
  std::vector<std::string> members;  // names as listed; a directory's brings what lies below it; none: all
  // Straight into target, which must be a fresh directory of the caller's own (one member for
  // browse); else through a private directory inside the target and placed from there.
  bool direct = false;
  std::uint64_t byteLimit = 0;  // bytes unpacked at most (0: the room on the target's disk)
  ArchiveRunHooks hooks;        // memberDone: each member begun
};

struct LibarchiveUnpackResult {
  bool unpacked = false;   // every chosen member was read and written; they went to placing
  bool cancelled = false;
  unsigned written = 0;    // members written into the private directory (or the target)
  unsigned placed = 0;     // files and links now under their real names
  std::string failure;     // why the run stopped, in words
  std::vector<std::string> notArrived;  // each member left out, and why (the first 20, then a count)
  std::string left;        // a private directory that could not be removed
};

// The private directories' names begin so; a dead run's leftover goes at the next unpack there.
inline constexpr char kUnpackStagingPrefix[] = ".corvalin-unpack-";

// Names are data: an absolute name, one with a ".." part, a hard link to anything but a file
// this run wrote, a device node, a pipe or a socket is never written; set-id and sticky bits
// never arrive; nothing is written through a link (ARCHIVE_EXTRACT_SECURE_SYMLINKS, _NODOTDOT and
// _NOABSOLUTEPATHS on the writer as well). A file reaches its real name whole, in one rename, or
// not at all.
LibarchiveUnpackResult LibarchiveUnpack(const LibarchiveUnpackRequest& request);

// The viewer's extract, browse and WorkDir on such an archive, as ExtractMembers, UnpackMember
// and UnpackAll do it for a zip (the same outcomes, the same hooks).
ExtractOutcome LibarchiveExtractMembers(const std::string& archive, const std::vector<std::string>& members,
                                        const std::string& target, const std::string& switches,
                                        const ArchiveRunHooks& hooks = {});
ArchiveOutcome LibarchiveUnpackMember(const std::string& archive, const std::string& member,
                                      const std::string& workDirectory, const char* prefix, MemberCopy& copy,
                                      const ArchiveRunHooks& hooks = {});
ArchiveOutcome LibarchiveUnpackAll(const std::string& archive, const std::string& workDirectory, std::string& made,
                                   const ArchiveRunHooks& hooks = {});

// The write side's call point for the kinds libarchive can write. Unset entries: read-only.
struct ArchiveWriter {
  bool (*writable)(const ArchiveKind& kind) = nullptr;
  ArchiveOutcome (*deleteMembers)(const std::string& archive, const std::vector<std::string>& members,
                                  const ArchiveRunHooks& hooks) = nullptr;
  ArchiveOutcome (*repackMember)(const std::string& archive, const MemberCopy& copy,
                                 const ArchiveRunHooks& hooks) = nullptr;
  void (*addAction)(ZipViewData* viewer) = nullptr;  // the viewer's Add on such an archive
};
void SetArchiveWriter(const ArchiveWriter& writer);
const ArchiveWriter& CurrentArchiveWriter();
// Whether Delete, Edit and Add can change an archive of this kind (zip always can).
bool ArchiveKindWritable(const ArchiveKind& kind);
