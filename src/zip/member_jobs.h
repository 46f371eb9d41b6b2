#pragma once
// The zip viewer's work inside one archive as file jobs: members deleted, members extracted into
// a directory, one member (or every member) unpacked into the work directory, an edited copy
// packed back. Each item is a member name as the archive holds it. They run on the job path
// (StartFileJob) once InstallMemberJobs has handed them in, and come back through the observer:
// Progress as the archiver takes each member, Paused while it is held, ArchiverFailed for what
// it said, Finished with the count and whether it was stopped. The totals are the members given
// (every member: the count the caller knows), told before the archiver starts.
#include <memory>
#include <string>
#include <vector>

#include "core/archive_job.h"
#include "core/file_job.h"
#include "core/job_engine.h"
#include "zip/archive_actions.h"

// switches: an extract's unzip switches.
struct MemberJobOptions : ArchiveOptions {
  std::string program;        // the kind's archiver (ArchiverProgram's answer, read on the GUI thread)
  std::string archive;        // drive form
  std::string workDirectory;  // unpack
  std::string prefix;         // unpack of one member: its directory's name begins so
  unsigned expected = 0;      // unpack of every member: how many the archive holds (the count's total)
  bool emptyWorkDirectoryFirst = false;  // unpack of every member: this run's part is emptied first
  MemberCopy copy;            // repack: the copy to pack back
  // Repack: the editor returned at once, so the user is asked (AskOnError, code NO_ERROR) before
  // the copy is packed; Replace packs it, any other answer keeps it.
  bool askFirst = false;
};

enum class RepackEnd { Packed, Declined, Unchanged, Failed };

class MemberJobObserver : public FileJobObserver, public ArchiveObserver {
 public:
  // Unpack: where the member went (every member: copy.directory alone), before Finished.
  virtual void Unpacked(const MemberCopy& /*copy*/) {}
  // Repack: how it ended, before Finished.
  virtual void RepackEnded(RepackEnd /*end*/) {}
};

// A job of one of the member kinds; target: the directory an extract goes to.
FileJob MemberJob(JobKind kind, const std::vector<std::string>& members, std::shared_ptr<MemberJobOptions> options,
                  const std::string& target = "", const std::string& switches = "");

JobSummary RunMemberDeleteJob(const FileJob& job, FileJobObserver& observer, JobControl& control);
JobSummary RunExtractJob(const FileJob& job, FileJobObserver& observer, JobControl& control);
JobSummary RunUnpackJob(const FileJob& job, FileJobObserver& observer, JobControl& control);
JobSummary RunRepackJob(const FileJob& job, FileJobObserver& observer, JobControl& control);
void InstallMemberJobs();
