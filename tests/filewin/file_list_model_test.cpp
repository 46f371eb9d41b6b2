/*
 * Drives FileListModel and its FileSelection with records built in memory, so nothing is read from
 * a disk. MakeBatch lays the names out as one fetch would, AppendBatch hands the batch to the
 * model, and the tests then sort, mark, remove or rename records and compare three views of the
 * result: the records' own fields, the model's queries and the Qt signals sent. Tests keep raw
 * FileRecord pointers across appends and sorts, which works because the model reorders pointers
 * and leaves the records in place. Such a pointer must not be used once its record has been
 * removed.
 */
#include <gtest/gtest.h>

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <cstring>
#include <string>
#include <vector>

#include "filewin/file_list_model.h"

namespace {

// A batch as one fetch would make it.
FileRecordBatch MakeBatch(const std::vector<std::string>& names, std::uint64_t sizeBase = 0) {
  FileRecordBatch batch;
  std::size_t bytes = 0;
  // One extra byte per name for its terminating null: {"b", "a", "c"} needs 6 bytes, with the
  // names at offsets 0, 2 and 4.
  for (const auto& n : names) bytes += n.size() + 1;
  // The braces zero the records, so marks, icon, dates and allocated size start at 0 unless a test
  // sets them. With no names this is a zero-length array, which is legal, and the count stays 0.
  batch.records.reset(new FileRecord[names.size()]{});
  batch.names.reset(new char[bytes]);
  char* at = batch.names.get();
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::memcpy(at, names[i].c_str(), names[i].size() + 1);
    FileRecord& r = batch.records[i];
    // Records point into the batch's shared name buffer, so the names live as long as that buffer
    // and not as long as the strings passed in.
    r.name = at;
    r.nameLength = static_cast<USHORT>(names[i].size());
    // Sizes rise with the position in the batch, so sorting by size gives back the order of the
    // names as passed.
    r.size = sizeBase + i;
    at += names[i].size() + 1;
  }
  batch.count = static_cast<ULONG>(names.size());
  return batch;
}

// Follows First and Next rather than row numbers, so it also checks that the chain of records ends
// in null. The names are copied and stay usable after the records go.
std::vector<std::string> Order(const FileListModel& model) {
  std::vector<std::string> names;
  for (FileRecord* r = model.First(); r; r = model.Next(r)) names.emplace_back(r->name);
  return names;
}

}  // namespace

TEST(FileListModel, BatchesInsertOnceEachAndRecordsStayPut) {
  FileListModel model;
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  model.AppendBatch(MakeBatch({"b", "a", "c"}));
  // Taken before the second append and the sort, so that finding the same pointer later shows the
  // first batch was not moved in memory.
  FileRecord* a = model.RecordAt(1);
  model.AppendBatch(MakeBatch({"e", "d"}));
  model.AppendBatch(MakeBatch({}));

  // Three batches but two signals: the empty one inserts no rows and must not announce any.
  ASSERT_EQ(inserted.count(), 2);
  // The arguments of rowsInserted are parent, first and last, with last included: three records
  // give 0 to 2, the next two give 3 to 4.
  EXPECT_EQ(inserted[0][1].toInt(), 0);
  EXPECT_EQ(inserted[0][2].toInt(), 2);
  EXPECT_EQ(inserted[1][1].toInt(), 3);
  EXPECT_EQ(inserted[1][2].toInt(), 4);
  EXPECT_EQ(model.rowCount(), 5);

  model.Sort(CompareByName);
  EXPECT_EQ(Order(model), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(model.First(), a);  // sorting reorders pointers, never the records
  EXPECT_STREQ(a->name, "a");
  EXPECT_EQ(model.IndexOf(a).row(), 0);

  model.RemoveAll();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.First(), nullptr);
  EXPECT_EQ(model.Cursored(), nullptr);
}

