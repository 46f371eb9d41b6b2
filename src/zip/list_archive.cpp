#include "zip/list_archive.h"

#include "platform/dos.h"
#include "platform/session.h"
#include "zip/archiver.h"
#include "zip/zip_jobs.h"

std::string UnquotedPath(const std::string& path) {
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') return path.substr(1, path.size() - 2);
  return path;
}

ArchiveListingResult ListArchive(const ArchiveListing& listing) {
  ArchiveListingResult result;
  const std::string path = UnquotedPath(listing.archivePath);
  ListingReader reader;
  std::vector<ArchiveEntry> pending;
  auto flush = [&] {
    if (listing.batch) listing.batch(std::move(pending), reader.Entries());
    pending.clear();
  };

  std::size_t linesSeen = 0, linesAtCheck = 0;
  ArchiverRun run;
  run.program = listing.program.empty() ? ArchiverProgram(kUnzipProgram) : listing.program;
  // "--" ends the options: an archive named "-x.zip" is still an archive.
  run.arguments = {"-v", "--", platform::PathArgument(path)};
  run.title = "UNZIP -v " + path;
  run.workingDirectory = listing.workDirectory;
  run.line = [&](std::string_view line) {
    ++linesSeen;
    reader.Line(line, pending);
    if (pending.size() >= listing.batchSize) flush();
  };
  // unzip writes its listing a few bytes at a time, and every write would wake the reader. The
  // runner asks this between its reads: after a read of only a few lines it pauses a
  // millisecond, so that the pipe fills and the next read takes many lines at once.
  run.cancelled = [&] {
    if (linesSeen - linesAtCheck < 64) DosSleep(1);
    linesAtCheck = linesSeen;
    return listing.cancelled && listing.cancelled();
  };

  // What a zip that died left beside the archive goes at its next action.
  RemoveDeadZipScratch(path);
  ListingStatus status;
  FILESTATUS3 info{};
  status.archiveExists = DosQueryPathInfo(path.c_str(), FIL_STANDARD, &info, sizeof info) == NO_ERROR;
  if (status.archiveExists) {
    char head[4] = {};
    ULONG read = 0;
    bool regular = false;
    if (ReadFileHead(path.c_str(), head, sizeof head, &read, &regular) == NO_ERROR && regular)
      status.startsLikeZip = StartsLikeZip(std::string_view(head, read));
  }
  if (!run.program.empty()) {
    const ArchiverResult ran = RunArchiver(run);
    status.started = ran.Started();
    status.exited = ran.exited;
    status.exitCode = ran.code;
    status.cancelled = ran.cancelled;
    result.errorLine = ran.LastErrorLine();
  }
  flush();
  result.outcome = ClassifyListing(status, reader);
  result.entries = reader.Entries();
  result.extracted = reader.ExtractedTotal();
  result.archived = reader.ArchivedTotal();
  result.exitCode = status.exitCode;
  return result;
}
