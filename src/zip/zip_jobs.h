#pragma once
// The zip and unzip file jobs: one zip run for every selected file, its names fed on zip's own
// input (-@), and one unzip run per selected archive in the target directory. They run on the
// job path (StartFileJob, StartWindowOperation) once InstallZipJobs has handed them in.
#include <string>
#include <vector>

#include "core/file_job.h"
#include "platform/held_directory.h"

JobSummary RunZipJob(const FileJob& job, FileJobObserver& observer, JobControl& control);
JobSummary RunUnzipJob(const FileJob& job, FileJobObserver& observer, JobControl& control);
void InstallZipJobs();

// The archive zip makes of a name: ".zip" added when the last name has no extension.
std::string ArchiveMadeOf(const std::string& archive);
// The session titles: "ZIP.EXE - " or "UNZIP.EXE - " and the archive.
std::string ZipTitle(const std::string& archive);
std::string UnzipTitle(const std::string& archive);

// zip writes its temporary archive into a directory of this run's own beside the archive (-b,
// ".corvalin-zip-" and six characters), held while zip runs and removed after it, so that what a
// zip that died left is told from the user's own files by that directory alone. Such
// directories that no live run holds are removed at the next zip run or listing there.
class ZipScratch {
 public:
  explicit ZipScratch(const std::string& archive);  // drive form or native
  ~ZipScratch();
  ZipScratch(const ZipScratch&) = delete;
  ZipScratch& operator=(const ZipScratch&) = delete;
  // "-b <directory>" in front of zip's arguments; nothing when no directory could be made (a
  // directory zip cannot write in either).
  void AddTo(std::vector<std::string>& arguments) const;

 private:
  platform::HeldDirectory held_;
};
void RemoveDeadZipScratch(const std::string& archive);
