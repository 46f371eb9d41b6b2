#include "zip/zip_jobs.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "core/archive_job.h"
#include "core/job_engine.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/session.h"
#include "resources/message_ids.h"
#include "resources/message_table.h"
#include "zip/archive_listing.h"
#include "zip/archive_rewrite.h"
#include "zip/archiver.h"
#include "zip/safe_unpack.h"
#include "zip/switch_boxes.h"

namespace {

// zip's own words for a name it left out; the native path follows them.
constexpr std::string_view kLeftOut[] = {"name not matched: ", "could not open for reading: ", "could not open: "};

// A message fits the 128-byte line buffer; a cut one ends in "...".
std::string Fit(const std::string& text) {
  return text.size() <= 127 ? text : std::string(CutOnCharacter(text, 124)) + "...";
}

std::string How(const ArchiverResult& result) {
  return result.exited ? "exit code " + std::to_string(result.code) : "signal " + std::to_string(result.code);
}

// The failure of a run in words: its start, else its own last line (of its standard error, else
// the last complaint it wrote among its output), else its status.
std::string RunFailure(const char* program, const std::string& subject, const ArchiverResult& result,
                       const std::string& complaint = "") {
  if (!result.Started()) return Fit(std::string(program) + " could not be started: " + result.startReason + ".");
  std::string line = TrimBlanks(result.LastErrorLine());
  if (line.empty()) line = TrimBlanks(complaint);
  if (!line.empty()) return Fit(std::string(program) + ": " + line + " (" + How(result) + ")");
  return Fit(std::string(program) + " failed on " + subject + " (" + How(result) + ").");
}

// unzip's exit codes that say more than its last line.
std::string UnzipFailure(const std::string& archive, const ArchiverResult& result) {
  if (result.Started() && result.exited) {
    switch (result.code) {
      case 9: {
        // No central directory: a file that begins as a zip was cut short or damaged.
        char head[4] = {};
        ULONG read = 0;
        bool regular = false;
        if (ReadFileHead(archive.c_str(), head, sizeof head, &read, &regular) == NO_ERROR && regular &&
            StartsLikeZip(std::string_view(head, read)))
          return Fit(archive + " is damaged: it cannot be read whole (UNZIP.EXE exit code 9).");
        return Fit(archive + " is not a ZIP file (UNZIP.EXE exit code 9).");
      }
      case 50: {
        // 50 is any failed write: a read-only target as much as a full disk. unzip says which.
        const std::string cause = UnzipCause(result);
        if (!cause.empty()) return Fit(std::string(kUnzipProgram) + ": " + cause + " (exit code 50)");
        return Fit("Disk full while unzipping " + archive + " (UNZIP.EXE exit code 50).");
      }
      case 51: return Fit(archive + " ends before its end (UNZIP.EXE exit code 51).");
      default: break;
    }
  }
  return RunFailure(kUnzipProgram, archive, result);
}

// Of zip's complaints the one that says why: an I/O error ("No space left on device") before
// the last line, which only says that the write failed.
std::string Complaint(const std::vector<std::string>& said) {
  for (const std::string& line : said)
    if (line.find("I/O error") != std::string::npos) return line;
  return said.empty() ? "" : said.back();
}

// msg::ZipNotFound names ZIP.EXE for either archiver.
std::string NotFound() {
  std::string_view text;
  LookupMessage(msg::ZipNotFound, &text);
  return std::string(text);
}

// A line without its leading blanks (zip indents "adding: ").
std::string_view TrimmedStart(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

JobSummary Refuse(const FileJob& job, FileJobObserver& observer, const JobItem* item, const std::string& text) {
  JobSummary summary;
  summary.total = static_cast<ULONG>(job.items.size());
  ArchiverFailed(observer, item, Fit(text), false);
  observer.DirectoriesChanged({}, {});
  observer.Finished(summary);
  return summary;
}

}  // namespace

namespace {

constexpr const char* kScratchPrefix = ".corvalin-zip-";

// The archive's directory, native.
std::string ArchiveDirectory(const std::string& archive) {
  const std::string native = ArchiverPath(archive);
  return native.empty() ? native : platform::NativeDirectoryOf(native);
}

}  // namespace

void RemoveDeadZipScratch(const std::string& archive) {
  const std::string directory = ArchiveDirectory(archive);
  if (!directory.empty()) platform::RemoveUnheldDirectories(directory.c_str(), kScratchPrefix);
}

ZipScratch::ZipScratch(const std::string& archive) {
  const std::string directory = ArchiveDirectory(archive);
  if (directory.empty()) return;
  platform::RemoveUnheldDirectories(directory.c_str(), kScratchPrefix);
  held_.Make(directory.c_str(), kScratchPrefix);
}

ZipScratch::~ZipScratch() { held_.Remove(); }

void ZipScratch::AddTo(std::vector<std::string>& arguments) const {
  if (!held_.Holds()) return;
  const std::string native = ArchiverPath(held_.Path());
  if (native.empty()) return;
  arguments.insert(arguments.begin(), {"-b", native});
}

std::string ArchiveMadeOf(const std::string& archive) {
  const std::size_t cut = archive.find_last_of("\\/");
  const std::string name = cut == std::string::npos ? archive : archive.substr(cut + 1);
  return name.find('.') == std::string::npos ? archive + ".zip" : archive;
}

std::string ZipTitle(const std::string& archive) { return std::string(kZipProgram) + " - " + archive; }
std::string UnzipTitle(const std::string& archive) { return std::string(kUnzipProgram) + " - " + archive; }

JobSummary RunZipJob(const FileJob& job, FileJobObserver& observer, JobControl& control) {
  // Another format, or an archive of a kind the library writes under the name: not zip's.
  if (job.OptionsOf<ArchiveOptions>().format != ArchiveWriteFormat::Zip) return RunLibraryZipJob(job, observer, control);
  if (const std::string native = ArchiverPath(job.target); !native.empty() && ArchiveWritable(native))
    return RunLibraryZipJob(job, observer, control);
  std::string why;
  if (!ValidZipSwitches(SwitchesOf(job), &why)) return Refuse(job, observer, nullptr, "ZIP.EXE not started: " + why + ".");
  const std::string program = ArchiverProgram(kZipProgram);
  if (program.empty()) return Refuse(job, observer, nullptr, NotFound());
  const std::string archive = ArchiverPath(job.target);
  if (archive.empty()) return Refuse(job, observer, nullptr, "ZIP.EXE not started: no archive " + job.target + ".");
  // zip reads each line as a name, as it stands: a name with a line break would be two others.
  std::vector<std::string> names;
  for (const JobItem& item : job.items) {
    std::string native = item.pathError == NO_ERROR ? ArchiverPath(item.path) : std::string();
    if (native.empty() || native.find_first_of("\r\n") != std::string::npos)
      return Refuse(job, observer, &item,
                    "Nothing zipped: " + item.path + " cannot be handed to ZIP.EXE (its name holds a line break).");
    names.push_back(std::move(native));
  }

  JobSummary summary;
  summary.total = static_cast<ULONG>(job.items.size());
  BeginRun(observer, control, TotalsOfItems(job));
  std::vector<bool> given(job.items.size(), false);
  std::size_t next = 0;
  ArchiverRun run;
  run.program = program;
  run.arguments = platform::SplitArguments(SwitchesOf(job));
  // A lone "-" is an empty group of switches; zip would take it for the archive, written to its
  // standard output.
  std::erase(run.arguments, "-");
  run.arguments.push_back(archive);
  run.arguments.push_back("-@");
  run.title = ZipTitle(job.target);
  // Names go in batches of about a pipe's worth.
  run.feed = [&](std::string& more) {
    while (more.size() < 16384 && next < job.items.size() && !control.Cancelled()) {
      more += names[next];
      more += '\n';
      given[next] = true;
      ++next;
    }
    return !more.empty();
  };
  run.cancelled = [&] { return control.Cancelled(); };
  // A pause holds zip itself, wherever it is.
  run.pauseRequested = [&] { return control.PauseRequested(); };
  run.whilePaused = [&] {
    observer.Paused();
    control.WaitWhilePaused();
  };
  // The count follows zip's own lines, one for each file it takes in (shown at most every
  // 100 ms, and at the last).
  ULONG added = 0;
  auto shown = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  auto progress = [&](bool last) {
    const auto now = std::chrono::steady_clock::now();
    if (!last && now - shown < std::chrono::milliseconds(100)) return;
    shown = now;
    ArchiverWorking(observer, added, summary.total);
  };
  progress(true);
  // zip writes its warnings among its output when that is no terminal.
  std::vector<std::string> said;
  run.line = [&](std::string_view line) {
    if (line.find("zip warning:") != std::string_view::npos || line.find("zip error:") != std::string_view::npos ||
        line.find("zip I/O error:") != std::string_view::npos) {
      if (said.size() < 10000) said.emplace_back(line);
      return;
    }
    const std::string_view word = TrimmedStart(line);
    if (added < summary.total && (word.starts_with("adding: ") || word.starts_with("updating: ") ||
                                  word.starts_with("freshening: "))) {
      observer.ItemStarted(job.items[added]);
      ++added;
      progress(added == summary.total);
    }
  };
  const ArchiverResult result = [&] {
    const ZipScratch scratch(job.target);
    scratch.AddTo(run.arguments);
    return RunArchiver(run);
  }();
  progress(true);

  // Names it left out, each with its own line; the rest are in the archive.
  std::vector<std::string> lines = result.ErrorLines();
  lines.insert(lines.end(), said.begin(), said.end());
  for (const std::string& line : lines) {
    for (std::string_view words : kLeftOut) {
      const std::size_t at = line.find(words);
      if (at == std::string::npos) continue;
      const std::string name = TrimBlanks(line.substr(at + words.size()));
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != name || !given[i]) continue;
        given[i] = false;
        ArchiverFailed(observer, &job.items[i], Fit("ZIP.EXE left out " + job.items[i].path + ": " + TrimBlanks(line)), false);
      }
    }
  }
  // Stopped by the user: zip ends without writing, an archive that was there stays as it was.
  const bool stopped = result.cancelled;
  if (stopped)
    ArchiverFailed(observer, nullptr, Fit("Zip aborted: " + ArchiveMadeOf(job.target) + " not written."), true);
  else if (result.Failed())
    ArchiverFailed(observer, nullptr, RunFailure(kZipProgram, job.target, result, Complaint(said)), false);
  summary.done = result.Failed() ? 0 : static_cast<ULONG>(std::count(given.begin(), given.end(), true));
  // Only an archive written holds the files; what it left out, or a run that failed, keeps them
  // selected.
  for (std::size_t i = 0; i < job.items.size(); ++i)
    observer.ItemDone(job.items[i], !result.Failed() && given[i] ? ItemOutcome::Zipped : ItemOutcome::Failed);
  summary.cancelled = stopped;

  std::vector<std::string> sources;
  if (SwitchesOf(job).find('m') != std::string::npos)
    for (const JobItem& item : job.items) sources.push_back(DirectoryPart(item.path));
  observer.DirectoriesChanged({DirectoryPart(job.target)}, sources);
  observer.Finished(summary);
  return summary;
}

