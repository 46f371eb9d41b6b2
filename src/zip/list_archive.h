#pragma once
// One listing of an archive: `unzip -v` run as a child with pipes of its own, its output read
// into member records batch by batch, and how it ended. Runs on the calling thread (a worker).
#include <functional>
#include <string>
#include <vector>

#include "zip/archive_listing.h"

struct ArchiveListing {
  std::string archivePath;  // drive form or native, as the opener has it (double quotes possible)
  std::string workDirectory;  // where the archiver runs; empty: the current directory
  std::string program;        // the unzip to run; empty: ArchiverProgram's answer now
  // New members in listing order, about every batchSize of them and once at the end.
  std::function<void(std::vector<ArchiveEntry>&& batch, ULONG readSoFar)> batch;
  std::size_t batchSize = 4096;
  std::function<bool()> cancelled;  // asked while it runs: true stops the archiver
};

struct ArchiveListingResult {
  ListingOutcome outcome = ListingOutcome::Failed;
  ULONG entries = 0;
  std::uint64_t extracted = 0, archived = 0;
  int exitCode = 0;
  std::string errorLine;  // the archiver's last line on standard error
};

// The archive path without the double quotes an opener may have put around it.
std::string UnquotedPath(const std::string& path);
ArchiveListingResult ListArchive(const ArchiveListing& listing);