TEST(FileListModel, EmphasisQueriesAndOneCursor) {
  FileListModel model;
  model.AppendBatch(MakeBatch({"a", "b", "c", "d"}));
  FileRecord* a = model.RecordAt(0);
  FileRecord* b = model.RecordAt(1);
  FileRecord* c = model.RecordAt(2);
  EXPECT_EQ(model.FirstWithEmphasis(CRA_SELECTED), nullptr);
  EXPECT_EQ(model.Cursored(), nullptr);

  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.SetEmphasis(b, CRA_SELECTED, true);
  // Several marks can be set in one call. They are added to what the record has, and clearing
  // takes away just the marks named.
  model.SetEmphasis(c, CRA_SELECTED | CRA_CURSORED, true);
  EXPECT_EQ(model.FirstWithEmphasis(CRA_SELECTED), b);
  // The second argument is the record to search after, itself excluded: after b comes c, and after
  // c there is nothing.
  EXPECT_EQ(model.FirstWithEmphasis(CRA_SELECTED, b), c);
  EXPECT_EQ(model.FirstWithEmphasis(CRA_SELECTED, c), nullptr);
  // A record must carry both marks to match. b is selected but not cursored, so it is passed over.
  EXPECT_EQ(model.FirstWithEmphasis(CRA_SELECTED | CRA_CURSORED), c);
  EXPECT_EQ(model.Cursored(), c);
  // A lower bound, since one change may be announced by more than one signal.
  EXPECT_GE(changed.count(), 2);
  EXPECT_EQ(model.data(model.IndexOf(c), FileListModel::EmphasisRole).toUInt(), CRA_SELECTED | CRA_CURSORED);

  // The cursor moves: the old record loses its mark and keeps its selection.
  model.SetEmphasis(a, CRA_CURSORED, true);
  EXPECT_EQ(model.Cursored(), a);
  EXPECT_EQ(c->emphasis, CRA_SELECTED);
  EXPECT_EQ(model.FirstWithEmphasis(CRA_SELECTED | CRA_CURSORED), nullptr);

  // Clearing the cursor leaves the model without one; it does not fall back to another record.
  model.SetEmphasis(a, CRA_CURSORED, false);
  EXPECT_EQ(model.Cursored(), nullptr);
  model.SetEmphasis(b, CRA_SELECTED, false);
  EXPECT_EQ(model.FirstWithEmphasis(CRA_SELECTED), c);

  // The marks travel with their records through a sort.
  model.SetEmphasis(a, CRA_CURSORED, true);
  model.Sort(CompareBySize);
  // A lambda stands for a comparator the model does not know by address. Sizes are 0 to 3 for a to
  // d, so reversing the arguments gives d, c, b, a.
  model.Sort([](const FileRecord* l, const FileRecord* r) { return CompareBySize(r, l); });
  EXPECT_EQ(Order(model), (std::vector<std::string>{"d", "c", "b", "a"}));
  EXPECT_EQ(model.Cursored(), a);
  EXPECT_EQ(model.FirstWithEmphasis(CRA_SELECTED), c);
}

TEST(FileListModel, SortKeepsViewsPointingAtTheSameRecords) {
  FileListModel model;
  model.AppendBatch(MakeBatch({"c.txt", "a.txt", "b.txt"}));
  // A persistent index is what a view holds for its current row. It follows the record only if the
  // sort updates it: "c.txt" goes from row 0 to row 2.
  QPersistentModelIndex held(model.index(0));  // "c.txt"
  QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
  model.Sort(CompareByName);
  EXPECT_EQ(layout.count(), 1);
  EXPECT_EQ(held.row(), 2);
  EXPECT_EQ(held.data().toString(), QString("c.txt"));

  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.InvalidateAll();
  // One signal spanning rows 0 to 2, not one for each row.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
  EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 2);
}

TEST(FileListModel, DisplayTextShowsBytesKeepsNames) {
  FileListModel model;
  // The byte 0xFF cannot occur in UTF-8, so the second name has no exact text form. The third is
  // valid UTF-8 with capital and small accented letters.
  model.AppendBatch(MakeBatch({"README.TXT", "bad\xFFname", "\xC3\x89t\xC3\xA9.doc"}));
  FileRecord* upper = model.RecordAt(0);
  FileRecord* bad = model.RecordAt(1);

  EXPECT_EQ(model.data(model.index(0)).toString(), QString("README.TXT"));
  model.SetLowerCaseDisplay(true);
  EXPECT_EQ(model.data(model.index(0)).toString(), QString("readme.txt"));
  EXPECT_EQ(model.data(model.index(0), Qt::AccessibleTextRole).toString(), QString("readme.txt"));
  // The capital É (C3 89) becomes é (C3 A9), so the lower-casing works on decoded characters and
  // not on single ASCII bytes.
  EXPECT_EQ(model.data(model.index(2)).toString(), QString::fromUtf8("\xC3\xA9t\xC3\xA9.doc"));
  EXPECT_STREQ(upper->name, "README.TXT");  // only the shown text is lower-cased

  // The undecodable byte shows as the replacement character U+FFFD, while the record keeps 0xFF.
  // Turning the shown text back into a name would therefore give a different file name.
  QString shown = model.data(model.index(1)).toString();
  EXPECT_TRUE(shown.contains(QChar(0xFFFD))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("bad"));
  EXPECT_EQ(std::string(bad->name, bad->nameLength), std::string("bad\xFFname"));
  EXPECT_EQ(model.data(model.index(1), FileListModel::RecordRole).value<void*>(), bad);
}