JobSummary RunUnzipJob(const FileJob& job, FileJobObserver& observer, JobControl& control) {
  std::string why;
  if (!ValidUnzipSwitches(SwitchesOf(job), &why))
    return Refuse(job, observer, nullptr, "UNZIP.EXE not started: " + why + ".");
  const std::string program = ArchiverProgram(kUnzipProgram);
  if (program.empty()) return Refuse(job, observer, nullptr, NotFound());
  JobSummary summary;
  summary.total = static_cast<ULONG>(job.items.size());
  BeginRun(observer, control, TotalsOfItems(job));
  FILESTATUS3 status{};
  const bool targetThere = DosQueryPathInfo(job.target.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
                           (status.attrFile & FILE_DIRECTORY);
  for (const JobItem& item : job.items) {
    if (control.Cancelled()) break;
    observer.ItemStarted(item);
    const std::string archive = item.pathError == NO_ERROR ? ArchiverPath(item.path) : std::string();
    if (!targetThere || archive.empty()) {
      // A target that cannot be selected skips the archive.
      ArchiverFailed(observer, &item, Fit(std::string(targetThere ? "Cannot name " : "Cannot unzip into ") +
                                         (targetThere ? item.path : job.target) + "."), false);
      observer.ItemDone(item, ItemOutcome::Skipped);
      continue;
    }
    SafeUnpackRequest request;
    request.program = program;
    request.archive = archive;
    request.target = job.target;
    request.switches = SwitchesOf(job);
    request.title = UnzipTitle(item.path);
    request.cancelled = [&] { return control.Cancelled(); };
    // A pause holds unzip itself, also in the middle of a large archive.
    request.pauseRequested = [&] { return control.PauseRequested(); };
    request.whilePaused = [&] {
      observer.Paused();
      control.WaitWhilePaused();
    };
    const SafeUnpackResult unpack = SafeUnpack(request);
    const ArchiverResult& result = unpack.run;
    if (!unpack.refused.empty()) {
      ArchiverFailed(observer, &item, Fit(unpack.refused), false);
      observer.ItemDone(item, ItemOutcome::Failed);
    } else if (unpack.unpacked) {
      // 1: done, with warnings; 0: done.
      if (result.code == 1) ArchiverFailed(observer, &item, RunFailure(kUnzipProgram, item.path, result), true);
      for (const std::string& text : unpack.notArrived) ArchiverFailed(observer, &item, Fit(text), true);
      observer.ItemDone(item, ItemOutcome::Unzipped);
      observer.Progress(++summary.done, summary.total);
    } else {
      if (!result.cancelled) ArchiverFailed(observer, &item, UnzipFailure(item.path, result), false);
      for (const std::string& text : unpack.notArrived) ArchiverFailed(observer, &item, Fit(text), false);
      observer.ItemDone(item, ItemOutcome::Failed);
    }
    if (!unpack.left.empty()) ArchiverFailed(observer, &item, Fit("Not removed: " + unpack.left), true);
    HonourPause(observer, control);
  }
  summary.cancelled = control.Cancelled();
  observer.DirectoriesChanged({job.target}, {});
  observer.Finished(summary);
  return summary;
}

void InstallZipJobs() {
  SetJobKindRunner(JobKind::Zip, RunZipJob);
  SetJobKindRunner(JobKind::Unzip, RunUnzipJob);
}
