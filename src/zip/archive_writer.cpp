// The rewrite as the viewer's Delete and Edit and as the zip job's other formats.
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
#if __has_include("zip/archive_formats.h")
#include "zip/archive_formats.h"
// Set only where the header is present; without it InstallArchiveRewrite has an empty body and
// installs no writer.
#define CORVALIN_HAVE_ARCHIVE_FORMATS 1
#endif

namespace {

// A message fits the 128-byte line buffer; a cut one ends in "...".
std::string Fit(const std::string& text) {
  // 127 bytes and the closing NUL fill the 128-byte buffer. A text of 130 bytes is cut at 124 at
  // the latest, and the three dots bring it to 127 again.
  return text.size() <= 127 ? text : std::string(CutOnCharacter(text, 124)) + "...";
}

// The message's text with its %s filled in by the words given, in order.
std::string Said(USHORT id, const std::string& first, const std::string& second = "") {
  // A view into the message's own text: the table is read, not copied, and the result is built
  // beside it.
  std::string_view format;
  LookupMessage(id, &format);
  std::string text;
  bool firstDone = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Only a '%' with an 's' right after it is a placeholder. The length test comes first, so a
    // '%' at the very end is copied like any other character.
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      // Every %s after the first takes the second text: with "a" and "b", "%s: %s %s" gives "a: b
      // b". The words put in are not scanned again, so an archive name that holds "%s" stays as it
      // is.
      text += firstDone ? second : first;
      firstDone = true;
      ++i;
    } else {
      text += format[i];
    }
  }
  return Fit(text);
}

// The archiver's hooks as the rewrite's: a pause holds the rewrite between blocks.
RewriteHooks HooksOf(const ArchiveRunHooks& hooks) {
  RewriteHooks rewrite;
  rewrite.cancelled = hooks.cancelled;
  // The lambda calls both hooks, so both must be set. It and the member hook keep a reference to
  // the caller's hooks, which must outlive the rewrite.
  if (hooks.pauseRequested && hooks.whilePaused)
    rewrite.pausePoint = [&hooks] {
      if (hooks.pauseRequested()) hooks.whilePaused();
    };
  if (hooks.memberDone) rewrite.member = [&hooks](const std::string&) { hooks.memberDone(); };
  return rewrite;
}

// Turns a rewrite's end into the viewer's outcome. The stop is tested before the failure, so a
// stopped rewrite gets its own message and no reason; a finished one leaves the failure text
// empty.
ArchiveOutcome OutcomeOf(const RewriteOutcome& rewrite, const std::string& archive) {
  ArchiveOutcome outcome;
  outcome.done = rewrite.done;
  outcome.warnings = rewrite.warnings;
  if (rewrite.stopped) outcome.failure = Said(msg::ArchiveRewriteStopped, archive);
  else if (!rewrite.done) outcome.failure = Said(msg::ArchiveRewriteFailed, archive, rewrite.failure);
  return outcome;
}

// Ends a job before its run has begun. Every item is still reported as failed and Finished is
// still called, so the observer sees a complete end although nothing was written.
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

ArchiveOutcome DeleteLibraryMembers(const std::string& archive, const std::vector<std::string>& members,
                                    const ArchiveRunHooks& hooks) {
  const std::string native = ArchiverPath(archive);
  // No members never means every member.
  if (native.empty() || members.empty()) {
    // An empty member list gives an empty failure text, which leaves the caller nothing to report;
    // only an archive without a native path gets a message.
    ArchiveOutcome outcome;
    outcome.failure = native.empty() ? "Cannot name " + archive + "." : "";
    return outcome;
  }
  RewritePlan plan;
  plan.archive = native;
  plan.drop = members;
  // The plan works on the native path, while messages show the archive as the caller wrote it.
  return OutcomeOf(RewriteArchive(plan, HooksOf(hooks)), archive);
}

ArchiveOutcome RepackLibraryMember(const std::string& archive, const MemberCopy& copy, const ArchiveRunHooks& hooks) {
  const std::string native = ArchiverPath(archive);
  const std::string from = ArchiverPath(copy.path);
  ArchiveOutcome outcome;
  if (native.empty() || from.empty()) {
    // When neither path has a native form, the archive is the one named.
    outcome.failure = "Cannot name " + (native.empty() ? archive : copy.path) + ".";
    return outcome;
  }
  RewritePlan plan;
  plan.archive = native;
  plan.replace[copy.member] = from;
  // Kept whole, because notReplaced is still needed after OutcomeOf has reduced the rest. The
  // "member gone" text then takes the place of any other failure text.
  const RewriteOutcome rewrite = RewriteArchive(plan, HooksOf(hooks));
  outcome = OutcomeOf(rewrite, archive);
  // A member that went meanwhile (or is no file) is said so, not packed somewhere else.
  if (!rewrite.notReplaced.empty()) outcome.failure = Said(msg::ArchiveMemberGone, copy.member, archive);
  return outcome;
}

