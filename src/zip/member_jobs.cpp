/*
 * Runs the jobs that work on members inside one archive: deleting, extracting, unpacking to a work
 * directory and packing an edited copy back. MemberJob builds such a job, and InstallMemberJobs
 * registers one runner for each kind. A runner turns the observer and the control into hooks with
 * HooksFor, then uses either libarchive or the external program, depending on the archive's
 * detected kind. Changes to archives read through libarchive go to the installed ArchiveWriter, or
 * are refused as read-only. Warnings and failures pass through Tell, and every runner ends in
 * Finish.
 */
#include "zip/member_jobs.h"

#include <algorithm>
#include <mutex>

#include "zip/archive_formats.h"
#include "zip/archiver.h"

namespace {

// Edits that pack back into one archive take turns.
std::mutex g_packing;

// The job must carry MemberJobOptions; MemberJob sees to that even when its caller passes none.
const MemberJobOptions& OptionsOf(const FileJob& job) { return job.OptionsOf<MemberJobOptions>(); }

// In these jobs an item's path is the member's name inside the archive, not a file on disk.
std::vector<std::string> Members(const FileJob& job) {
  std::vector<std::string> members;
  members.reserve(job.items.size());
  for (const JobItem& item : job.items) members.push_back(item.path);
  return members;
}

// The control and the count, as the archiver runs.
ArchiveRunHooks HooksFor(FileJobObserver& observer, JobControl& control, ULONG& done, ULONG total) {
  // The hooks refer to the observer, the control and the caller's counter, so they must not be
  // used after the runner has returned.
  ArchiveRunHooks hooks;
  hooks.cancelled = [&control] { return control.Cancelled(); };
  hooks.pauseRequested = [&control] { return control.PauseRequested(); };
  hooks.whilePaused = [&observer, &control] {
    // Told before the wait, which blocks this thread until the pause is over.
    observer.Paused();
    control.WaitWhilePaused();
  };
  hooks.memberDone = [&observer, &done, total] {
    // The archiver may report more members than were selected, for instance those below a
    // directory; the count then stays at total instead of passing it.
    if (done < total) observer.Progress(++done, total);
  };
  return hooks;
}

// A stop is no failure: what it left is told as a warning.
void Tell(FileJobObserver& observer, const ArchiveOutcome& outcome, bool stopped) {
  for (const std::string& warning : outcome.warnings) ArchiverFailed(observer, nullptr, warning, true);
  // An empty failure text is not reported, even when the outcome is not done.
  if (!outcome.failure.empty()) ArchiverFailed(observer, nullptr, outcome.failure, stopped);
}

bool ThroughLibarchive(const MemberJobOptions& options) {
  return ReadThroughLibarchive(DetectArchiveKind(options.archive));
}

// A change to an archive that only libarchive reads goes to the writer, where one is installed.
ArchiveOutcome ReadOnly(const std::string& archive) {
  ArchiveOutcome outcome;
  outcome.failure = archive + " is read-only: " + ArchiveKindText(DetectArchiveKind(archive)) + " archives are not written.";
  return outcome;
}

// Archives not read through libarchive are changed by the external program. For the others the
// writer must have the function and also accept the kind; the function is tested first, so an
// empty one is never called.
ArchiveOutcome DeleteFromArchive(const MemberJobOptions& options, const std::vector<std::string>& members,
                                 const ArchiveRunHooks& hooks) {
  if (!ThroughLibarchive(options)) return DeleteMembers(options.program, options.archive, members, hooks);
  const ArchiveWriter& writer = CurrentArchiveWriter();
  if (!writer.deleteMembers || !ArchiveKindWritable(DetectArchiveKind(options.archive))) return ReadOnly(options.archive);
  return writer.deleteMembers(options.archive, members, hooks);
}

// Makes the same choice as DeleteFromArchive, with the writer's repack function.
ArchiveOutcome RepackIntoArchive(const MemberJobOptions& options, const ArchiveRunHooks& hooks) {
  if (!ThroughLibarchive(options)) return RepackMember(options.program, options.archive, options.copy, hooks);
  const ArchiveWriter& writer = CurrentArchiveWriter();
  if (!writer.repackMember || !ArchiveKindWritable(DetectArchiveKind(options.archive))) return ReadOnly(options.archive);
  return writer.repackMember(options.archive, options.copy, hooks);
}

// Every runner's last step: the changed directories are told before Finished. Without targets the
// list is empty, as for jobs that write no files into a target directory.
JobSummary Finish(FileJobObserver& observer, JobSummary summary, std::vector<std::string> targets = {}) {
  observer.DirectoriesChanged(targets, {});
  observer.Finished(summary);
  return summary;
}

}  // namespace

