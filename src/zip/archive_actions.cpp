/*
 * Runs the zip and unzip programs for archive operations and turns each run into an outcome of
 * done flag, failure text and warnings. Deleting and repacking feed names to zip as input lines,
 * while extracting sends batches of escaped names through SafeUnpack. For a single member,
 * UnpackMember makes a run directory, unpacks there and lets CheckMemberCopy stamp the copy;
 * CopyChanged later compares that stamp, and RepackMember packs from the same directory. KeepCopy
 * moves a copy to a dot name, which CleanWorkDirectory spares.
 */
#include "zip/archive_actions.h"

#include <algorithm>
#include <cstring>

#include "core/program_directory.h"
#include "platform/directory_listing.h"
#include "platform/dos.h"
#include "platform/dos_branch.h"
#include "platform/drive_map.h"
#include "platform/session.h"
#include "zip/archiver.h"
#include "zip/safe_unpack.h"
#include "zip/zip_jobs.h"

namespace {

// The archiver's own last word, else its status.
std::string Failure(const char* program, const std::string& archive, const ArchiverResult& result) {
  if (!result.Started()) return std::string(program) + " could not be started: " + result.startReason + ".";
  // The code field holds an exit status or a signal number depending on exited, so the wording
  // must follow that flag.
  const std::string how =
      result.exited ? "exit code " + std::to_string(result.code) : "signal " + std::to_string(result.code);
  const std::string line = TrimBlanks(result.LastErrorLine());
  if (!line.empty()) return std::string(program) + ": " + line + " (" + how + ")";
  return std::string(program) + " failed on " + archive + " (" + how + ").";
}

// unzip's own cause where it gave one, else as Failure.
std::string UnzipRunFailure(const std::string& archive, const ArchiverResult& result) {
  // The cause is asked only of a run that started and exited; a signal number is no unzip status
  // to look up.
  const std::string cause = result.Started() && result.exited ? UnzipCause(result) : std::string();
  if (cause.empty()) return Failure(kUnzipProgram, archive, result);
  return std::string(kUnzipProgram) + ": " + cause + " (exit code " + std::to_string(result.code) + ")";
}

// zip's warnings come among its output when that is no terminal; its other lines name a member
// it took ("deleting: ", "updating: " ...).
void CollectWarnings(ArchiverRun& run, std::vector<std::string>& said, const ArchiveRunHooks& hooks) {
  // The callback holds references to said and hooks, so both must outlive the run it is set on.
  run.line = [&said, &hooks](std::string_view line) {
    if (line.find("zip warning:") != std::string_view::npos || line.find("zip error:") != std::string_view::npos) {
      // The cap bounds memory on a noisy run; warnings after the thousandth are dropped.
      if (said.size() < 1000) said.push_back(TrimBlanks(std::string(line)));
    } else if (hooks.memberDone && line.find(": ") != std::string_view::npos) {
      hooks.memberDone();
    }
  };
}

// Serves both ArchiverRun and SafeUnpackRequest, which share these three fields. memberDone is
// left out because zip reports it through output lines and SafeUnpack through begun.
template <typename Run>
void Hook(Run& run, const ArchiveRunHooks& hooks) {
  run.cancelled = hooks.cancelled;
  run.pauseRequested = hooks.pauseRequested;
  run.whilePaused = hooks.whilePaused;
}

// A missing cancel hook counts as not cancelled.
bool Stopped(const ArchiveRunHooks& hooks) { return hooks.cancelled && hooks.cancelled(); }

// The archive as the archiver takes it; empty (with why) when it or the program is missing.
std::string RunnableArchive(const std::string& program, const std::string& archive, std::string& why) {
  // The empty result is the failure signal that callers test; why is written only in that case.
  const std::string native = program.empty() ? std::string() : ArchiverPath(archive);
  if (program.empty()) why = "Check settings. Could not find ZIP.EXE!";
  else if (native.empty()) why = "No archive " + archive + ".";
  return native;
}

// Names reach zip one per line, so "a\nb" would be read as two members, a and b.
bool NameIsData(const std::string& name) { return !name.empty() && name.find_first_of("\r\n") == std::string::npos; }

// A fresh directory in this run's own part of the work directory.
APIRET MakeRunDirectory(const std::string& workDirectory, const char* prefix, std::string& made) {
  std::string run;
  if (APIRET rc = RunWorkDirectory(workDirectory.c_str(), run)) return rc;
  return platform::MakeUniqueDirectory(run.c_str(), prefix, made);
}

// Drive paths and native paths are both accepted as directories, and each must be extended with
// its own separator.
char SeparatorOf(const std::string& directory) { return platform::IsNativeAbsolute(directory) ? '/' : '\\'; }

}  // namespace