// Writes all selected items into one new archive through the library. Both the target and every
// source must have a native path before BeginRun, so a refusal comes before anything is created.
JobSummary RunLibraryZipJob(const FileJob& job, FileJobObserver& observer, JobControl& control) {
  const ArchiveOptions& options = job.OptionsOf<ArchiveOptions>();
  const std::string archive = ArchiverPath(job.target);
  if (archive.empty()) return Refuse(job, observer, "Nothing archived: no archive " + job.target + ".");
  std::vector<std::string> sources;
  for (const JobItem& item : job.items) {
    // An item that already carries a path error is treated like one without a native form: a
    // single such item refuses the whole job.
    std::string native = item.pathError == NO_ERROR ? ArchiverPath(item.path) : std::string();
    if (native.empty()) return Refuse(job, observer, "Nothing archived: " + item.path + " cannot be named.");
    // Kept in the order of job.items, because the member hook uses one index for the additions and
    // the items.
    sources.push_back(std::move(native));
  }
  const std::vector<ArchiveAddition> additions = AdditionsOf(sources);

  JobSummary summary;
  summary.total = static_cast<ULONG>(job.items.size());
  BeginRun(observer, control, TotalsOfItems(job));
  observer.Progress(0, summary.total);
  // Each selected file is begun when its first member is; the count follows.
  std::size_t next = 0;
  RewriteHooks hooks;
  hooks.cancelled = [&control] { return control.Cancelled(); };
  hooks.pausePoint = [&observer, &control] { HonourPause(observer, control); };
  hooks.member = [&](const std::string& member) {
    // A loop, so that neighbouring additions with the same member name are all begun at once. A
    // member that is not the next addition, such as a file below a selected directory, begins no
    // item. When the third item begins, next is 2 and two are reported as finished.
    while (next < additions.size() && member == additions[next].member) {
      if (next) observer.Progress(static_cast<ULONG>(next), summary.total);
      observer.ItemStarted(job.items[next]);
      ++next;
    }
  };
  auto shown = std::chrono::steady_clock::now();
  hooks.progress = [&](std::uint64_t done, std::uint64_t total) {
    const auto now = std::chrono::steady_clock::now();
    // At most one report in 100 ms. Before the first item has begun next is 0, and next - 1 would
    // index outside the items.
    if (now - shown < std::chrono::milliseconds(100) || !next) return;
    shown = now;
    observer.ItemProgress(job.items[next - 1], done, total);
  };
  const RewriteOutcome outcome = CreateArchive(archive, options.format, additions, hooks);
  // Also set when the cancel came too late to stop the archive from being finished.
  summary.cancelled = outcome.stopped || control.Cancelled();
  for (const std::string& warning : outcome.warnings) ArchiverFailed(observer, nullptr, Fit(warning), true);
  if (outcome.stopped)
    ArchiverFailed(observer, nullptr, Said(msg::ArchiveCreateStopped, job.target), true);
  else if (!outcome.done)
    ArchiverFailed(observer, nullptr, Said(msg::ArchiveCreateFailed, job.target, outcome.failure), false);
  // One archive holds everything, so the items share one result: all of them zipped or all failed.
  if (outcome.done) summary.done = summary.total;
  for (const JobItem& item : job.items) observer.ItemDone(item, outcome.done ? ItemOutcome::Zipped : ItemOutcome::Failed);
  // The member hook gets no further than total - 1: with three items it reports 1 and 2, and this
  // call reports 3.
  if (outcome.done) observer.Progress(summary.done, summary.total);
  observer.DirectoriesChanged({DirectoryPart(job.target)}, {});
  observer.Finished(summary);
  return summary;
}

void InstallArchiveRewrite() {
#ifdef CORVALIN_HAVE_ARCHIVE_FORMATS
  ArchiveWriter writer;
  writer.writable = [](const ArchiveKind& kind) {
    // 7z is writable only without an outer filter, tar only with a filter named in the list; every
    // other format is refused.
    if (kind.format == ArchiveFormat::SevenZip) return kind.filter.empty();
    if (kind.format != ArchiveFormat::Tar) return false;
    for (const char* filter : {"", "gzip", "bzip2", "xz", "zstd", "lz4"})
      if (kind.filter == filter) return true;
    return false;
  };
  writer.deleteMembers = [](const std::string& archive, const std::vector<std::string>& members,
                            const ArchiveRunHooks& hooks) { return DeleteLibraryMembers(archive, members, hooks); };
  writer.repackMember = [](const std::string& archive, const MemberCopy& copy, const ArchiveRunHooks& hooks) {
    return RepackLibraryMember(archive, copy, hooks);
  };
  // Add goes the zip job's way, which hands an archive of these kinds to the rewrite.
  writer.addAction = nullptr;
  SetArchiveWriter(writer);
#endif
}