TEST(FileListModel, IconsOnlyWhenWantedAndSharedPerType) {
  FileListModel model;
  model.AppendBatch(MakeBatch({"a.txt", "b.txt", "c.png"}));
  EXPECT_TRUE(model.data(model.index(0), Qt::DecorationRole).isNull());
  // An icon of 0 means none has been looked up. Asking for the decoration while icons are not
  // wanted must leave it so.
  EXPECT_EQ(model.RecordAt(0)->icon, 0);
  model.SetIconsWanted(true);
  EXPECT_TRUE(model.data(model.index(0), Qt::DecorationRole).canConvert<QIcon>());
  // The result is dropped on purpose: asking for the decoration is what fills in the record's
  // icon.
  model.data(model.index(1), Qt::DecorationRole);
  model.data(model.index(2), Qt::DecorationRole);
  EXPECT_NE(model.RecordAt(0)->icon, 0);
  EXPECT_EQ(model.RecordAt(0)->icon, model.RecordAt(1)->icon);
  EXPECT_NE(model.RecordAt(0)->icon, model.RecordAt(2)->icon);
}

TEST(FileListModel, SortOrderAgreesWithEachComparator) {
  // The names cover ties after upper-casing, one name being the start of another, control and high
  // bytes, dots in several places, and long names that differ only after their first 16 bytes.
  const std::vector<std::string> names = {
      "b", "B.txt", "a", "ab", "ab\x01", "ab\xC3\xA9", "\xC3\xA9t\xC3\xA9", "_x", "Z", "x.tar.gz",
      "MAKEFILE", "a.bat", ".profile", "same-prefix-longer-than-16-b", "SAME-PREFIX-LONGER-THAN-16-a",
      "same-prefix-longer-than-16", "same-prefix-longer-than-16-A.c", "0123456789abcdef", "0123456789ABCDEF",
      "\xFF", "\x7F", "~", "noext", "z.Z", "y.z"};
  FileListModel model;
  model.AppendBatch(MakeBatch(names, 0));
  for (ULONG i = 0; i < model.Count(); ++i) {
    FileRecord* r = model.RecordAt(i);
    // The multiplier leaves 4 when divided by 5, so the rows get 0, 12, 9, 6 and 3 thousand
    // million in turn, and 25 names give five files of each size.
    r->size = (i * 7919u) % 5 * 3000000000ull;  // values that need more than 32 bits, with ties
    // Day, month and year repeat every 3, 2 and 4 rows, so rows 0, 12 and 24 share a date and the
    // comparator meets ties.
    r->date = {static_cast<UCHAR>(1 + i % 3), static_cast<UCHAR>(1 + i % 2), static_cast<USHORT>(100 + i % 4)};
  }
  for (FileComparator compare : {&CompareByName, &CompareByExtension, &CompareBySize, &CompareByDate}) {
    model.Sort(compare);
    // Compares neighbours up to the last record, where Next returns null. Ties are allowed, hence
    // "not greater" rather than "less". The list must not be empty, as First would then be null.
    for (FileRecord* r = model.First(); model.Next(r); r = model.Next(r))
      EXPECT_LE(compare(r, model.Next(r)), 0) << r->name << " / " << model.Next(r)->name;
  }
  // Any other comparator sorts by its own answers.
  model.Sort([](const FileRecord* l, const FileRecord* r) { return CompareByName(r, l); });
  for (FileRecord* r = model.First(); model.Next(r); r = model.Next(r)) EXPECT_GE(CompareByName(r, model.Next(r)), 0);
}

