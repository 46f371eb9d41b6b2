#pragma once
// Writing the archives the library writes (tar and its gzip, bzip2, xz, zstd and lz4 forms, 7z):
// a rewrite copies the old members across entry by entry, their data streamed, leaving out the
// deleted ones, taking an edited one from its copy and adding new files; a new archive holds the
// files given. Either is written into a directory of the run's own beside the archive (held
// while it runs, see platform/held_directory.h), flushed to the disk, and only when the whole
// archive is written does it take the archive's name in one rename. A run that fails, is stopped
// or dies leaves what was there byte for byte. Paths are native; member names are bytes as the
// archive holds them, '/' between names.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/archive_job.h"
#include "core/file_job.h"
#include "core/job_engine.h"
#include "platform/os2types.h"

// ".tar.gz" and the like ("": zip, whose name the archiver's rule makes).
const char* ArchiveWriteExtension(ArchiveWriteFormat format);

// Whether the file is an archive the rewrite can write again, told by its content; why: the
// reason it cannot (no archive, or a format only read).
bool ArchiveWritable(const std::string& archive, std::string* why = nullptr);

// A file to add: its native path and the member name it gets. A directory stands for its tree
// (its files' names below its own); a link is stored as a link, never followed.
struct ArchiveAddition {
  std::string source;
  std::string member;
};
// The additions of files picked in one directory: each by its own name, under prefix (a member
// directory, "" for the top).
std::vector<ArchiveAddition> AdditionsOf(const std::vector<std::string>& sources, const std::string& prefix = "");

struct RewritePlan {
  std::string archive;
  // Members to leave out: a name stands for the member and everything below it.
  std::vector<std::string> drop;
  // Members whose data comes from a file (an edited copy); the other fields stay. One that is no
  // file in the archive fails the rewrite.
  std::map<std::string, std::string> replace;
  // Added after the old members; an old member of the same name goes.
  std::vector<ArchiveAddition> add;
};

struct RewriteHooks {
  std::function<bool()> cancelled;
  // Called between blocks: waits there while the job is paused.
  std::function<void()> pausePoint;
  // Bytes taken so far of the total (the old archive's size and the added files' sizes).
  std::function<void(std::uint64_t done, std::uint64_t total)> progress;
  // A member begun (old or added), by its name.
  std::function<void(const std::string& member)> member;
  // An old member left out, by its name.
  std::function<void(const std::string& member)> dropped;
};

struct RewriteOutcome {
  bool done = false;       // the archive now holds the result
  bool stopped = false;    // cancelled: what was there stays
  std::string failure;     // why not, when not done and not stopped
  std::vector<std::string> warnings;  // added files left out (no file, link or directory)
  std::vector<std::string> notReplaced;  // members to replace that are no file of the archive
  unsigned copied = 0, dropped = 0, replaced = 0, added = 0;
};

RewriteOutcome RewriteArchive(const RewritePlan& plan, const RewriteHooks& hooks = {});

// A new archive of the additions, linked under its name only when complete; a file already there
// under that name is rewritten with the additions instead (as zip adds to an archive).
RewriteOutcome CreateArchive(const std::string& archive, ArchiveWriteFormat format,
                             const std::vector<ArchiveAddition>& add, const RewriteHooks& hooks = {});

// The leftovers of rewrites that died in that directory: removed when no live run holds them.
void RemoveDeadRewriteScratch(const std::string& directory);

// A message of the table with its %s filled in by the words given, in order, cut to fit the
// message line.
std::string RewriteMessage(USHORT id, const std::string& first, const std::string& second = "");
// The zip job's work for an archive the library writes: a new one of the format, or (an archive
// of a writable kind already there) that one with the files added. Progress as the bytes go.
JobSummary RunLibraryZipJob(const FileJob& job, FileJobObserver& observer, JobControl& control);
