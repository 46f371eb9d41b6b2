#pragma once
// The archive work of the zip viewer without its windows: deleting and extracting members,
// unpacking one member into a directory of its own below the work directory, packing an edited
// copy back, and emptying the work directory. Member names are data: zip gets them on its input
// with wildcards off, unzip gets each one escaped so that it matches itself alone. Runs on a
// worker; the program paths come from the caller (read on the GUI thread).
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_copy.h"
#include "platform/os2types.h"

// unzip's pattern that matches the member name alone: "*", "?", "[", "]" and "\" escaped, and
// a leading '-' too, so that it is never taken for an option.
std::string UnzipLiteral(const std::string& member);

// Members in runs whose command line (fixed part, then a blank and each escaped name) stays
// below limit. A name that fits no run is refused, never run alone nor as an empty run.
struct MemberBatches {
  std::vector<std::vector<std::string>> batches;  // escaped names
  std::vector<std::string> refused;               // the members as given
};
MemberBatches BatchMembers(const std::vector<std::string>& members, std::size_t fixedLength,
                           std::size_t limit = 260);

// A running action's stop, pause and count: the archiver is stopped or held where it is. Each
// is optional.
struct ArchiveRunHooks {
  std::function<bool()> cancelled;
  std::function<bool()> pauseRequested;
  std::function<void()> whilePaused;  // returns on Continue or a cancel
  std::function<void()> memberDone;   // the archiver took one more member
};

struct ArchiveOutcome {
  bool done = false;
  std::string failure;  // what went wrong, in words (the archiver's own where it said something)
  std::vector<std::string> warnings;
};

// zip -d -nw: the names on zip's input. zip writes a new archive beside the old one and
// replaces it only when it succeeded; on failure the archive is as it was. No members: nothing
// runs (an empty list never means every member).
ArchiveOutcome DeleteMembers(const std::string& zipProgram, const std::string& archive,
                             const std::vector<std::string>& members, const ArchiveRunHooks& hooks = {});

struct ExtractOutcome : ArchiveOutcome {
  unsigned runs = 0;       // unzip runs made
  unsigned extracted = 0;  // members handed to a run that succeeded
  bool withPaths = false;  // a member name held a directory
  bool stopped = false;    // cancelled: the batches after the stopped one did not run
};
// unzip switches archive names... into target (drive form, an existing directory), in batches.
ExtractOutcome ExtractMembers(const std::string& unzipProgram, const std::string& archive,
                              const std::vector<std::string>& members, const std::string& target,
                              const std::string& switches, const ArchiveRunHooks& hooks = {});

// One member unpacked for browse or edit.
struct MemberCopy {
  std::string directory;  // the private directory in this run's part of the work directory
  std::string path;       // the copy in it (drive form; native where no drive holds it)
  std::string member;     // the member name as the archive holds it
  platform::FileStamp stamp;
};
// Makes a fresh directory in this run's part of workDirectory (RunWorkDirectory) and unpacks
// the member into it. Only a regular file counts: a member restored as a link (or anything
// else) is refused and never opened.
ArchiveOutcome UnpackMember(const std::string& unzipProgram, const std::string& archive,
                            const std::string& member, const std::string& workDirectory, const char* prefix,
                            MemberCopy& copy, const ArchiveRunHooks& hooks = {});
// The parts of UnpackMember and UnpackAll that any archiver's unpack shares: a member name that
// can be a file of the work directory (relative, plain parts, no line break); the copy begun
// afresh for the member with a fresh directory for it (false, with the outcome's failure, where
// the name or the directory will not do); the check that copy.member arrived in copy.directory
// as a regular file reached through real directories (copy.path and copy.stamp set); and the
// fresh directory for every member (false with the failure where it cannot be made).
bool MemberNameUsable(const std::string& member);
bool BeginMemberCopy(const std::string& member, const std::string& workDirectory, const char* prefix,
                     MemberCopy& copy, ArchiveOutcome& outcome);
ArchiveOutcome CheckMemberCopy(MemberCopy& copy);
bool MakeUnpackAllDirectory(const std::string& workDirectory, std::string& made, ArchiveOutcome& outcome);
// Every member into a fresh directory in this run's part of workDirectory (WorkDir); made: that
// directory.
ArchiveOutcome UnpackAll(const std::string& unzipProgram, const std::string& archive, const std::string& workDirectory,
                         std::string& made, const ArchiveRunHooks& hooks = {});
// Whether the copy differs from what was unpacked (size, time or content). A copy that is no
// longer a regular file counts as unchanged (it is never packed).
bool CopyChanged(const MemberCopy& copy, APIRET* rc = nullptr);
// zip -o -nw -y archive, the member's path on zip's input, from the private directory, so that
// it goes back under its own name and path (a link in its place is stored as a link, never
// followed).
ArchiveOutcome RepackMember(const std::string& zipProgram, const std::string& archive, const MemberCopy& copy,
                            const ArchiveRunHooks& hooks = {});
// After a failed repack: the private directory moves out of this run's part, which goes at
// shut-down, to the top of workDirectory under a name beginning with ".", which no cleaning
// takes; answers the copy's new path (or the old one when the move failed).
std::string KeepCopy(MemberCopy& copy, const std::string& workDirectory);

// Empties this run's part of the work directory through directory handles: every subdirectory
// whose name does not begin with "." (links are entries and are removed, never followed), then
// its own files; the part itself stays. Other runs' parts go only when no live run holds them.
// Answers the first error.
APIRET CleanWorkDirectory(const char* workDirectory);
// The member name as a path below a directory ("/" becomes "\" in drive form).
std::string MemberPath(const std::string& directory, const std::string& member);