std::string UnzipLiteral(const std::string& member) {
  std::string out;
  out.reserve(member.size() + 4);
  for (std::size_t i = 0; i < member.size(); ++i) {
    const char c = member[i];
    // Unzip reads member arguments as patterns, so these characters are escaped to match only
    // themselves: "a[1].txt" becomes "a\[1\].txt". A dash matters only in first place, where the
    // name would be taken for a switch.
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\' || (i == 0 && c == '-')) out += '\\';
    out += c;
  }
  return out;
}

// Fills batches greedily in the given order, keeping each command line below limit. With
// fixedLength 20, limit 40 and names costing 9 each, two fit (38) and the third starts a new
// batch.
MemberBatches BatchMembers(const std::vector<std::string>& members, std::size_t fixedLength, std::size_t limit) {
  MemberBatches result;
  std::vector<std::string> batch;
  std::size_t length = fixedLength;
  for (const std::string& member : members) {
    const std::string name = UnzipLiteral(member);
    const bool quoted = name.find(' ') != std::string::npos;
    // One for the blank before the name and two for quotes when it holds a space, so "a b" costs
    // 6.
    const std::size_t cost = 1 + name.size() + (quoted ? 2 : 0);
    // Tested against the fixed part alone, so a refusal does not depend on how full the batch is.
    // It also means that a split below never pushes an empty batch. The refused name is kept
    // unescaped for messages.
    if (fixedLength + cost >= limit) {
      result.refused.push_back(member);  // no run can hold it
      continue;
    }
    if (length + cost >= limit) {
      result.batches.push_back(std::move(batch));
      batch.clear();
      length = fixedLength;
    }
    batch.push_back(name);
    length += cost;
  }
  if (!batch.empty()) result.batches.push_back(std::move(batch));
  return result;
}

ArchiveOutcome DeleteMembers(const std::string& zipProgram, const std::string& archive,
                             const std::vector<std::string>& members, const ArchiveRunHooks& hooks) {
  ArchiveOutcome outcome;
  if (members.empty()) {
    outcome.failure = "No members to delete.";
    return outcome;
  }
  // All names are checked before zip starts, so one bad name refuses the whole request instead of
  // deleting part of it.
  for (const std::string& member : members)
    if (!NameIsData(member)) {
      outcome.failure = "Nothing deleted: a member name holds a line break.";
      return outcome;
    }
  const std::string native = RunnableArchive(zipProgram, archive, outcome.failure);
  if (native.empty()) return outcome;
  ArchiverRun run;
  run.program = zipProgram;
  // With -@ zip reads the names from its input, so their number is not bound by the command line.
  // With -nw they are not patterns, which is why they are not escaped as for unzip.
  run.arguments = {"-d", "-nw", native, "-@"};
  run.title = ZipTitle(archive);
  std::size_t next = 0;
  // Each call resumes at next and stops adding once the chunk reaches 16384 bytes, so it may
  // overshoot by one name. When no names remain, more stays empty and false ends the input.
  run.feed = [&](std::string& more) {
    while (next < members.size() && more.size() < 16384) more += members[next++] + "\n";
    return !more.empty();
  };
  std::vector<std::string> said;
  CollectWarnings(run, said, hooks);
  Hook(run, hooks);
  const ZipScratch scratch(archive);
  scratch.AddTo(run.arguments);
  const ArchiverResult result = RunArchiver(run);
  outcome.warnings = said;
  outcome.done = !result.Failed();
  // Cancelling is tested first so that a stop by the user is not reported as an archiver error.
  if (result.cancelled) outcome.failure = "Stopped: " + archive + " stays as it was.";
  else if (!outcome.done) outcome.failure = Failure(kZipProgram, archive, result);
  return outcome;
}

