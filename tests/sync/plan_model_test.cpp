// The plan list's model: what each column shows, and which changes of action a line takes.
#include <gtest/gtest.h>

#include "sync/sync_dialog.h"

namespace {

using dirsync::PlanLine;
using dirsync::PlanModel;
using dirsync::SyncAction;
using platform::EntryKind;

// Makes an entry that is there; a default SideEntry, as the tests' "none", is used for a side that
// lacks it.
dirsync::SideEntry Side(EntryKind kind, std::uint64_t size = 0) {
  dirsync::SideEntry s;
  s.present = true;
  s.kind = kind;
  s.size = size;
  return s;
}

// The action starts equal to the proposal, so a later difference between the two can only come
// from SetAction.
PlanLine Line(const char* path, dirsync::SideEntry left, dirsync::SideEntry right, SyncAction action) {
  PlanLine l;
  l.path = path;
  l.left = left;
  l.right = right;
  l.proposed = l.action = action;
  return l;
}

// The refused requests leave the line at its starting action: "b" has no right side to copy from
// and stays CopyToRight. A delete goes to the one side that holds the entry, so "d", asked for
// DeleteRight, ends as DeleteLeft.
TEST(PlanModel, ALineTakesOnlyTheActionsItsSidesAllow) {
  const dirsync::SideEntry none;
  struct Case {
    const char* name;
    PlanLine line;
    SyncAction asked, becomes;
  };
  const std::vector<Case> cases = {
      {"copy right from the left", Line("a", Side(EntryKind::File, 3), Side(EntryKind::File, 4), SyncAction::Conflict),
       SyncAction::CopyToRight, SyncAction::CopyToRight},
      {"copy left without a right side", Line("b", Side(EntryKind::File), none, SyncAction::CopyToRight),
       SyncAction::CopyToLeft, SyncAction::CopyToRight},
      {"delete the side that holds it", Line("c", none, Side(EntryKind::Directory), SyncAction::Nothing),
       SyncAction::DeleteRight, SyncAction::DeleteRight},
      {"delete the left side alone", Line("d", Side(EntryKind::Link), none, SyncAction::CopyToRight),
       SyncAction::DeleteRight, SyncAction::DeleteLeft},
      {"no delete where both hold it", Line("e", Side(EntryKind::File), Side(EntryKind::File), SyncAction::Conflict),
       SyncAction::DeleteRight, SyncAction::Conflict},
      {"a pipe is never copied", Line("f", Side(EntryKind::Other), none, SyncAction::Nothing), SyncAction::CopyToRight,
       SyncAction::Nothing},
      {"nothing always", Line("g", Side(EntryKind::File), none, SyncAction::CopyToRight), SyncAction::Nothing,
       SyncAction::Nothing},
  };
  // The plan is shared with the model, so what SetAction changes is read back here from
  // plan->lines.
  auto plan = std::make_shared<dirsync::SyncPlan>();
  for (const Case& c : cases) plan->lines.push_back(c.line);
  PlanModel model;
  model.SetPlan(plan);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    model.SetAction({int(i)}, cases[i].asked);
    EXPECT_EQ(plan->lines[i].action, cases[i].becomes);
    EXPECT_EQ(plan->lines[i].proposed, cases[i].line.proposed) << "the proposal stays";
  }
  // A selection takes it line by line.
  EXPECT_EQ(model.SetAction({0, 1, 2}, SyncAction::Nothing), 3);
}

TEST(PlanModel, ShowsEachSideAndTheAction) {
  auto plan = std::make_shared<dirsync::SyncPlan>();
  // The escape ends before "v", which is no hex digit. The byte EF would open a three-byte UTF-8
  // sequence, but "v" cannot continue one, so the name is invalid there.
  PlanLine line = Line("dir\\na\xefve", Side(EntryKind::File, 1234), Side(EntryKind::Directory), SyncAction::Conflict);
  // Times are nanoseconds since 1970. This one is 2023-11-14 22:13:20 UTC, and the check below
  // stops at "2023-11-1" because local time may already be the 15th.
  line.left.modified = std::int64_t(1700000000) * 1000000000;
  plan->lines.push_back(line);
  PlanModel model;
  model.SetPlan(plan);
  ASSERT_EQ(model.rowCount(), 1);
  auto cell = [&](int column) { return model.index(0, column).data().toString(); };
  EXPECT_FALSE(cell(PlanModel::Path).isEmpty()) << "a name that is no UTF-8 still shows";
  EXPECT_EQ(cell(PlanModel::LeftSize), "1234");
  EXPECT_EQ(cell(PlanModel::RightSize), "<DIR>");
  EXPECT_TRUE(cell(PlanModel::LeftTime).startsWith("2023-11-1"));
  EXPECT_EQ(cell(PlanModel::Action), "conflict");
  EXPECT_EQ(model.index(0, PlanModel::Action).data(Qt::AccessibleTextRole).toString(), "conflict");
}

}  // namespace