// The selection against the records' marks after every step, and the signals the step sent.
TEST(FileSelection, CountBytesListAndAnchorFollowEveryChangeWithOneSignal) {
  FileListModel model;
  model.AppendBatch(MakeBatch({"e", "a", "d", "b", "c", "f"}));
  // Sizes double with the row, from 1000 to 32000, so no two different selections have the same
  // sum and a wrong file cannot hide behind a right total.
  for (ULONG row = 0; row < model.Count(); ++row) model.RecordAt(row)->allocatedSize = 1000u << row;
  FileSelection& selection = model.Selection();
  QSignalSpy changed(&selection, &FileSelection::Changed);
  auto rec = [&](const char* name) {
    for (FileRecord* r = model.First(); r; r = model.Next(r))
      if (std::strcmp(r->name, name) == 0) return r;
    // The cast gives both returns of the lambda the same type; a bare nullptr would not compile
    // with a deduced return type.
    return static_cast<FileRecord*>(nullptr);
  };
  auto expect = [&](const char* step, const std::vector<std::string>& names, int sent) {
    SCOPED_TRACE(step);
    std::vector<std::string> listed;
    for (const FileRecord* r : selection.List()) listed.emplace_back(r->name);
    EXPECT_EQ(listed, names);
    std::uint64_t bytes = 0;
    // Recounts from the records' marks, independently of the totals the selection keeps, so the
    // two can be told apart when they drift.
    ULONG marked = 0;
    for (FileRecord* r = model.First(); r; r = model.Next(r))
      if (r->emphasis & CRA_SELECTED) ++marked, bytes += r->allocatedSize;
    EXPECT_EQ(selection.Count(), marked);
    EXPECT_EQ(selection.Count(), names.size());
    EXPECT_EQ(selection.Bytes(), bytes);
    EXPECT_EQ(selection.First(), names.empty() ? nullptr : rec(names.front().c_str()));
    EXPECT_EQ(changed.count(), sent);
    // Clearing makes the next step count its own signals. Any change made between two calls is
    // counted in the later one.
    changed.clear();
  };

  selection.SelectAll();
  EXPECT_TRUE(selection.AllSelected());
  expect("select all", {"e", "a", "d", "b", "c", "f"}, 1);
  selection.SelectAll();
  expect("select all again changes nothing", {"e", "a", "d", "b", "c", "f"}, 0);
  model.SetEmphasis(rec("d"), CRA_SELECTED, false);
  EXPECT_FALSE(selection.AllSelected()) << "one file less is no longer all";
  expect("one deselected", {"e", "a", "b", "c", "f"}, 1);
  selection.DeselectAll();
  expect("deselect all", {}, 1);
  selection.DeselectAll();
  expect("deselect all of nothing", {}, 0);

  // A range reaches from the anchor, forwards and back, and replaces what was selected.
  model.SetEmphasis(rec("f"), CRA_SELECTED, true);
  expect("one selected", {"f"}, 1);
  // The next step expects one signal for both calls, so setting the anchor must not send Changed
  // by itself.
  selection.SetAnchor(rec("d"));
  selection.SelectRangeTo(rec("c"));
  expect("range down", {"d", "b", "c"}, 1);
  EXPECT_EQ(selection.Anchor(), rec("d"));
  // The range is rebuilt from the anchor: d (row 2) back to a (row 1). b and c drop out and the
  // anchor stays at d.
  selection.SelectRangeTo(rec("a"));
  expect("range up from the same anchor", {"a", "d"}, 1);
  // a is already selected and must not be counted twice: e, a, d and b give 15000 bytes.
  model.SetEmphasisOf(std::vector<FileRecord*>{rec("e"), rec("b"), rec("a")}.data(), 3, CRA_SELECTED, true);
  expect("a batch in one change", {"e", "a", "d", "b"}, 1);

  // The list is in display order, whatever the order of selecting.
  model.Sort(CompareByName);
  expect("sorted", {"a", "b", "d", "e"}, 0);

  // Records taken out (a delete, a move) leave the selection, the anchor with them.
  model.RemoveRecords(std::vector<FileRecord*>{rec("d"), rec("c")}.data(), 2);
  // d was the anchor, so keeping it would leave a pointer to a removed record.
  EXPECT_EQ(selection.Anchor(), nullptr);
  expect("removed a selected and an unselected record", {"a", "b", "e"}, 1);
  model.RemoveRecord(rec("f"));
  expect("removed an unselected record", {"a", "b", "e"}, 0);
  selection.SelectAll();
  expect("all of what is left", {"a", "b", "e"}, 1);
  model.RemoveRecord(rec("e"));
  EXPECT_TRUE(selection.AllSelected()) << "what is left is still all selected";
  expect("removed one of all", {"a", "b"}, 1);

  // A re-read: the records go and the selection with them.
  model.RemoveAll();
  // With no records, 0 selected of 0 must not count as everything selected.
  EXPECT_FALSE(selection.AllSelected());
  EXPECT_EQ(selection.Anchor(), nullptr);
  expect("re-read", {}, 1);
  FileRecordBatch marked = MakeBatch({"x", "y"});
  // The mark is set before the model sees the record, so the totals have to be taken from the
  // arriving batch and not from SetEmphasis.
  marked.records[1].emphasis = CRA_SELECTED;
  marked.records[1].allocatedSize = 4096;
  model.AppendBatch(std::move(marked));
  expect("a batch arriving marked", {"y"}, 1);
}