ExtractOutcome ExtractMembers(const std::string& unzipProgram, const std::string& archive,
                              const std::vector<std::string>& members, const std::string& target,
                              const std::string& switches, const ArchiveRunHooks& hooks) {
  ExtractOutcome outcome;
  const std::string native = RunnableArchive(unzipProgram, archive, outcome.failure);
  if (native.empty()) return outcome;
  FILESTATUS3 status{};
  // The target must already exist as a directory; it is not created here.
  if (DosQueryPathInfo(target.c_str(), FIL_STANDARD, &status, sizeof status) != NO_ERROR ||
      !(status.attrFile & FILE_DIRECTORY)) {
    outcome.failure = "Cannot unzip into " + target + ".";
    return outcome;
  }
  // The part of the command line that every batch repeats is charged before any name is added.
  const std::size_t fixed = unzipProgram.size() + switches.size() + archive.size() + 12;
  MemberBatches batches = BatchMembers(members, fixed);
  for (const std::string& member : batches.refused)
    outcome.warnings.push_back("Not extracted: the name " + member.substr(0, 60) + "... is too long for UNZIP.EXE.");
  for (const std::string& member : members)
    if (member.find_first_of("/\\") != std::string::npos) outcome.withPaths = true;
  // failed means a run broke or was stopped; incomplete means a run worked but some members did
  // not arrive. Either one, or a refused name, keeps done false, and the latter two are explained
  // only by warnings.
  bool failed = false, incomplete = false;
  // Each batch unpacks into a private directory of its own and is placed before the next runs:
  // a link one batch made never carries a later one's files out of the target.
  for (const std::vector<std::string>& batch : batches.batches) {
    // Without member names unzip would take the whole archive.
    if (batch.empty()) continue;
    // Stopping between batches does not take back what earlier ones extracted; the count keeps
    // them.
    if (Stopped(hooks)) {
      outcome.stopped = true;
      failed = true;
      break;
    }
    SafeUnpackRequest request;
    request.program = unzipProgram;
    request.archive = native;
    request.target = target;
    request.switches = switches;
    request.members = batch;
    request.title = UnzipTitle(archive);
    Hook(request, hooks);
    request.begun = hooks.memberDone;
    const SafeUnpackResult result = SafeUnpack(request);
    // A refusal ends the loop, but the text of an earlier failed batch is kept, since the first
    // failure is the one reported.
    if (!result.refused.empty()) {
      if (!failed) outcome.failure = result.refused;
      failed = true;
      break;
    }
    ++outcome.runs;
    for (const std::string& text : result.notArrived) outcome.warnings.push_back(text);
    if (!result.left.empty()) outcome.warnings.push_back("Not removed: " + result.left);
    // 1: done with warnings (a member not matched among them).
    if (result.unpacked) {
      // The minimum keeps the unsigned subtraction from wrapping: 2 of 5 missing gives 3
      // extracted, while 7 reports for a batch of 5 give 0.
      const std::size_t stayed = std::min(result.notArrived.size(), batch.size());
      outcome.extracted += static_cast<unsigned>(batch.size() - stayed);
      if (stayed) incomplete = true;
      if (result.run.code == 1) outcome.warnings.push_back(Failure(kUnzipProgram, archive, result.run));
    } else {
      // A failed batch does not stop the later ones; only cancelling does.
      if (result.run.cancelled) outcome.stopped = true;
      else if (!failed) outcome.failure = UnzipRunFailure(archive, result.run);
      failed = true;
      if (outcome.stopped) break;
    }
  }
  outcome.done = !failed && !incomplete && batches.refused.empty();
  return outcome;
}

// Member names use '/' inside the archive, so "a/b.txt" under "C:\work" becomes "C:\work\a\b.txt".
// A directory that already ends in its separator gets no second one.
std::string MemberPath(const std::string& directory, const std::string& member) {
  const char separator = SeparatorOf(directory);
  std::string path = directory;
  if (!path.empty() && path.back() != separator) path += separator;
  for (char c : member) path += c == '/' ? separator : c;
  return path;
}

bool MemberNameUsable(const std::string& member) {
  // NameIsData must come first: it rejects the empty name, on which front and back would be
  // undefined.
  bool usable = NameIsData(member) && member.find('\\') == std::string::npos && member.front() != '/' &&
                member.back() != '/';
  // Checks each part between slashes, so "a/../b" and "a//b" are refused. After the last part
  // start becomes size + 1, which ends the loop.
  for (std::size_t start = 0; usable && start <= member.size();) {
    std::size_t end = member.find('/', start);
    if (end == std::string::npos) end = member.size();
    const std::string part = member.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") usable = false;
    start = end + 1;
  }
  return usable;
}

