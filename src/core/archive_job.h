#pragma once
// What the archive kinds (zip, unzip and the archive floor's others) carry and tell beyond the
// engine's own: the archiver's switch string and the archiver's words. Their runners live in
// the archive floor; the description lives here, so that the windows below it can start them
// and listen.
#include <string>

#include "core/file_job.h"

// What a new archive is written as: zip through the archiver, the others through the archive
// library (src/zip/archive_rewrite.h).
enum class ArchiveWriteFormat { Zip, Tar, TarGz, TarBz2, TarXz, TarZst, TarLz4, SevenZip };

struct ArchiveOptions : JobKindOptions {
  std::string switches;  // the archiver's switch string
  ArchiveWriteFormat format = ArchiveWriteFormat::Zip;  // zip: the archive a zip job writes
};

class ArchiveObserver {
 public:
  virtual ~ArchiveObserver() = default;
  // Every name is with the archiver, which works on them now.
  virtual void ArchiverWorking(ULONG /*given*/, ULONG /*total*/) {}
  // What did not go cleanly, in words that name it (the archiver's own where it said
  // something). item: the archive an unzip failed on or the file a zip left out; nullptr: the
  // run as a whole. warning: done all the same.
  virtual void ArchiverFailed(const JobItem* /*item*/, const std::string& /*text*/, bool /*warning*/) {}
};

inline const std::string& SwitchesOf(const FileJob& job) { return job.OptionsOf<ArchiveOptions>().switches; }

// The calls as a runner makes them: nothing when the observer does not listen.
inline void ArchiverWorking(FileJobObserver& observer, ULONG given, ULONG total) {
  if (auto* archive = ExtensionOf<ArchiveObserver>(observer)) archive->ArchiverWorking(given, total);
}
inline void ArchiverFailed(FileJobObserver& observer, const JobItem* item, const std::string& text, bool warning) {
  if (auto* archive = ExtensionOf<ArchiveObserver>(observer)) archive->ArchiverFailed(item, text, warning);
}