// Changes from the disk in one batch: many gone (past the few that go one run at a time),
// fields changed, new ones merged in by name. The marks, the cursor and the name index follow.
TEST(FileListModel, DiskChangesKeepMarksCursorAndOrder) {
  FileListModel model;
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i) names.push_back("f" + std::to_string(100 + i));
  model.AppendBatch(MakeBatch(names));
  for (ULONG row = 0; row < model.Count(); ++row) model.RecordAt(row)->allocatedSize = 10;
  model.Sort(CompareByName);
  FileRecord* kept = model.RecordAt(51);   // f151, stays selected
  FileRecord* cursored = model.RecordAt(20);  // f120, goes: the cursor goes to f140
  model.SetEmphasis(cursored, CRA_CURSORED | CRA_SELECTED, true);
  model.SetEmphasis(kept, CRA_SELECTED, true);
  // Held across the removals and insertions below to check that both shift it to the right row.
  QPersistentModelIndex held = model.IndexOf(kept);
  ASSERT_EQ(model.RecordNamed("f151"), kept);

  std::vector<FileRecord*> gone;
  // Collects pointers, not rows, because row numbers change as records go. The range includes
  // f120, which has the cursor.
  for (ULONG row = 10; row < 40; ++row) gone.push_back(model.RecordAt(row));  // f110..f139
  // A copy of the fields with one changed. The result of the update says whether anything
  // differed.
  FileRecord grown = *kept;
  grown.allocatedSize = 25;
  EXPECT_TRUE(model.UpdateRecordFields(kept, grown));
  EXPECT_FALSE(model.UpdateRecordFields(kept, grown));  // the same again changes nothing
  model.ApplyDiskChanges(gone, {}, MakeBatch({"f1305", "a", "zz"}), CompareByName);

  std::vector<std::string> expected{"a"};
  for (int i = 0; i < 60; ++i)
    if (i < 10 || i >= 40) expected.push_back("f" + std::to_string(100 + i));
  // "a" and f100 to f109 fill places 0 to 10, so f1305 belongs at 11.
  expected.insert(expected.begin() + 11, "f1305");  // between f109 and f140
  expected.push_back("zz");
  EXPECT_EQ(Order(model), expected);
  ASSERT_NE(model.Cursored(), nullptr);
  EXPECT_STREQ(model.Cursored()->name, "f140");
  // f120's selection goes with it. The cursor passes to f140 without selecting it, which leaves
  // f151 with its updated 25 bytes.
  EXPECT_EQ(model.Selection().Count(), 1u);
  EXPECT_EQ(model.Selection().Bytes(), 25u);
  // f151 moves from row 51 to row 23: 30 records before it went, and "a" and f1305 came in.
  EXPECT_EQ(held.row(), static_cast<int>(kept->row));
  for (ULONG row = 0; row < model.Count(); ++row) EXPECT_EQ(model.RecordAt(row)->row, row);
  EXPECT_EQ(model.RecordNamed("f120"), nullptr);
  ASSERT_NE(model.RecordNamed("f1305"), nullptr);
  EXPECT_EQ(model.RecordNamed("f1305")->row, 11u);
  // A rename moves the record in the index.
  model.RenameRecord(kept, "b151");
  EXPECT_EQ(model.RecordNamed("f151"), nullptr);
  EXPECT_EQ(model.RecordNamed("b151"), kept);
  // The second list names records to be placed anew. b151 sorts after "a" and before f100, so it
  // lands in row 1.
  model.ApplyDiskChanges({}, {kept}, FileRecordBatch{}, CompareByName);
  EXPECT_EQ(model.RecordAt(1), kept);
}