bool BeginMemberCopy(const std::string& member, const std::string& workDirectory, const char* prefix,
                     MemberCopy& copy, ArchiveOutcome& outcome) {
  // Cleared first so that no path or stamp of an earlier use survives a failure.
  copy = MemberCopy{};
  copy.member = member;
  // A name that is no plain relative path cannot be a file of the work directory.
  if (!MemberNameUsable(member)) {
    outcome.failure = "Filename incompatible with work directory.";
    return false;
  }
  if (APIRET rc = MakeRunDirectory(workDirectory, prefix, copy.directory)) {
    outcome.failure = "Failed to create temporary directory! (" + std::to_string(rc) + ")";
    return false;
  }
  return true;
}

bool MakeUnpackAllDirectory(const std::string& workDirectory, std::string& made, ArchiveOutcome& outcome) {
  if (APIRET rc = MakeRunDirectory(workDirectory, "all-", made)) {
    outcome.failure = "Failed to create temporary directory! (" + std::to_string(rc) + ")";
    return false;
  }
  return true;
}

ArchiveOutcome CheckMemberCopy(MemberCopy& copy) {
  ArchiveOutcome outcome;
  const std::string& member = copy.member;
  copy.path = MemberPath(copy.directory, member);
  // Every name on the way is a directory the archiver made, and the copy a regular file.
  std::string walked = copy.directory;
  // For "a/b.txt" this checks that a is a directory, then that a/b.txt is a file. A link at either
  // level is neither and is refused, so the path cannot lead out of the run directory.
  for (std::size_t start = 0;;) {
    const std::size_t end = member.find('/', start);
    walked += SeparatorOf(copy.directory);
    walked += member.substr(start, end == std::string::npos ? std::string::npos : end - start);
    platform::EntryKind kind{};
    const APIRET rc = platform::QueryEntryKind(walked.c_str(), kind);
    const bool last = end == std::string::npos;
    if (rc != NO_ERROR || kind != (last ? platform::EntryKind::File : platform::EntryKind::Directory)) {
      outcome.failure = rc == NO_ERROR && kind == platform::EntryKind::Link
                            ? member + " is a symbolic link in the archive: it is not opened."
                            : member + " is not a file that can be opened.";
      return outcome;
    }
    if (last) break;
    start = end + 1;
  }
  // Taken only after the walk has passed; CopyChanged measures later edits against this stamp.
  if (APIRET rc = platform::StampRegularFile(copy.path.c_str(), copy.stamp)) {
    outcome.failure = member + " cannot be read (" + std::to_string(rc) + ").";
    return outcome;
  }
  outcome.done = true;
  return outcome;
}

ArchiveOutcome UnpackMember(const std::string& unzipProgram, const std::string& archive,
                            const std::string& member, const std::string& workDirectory, const char* prefix,
                            MemberCopy& copy, const ArchiveRunHooks& hooks) {
  ArchiveOutcome outcome;
  if (!BeginMemberCopy(member, workDirectory, prefix, copy, outcome)) return outcome;
  ArchiverRun run;
  run.program = unzipProgram;
  // With -o unzip overwrites without asking, so the run does not wait for an answer. No target is
  // given, so the member lands in the working directory set below.
  run.arguments = {"-o", ArchiverPath(archive), UnzipLiteral(member)};
  run.title = UnzipTitle(archive);
  run.workingDirectory = copy.directory;
  Hook(run, hooks);
  const ArchiverResult result = RunArchiver(run);
  if (result.Failed()) {
    outcome.failure = result.cancelled ? "Stopped." : Failure(kUnzipProgram, archive, result);
    return outcome;
  }
  return CheckMemberCopy(copy);
}

ArchiveOutcome UnpackAll(const std::string& unzipProgram, const std::string& archive, const std::string& workDirectory,
                         std::string& made, const ArchiveRunHooks& hooks) {
  ArchiveOutcome outcome;
  if (!MakeUnpackAllDirectory(workDirectory, made, outcome)) return outcome;
  // No members are set in the request, which makes this an unpacking of the whole archive.
  SafeUnpackRequest request;
  request.program = unzipProgram;
  request.archive = ArchiverPath(archive);
  request.target = made;
  request.switches = "-o";
  request.title = UnzipTitle(archive);
  Hook(request, hooks);
  request.begun = hooks.memberDone;
  const SafeUnpackResult result = SafeUnpack(request);
  outcome.warnings = result.notArrived;
  outcome.done = result.unpacked;
  if (!result.refused.empty()) outcome.failure = result.refused;
  else if (result.run.cancelled) outcome.failure = "Stopped.";
  else if (!outcome.done) outcome.failure = UnzipRunFailure(archive, result.run);
  return outcome;
}

