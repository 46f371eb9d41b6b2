/*
 * Compares two directory trees and proposes an action for each entry found in either.
 * BuildSyncPlan resets the plan, fixes the time resolution and starts Walker at the top; Walk
 * lists a directory pair, merges the two sorted lists into lines, lets Decide or Alone propose,
 * and calls itself for the branches. Lines go straight into plan.lines, so a directory's line
 * stands before its children, but its action is settled only after they have been walked.
 * CountPlan reads the action and not the proposal, so it follows choices made after the build.
 */
#include "sync/sync_plan.h"

#include <algorithm>
#include <cstdlib>

#include "platform/dos_copy.h"
#include "platform/find_match.h"
#include "platform/tree_stamps.h"

namespace dirsync {

using platform::EntryKind;
using platform::StampedEntry;

// An empty relative path means the side itself. A side that ends in a backslash gets no second
// one: "C:\" with "a" gives "C:\a", and "C:\x" with "a" gives "C:\x\a".
std::string SidePath(const std::string& side, const std::string& relative) {
  if (relative.empty()) return side;
  if (!side.empty() && side.back() == '\\') return side + relative;
  return side + "\\" + relative;
}

namespace {

class Walker {
 public:
  Walker(const SyncOptions& options, SyncPlan& plan, const PlanProgress& progress)
      : options_(options), plan_(plan), progress_(progress) {}

  // True means the name is left out of the plan, whichever side it is on. List drops such entries
  // before Walk sees them, so an excluded directory gets no line and is not walked.
  bool Left(const std::string& name) const {
    if (platform::IsCopyTemporary(name)) return true;
    for (const std::string& pattern : options_.exclude)
      if (platform::MatchWildcard(pattern, name)) return true;
    return false;
  }

  APIRET List(const std::string& directory, std::vector<StampedEntry>& out, bool top) {
    APIRET rc = platform::ListStamped(directory, out, top);
    std::erase_if(out, [&](const StampedEntry& e) { return Left(e.name); });
    // Walk merges the two lists by comparing their heads, so both must be in the order that its
    // compare uses. With a different order here, one name could end up as two one-sided lines.
    std::sort(out.begin(), out.end(), [](const StampedEntry& a, const StampedEntry& b) { return a.name < b.name; });
    seen_ += out.size();
    // Reports come after at least 1000 new entries, not at round numbers: two listings of 700 give
    // one report, of 1400.
    if (progress_.entries && seen_ - told_ >= 1000) {
      told_ = seen_;
      progress_.entries(seen_);
    }
    return rc;
  }

  static SideEntry Side(const StampedEntry& e) {
    SideEntry s;
    s.present = true;
    s.kind = e.kind;
    s.size = e.size;
    s.modified = e.modified;
    s.linkText = e.linkText;
    return s;
  }

  // -1: left newer, 1: right newer, 0: one time.
  int Newer(const SideEntry& l, const SideEntry& r) const {
    const std::int64_t d = l.modified - r.modified;
    // With a resolution of 2,000,000,000 ns, times 1.5 s apart count as equal, while 3 s apart
    // makes the side with the larger time the newer one.
    if (std::llabs(d) <= plan_.resolution) return 0;
    return d > 0 ? -1 : 1;
  }

  bool Same(const PlanLine& line) {
    const SideEntry &l = line.left, &r = line.right;
    if (l.kind == EntryKind::Link) return l.linkText == r.linkText;
    if (l.kind != EntryKind::File) return true;
    // Different sizes settle the question under both criteria, before any file content is read.
    if (l.size != r.size) return false;
    if (options_.criteria == SyncCriteria::TimeAndSize) return Newer(l, r) == 0;
    bool same = false;
    const APIRET rc = platform::CompareFileContents(SidePath(plan_.left, line.path).c_str(),
                                                    SidePath(plan_.right, line.path).c_str(), same, [&](std::uint64_t) {
                                                      return !(progress_.stop && progress_.stop());
                                                    });
    // A stopped compare is only noted here, and BuildSyncPlan turns the note into ERROR_INTERRUPT.
    // Any other compare error makes the files count as different, which leaves the decision to
    // their times.
    if (rc == ERROR_INTERRUPT) interrupted_ = true;
    return rc == NO_ERROR && same;
  }

