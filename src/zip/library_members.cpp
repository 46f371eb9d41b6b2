#include "zip/library_members.h"

#include "resources/message_ids.h"
#include "zip/archive_formats.h"
#include "zip/archive_rewrite.h"
#include "zip/archiver.h"

namespace {

// The archiver's hooks as the rewrite's: a pause holds the rewrite between blocks; the count
// follows the members deleted (as zip's does) or written.
RewriteHooks HooksOf(const ArchiveRunHooks& hooks, bool countDropped) {
  RewriteHooks rewrite;
  rewrite.cancelled = hooks.cancelled;
  if (hooks.pauseRequested && hooks.whilePaused)
    rewrite.pausePoint = [&hooks] {
      if (hooks.pauseRequested()) hooks.whilePaused();
    };
  if (hooks.memberDone) (countDropped ? rewrite.dropped : rewrite.member) = [&hooks](const std::string&) { hooks.memberDone(); };
  return rewrite;
}

ArchiveOutcome OutcomeOf(const RewriteOutcome& rewrite, const std::string& archive) {
  ArchiveOutcome outcome;
  outcome.done = rewrite.done;
  outcome.warnings = rewrite.warnings;
  if (rewrite.stopped) outcome.failure = RewriteMessage(msg::ArchiveRewriteStopped, archive);
  else if (!rewrite.done) outcome.failure = RewriteMessage(msg::ArchiveRewriteFailed, archive, rewrite.failure);
  return outcome;
}

}  // namespace

ArchiveOutcome DeleteLibraryMembers(const std::string& archive, const std::vector<std::string>& members,
                                    const ArchiveRunHooks& hooks) {
  const std::string native = ArchiverPath(archive);
  // No members never means every member.
  if (native.empty() || members.empty()) {
    ArchiveOutcome outcome;
    outcome.failure = native.empty() ? "Cannot name " + archive + "." : "";
    return outcome;
  }
  RewritePlan plan;
  plan.archive = native;
  plan.drop = members;
  return OutcomeOf(RewriteArchive(plan, HooksOf(hooks, true)), archive);
}

ArchiveOutcome RepackLibraryMember(const std::string& archive, const MemberCopy& copy, const ArchiveRunHooks& hooks) {
  const std::string native = ArchiverPath(archive);
  const std::string from = ArchiverPath(copy.path);
  ArchiveOutcome outcome;
  if (native.empty() || from.empty()) {
    outcome.failure = "Cannot name " + (native.empty() ? archive : copy.path) + ".";
    return outcome;
  }
  RewritePlan plan;
  plan.archive = native;
  plan.replace[copy.member] = from;
  const RewriteOutcome rewrite = RewriteArchive(plan, HooksOf(hooks, false));
  outcome = OutcomeOf(rewrite, archive);
  // A member that went meanwhile (or is no file) is said so, not packed somewhere else.
  if (!rewrite.notReplaced.empty()) outcome.failure = RewriteMessage(msg::ArchiveMemberGone, copy.member, archive);
  return outcome;
}

void InstallArchiveRewrite() {
  ArchiveWriter writer;
  writer.writable = [](const ArchiveKind& kind) {
    if (kind.format == ArchiveFormat::SevenZip) return kind.filter.empty();
    if (kind.format != ArchiveFormat::Tar) return false;
    for (const char* filter : {"", "gzip", "bzip2", "xz", "zstd", "lz4"})
      if (kind.filter == filter) return true;
    return false;
  };
  writer.deleteMembers = DeleteLibraryMembers;
  writer.repackMember = RepackLibraryMember;
  // Add takes the zip Add dialog's way: the Zip job hands an archive of these kinds to the rewrite.
  SetArchiveWriter(writer);
}