// False means unchanged or unreadable; a caller that must tell these apart passes rc.
bool CopyChanged(const MemberCopy& copy, APIRET* rc) {
  platform::FileStamp now;
  const APIRET result = platform::StampRegularFile(copy.path.c_str(), now);
  if (rc) *rc = result;
  return result == NO_ERROR && !(now == copy.stamp);
}

ArchiveOutcome RepackMember(const std::string& zipProgram, const std::string& archive, const MemberCopy& copy,
                            const ArchiveRunHooks& hooks) {
  ArchiveOutcome outcome;
  platform::EntryKind kind{};
  // Checked again because the copy may have been removed or replaced since it was unpacked.
  if (platform::QueryEntryKind(copy.path.c_str(), kind) != NO_ERROR || kind != platform::EntryKind::File) {
    outcome.failure = copy.member + " is no longer a file: not packed.";
    return outcome;
  }
  const std::string native = RunnableArchive(zipProgram, archive, outcome.failure);
  if (native.empty()) return outcome;
  ArchiverRun run;
  run.program = zipProgram;
  run.arguments = {"-o", "-nw", "-y", native, "-@"};
  run.title = ZipTitle(archive);
  // The name given to zip is relative to this directory, so the entry keeps its old member name
  // and replaces it.
  run.workingDirectory = copy.directory;
  bool given = false;
  // Gives the single name on the first call and ends the input on the second. BeginMemberCopy has
  // already refused names with line breaks.
  run.feed = [&](std::string& more) {
    if (given) return false;
    given = true;
    more = copy.member + "\n";
    return true;
  };
  std::vector<std::string> said;
  CollectWarnings(run, said, hooks);
  Hook(run, hooks);
  const ZipScratch scratch(archive);
  scratch.AddTo(run.arguments);
  const ArchiverResult result = RunArchiver(run);
  outcome.warnings = said;
  outcome.done = !result.Failed();
  if (result.cancelled) {
    outcome.failure = "Stopped: " + archive + " stays as it was.";
  } else if (!outcome.done) {
    outcome.failure = Failure(kZipProgram, archive, result);
    // When zip left no error line, its last collected warning says more than the bare status.
    if (TrimBlanks(result.LastErrorLine()).empty() && !said.empty())
      outcome.failure = std::string(kZipProgram) + ": " + said.back();
  }
  return outcome;
}

// Tries the run directory's name with a dot in front, then the plain name inside a new ".kept-"
// directory. If both moves fail, copy is unchanged and its present path is returned, so the result
// names the copy's location either way.
std::string KeepCopy(MemberCopy& copy, const std::string& workDirectory) {
  const std::string name = platform::IsNativeAbsolute(copy.directory) ? platform::NativeBaseName(copy.directory)
                                                                      : NamePart(copy.directory);
  std::string kept;
  if (platform::JoinPath(workDirectory, "." + name, kept) != NO_ERROR ||
      DosMove(copy.directory.c_str(), kept.c_str()) != NO_ERROR) {
    // That name is taken (another run kept a copy under it): a holder of its own.
    std::string holder;
    if (platform::MakeUniqueDirectory(workDirectory.c_str(), ".kept-", holder) != NO_ERROR ||
        platform::JoinPath(holder, name, kept) != NO_ERROR || DosMove(copy.directory.c_str(), kept.c_str()) != NO_ERROR)
      return copy.path;
  }
  // Changed only after a successful move, so copy does not point to a place the files never
  // reached.
  copy.path = MemberPath(kept, copy.member);
  copy.directory = kept;
  return copy.path;
}

APIRET CleanWorkDirectory(const char* workDirectory) {
  RemoveDeadRunDirectories(workDirectory);
  std::string top;
  if (APIRET rc = RunWorkDirectory(workDirectory, top)) return rc;
  // A path this short can be a drive root such as "C:\", which must not be emptied.
  if (top.size() <= 3) return ERROR_ACCESS_DENIED;
  // Kept copies live under names beginning with ".".
  platform::EmptyRule rule;
  rule.keepDotDirectories = true;
  return platform::EmptyDirectory(top, rule);
}