  // Both sides hold the entry.
  SyncAction Decide(PlanLine& line) {
    const SideEntry &l = line.left, &r = line.right;
    if (l.kind != r.kind) return SyncAction::Conflict;
    if (l.kind == EntryKind::Directory || l.kind == EntryKind::Other) return SyncAction::Nothing;
    if (Same(line)) return SyncAction::Nothing;
    const int newer = Newer(l, r);
    switch (options_.direction) {
      // One direction copies only from a newer source. If the target is newer, or the times are
      // equal although the files differ, the line becomes a Conflict and the target is not
      // overwritten.
      case SyncDirection::LeftToRight: return newer < 0 ? SyncAction::CopyToRight : SyncAction::Conflict;
      case SyncDirection::RightToLeft: return newer > 0 ? SyncAction::CopyToLeft : SyncAction::Conflict;
      case SyncDirection::Both:
        return newer < 0 ? SyncAction::CopyToRight : newer > 0 ? SyncAction::CopyToLeft : SyncAction::Conflict;
    }
    return SyncAction::Conflict;
  }

  // One side alone holds it.
  SyncAction Alone(bool onLeft) const {
    // With Both, the two flags are true, so a lone entry is copied across and deleteMissing has no
    // effect. With LeftToRight, an entry only on the right becomes DeleteRight if deleteMissing is
    // set, otherwise Nothing.
    const bool toRight = options_.direction != SyncDirection::RightToLeft;
    const bool toLeft = options_.direction != SyncDirection::LeftToRight;
    if (onLeft) {
      if (toRight) return SyncAction::CopyToRight;
      return options_.deleteMissing ? SyncAction::DeleteLeft : SyncAction::Nothing;
    }
    if (toLeft) return SyncAction::CopyToLeft;
    return options_.deleteMissing ? SyncAction::DeleteRight : SyncAction::Nothing;
  }

