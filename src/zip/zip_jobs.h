#pragma once
// The zip and unzip file jobs: one zip run for every selected file, its names fed on zip's own
// input (-@), and one unzip run per selected archive in the target directory. They run on the
// job path (StartFileJob, StartWindowOperation) once InstallZipJobs has handed them in.
#include <string>

#include "core/file_job.h"

JobSummary RunZipJob(const FileJob& job, FileJobObserver& observer, JobControl& control);
JobSummary RunUnzipJob(const FileJob& job, FileJobObserver& observer, JobControl& control);
void InstallZipJobs();

// The archive zip makes of a name: ".zip" added when the last name has no extension.
std::string ArchiveMadeOf(const std::string& archive);
// The session titles: "ZIP.EXE - " or "UNZIP.EXE - " and the archive.
std::string ZipTitle(const std::string& archive);
std::string UnzipTitle(const std::string& archive);
