// The Zip job's work in the formats the archive library writes.
#include <chrono>
#include <string>
#include <vector>

#include "core/archive_job.h"
#include "core/job_engine.h"
#include "platform/fixed_text.h"
#include "resources/message_ids.h"
#include "resources/message_table.h"
#include "zip/archive_rewrite.h"
#include "zip/archiver.h"

namespace {

// A message fits the 128-byte line buffer; a cut one ends in "...".
std::string Fit(const std::string& text) {
  // Cutting at 124 leaves room for the three dots within 127 bytes. A text of exactly 127 bytes
  // passes whole.
  return text.size() <= 127 ? text : std::string(CutOnCharacter(text, 124)) + "...";
}

// Ends a job before the archive is touched. The observer still gets a result for each item and the
// closing calls, so it sees the job finish as after a run.
JobSummary Refuse(const FileJob& job, FileJobObserver& observer, const std::string& text) {
  JobSummary summary;
  summary.total = static_cast<ULONG>(job.items.size());
  ArchiverFailed(observer, nullptr, Fit(text), false);
  for (const JobItem& item : job.items) observer.ItemDone(item, ItemOutcome::Failed);
  observer.DirectoriesChanged({}, {});
  observer.Finished(summary);
  return summary;
}

}  // namespace

// The first %s takes first and any later one takes second. "%s: %s" with "a.tar" and "disk full"
// gives "a.tar: disk full". Inserted words are not scanned again, so a "%s" within a file name
// stays as it is; a '%' before another letter is copied unchanged.
std::string RewriteMessage(USHORT id, const std::string& first, const std::string& second) {
  std::string_view format;
  LookupMessage(id, &format);
  std::string text;
  bool firstDone = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      text += firstDone ? second : first;
      firstDone = true;
      ++i;
    } else {
      text += format[i];
    }
  }
  return Fit(text);
}


JobSummary RunLibraryZipJob(const FileJob& job, FileJobObserver& observer, JobControl& control) {
  const ArchiveOptions& options = job.OptionsOf<ArchiveOptions>();
  const std::string archive = ArchiverPath(job.target);
  if (archive.empty()) return Refuse(job, observer, "Nothing archived: no archive " + job.target + ".");
  std::vector<std::string> sources;
  // One item that cannot be named refuses the whole job. That keeps sources, and so additions, in
  // step with job.items by index, which the hooks below depend on.
  for (const JobItem& item : job.items) {
    std::string native = item.pathError == NO_ERROR ? ArchiverPath(item.path) : std::string();
    if (native.empty()) return Refuse(job, observer, "Nothing archived: " + item.path + " cannot be named.");
    sources.push_back(std::move(native));
  }
  const std::vector<ArchiveAddition> additions = AdditionsOf(sources);

  JobSummary summary;
  summary.total = static_cast<ULONG>(job.items.size());
  BeginRun(observer, control, TotalsOfItems(job));
  // next is how many items have begun, so the current one is next - 1. When the third begins, next
  // is 2 and two are reported as finished. Members inside a selected directory, such as
  // "docs/a.txt", do not equal an addition's name and leave the count alone.
  observer.Progress(0, summary.total);
  // Each selected file is begun when its first member is; the count follows.
  std::size_t next = 0;
  RewriteHooks hooks;
  hooks.cancelled = [&control] { return control.Cancelled(); };
  hooks.pausePoint = [&observer, &control] { HonourPause(observer, control); };
  hooks.member = [&](const std::string& member) {
    while (next < additions.size() && member == additions[next].member) {
      if (next) observer.Progress(static_cast<ULONG>(next), summary.total);
      observer.ItemStarted(job.items[next]);
      ++next;
    }
  };
  auto shown = std::chrono::steady_clock::now();
  hooks.progress = [&](std::uint64_t done, std::uint64_t total) {
    const auto now = std::chrono::steady_clock::now();
    // Reports come at most every 100 ms. While next is 0 only old members are being copied, and
    // there is no item yet to show the bytes against.
    if (now - shown < std::chrono::milliseconds(100) || !next) return;
    shown = now;
    observer.ItemProgress(job.items[next - 1], done, total);
  };
  const RewriteOutcome outcome = CreateArchive(archive, options.format, additions, hooks);
  summary.cancelled = outcome.stopped || control.Cancelled();
  for (const std::string& warning : outcome.warnings) ArchiverFailed(observer, nullptr, Fit(warning), true);
  if (outcome.stopped)
    ArchiverFailed(observer, nullptr, RewriteMessage(msg::ArchiveCreateStopped, job.target), true);
  else if (!outcome.done)
    ArchiverFailed(observer, nullptr, RewriteMessage(msg::ArchiveCreateFailed, job.target, outcome.failure), false);
  if (outcome.done) summary.done = summary.total;
  for (const JobItem& item : job.items) observer.ItemDone(item, outcome.done ? ItemOutcome::Zipped : ItemOutcome::Failed);
  if (outcome.done) observer.Progress(summary.done, summary.total);
  // Sent after a failed or stopped run too, not only when the archive has changed.
  observer.DirectoriesChanged({DirectoryPart(job.target)}, {});
  observer.Finished(summary);
  return summary;
}