  // Walks one directory pair (either may be absent), appending lines; answers whether any line
  // below copies a file or link (an empty branch is made only when asked for).
  APIRET Walk(const std::string& relative, int depth, bool leftHere, bool rightHere, bool descend, bool& carries) {
    carries = false;
    if (progress_.stop && progress_.stop()) return ERROR_INTERRUPT;
    std::vector<StampedEntry> ls, rs;
    APIRET lrc = leftHere ? List(SidePath(plan_.left, relative), ls, depth == 0) : NO_ERROR;
    APIRET rrc = rightHere ? List(SidePath(plan_.right, relative), rs, depth == 0) : NO_ERROR;
    if (depth == 0 && (lrc || rrc)) return lrc ? lrc : rrc;
    // Below the top the error travels through failed_, because a nonzero return would end the
    // whole walk. The caller marks the directory's line and goes on with its siblings.
    if (lrc || rrc) {
      failed_ = true;
      return NO_ERROR;
    }
    std::size_t i = 0, j = 0;
    while (i < ls.size() || j < rs.size()) {
      PlanLine line;
      line.depth = depth;
      // An exhausted list gives way to the other; otherwise the smaller name goes first, and equal
      // names share a line. Left a, c and right b, c give a (left), b (right) and c (both).
      const int order = i == ls.size() ? 1 : j == rs.size() ? -1 : ls[i].name.compare(rs[j].name);
      const std::string& name = order <= 0 ? ls[i].name : rs[j].name;
      line.path = relative.empty() ? name : relative + "\\" + name;
      if (order <= 0) line.left = Side(ls[i++]);
      if (order >= 0) line.right = Side(rs[j++]);
      const bool both = line.left.present && line.right.present;
      line.proposed = both ? Decide(line) : Alone(line.left.present);
      const bool leftDir = line.left.present && line.left.kind == EntryKind::Directory;
      const bool rightDir = line.right.present && line.right.kind == EntryKind::Directory;
      // Kept as an index because the recursive walk appends to the same vector, which may move its
      // elements and leave a reference dangling.
      const std::size_t at = plan_.lines.size();
      plan_.lines.push_back(std::move(line));
      if (!leftDir && !rightDir) {
        PlanLine& l = plan_.lines[at];
        if (l.proposed == SyncAction::CopyToRight || l.proposed == SyncAction::CopyToLeft) carries = true;
        l.action = l.proposed;
        continue;
      }
      // A directory on one side only is new (or to go) as a whole: its branch is walked even
      // when the walk does not descend otherwise.
      const bool pair = leftDir && rightDir;
      if (pair && !descend) continue;
      if (!pair && !options_.walkNewBranches) {
        // Unwalked, a copy would make the directory alone: only when empty ones are wanted.
        PlanLine& l = plan_.lines[at];
        if (!options_.includeEmptyDirectories && (l.proposed == SyncAction::CopyToRight || l.proposed == SyncAction::CopyToLeft))
          l.proposed = SyncAction::Nothing;
        l.action = l.proposed;
        continue;
      }
      failed_ = false;
      bool below = false;
      const std::string path = plan_.lines[at].path;  // the lines grow below it
      if (APIRET rc = Walk(path, depth + 1, leftDir, rightDir, descend, below)) return rc;
      PlanLine& dir = plan_.lines[at];
      if (failed_) {
        dir.proposed = SyncAction::Conflict;
        failed_ = false;
      } else if (!both && (dir.proposed == SyncAction::CopyToRight || dir.proposed == SyncAction::CopyToLeft) && !below &&
                 !options_.includeEmptyDirectories) {
        dir.proposed = SyncAction::Nothing;  // an empty branch, not asked for
      }
      dir.action = dir.proposed;
      // Lets the level above know that this branch has something to copy, so the directories
      // leading down to it keep their own copy action.
      if (below || dir.action == SyncAction::CopyToRight || dir.action == SyncAction::CopyToLeft) carries = true;
    }
    return NO_ERROR;
  }

 private:
  const SyncOptions& options_;
  SyncPlan& plan_;
  const PlanProgress& progress_;
  std::uint64_t seen_ = 0, told_ = 0;
  bool failed_ = false;

 public:
  bool interrupted_ = false;  // a content compare was stopped in the middle of a file
};

}  // namespace

APIRET BuildSyncPlan(const std::string& left, const std::string& right, const SyncOptions& options, SyncPlan& plan,
                     const PlanProgress& progress) {
  // The plan is emptied before left and right are read, so they must not refer to strings inside
  // it.
  plan = SyncPlan{};
  plan.left = left;
  plan.right = right;
  plan.resolution = std::max(platform::TimeResolutionOf(left), platform::TimeResolutionOf(right));
  Walker walker(options, plan, progress);
  bool carries = false;
  APIRET rc = walker.Walk("", 0, true, true, options.recursive, carries);
  if (rc == NO_ERROR && walker.interrupted_) rc = ERROR_INTERRUPT;
  if (rc) plan.lines.clear();
  // The last report gives the number of lines, not of entries seen: 100 files present on both
  // sides are 200 entries but 100 lines. After an error it is 0.
  if (progress.entries) progress.entries(plan.lines.size());
  return rc;
}

PlanCounts CountPlan(const SyncPlan& plan) {
  PlanCounts c;
  for (const PlanLine& l : plan.lines) switch (l.action) {
      case SyncAction::CopyToRight:
        ++c.copies;
        c.bytes += l.left.size;
        break;
      case SyncAction::CopyToLeft:
        ++c.copies;
        c.bytes += l.right.size;
        break;
      case SyncAction::DeleteLeft:
      case SyncAction::DeleteRight: ++c.deletes; break;
      case SyncAction::Conflict: ++c.conflicts; break;
      case SyncAction::Nothing: break;
    }
  return c;
}

}  // namespace dirsync