FileJob MemberJob(JobKind kind, const std::vector<std::string>& members, std::shared_ptr<MemberJobOptions> options,
                  const std::string& target, const std::string& switches) {
  FileJob job;
  job.kind = kind;
  for (const std::string& member : members) job.items.push_back(JobItem{member});
  job.target = target;
  // The runners read the options without a null test, so a default set stands in for missing ones.
  if (!options) options = std::make_shared<MemberJobOptions>();
  // Written into the shared object itself: a caller that uses one options object for two jobs
  // gives both the switches of the later call.
  options->switches = switches;
  job.options = std::move(options);
  return job;
}

JobSummary RunMemberDeleteJob(const FileJob& job, FileJobObserver& observer, JobControl& control) {
  const MemberJobOptions& options = OptionsOf(job);
  JobSummary summary;
  summary.total = static_cast<ULONG>(job.items.size());
  // Only moves the progress display; the summary takes its count from the outcome.
  ULONG taken = 0;
  BeginRun(observer, control, TotalsOfItems(job));
  observer.Progress(0, summary.total);
  const ArchiveOutcome outcome =
      DeleteFromArchive(options, Members(job), HooksFor(observer, control, taken, summary.total));
  summary.cancelled = control.Cancelled();
  Tell(observer, outcome, summary.cancelled);
  // zip replaces the archive only when it succeeded: all of them went, or none.
  if (outcome.done) summary.done = summary.total;
  // Every item gets the same result, whatever count the progress had reached before a failure.
  for (const JobItem& item : job.items) observer.ItemDone(item, outcome.done ? ItemOutcome::Deleted : ItemOutcome::Failed);
  return Finish(observer, summary);
}

// Extracts the selected members into the job's target. Unlike the other runners it reports no
// single items, only the count.
JobSummary RunExtractJob(const FileJob& job, FileJobObserver& observer, JobControl& control) {
  const MemberJobOptions& options = OptionsOf(job);
  JobSummary summary;
  summary.total = static_cast<ULONG>(job.items.size());
  ULONG begun = 0;
  BeginRun(observer, control, TotalsOfItems(job));
  observer.Progress(0, summary.total);
  const ArchiveRunHooks hooks = HooksFor(observer, control, begun, summary.total);
  const ExtractOutcome outcome =
      ThroughLibarchive(options)
          ? LibarchiveExtractMembers(options.archive, Members(job), job.target, options.switches, hooks)
          : ExtractMembers(options.program, options.archive, Members(job), job.target, options.switches, hooks);
  // The extraction can also report a stop itself, so both sources are joined.
  summary.cancelled = control.Cancelled() || outcome.stopped;
  Tell(observer, outcome, summary.cancelled);
  // The extraction's own count is used here, so a partly finished run keeps what it achieved
  // instead of falling to 0.
  summary.done = outcome.extracted;
  // The target is named after a failure or a stop too, since members may already have been written
  // there.
  return Finish(observer, summary, {job.target});
}

JobSummary RunUnpackJob(const FileJob& job, FileJobObserver& observer, JobControl& control) {
  const MemberJobOptions& options = OptionsOf(job);
  // Null for an observer of another type; the job then runs as usual and the unpacked copy is
  // simply not announced.
  auto* own = dynamic_cast<MemberJobObserver*>(&observer);
  JobSummary summary;
  // No items: every member.
  const bool all = job.items.empty();
  // With every member wanted, the item list is empty and cannot give the total, so the expected
  // number comes from the options.
  summary.total = all ? options.expected : 1;
  ULONG begun = 0;
  const ArchiveRunHooks hooks = HooksFor(observer, control, begun, summary.total);
  // Filled by hand for the same reason: totals taken from an empty item list would not match
  // summary.total.
  JobTotals totals;
  totals.items = totals.files = summary.total;
  BeginRun(observer, control, totals);
  observer.Progress(0, summary.total);
  ArchiveOutcome outcome;
  // Filled by whichever unpack function runs and handed on only when that succeeded.
  MemberCopy copy;
  if (all) {
    // An archive inside the work directory keeps what lies there.
    if (options.emptyWorkDirectoryFirst) CleanWorkDirectory(options.workDirectory.c_str());
    outcome = ThroughLibarchive(options)
                  ? LibarchiveUnpackAll(options.archive, options.workDirectory, copy.directory, hooks)
                  : UnpackAll(options.program, options.archive, options.workDirectory, copy.directory, hooks);
  } else {
    // Only the first item is unpacked, which is why the total is 1 in this case.
    observer.ItemStarted(job.items.front());
    outcome = ThroughLibarchive(options)
                  ? LibarchiveUnpackMember(options.archive, job.items.front().path, options.workDirectory,
                                           options.prefix.c_str(), copy, hooks)
                  : UnpackMember(options.program, options.archive, job.items.front().path, options.workDirectory,
                                 options.prefix.c_str(), copy, hooks);
  }
  summary.cancelled = control.Cancelled();
  Tell(observer, outcome, summary.cancelled);
  if (outcome.done) {
    // The hook stops counting at total, so success always shows the full number: with 10 expected
    // and 7 reported, done becomes 10.
    summary.done = all ? std::max(begun, summary.total) : 1;
    if (!all) observer.Progress(1, 1);
    if (own) own->Unpacked(copy);
  }
  // With an empty list front() has no item to give, hence the test.
  if (!all) observer.ItemDone(job.items.front(), outcome.done ? ItemOutcome::Unzipped : ItemOutcome::Failed);
  return Finish(observer, summary);
}

// Packs an edited copy back into its archive. Each way out sends exactly one RepackEnd before
// Finish: declined, unchanged, packed or failed.
JobSummary RunRepackJob(const FileJob& job, FileJobObserver& observer, JobControl& control) {
  const MemberJobOptions& options = OptionsOf(job);
  auto* own = dynamic_cast<MemberJobObserver*>(&observer);
  auto ended = [own](RepackEnd end) {
    if (own) own->RepackEnded(end);
  };
  JobSummary summary;
  summary.total = 1;
  // Made from the copy's path, because this job takes its work from options.copy and not from the
  // job's items.
  const JobItem item{options.copy.path};
  JobTotals totals;
  totals.items = totals.files = 1;
  BeginRun(observer, control, totals);
  observer.ItemStarted(item);
  if (options.askFirst) {
    // The lambda limits how long Asking lives: it exists while the question is open and is gone
    // before the answer is used.
    const JobAnswer answer = [&] {
      const JobControl::Asking asking(control);
      return observer.AskOnError(JobError{item, NO_ERROR, false, false, false});
    }();
    // Anything but the two Replace answers leaves the archive alone; only Cancel also marks the
    // job as cancelled.
    if (answer != JobAnswer::Replace && answer != JobAnswer::ReplaceAll) {
      summary.cancelled = answer == JobAnswer::Cancel;
      observer.ItemDone(item, ItemOutcome::Skipped);
      ended(RepackEnd::Declined);
      return Finish(observer, summary);
    }
  }
  // Tested after the question, so changes made while it was open still count. An unchanged copy
  // never reaches the lock or the archive.
  if (!CopyChanged(options.copy)) {
    observer.ItemDone(item, ItemOutcome::Skipped);
    ended(RepackEnd::Unchanged);
    return Finish(observer, summary);
  }
  ULONG taken = 0;
  observer.Progress(0, 1);
  ArchiveOutcome packed;
  {
    // One lock serves all archives and is held only while packing. Without it two edits could both
    // start from the same old archive, and the later replacement would lose the earlier change.
    std::lock_guard lock(g_packing);
    packed = RepackIntoArchive(options, HooksFor(observer, control, taken, 1));
  }
  summary.cancelled = control.Cancelled();
  Tell(observer, packed, summary.cancelled);
  summary.done = packed.done ? 1 : 0;
  observer.ItemDone(item, packed.done ? ItemOutcome::Zipped : ItemOutcome::Failed);
  // Sent after ItemDone and before Finished, in the same order as on the two early ways out.
  ended(packed.done ? RepackEnd::Packed : RepackEnd::Failed);
  return Finish(observer, summary);
}

// Must have run before a job of these kinds is started, since the runners are reached through this
// registration.
void InstallMemberJobs() {
  SetJobKindRunner(JobKind::MemberDelete, RunMemberDeleteJob);
  SetJobKindRunner(JobKind::Extract, RunExtractJob);
  SetJobKindRunner(JobKind::Unpack, RunUnpackJob);
  SetJobKindRunner(JobKind::Repack, RunRepackJob);
}
