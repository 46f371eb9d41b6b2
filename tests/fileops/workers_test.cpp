// The copy, move and delete workers on real files in a real main window: the error dialogs and
// their answers, the records and totals afterwards, pause and abort, and that no byte is lost.
#include <sys/resource.h>

#include <QAbstractItemView>
#include <QProgressBar>
#include <QTest>
#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

#include "core/commands.h"
#include "support/busy.h"
#include "fileops/pause_strip.h"
#include "filewin/file_container.h"
#include "filewin/file_window.h"
#include "platform/dos.h"
#include "workers_fixture.h"

namespace workers_test {
namespace {

// Exercises whole copy, move and delete runs. A test writes files on the temporary C drive, lists
// directories with Show, marks records with Select, queues button ids in answers_ and calls
// RunOperation, which returns once the window is idle and its operation state is gone. The
// fixture's timer answers the error dialogs from that queue and logs them in seen_, so the queue
// must be filled before the run: an empty one answers Cancel. Files removed between Select and the
// run give the worker records whose files have vanished. Tests with several runs clear seen_ in
// between, and the mount tests skip without root.
class WorkersTest : public WorkersFixture {};

// --- the cause texts ---

TEST(CauseTextTest, TableOfCodes) {
  // One error code can read differently by operation and by the exists flag. Code 5 with the flag
  // set means an existing target for copy and move but a read-only file for delete; with it clear
  // it is a plain access denial. Codes that an operation has no text for, such as 108 for delete
  // or 112 for move, fall back to the number.
  struct Case {
    USHORT op;
    APIRET rc;
    bool exists;
    // The leading space belongs to the expected text; the "Error code" fallback has none. The
    // comparison is exact, so both details count.
    const char* text;
  } cases[] = {
      {OP_COPY, 5, true, " File exists in target directory."},
      {OP_MOVE, 5, true, " File exists in target directory."},
      {OP_DELETE, 5, true, " File has 'Read Only' attribute."},
      {OP_COPY, 5, false, " File access denied."},
      {OP_DELETE, 5, false, " File access denied."},
      {OP_COPY, 2, false, " File not found."},
      {OP_MOVE, 2, false, " File not found."},
      {OP_COPY, 123, false, " Not a valid file name."},
      {OP_DELETE, 123, false, " Not a valid file name."},
      {OP_DELETE, 2, false, " File not found."},
      {OP_MOVE, 3, false, " Invalid path/Path not found."},
      {OP_COPY, 32, false, " Sharing violation."},
      {OP_DELETE, 32, false, " Sharing violation. File in use."},
      {OP_COPY, 36, false, " Sharing Buffer overflow."},
      {OP_DELETE, 36, false, " Sharing buffer overflow."},
      {OP_DELETE, 87, false, " Invalid parameter."},
      {OP_MOVE, 108, false, " Drive locked."},
      {OP_DELETE, 108, false, "Error code - 108"},
      {OP_COPY, 112, false, " Disk full."},
      {OP_MOVE, 112, false, "Error code - 112"},
      {OP_COPY, 206, false, " Invalid file name."},
      {OP_COPY, 267, false, " Directory error."},
      {OP_MOVE, 267, false, "Error code - 267"},
      {OP_COPY, ERROR_SAME_FILE, false, " Source and target are the same file."},
      {OP_MOVE, ERROR_SAME_FILE, true, " Source and target are the same file."},
      {OP_COPY, 19, false, "Error code - 19"},
      {OP_DELETE, 999, false, "Error code - 999"},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so that a code for which nothing is written shows up as "old" instead of
    // passing by chance.
    char text[128] = "old";
    CauseText(c.op, c.rc, c.exists, text, sizeof text);
    EXPECT_STREQ(text, c.text) << "op " << c.op << " rc " << c.rc;
  }
  // A delete failing with a code of 1000 or more keeps the cause it had.
  char text[128] = " File not found.";
  // The table's 999 is still written out as a number, so the two checks together fix the boundary
  // between 999 and 1000.
  CauseText(OP_DELETE, 1000, false, text, sizeof text);
  EXPECT_STREQ(text, " File not found.");
}

// --- records taken out of the model ---

TEST(RemoveRecordsTest, RowsStayNumberedAndTheCursorMovesOn) {
  FileListModel model;
  FileRecordBatch batch;
  batch.count = 6;
  // The braces zero the records, so no row starts with stray emphasis bits that could pass for a
  // cursor or a selection.
  batch.records.reset(new FileRecord[6]{});
  static const char* names[] = {"a", "b", "c", "d", "e", "f"};
  for (int i = 0; i < 6; ++i) batch.records[i].name = names[i];
  // Fetched before the batch is moved away. Moving hands the array over without relocating it, so
  // these addresses still identify the records inside the model, and the checks below compare by
  // address.
  FileRecord* records = batch.records.get();
  model.AppendBatch(std::move(batch));
  model.SetEmphasis(&records[2], CRA_CURSORED, true);

  // The rows are given out of order, 4, 1, 2 and 4 again, so the removal may rely neither on
  // sorted input nor on distinct entries. Three distinct records leave the six, and a, d and f
  // remain.
  FileRecord* gone[] = {&records[4], &records[1], &records[2], &records[4]};  // a repeat is ignored
  model.RemoveRecords(gone, 4);
  ASSERT_EQ(model.Count(), 3u);
  const char* left[] = {"a", "d", "f"};
  for (ULONG row = 0; row < 3; ++row) {
    EXPECT_STREQ(model.RecordAt(row)->name, left[row]);
    // Each record stores its own row, which must be renumbered after a removal: d goes from row 3
    // to 1 and f from 5 to 2.
    EXPECT_EQ(model.RecordAt(row)->row, row);
  }
  // The cursor was on c, which is removed together with b before it. The next survivor is d, at
  // its new row 1, and not whatever stands at the old row number 2, which would be f.
  EXPECT_EQ(model.Cursored(), &records[3]) << "the record now at the cursor's place";
  EXPECT_FALSE(model.IndexOf(&records[1]).isValid());
  EXPECT_STREQ(records[1].name, "b") << "removed records stay readable";

  // A record that has already left must be ignored. Its stored row may now belong to another
  // record, so trusting that number would take out the wrong one.
  model.RemoveRecord(&records[1]);  // not in the model any more
  EXPECT_EQ(model.Count(), 3u);
  // With the cursor on f, the last row, no record follows to inherit it. The cursor has to step
  // back to d instead of pointing past the end.
  model.SetEmphasis(&records[5], CRA_CURSORED, true);
  model.RemoveRecord(&records[5]);
  EXPECT_EQ(model.Cursored(), &records[3]) << "the last record takes the cursor";
}

// --- the dialogs and the strip on their own ---

TEST_F(WorkersTest, ErrorDialogsShowTheirButtonsAndAnswerFromAnyThread) {
  using Buttons = std::vector<std::pair<USHORT, std::string>>;
  // Only an existing target can be overwritten and only a read-only file loses its attributes:
  // for every other cause Skip is the default and the overwrite buttons cannot be pressed.
  struct Case {
    // Chooses which of the two dialog functions is called. The delete dialog takes no operation
    // code, so the operation in those rows has no effect.
    bool deleteDialog;
    USHORT operation;
    const char* cause;
    // Whether the dialog offers Skip All. The rows with true list one button more, 1986 in the
    // copy and move dialog and 1992 in the delete dialog.
    bool skipAll;
    USHORT answer;
    const char* title;
    USHORT defaultButton;
    // Compared as a sequence, in the order in which the fixture finds the buttons, so 1982 has to
    // stand before 1978.
    std::vector<USHORT> disabled;
    // Ids and texts in order. An empty list leaves the check out, as in the row that is there for
    // the Cancel answer.
    Buttons buttons;
  } cases[] = {
      {false, OP_MOVE, " File exists in target directory.", false, DID_SKIP, "File Move Error", DID_OVERWRITE_ALL, {},
       {{1982, "O/W &All"}, {1978, "&OverWrite"}, {1980, "&Skip"}, {2, "&Cancel"}, {1984, "&Help"}}},
      {false, OP_COPY, " Disk full.", true, DID_SKIP_ALL, "File Copy Error", DID_SKIP, {1982, 1978},
       {{1982, "O/W &All"}, {1978, "&OverWrite"}, {1980, "&Skip"}, {1986, "Skip A&ll"}, {2, "&Cancel"}, {1984, "&Help"}}},
      {false, OP_COPY, " cause", false, DID_ERROR_CANCEL, "File Copy Error", DID_SKIP, {1982, 1978}, {}},
      {true, OP_DELETE, " File has 'Read Only' attribute.", false, DID_DELETE_READONLY, "File Delete Error",
       DID_DELETE_READONLY, {}, {{1996, "&Del R/O"}, {1994, "&Skip"}, {2, "&Cancel"}, {1998, "&Help"}}},
      {true, OP_DELETE, " File not found.", true, DID_DELETE_SKIP_ALL, "File Delete Error", DID_DELETE_SKIP, {},
       {{1996, "&Del R/O"}, {1994, "&Skip"}, {1992, "Skip A&ll"}, {2, "&Cancel"}, {1998, "&Help"}}},
  };
  for (const Case& c : cases) {
    seen_.clear();
    answers_ = {c.answer};
    // Minus one stands for "no answer yet". The button ids are all positive, so the wait below can
    // test for zero or more. It is atomic because the worker thread writes it while the test
    // thread polls.
    std::atomic<int> answer{-1};
    // The dialog is called from a second thread, as a worker would call it, while this thread
    // keeps handling events. The dialog and the answering timer both live on this thread.
    std::thread worker([&] {
      answer = c.deleteDialog ? ShowDeleteErrorDialog("C:\\DIR\\F", c.cause, c.skipAll)
                              : ShowFileErrorDialog(c.operation, "C:\\DIR\\F", c.cause, c.skipAll);
    });
    EXPECT_TRUE(WaitUntil([&] { return answer >= 0; }));
    // Joined after the wait, not in place of it: a join while the dialog is still open would block
    // the event loop that has to show and answer it, and neither thread could go on.
    worker.join();
    EXPECT_EQ(answer, c.answer) << c.cause;
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].title, c.title);
    EXPECT_EQ(seen_[0].filename, "C:\\DIR\\F");
    EXPECT_EQ(seen_[0].cause, c.cause);
    // Heard too: Enter may replace this file.
    EXPECT_EQ(seen_[0].heardFilename, (std::pair<std::string, std::string>("C:\\DIR\\F", "Filename")));
    EXPECT_EQ(seen_[0].heardCause, (std::pair<std::string, std::string>(c.cause, "Cause")));
    EXPECT_EQ(seen_[0].defaultButton, c.defaultButton) << c.cause;
    EXPECT_EQ(seen_[0].disabled, c.disabled) << c.cause;
    if (!c.buttons.empty()) {
      EXPECT_EQ(seen_[0].buttons, c.buttons);
    }
    // The distance is the sum of the horizontal and vertical offsets, so a dialog 8 pixels to the
    // right and 12 below the drive list's corner just passes.
    const QPoint drives = g_windows->driveList->mapToGlobal(QPoint(0, 0));
    EXPECT_LE((seen_[0].at - drives).manhattanLength(), 20) << "placed at the drive list";
  }
}

TEST_F(WorkersTest, EscInABusyWindowPausesOnlyWhenItHasAStrip) {
  drives_.WriteFile('C', "SRC/a", "a");
  Show(g_fileWindow1, "SRC");
  // The operation is put together by hand and no worker runs, so the flags change through the key
  // and button presses alone. The test must also undo each step itself at the end.
  OperationState* state = AllocOperationState();
  ASSERT_NE(state, nullptr);
  state->sourceWindow = g_fileWindow1;
  SetOperationOf(g_fileWindow1, state);
  testing_support::MarkBusy(*g_fileWindow1, OP_COPY);
  QWidget* view = ContainerOf(g_fileWindow1)->CurrentView();
  view->setFocus();

  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_FALSE(state->control->PauseRequested()) << "no strip: nothing could continue the operation";

  // Loading the strip also enters it as the window's pauseWindow. From then on the same Esc key
  // that had no effect above asks for a pause.
  HWND strip = LoadPauseStrip(state);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(g_fileWindow1->pauseWindow, strip);
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_TRUE(state->control->PauseRequested());
  auto* abort = qobject_cast<QPushButton*>(WinWindowFromID(strip, DID_PAUSE_ABORT));
  EXPECT_TRUE(abort->isVisible());
  EXPECT_TRUE(abort->isDefault());
  EXPECT_TRUE(abort->hasFocus());
  // Abort withdraws the pause request and sets the cancel mark. Both matter: a worker that still
  // saw the pause would go on waiting instead of ending.
  abort->click();
  EXPECT_FALSE(state->control->PauseRequested());
  EXPECT_TRUE(state->control->Cancelled());
  EXPECT_FALSE(strip->isVisible());

  // The strip follows the window's size.
  g_fileWindow1->dialog->resize(g_fileWindow1->dialog->width() + 100, g_fileWindow1->dialog->height());
  // Abort has hidden the strip, yet it still exists and has to follow the resize. The two pixels
  // allow for halving odd widths.
  EXPECT_NEAR(strip->geometry().center().x(), g_fileWindow1->dialog->width() / 2, 2);

  // Torn down in the reverse order of the set-up: the strip first, then the busy mark and the
  // window's pointer, and the state last, so that the window at no time refers to freed memory.
  DestroyPauseStrip(g_fileWindow1);
  EXPECT_EQ(g_fileWindow1->pauseWindow, nullptr);
  testing_support::MarkBusy(*g_fileWindow1, OP_IDLE);
  SetOperationOf(g_fileWindow1, nullptr);
  FreeOperationState(state);
}

// The window is busy from its dialog's hold through its job, paused too, and free the moment the
// job's control is Finished; a start that fails (nothing selected) frees it at once.
TEST_F(WorkersTest, TheWindowIsBusyUntilItsJobHasFinished) {
  drives_.WriteFile('C', "SRC/a", "a");
  drives_.WriteFile('C', "SRC/b", "b");
  drives_.MakeDir('C', "DST");
  Show(g_fileWindow1, "SRC");
  // Each start needs a fresh state, and the hold on the window must come before the start, because
  // the test checks that the busy mark reaches from the hold to the end of the job.
  auto setUp = [] {
    OperationState* state = AllocOperationState();
    state->sourceWindow = g_fileWindow1;
    SetOperationOf(g_fileWindow1, state);
    g_fileWindow1->activity.Hold(OP_COPY, state->control);  // as the dialog does when it opens
    return state;
  };
  // A name that matches no record deselects every row, since Select chooses all rows when its list
  // is empty and otherwise the named ones. The start then has nothing to work on.
  Select(g_fileWindow1, {"none of them"});
  EXPECT_FALSE(StartWindowOperation(g_fileWindow1, OP_COPY, "C:\\DST", setUp()));
  EXPECT_EQ(BusyMark(*g_fileWindow1), OP_IDLE) << "a failed start frees the window";

  Select(g_fileWindow1);
  OperationState* state = setUp();
  // A shared reference of the test's own, so that the control can still be asked after the
  // finished operation has let go of its state.
  std::shared_ptr<JobControl> control = state->control;
  std::mutex mutex;
  std::vector<std::pair<JobState, USHORT>> seen;  // each state with the window's kind then
  // The listener notes the window's busy mark at the very moment of each state change. Polling
  // from outside could miss a short gap in which the window looked free. The lock allows the
  // changes to come from another thread than the one that reads the list.
  control->AddListener([&](JobState now) {
    std::lock_guard lock(mutex);
    seen.emplace_back(now, BusyMark(*g_fileWindow1));
  });
  // Asked for before the start, so that the job is sure to reach Paused. Two files of one byte
  // would otherwise be copied before the test could interrupt.
  control->Pause();
  ASSERT_TRUE(StartWindowOperation(g_fileWindow1, OP_COPY, "C:\\DST", state));
  ASSERT_TRUE(WaitUntil([&] { return control->State() == JobState::Paused; }));
  EXPECT_EQ(BusyMark(*g_fileWindow1), OP_COPY) << "busy while paused";
  control->Continue();
  ASSERT_TRUE(WaitUntil([&] { return !control->Busy(); }));
  EXPECT_EQ(BusyMark(*g_fileWindow1), OP_IDLE);
  std::lock_guard lock(mutex);
  ASSERT_GE(seen.size(), 4u);
  // Every state but the last must have found the window busy. Writing the bound as i + 1 keeps it
  // correct for an empty list too, where size minus one would wrap around.
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i].second, OP_COPY) << JobStateName(seen[i].first);
  // The window must already be free when the listeners hear of Finished, so that a listener can
  // start the next operation in it straight away.
  EXPECT_EQ(seen.back(), std::make_pair(JobState::Finished, USHORT(OP_IDLE)));
  EXPECT_TRUE(fs::exists(drives_.Native('C', "DST/b")));
}

// F7 and F8 reach a busy window at its pause strip: the pause button while it runs, Continue
// while it waits; a window without a strip showing takes the focus itself.
TEST_F(WorkersTest, FocusCommandsReachABusyWindowAtItsPauseStrip) {
  drives_.WriteFile('C', "SRC/a", "a");
  Show(g_fileWindow1, "SRC");
  OperationState* state = AllocOperationState();
  ASSERT_NE(state, nullptr);
  state->sourceWindow = g_fileWindow1;
  SetOperationOf(g_fileWindow1, state);
  testing_support::MarkBusy(*g_fileWindow1, OP_COPY);
  HWND strip = LoadPauseStrip(state);
  ASSERT_NE(strip, nullptr);
  auto button = [&](USHORT id) { return WinWindowFromID(strip, id); };
  // The focus is first parked on the drive list, so that a success cannot be left over from the
  // step before. The result is then awaited for up to a second, because the focus change may need
  // events to be handled.
  auto focusAfter = [](USHORT command, HWND expected) {
    WinSetFocus(HWND_DESKTOP, g_windows->driveList);
    EXPECT_TRUE(DispatchCommand(g_windows->client, command));
    return WaitUntil([&] { return QApplication::focusWidget() == expected; }, 1000);
  };
  EXPECT_TRUE(focusAfter(3130, button(DID_PAUSE_BUTTON))) << QApplication::focusWidget();
  // A pause swaps the strip's buttons, hiding the pause button and showing Abort and Continue. The
  // same command must therefore find a different target now.
  PauseOperation(g_fileWindow1);
  EXPECT_TRUE(focusAfter(3130, button(DID_PAUSE_CONTINUE))) << QApplication::focusWidget();
  EXPECT_TRUE(focusAfter(3132, FocusChild(g_fileWindow2->container))) << "the idle window itself";
  // Abort hides the strip, but the window is still marked busy and the strip not yet destroyed.
  // The command has to go by whether the strip is showing, not by whether it exists.
  qobject_cast<QPushButton*>(button(DID_PAUSE_ABORT))->click();
  EXPECT_TRUE(focusAfter(3130, FocusChild(g_fileWindow1->container))) << "an aborted strip is gone";

  DestroyPauseStrip(g_fileWindow1);
  testing_support::MarkBusy(*g_fileWindow1, OP_IDLE);
  SetOperationOf(g_fileWindow1, nullptr);
  FreeOperationState(state);
}

// --- copy ---

TEST_F(WorkersTest, CopyOntoExistingFilesAsksOnceAndOverwriteAllReplacesTheRest) {
  // The first target exists but is empty: it still counts as existing.
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) drives_.WriteFile('C', std::string("SRC/") + name, std::string("new ") + name);
  // A check that took a size of zero for a missing file would replace this one without asking, and
  // the first dialog would then name b.txt.
  drives_.WriteFile('C', "DST/a.txt", "");
  drives_.WriteFile('C', "DST/b.txt", "old b");
  drives_.WriteFile('C', "DST/c.txt", "old c");
  // With 1 an existing target brings up the question. The fixture starts each test with 0, which
  // replaces without asking.
  g_settings->copyOver = 1;
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DST");
  Select(g_fileWindow1);
  const auto before = Tree();
  // One answer for three existing targets. Were a second question to come, the empty queue would
  // answer Cancel, and both the dialog count and the summary would show it.
  answers_ = {DID_OVERWRITE_ALL};
  RunOperation(OP_COPY, g_fileWindow1, g_fileWindow2, DrivePath("DST"));

  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].id, DLG_FILE_ERROR);
  EXPECT_EQ(seen_[0].title, "File Copy Error");
  EXPECT_EQ(seen_[0].cause, " File exists in target directory.");
  EXPECT_EQ(seen_[0].filename, "C:\\SRC\\a.txt");
  EXPECT_EQ(seen_[0].defaultButton, DID_OVERWRITE_ALL);
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    EXPECT_EQ(ReadAll(Dir(std::string("DST/") + name)), std::string("new ") + name);
  // The counts are right-aligned to four places, hence the runs of spaces; a longer number such as
  // 65537 simply takes the room it needs.
  EXPECT_EQ(LastInfo(), "Copied    3 of    3 selected file(s)");
  // The source keeps its records, none selected; the other window shows the copies.
  EXPECT_EQ(Names(g_fileWindow1).size(), 3u);
  EXPECT_TRUE(SelectedNames(g_fileWindow1).empty());
  EXPECT_EQ(SelectedCount(g_fileWindow1), 0u);
  // The record of a.txt was listed with size 0. After the copy the file holds the 9 bytes of "new
  // a.txt", so a record that had not been refreshed would differ.
  EXPECT_EQ(ReadAll(Dir("DST/a.txt")).size(), g_fileWindow2->model->RecordAt(0)->size);
  EXPECT_EQ(g_fileWindow1->pauseWindow, nullptr);
  // Old target contents are gone by request; every source byte is still there.
  std::map<std::string, std::string> sources;
  // Only paths that begin with SRC are kept for the loss check. The old contents of b.txt and
  // c.txt in DST were replaced on purpose and would be reported as lost.
  for (const auto& [path, content] : before)
    if (path.rfind("SRC", 0) == 0) sources[path] = content;
  ExpectNothingLost(sources);
}

TEST_F(WorkersTest, CopyAnswersSkipOverwriteAndCancelPerFile) {
  struct Case {
    std::deque<USHORT> answers;
    // Cancel ends the run, so the third case shows two dialogs for three existing targets: c is
    // neither asked about nor copied.
    size_t dialogs;
    const char* summary;
    std::vector<std::string> replaced;  // targets holding the new content afterwards
  } cases[] = {
      {{DID_SKIP, DID_SKIP, DID_SKIP}, 3, "Copied    0 of    3 selected file(s)", {}},
      {{DID_OVERWRITE, DID_SKIP, DID_OVERWRITE}, 3, "Copied    2 of    3 selected file(s)", {"a", "c"}},
      {{DID_SKIP, DID_ERROR_CANCEL}, 2, "Copied    0 of    3 selected file(s)", {}},
  };
  g_settings->copyOver = 1;
  for (const Case& c : cases) {
    // Both sides are written again in each round, because the round before may have replaced
    // targets. Show then reads them afresh, which also gives every case the same start.
    WriteNewAndOld("SRC", "DST", {"a", "b", "c"});
    Show(g_fileWindow1, "SRC");
    Show(g_fileWindow2, "DST");
    Select(g_fileWindow1);
    seen_.clear();
    answers_ = c.answers;
    RunOperation(OP_COPY, g_fileWindow1, g_fileWindow2, DrivePath("DST"));
    EXPECT_EQ(seen_.size(), c.dialogs) << c.summary;
    EXPECT_EQ(LastInfo(), c.summary);
    for (const char* name : {"a", "b", "c"}) {
      // The expected content follows from the case's list: in the second case a and c hold "new a"
      // and "new c", while b keeps "old b".
      const bool replaced = std::find(c.replaced.begin(), c.replaced.end(), name) != c.replaced.end();
      EXPECT_EQ(ReadAll(Dir(std::string("DST/") + name)), std::string(replaced ? "new " : "old ") + name)
          << c.summary << " " << name;
    }
  }
}

TEST_F(WorkersTest, CopyOverOffReplacesSilentlyAndASecondRunDoesTheSame) {
  drives_.WriteFile('C', "SRC/a", "aaa");
  drives_.WriteFile('C', "SRC/b", "bbbb");
  drives_.WriteFile('C', "DST/a", "old");
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DST");
  // In the first run b is new and a exists; in the second both exist. The records are selected
  // anew each time, since a copied file's record is deselected.
  for (int run = 0; run < 2; ++run) {
    Select(g_fileWindow1);
    RunOperation(OP_COPY, g_fileWindow1, g_fileWindow2, DrivePath("DST"));
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(LastInfo(), "Copied    2 of    2 selected file(s)");
    EXPECT_EQ(ReadAll(Dir("DST/a")), "aaa");
    EXPECT_EQ(ReadAll(Dir("DST/b")), "bbbb");
    EXPECT_EQ(Names(g_fileWindow2), (std::vector<std::string>{"a", "b"}));
  }
  ExpectNothingLost(Tree());
}

// The other window takes the copied files' records without a re-read: it ends as a read of the
// directory would leave it, under a filter, with a replaced file and a selection of its own.
TEST_F(WorkersTest, CopyIntoTheOtherWindowEndsAsAReadWould) {
  drives_.WriteFile('C', "SRC/new.txt", "new file");
  drives_.WriteFile('C', "SRC/old.txt", "replacing content");
  drives_.WriteFile('C', "SRC/skip.dat", "not listed by the filter");
  drives_.WriteFile('C', "DST/old.txt", "old");
  drives_.WriteFile('C', "DST/keep.txt", "kept");
  struct timespec times[2] = {{1500000000, 0}, {1500000000, 0}};
  // Both times are set far in the past, so that a record carrying the moment of the copy where the
  // file has another time, or the reverse, differs clearly from what a read finds.
  ASSERT_EQ(utimensat(AT_FDCWD, Dir("SRC/old.txt").c_str(), times, 0), 0);
  // A read-only file gives the attribute text something to show, so that the comparison covers the
  // attributes as well.
  ASSERT_EQ(chmod(Dir("SRC/new.txt").c_str(), 0444), 0);
  // The filter must be set before the directories are shown. It keeps skip.dat out of the source
  // list, which is why the summary counts two files and not three.
  CopyText(g_globals->filterPattern, "*.txt");
  g_settings->copyOver = 0;
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DST");
  // The target window gets a selection of its own, and it includes old.txt, the file about to be
  // replaced. Its record must come through with the same emphasis that a read leaves.
  Select(g_fileWindow2, {"keep.txt", "old.txt"});
  Select(g_fileWindow1);
  RunOperation(OP_COPY, g_fileWindow1, g_fileWindow2, DrivePath("DST"));
  EXPECT_EQ(LastInfo(), "Copied    2 of    2 selected file(s)");

  // Flattens everything the window shows into text: per row the name, sizes, date, time,
  // attributes and emphasis bits, and at the end the totals line, the selection and the cursored
  // path. Two windows' worth can then be compared in one step, and a failure prints the differing
  // row.
  auto shown = [](const FileWindowData* window) {
    std::vector<std::string> rows;
    for (ULONG row = 0; row < window->model->Count(); ++row) {
      const FileRecord* r = window->model->RecordAt(row);
      rows.push_back(std::string(r->name) + " " + std::to_string(r->size) + " " + std::to_string(r->allocatedSize) +
                     " " + std::to_string(r->date.year) + "-" + std::to_string(r->date.month) + "-" +
                     std::to_string(r->date.day) + " " + std::to_string(r->time.hours) + ":" +
                     std::to_string(r->time.minutes) + " [" + window->model->AttributeTextOf(r) + "] " +
                     std::to_string(r->emphasis));
    }
    rows.push_back(TotalsOf(window) + " " + std::to_string(SelectedCount(window)) + " " +
                   std::to_string(SelectedBytes(window)) + " " + window->cursoredPath);
    return rows;
  };
  // Taken before the directory is read again. After the read below, the records the copy itself
  // had put in could no longer be seen.
  const std::vector<std::string> taken = shown(g_fileWindow2);
  EXPECT_EQ(Names(g_fileWindow2), (std::vector<std::string>{"keep.txt", "new.txt", "old.txt"}));
  ReadDirectory(g_fileWindow2);
  EXPECT_EQ(taken, shown(g_fileWindow2));
}

// One file copied under a new name: the window that shows the new file's directory shows it.
TEST_F(WorkersTest, CopyToANewNameShowsTheNewFileInTheOtherWindow) {
  drives_.WriteFile('C', "SRC/a", "aaa");
  drives_.MakeDir('C', "DST");
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DST");
  Select(g_fileWindow1);
  // DST\renamed does not exist, so the last part is the new file's name, while the second window
  // shows DST. The target text and the window's directory therefore differ and must still be
  // matched.
  RunOperation(OP_COPY, g_fileWindow1, g_fileWindow2, DrivePath("DST\\renamed"));
  EXPECT_EQ(LastInfo(), "Copied    1 of    1 selected file(s)");
  EXPECT_EQ(ReadAll(Dir("DST/renamed")), "aaa");
  EXPECT_EQ(Names(g_fileWindow2), (std::vector<std::string>{"renamed"}));
}

TEST_F(WorkersTest, CopyIntoAFullDiskLeavesNoPartFileAndSkipGoesOn) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "mounting a small file system needs root";
  drives_.MakeDir('C', "FULL");
  if (!MountTmpfs("FULL", "size=64k")) GTEST_SKIP() << "tmpfs cannot be mounted here";
  drives_.WriteFile('C', "SRC/1small", std::string(1000, '1'));
  // 300 * 1024 is 307,200 bytes, against the 65,536 of the mounted file system. The two small
  // files fit beside each other, so 2big alone fails, wherever it stands in the order.
  drives_.WriteFile('C', "SRC/2big", std::string(300 * 1024, '2'));
  drives_.WriteFile('C', "SRC/3small", std::string(1000, '3'));
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "FULL");
  Select(g_fileWindow1);
  const auto before = Tree();
  answers_ = {DID_SKIP};
  RunOperation(OP_COPY, g_fileWindow1, g_fileWindow2, DrivePath("FULL"));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].cause, " Disk full.");
  EXPECT_EQ(seen_[0].filename, "C:\\SRC\\2big");
  EXPECT_EQ(LastInfo(), "Copied    2 of    3 selected file(s)");
  // The listing lacks 2big altogether: what had been written of it before the space ran out must
  // be gone, which also leaves the room that 3small needs.
  EXPECT_EQ(Names(g_fileWindow2), (std::vector<std::string>{"1small", "3small"}));
  EXPECT_EQ(SelectedNames(g_fileWindow1), (std::vector<std::string>{"2big"})) << "the skipped file stays selected";
  ExpectNothingLost(before);

  // Cancel at the full disk: the file after it is not copied.
  fs::remove(Dir("FULL/1small"));
  // The copies are cleared away and the target shown again, so that the second run meets the same
  // empty disk and fails at the same file.
  fs::remove(Dir("FULL/3small"));
  Show(g_fileWindow2, "FULL");
  Select(g_fileWindow1);
  seen_.clear();
  answers_ = {DID_ERROR_CANCEL};
  RunOperation(OP_COPY, g_fileWindow1, g_fileWindow2, DrivePath("FULL"));
  EXPECT_EQ(seen_.size(), 1u);
  EXPECT_EQ(LastInfo(), "Copied    1 of    3 selected file(s)");
  EXPECT_EQ(Names(g_fileWindow2), (std::vector<std::string>{"1small"}));
  ExpectNothingLost(before);
}

// Enter on the error dialog: for an existing target it is O/W All, for any other cause it is Skip,
// and the run still asks before it replaces the next existing target.
TEST_F(WorkersTest, EnterOnAnyOtherCauseThanAnExistingTargetSkipsAndOverwritesNothing) {
  const bool root = testing_support::RunningAsRoot();
  struct Case {
    const char* name;
    const char* cause;
    bool needsRoot;
    // Makes the cause for one case. A false result leaves that case out, where mounts are not
    // allowed, while the others still run.
    std::function<bool(const std::string& src, const std::string& dst)> prepare;  // false: cannot here
  } cases[] = {
      {"vanished", " File not found.", false,
       [&](const std::string&, const std::string&) { return true; }},
      // A backslash in a Linux name would name another file in drive form.
      {"badname", " Not a valid file name.", false,
       [&](const std::string& src, const std::string&) {
         // One Linux name of three characters, a, backslash and b. It sorts before z, so the
         // failing file still comes first.
         fs::rename(Dir(src + "/a"), Dir(src + "/a\\b"));
         return true;
       }},
      {"samefile", " Source and target are the same file.", false,
       [&](const std::string& src, const std::string& dst) {
         // Two names for one file on the same file system. The target exists, yet the cause must
         // be the shared file and not the existing target, since Enter would then overwrite.
         fs::create_hard_link(Dir(src + "/a"), Dir(dst + "/a"));
         return true;
       }},
      {"full", " Disk full.", true,
       [&](const std::string& src, const std::string& dst) {
         drives_.WriteFile('C', src + "/a", std::string(300 * 1024, 'a'));
         // The mount covers the z written before, so another is written inside it for the second
         // question. The comma makes the expression true once the write is done.
         return MountTmpfs(dst, "size=64k") && (drives_.WriteFile('C', dst + "/z", "old z"), true);
       }},
      {"readonly", "Error code - 19", true,
       [&](const std::string&, const std::string& dst) { return MountReadOnly(dst); }},
  };
  g_settings->copyOver = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Passing over the case, instead of skipping the test, keeps the cases that need no root.
    if (c.needsRoot && !root) continue;
    const std::string src = std::string("SRC_") + c.name, dst = std::string("DST_") + c.name;
    drives_.WriteFile('C', src + "/a", "new a");
    drives_.WriteFile('C', src + "/z", "new z");
    drives_.WriteFile('C', dst + "/z", "old z");
    if (!c.prepare(src, dst)) continue;  // no mounts here
    Show(g_fileWindow1, src);
    Show(g_fileWindow2, dst);
    Select(g_fileWindow1);
    // Removed after Show and Select, unlike the other preparations: the record has to be listed
    // and selected while its file is already gone.
    if (std::string(c.name) == "vanished") fs::remove(Dir(src + "/a"));
    seen_.clear();
    // Enter answers for a and Skip for the existing z. Had Enter meant O/W All, z would be
    // replaced without a second dialog, which both the count and the content of z would show.
    answers_ = {kPressEnter, DID_SKIP};
    RunOperation(OP_COPY, g_fileWindow1, g_fileWindow2, DrivePath(dst));
    ASSERT_EQ(seen_.size(), 2u) << "the existing target after the error still asks";
    EXPECT_EQ(seen_[0].cause, c.cause);
    EXPECT_EQ(seen_[0].defaultButton, DID_SKIP);
    EXPECT_EQ(seen_[1].cause, " File exists in target directory.");
    EXPECT_EQ(seen_[1].defaultButton, DID_OVERWRITE_ALL);
    EXPECT_EQ(ReadAll(Dir(dst + "/z")), "old z") << "a user's file was replaced";
  }

  // The one cause Enter overwrites on: the rest of the run replaces without asking.
  WriteNewAndOld("SRC_exists", "DST_exists", {"a", "b"});
  Show(g_fileWindow1, "SRC_exists");
  Show(g_fileWindow2, "DST_exists");
  Select(g_fileWindow1);
  seen_.clear();
  // A single Enter for two existing targets: it presses the default O/W All for a, which then
  // covers b.
  answers_ = {kPressEnter};
  RunOperation(OP_COPY, g_fileWindow1, g_fileWindow2, DrivePath("DST_exists"));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(ReadAll(Dir("DST_exists/b")), "new b");
  EXPECT_EQ(LastInfo(), "Copied    2 of    2 selected file(s)");
}

// The source directory gone under the selection: one dialog, and Skip All passes the rest.
TEST_F(WorkersTest, SkipAllPassesEveryFurtherFileWithTheSameCause) {
  for (USHORT code : {OP_COPY, OP_MOVE, OP_DELETE}) {
    SCOPED_TRACE(code);
    // Each round starts from an empty source, because the round before leaves f5 behind in it.
    fs::remove_all(Dir("SRC"));
    for (int i = 0; i < 6; ++i) drives_.WriteFile('C', "SRC/f" + std::to_string(i), "x");
    drives_.MakeDir('C', "DST");
    drives_.WriteFile('C', "DST/f5", "old");
    g_settings->copyOver = 1;
    Show(g_fileWindow1, "SRC");
    Show(g_fileWindow2, "DST");
    Select(g_fileWindow1);
    // Five vanish with their directory; f5 is there again, in a new directory, and its target
    // exists: another cause, which still asks.
    fs::remove_all(Dir("SRC"));
    // Written after the directory was removed, so that f5 exists again under the record selected
    // earlier. The worker goes by the name and finds a file with another problem than f0 to f4.
    drives_.WriteFile('C', "SRC/f5", "x");
    FILESTATUS3 status{};
    status.attrFile = FILE_READONLY;
    if (code == OP_DELETE) DosSetPathInfo("C:\\SRC\\f5", FIL_STANDARD, &status, sizeof status, 0);
    // On for the delete round and off again for the other two, so that the read-only file is to be
    // removed outright and not put into the Trash.
    g_flags->forceDelete = code == OP_DELETE;
    seen_.clear();
    // The two dialogs use different ids for buttons of the same meaning, so both the Skip All and
    // the Skip answer depend on the operation.
    answers_ = {code == OP_DELETE ? DID_DELETE_SKIP_ALL : DID_SKIP_ALL,
                code == OP_DELETE ? DID_DELETE_SKIP : DID_SKIP};
    RunOperation(code, g_fileWindow1, g_fileWindow2, DrivePath("DST"));
    // Five files share the first cause, but f0 alone asks; f1 to f4 pass silently. Skip All is
    // tied to the cause, so f5 asks again. A skip that covered every cause would give one dialog
    // here.
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].cause, " File not found.");
    EXPECT_EQ(seen_[0].filename, "C:\\SRC\\f0");
    EXPECT_EQ(seen_[1].filename, "C:\\SRC\\f5");
    EXPECT_EQ(seen_[1].cause, code == OP_DELETE ? " File has 'Read Only' attribute." : " File exists in target directory.");
    EXPECT_EQ(ReadAll(Dir("DST/f5")), "old");
    // Gives the owner the write permission back that the delete round took away.
    fs::permissions(Dir("SRC/f5"), fs::perms::owner_all);
  }
}

// Names of 254 and 255 bytes: the full path is longer than a record's field, and Linux still
// takes it. Copy, move and delete handle them as any other file.
TEST_F(WorkersTest, NamesOf254And255BytesAreCopiedMovedAndDeleted) {
  // The longer name is 254 letters and the byte C3, which in UTF-8 opens a two-byte character that
  // does not follow. A detour through Unicode text would not bring the same bytes back, so the
  // name must travel as bytes.
  const std::string n254(254, 'a'), n255 = std::string(254, 'b') + "\xc3";  // 255 bytes, not UTF-8 at the end
  drives_.WriteFile('C', "SOURCE/" + n254, "two five four");
  drives_.WriteFile('C', "SOURCE/" + n255, "two five five");
  drives_.MakeDir('C', "COPIES");
  drives_.MakeDir('C', "MOVED");
  Show(g_fileWindow1, "SOURCE");
  Show(g_fileWindow2, "COPIES");
  ASSERT_EQ(Names(g_fileWindow1).size(), 2u);
  Select(g_fileWindow1);
  RunOperation(OP_COPY, g_fileWindow1, g_fileWindow2, DrivePath("COPIES"));
  EXPECT_TRUE(seen_.empty()) << (seen_.empty() ? "" : seen_[0].cause);
  EXPECT_EQ(LastInfo(), "Copied    2 of    2 selected file(s)");
  EXPECT_EQ(ReadAll(Dir("COPIES/" + n254)), "two five four");
  EXPECT_EQ(ReadAll(Dir("COPIES/" + n255)), "two five five");

  Show(g_fileWindow2, "MOVED");
  // Selected again, since the copy has deselected both records.
  Select(g_fileWindow1);
  RunOperation(OP_MOVE, g_fileWindow1, g_fileWindow2, DrivePath("MOVED"));
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(LastInfo(), "Moved    2 of    2 selected file(s)");
  EXPECT_EQ(ReadAll(Dir("MOVED/" + n255)), "two five five");
  EXPECT_TRUE(fs::is_empty(Dir("SOURCE")));

  g_flags->forceDelete = 1;
  Select(g_fileWindow2);
  // The roles are swapped: the second window is now the one worked on. StartOperation checks that
  // the other window handed in really is its opposite.
  RunOperation(OP_DELETE, g_fileWindow2, g_fileWindow1, DrivePath("SOURCE"));
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(LastInfo(), "Deleted    2 of    2 selected file(s)");
  EXPECT_TRUE(fs::is_empty(Dir("MOVED")));
}

// Counts of 65,536 and more: the summary counts every file, not the count modulo 65,536.
TEST_F(WorkersTest, CopyAndDeleteOfMoreThan65536FilesCountEveryOne) {
  // One more than 65,536, so a 16-bit counter would end at 1 and the summary would say so.
  constexpr int kFiles = 65537;
  drives_.MakeDir('C', "DST");
  // Hard links to a few files (a file system allows some tens of thousands of links each).
  std::string first;
  char name[32];
  for (int i = 0; i < kFiles; ++i) {
    // Six digits with leading zeros keep the names of equal length, so that their order as text is
    // also their order as numbers.
    std::snprintf(name, sizeof name, "f%06d", i);
    // A real file is written at 0, 30000 and 60000, and the rest are linked to the latest one,
    // which gives groups of 30,000, 30,000 and 5,537 names.
    if (i % 30000 == 0)
      first = drives_.WriteFile('C', std::string("SRC/") + name, "");
    else
      ASSERT_EQ(link(first.c_str(), (Dir("SRC") + "/" + name).c_str()), 0) << name;
  }
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DST");
  ASSERT_EQ(g_fileWindow1->fileCount, ULONG(kFiles));
  Select(g_fileWindow1);
  // Up to 15 minutes in place of the usual 30 seconds. The limit bounds the wait and does not slow
  // a fast run, which returns as soon as the window is idle.
  RunOperation(OP_COPY, g_fileWindow1, g_fileWindow2, DrivePath("DST"), 900000);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(LastInfo(), "Copied 65537 of 65537 selected file(s)");
  EXPECT_EQ(g_fileWindow2->fileCount, ULONG(kFiles));

  g_flags->forceDelete = 1;
  Select(g_fileWindow2);
  RunOperation(OP_DELETE, g_fileWindow2, g_fileWindow1, DrivePath("SRC"), 900000);
  EXPECT_EQ(LastInfo(), "Deleted 65537 of 65537 selected file(s)");
  EXPECT_TRUE(fs::is_empty(Dir("DST")));
  EXPECT_EQ(TotalsOf(g_fileWindow2), TotalsLine(0, 0));
}

TEST_F(WorkersTest, CopyIntoAReadOnlyDirectoryAndFromAVanishedSource) {
  drives_.WriteFile('C', "SRC/a", "a");
  drives_.WriteFile('C', "SRC/gone", "g");
  drives_.WriteFile('C', "SRC/z", "z");
  drives_.MakeDir('C', "DST");
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DST");
  Select(g_fileWindow1);
  fs::remove(Dir("SRC/gone"));
  answers_ = {DID_SKIP};
  RunOperation(OP_COPY, g_fileWindow1, g_fileWindow2, DrivePath("DST"));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].filename, "C:\\SRC\\gone");
  EXPECT_EQ(seen_[0].cause, " File not found.");
  // A skipped file counts among those selected but not among those copied.
  EXPECT_EQ(LastInfo(), "Copied    2 of    3 selected file(s)");
  EXPECT_EQ(Names(g_fileWindow2), (std::vector<std::string>{"a", "z"}));

  // The vanished source has been checked by now, so a skip at this point loses only the read-only
  // part.
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "a read-only bind mount needs root";
  drives_.MakeDir('C', "RO");
  if (!MountReadOnly("RO")) GTEST_SKIP() << "bind mounts are not allowed here";
  // Showing SRC again drops the record of the vanished file, which is why the second summary
  // speaks of two selected files.
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "RO");
  Select(g_fileWindow1);
  const auto before = Tree();
  seen_.clear();
  // Two single skips and not Skip All, so that the second file asks as well and its dialog can be
  // checked.
  answers_ = {DID_SKIP, DID_SKIP};
  RunOperation(OP_COPY, g_fileWindow1, g_fileWindow2, DrivePath("RO"));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].cause, "Error code - 19") << "the write-protected file system's own code";
  EXPECT_EQ(seen_[1].disabled, (std::vector<USHORT>{DID_OVERWRITE_ALL, DID_OVERWRITE})) << "nothing to overwrite";
  EXPECT_EQ(LastInfo(), "Copied    0 of    2 selected file(s)");
  EXPECT_TRUE(fs::is_empty(Dir("RO")));
  ExpectNothingLost(before);
}

TEST_F(WorkersTest, HardLinkedTargetIsTheSameFileAndALinkIsCopiedAsALink) {
  drives_.WriteFile('C', "SRC/same", "one file");
  drives_.WriteFile('C', "SRC/plain", "p");
  drives_.MakeDir('C', "DST");
  fs::create_hard_link(Dir("SRC/same"), Dir("DST/same"));
  // The link holds the relative text "plain". Once copied it points at the plain in its own new
  // directory, so copying the text is enough and the source path is not needed.
  fs::create_symlink("plain", Dir("SRC/link"));
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DST");
  Select(g_fileWindow1);
  const auto before = Tree();
  answers_ = {kPressEnter};
  RunOperation(OP_COPY, g_fileWindow1, g_fileWindow2, DrivePath("DST"));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].defaultButton, DID_SKIP);
  EXPECT_EQ(seen_[0].filename, "C:\\SRC\\same");
  EXPECT_EQ(seen_[0].cause, " Source and target are the same file.");
  EXPECT_EQ(LastInfo(), "Copied    2 of    3 selected file(s)");
  EXPECT_EQ(ReadAll(Dir("DST/same")), "one file");
  // Still two links to one file: neither name was removed and written anew. A copy that emptied
  // the target first would have destroyed the source with it.
  EXPECT_EQ(fs::hard_link_count(Dir("SRC/same")), 2u) << "the file is left as it was";
  ASSERT_TRUE(fs::is_symlink(Dir("DST/link")));
  // Compares the link's own text. Had the link been followed, DST would hold an ordinary file with
  // the content "p".
  EXPECT_EQ(fs::read_symlink(Dir("DST/link")), "plain");
  ExpectNothingLost(before);
}

// --- move ---

TEST_F(WorkersTest, MoveAcrossFileSystemsCopiesAndRemovesAndTheTotalsDrop) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "mounting a second file system needs root";
  drives_.MakeDir('C', "SHM");
  if (!MountTmpfs("SHM", "size=4m")) GTEST_SKIP() << "tmpfs cannot be mounted here";
  // Sizes of 100 to 500 bytes, each file filled with its own letter, so that both the totals and
  // the loss check can tell the files apart.
  for (int i = 0; i < 5; ++i) drives_.WriteFile('C', "SRC/f" + std::to_string(i), std::string(100 * (i + 1), 'a' + i));
  // A read-only source must still move across without a question, though its removal is a separate
  // step here: a rename cannot cross file systems.
  fs::permissions(Dir("SRC/f1"), fs::perms::owner_read | fs::perms::group_read);  // read-only source
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "SHM");
  Select(g_fileWindow1, {"f0", "f1", "f3"});
  const auto before = Tree();
  RunOperation(OP_MOVE, g_fileWindow1, g_fileWindow2, DrivePath("SHM"));
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(LastInfo(), "Moved    3 of    3 selected file(s)");
  EXPECT_EQ(Names(g_fileWindow1), (std::vector<std::string>{"f2", "f4"}));
  EXPECT_EQ(g_fileWindow1->fileCount, 2u);
  // f2 with 300 bytes and f4 with 500 are left, which makes 800 of the original 1,500.
  EXPECT_EQ(g_fileWindow1->totalBytes, 800u);
  EXPECT_EQ(TotalsOf(g_fileWindow1), TotalsLine(2, 800));
  // The literal beside the call of TotalsLine fixes the format itself; a change in that function
  // would otherwise alter both sides of the comparison alike.
  EXPECT_EQ(TotalsOf(g_fileWindow1), "   2  Files   -         800  Bytes");
  EXPECT_EQ(Names(g_fileWindow2), (std::vector<std::string>{"f0", "f1", "f3"}));
  for (const char* name : {"f0", "f1", "f3"}) EXPECT_FALSE(fs::exists(Dir(std::string("SRC/") + name)));
  EXPECT_TRUE(fs::is_empty(dataHome_)) << "a moved file never goes to the Trash";
  ExpectNothingLost(before);
  // The model's cursor and the window's current record are records still shown.
  EXPECT_TRUE(g_fileWindow1->model->IndexOf(g_fileWindow1->currentRecord).isValid());
}

TEST_F(WorkersTest, MoveWhoseSourceCannotBeRemovedKeepsTheRecordAndBothCopies) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "read-only bind and tmpfs mounts need root";
  drives_.WriteFile('C', "SRC/a", "keep a");
  drives_.WriteFile('C', "SRC/b", "keep b");
  drives_.MakeDir('C', "SHM");
  // SRC is made read-only after its files are written. The order of the two mounts does not
  // matter, but both are needed: writing to the target must work while removing the source fails.
  if (!MountTmpfs("SHM", "size=1m") || !MountReadOnly("SRC")) GTEST_SKIP() << "mounts are not allowed here";
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "SHM");
  Select(g_fileWindow1);
  const auto before = Tree();
  answers_ = {DID_SKIP, DID_ERROR_CANCEL};
  RunOperation(OP_MOVE, g_fileWindow1, g_fileWindow2, DrivePath("SHM"));
  ASSERT_EQ(seen_.size(), 2u) << "the next file asks";
  EXPECT_EQ(seen_[1].filename, "C:\\SRC\\b");
  EXPECT_EQ(seen_[0].title, "File Move Error");
  EXPECT_EQ(seen_[0].cause, "Error code - 19") << "the failed removal's cause";
  // File a did reach the target, yet it does not count as moved while its source is still there.
  EXPECT_EQ(LastInfo(), "Moved    0 of    2 selected file(s)");
  EXPECT_EQ(Names(g_fileWindow1), (std::vector<std::string>{"a", "b"}));
  // Two files of six bytes, "keep a" and "keep b", so the totals must stay at 12.
  EXPECT_EQ(TotalsOf(g_fileWindow1), TotalsLine(2, 12));
  EXPECT_EQ(ReadAll(Dir("SRC/a")), "keep a");
  EXPECT_EQ(ReadAll(Dir("SHM/a")), "keep a");
  ExpectNothingLost(before);
}

// --- delete ---

TEST_F(WorkersTest, DeleteGoesToTheTrashUnlessForced) {
  for (const char* name : {"a", "b", "c"}) drives_.WriteFile('C', std::string("SRC/") + name, name);
  drives_.MakeDir('C', "OTHER");
  // The detail view shows the records through its own column model, which must follow removals.
  SetFileWindowView(g_fileWindow1, CV_DETAIL | CA_DETAILSVIEWTITLES);
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "OTHER");
  Select(g_fileWindow1, {"a", "c"});
  const auto before = Tree();
  RunOperation(OP_DELETE, g_fileWindow1, g_fileWindow2, DrivePath("OTHER"));
  EXPECT_EQ(LastInfo(), "Deleted    2 of    2 selected file(s)");
  EXPECT_EQ(Names(g_fileWindow1), (std::vector<std::string>{"b"}));
  QAbstractItemView* view = ContainerOf(g_fileWindow1)->CurrentView();
  // Asks the view's own model, not the window's, because a removal must be passed on from one to
  // the other.
  ASSERT_EQ(view->model()->rowCount(), 1);
  EXPECT_EQ(view->model()->index(0, 0).data().toString(), "b");
  // Lets the view do its pending layout. The rectangles read next would otherwise still belong to
  // the old rows.
  QApplication::processEvents();
  const QRect first = view->visualRect(view->model()->index(0, 1));
  // A point one row height below the centre of the first row must hit nothing. With the model
  // already down to one row, a hit would mean that the view had kept its old layout.
  EXPECT_FALSE(view->indexAt(first.center() + QPoint(0, first.height())).isValid()) << "the view still shows the removed rows";
  EXPECT_EQ(TotalsOf(g_fileWindow1), "   1  Files   -           1  Bytes");
  // The fixture sets XDG_DATA_HOME to a directory on the temporary drive, so the user's own Trash
  // is not touched.
  EXPECT_EQ(ReadAll(dataHome_ + "/Trash/files/a"), "a");
  EXPECT_EQ(ReadAll(dataHome_ + "/Trash/files/c"), "c");
  // The deleted contents are found again in the Trash, which lies below the same drive and is
  // therefore part of the tree.
  ExpectNothingLost(before);

  g_flags->forceDelete = 1;
  Select(g_fileWindow1);
  RunOperation(OP_DELETE, g_fileWindow1, g_fileWindow2, DrivePath("OTHER"));
  EXPECT_EQ(LastInfo(), "Deleted    1 of    1 selected file(s)");
  EXPECT_TRUE(Names(g_fileWindow1).empty());
  EXPECT_FALSE(fs::exists(Dir("SRC/b")));
  EXPECT_FALSE(fs::exists(dataHome_ + "/Trash/files/b"));
  // The status panel no longer names the file that went last.
  for (USHORT id : {1040, 1044, 1048}) EXPECT_EQ(WinQueryWindowText(WinWindowFromID(g_windows->statusPanel, id)), "") << id;
}

TEST_F(WorkersTest, DeleteOfAReadOnlyFileAsksAndDelReadOnlyRemovesIt) {
  for (const char* name : {"a", "ro", "ro2"}) drives_.WriteFile('C', std::string("SRC/") + name, name);
  drives_.MakeDir('C', "OTHER");
  for (const char* name : {"ro", "ro2"}) {
    FILESTATUS3 status{};
    status.attrFile = FILE_READONLY;
    ASSERT_EQ(DosSetPathInfo((std::string("C:\\SRC\\") + name).c_str(), FIL_STANDARD, &status, sizeof status, 0), 0u);
  }
  g_flags->forceDelete = 1;
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "OTHER");
  Select(g_fileWindow1);
  // File a is deleted without a question, Del R/O removes ro and Skip keeps ro2, hence two of
  // three. Agreeing to one read-only file must not cover the next.
  answers_ = {DID_DELETE_READONLY, DID_DELETE_SKIP};
  RunOperation(OP_DELETE, g_fileWindow1, g_fileWindow2, DrivePath("OTHER"));
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].id, DLG_DELETE_ERROR);
  EXPECT_EQ(seen_[0].title, "File Delete Error");
  EXPECT_EQ(seen_[0].filename, "C:\\SRC\\ro");
  EXPECT_EQ(seen_[0].cause, " File has 'Read Only' attribute.");
  EXPECT_EQ(seen_[0].defaultButton, DID_DELETE_READONLY);
  EXPECT_EQ(LastInfo(), "Deleted    2 of    3 selected file(s)");
  EXPECT_EQ(Names(g_fileWindow1), (std::vector<std::string>{"ro2"}));
  EXPECT_TRUE(fs::exists(Dir("SRC/ro2")));
  EXPECT_FALSE(fs::exists(Dir("SRC/ro")));
}

// --- pause and abort ---

TEST_F(WorkersTest, PauseStopsAfterTheCurrentFileContinueGoesOnAbortEndsWithTheSummary) {
  for (int i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "SRC/f%03d", i);
    drives_.WriteFile('C', name, std::string(4096, static_cast<char>('a' + i % 26)));
  }
  drives_.MakeDir('C', "DST");
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DST");
  Select(g_fileWindow1);
  // Two files vanish, so that the worker stops at known places: the user presses Esc while the
  // error dialog shows; the skipped file does not count, so the pause comes after the next one.
  fs::remove(Dir("SRC/f005"));
  fs::remove(Dir("SRC/f050"));
  // Taken after the two removals, since f005 and f050 were lost by the test and not by the worker.
  const auto before = Tree();
  answers_ = {DID_SKIP, DID_SKIP};
  // Runs while the dialog is still open, before its button is pressed. The pause request is thus
  // in place before the worker goes on, and the stopping point does not depend on timing.
  onDialog_ = [] { PauseOperation(g_fileWindow1); };
  OperationState* state = StartOperation(OP_COPY, g_fileWindow1, g_fileWindow2, DrivePath("DST"));
  ASSERT_NE(state, nullptr);
  HWND strip = g_fileWindow1->pauseWindow;
  ASSERT_NE(strip, nullptr);
  auto button = [&](USHORT id) { return qobject_cast<QPushButton*>(WinWindowFromID(strip, id)); };
  EXPECT_EQ(button(DID_PAUSE_BUTTON)->text(), "Push/Esc to Pause");
  EXPECT_EQ(button(DID_PAUSE_ABORT)->text(), "Abort");
  EXPECT_EQ(button(DID_PAUSE_CONTINUE)->text(), "Continue");
  // Centred at the bottom of the file window.
  const QRect placed = strip->geometry();
  EXPECT_NEAR(placed.center().x(), g_fileWindow1->dialog->width() / 2, 2);
  // The bottom of a QRect is its last pixel row, one less than top plus height; the three pixels
  // take that in and leave a little for a border.
  EXPECT_GE(placed.bottom(), g_fileWindow1->dialog->height() - 3);
  // Counts every entry in the target directory, so a temporary file left there would raise the
  // number too.
  auto copied = [&] { return std::distance(fs::directory_iterator(Dir("DST")), fs::directory_iterator()); };

  ASSERT_TRUE(WaitUntil([&] { return seen_.size() == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return button(DID_PAUSE_ABORT)->isVisible(); }));
  EXPECT_TRUE(button(DID_PAUSE_CONTINUE)->isVisible());
  EXPECT_FALSE(button(DID_PAUSE_BUTTON)->isVisible());
  EXPECT_TRUE(button(DID_PAUSE_ABORT)->isDefault());
  // Time enough for a worker that had not really stopped to copy more files, which the count after
  // it would show.
  QTest::qWait(300);
  // f000 to f004 make five, f005 is skipped, and f006 is the sixth, after which the worker waits.
  EXPECT_EQ(copied(), 6) << "the worker waits after the file that follows the skipped one";

  button(DID_PAUSE_CONTINUE)->click();
  EXPECT_TRUE(button(DID_PAUSE_BUTTON)->isVisible());
  EXPECT_FALSE(button(DID_PAUSE_ABORT)->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return seen_.size() == 2 && button(DID_PAUSE_ABORT)->isVisible(); }));
  QTest::qWait(300);
  // f007 to f049 add 43 to the six, f050 is skipped, and f051 makes fifty.
  EXPECT_EQ(copied(), 50);
  // The strip's bar shows the count where the worker waits.
  auto* bar = qobject_cast<QProgressBar*>(WinWindowFromID(strip, DID_PAUSE_PROGRESS));
  ASSERT_NE(bar, nullptr);
  // The total stays at 200, with the vanished files included. Their records also stay selected, so
  // 150 remain and not 148.
  EXPECT_TRUE(WaitUntil([&] { return bar->text() == "50 / 200"; })) << bar->text().toStdString();
  // The window is up to date while the worker waits: the copied records are deselected.
  EXPECT_EQ(SelectedNames(g_fileWindow1).size(), 200u - 50u);
  button(DID_PAUSE_ABORT)->click();
  // The operation state must be gone as well as the busy mark, because the strip and the summary
  // are checked right after.
  ASSERT_TRUE(WaitUntil([&] { return BusyMark(*g_fileWindow1) == OP_IDLE && !OperationOf(g_fileWindow1); }));
  EXPECT_EQ(copied(), 50) << "nothing after the abort";
  EXPECT_EQ(LastInfo(), "Copied   50 of  200 selected file(s)");
  EXPECT_EQ(g_fileWindow1->pauseWindow, nullptr);
  EXPECT_EQ(Names(g_fileWindow2).size(), 50u);
  // f052 is the next file in line, the first that a worker going on after the abort would have
  // copied.
  EXPECT_FALSE(fs::exists(Dir("DST/f052")));
  ExpectNothingLost(before);
  for (const auto& [path, content] : before) EXPECT_EQ(ReadAll(Dir(path)), content) << path;
}

// The strip counts the files done; its bar moves by the bytes gone through, a skipped file's
// too, so that a large first file fills most of it.
TEST_F(WorkersTest, ThePauseStripsBarMovesByTheBytesGoneThrough) {
  // One file of 60,000 bytes and three of 20,000 make 120,000, so progress by bytes and progress
  // by files give clearly different figures.
  drives_.WriteFile('C', "SRC/a", std::string(60000, 'a'));
  for (const char* name : {"SRC/b", "SRC/c", "SRC/d"}) drives_.WriteFile('C', name, std::string(20000, 'x'));
  drives_.MakeDir('C', "DST");
  Show(g_fileWindow1, "SRC");
  Show(g_fileWindow2, "DST");
  Select(g_fileWindow1);
  fs::remove(Dir("SRC/b"));  // skipped; Esc while its question shows pauses after c
  answers_ = {DID_SKIP};
  onDialog_ = [] { PauseOperation(g_fileWindow1); };
  ASSERT_NE(StartOperation(OP_COPY, g_fileWindow1, g_fileWindow2, DrivePath("DST")), nullptr);
  HWND strip = g_fileWindow1->pauseWindow;
  ASSERT_NE(strip, nullptr);
  auto* bar = qobject_cast<QProgressBar*>(WinWindowFromID(strip, DID_PAUSE_PROGRESS));
  ASSERT_NE(bar, nullptr);
  auto* abort = qobject_cast<QPushButton*>(WinWindowFromID(strip, DID_PAUSE_ABORT));
  // Waits for both, as the buttons and the bar's text need not change in the same moment. The text
  // counts a and c; the skipped b is not among the files done.
  ASSERT_TRUE(WaitUntil([&] { return abort->isVisible() && bar->text() == "2 / 4"; })) << bar->text().toStdString();
  // 60,000 for a and 20,000 each for b and c are 100,000 of 120,000, about 83 percent. Counting
  // files would give 50, and leaving out the skipped one about 67.
  EXPECT_NEAR(100.0 * bar->value() / bar->maximum(), 100.0 * 100000 / 120000, 1) << "a, b and c of all four's bytes";
  abort->click();
  ASSERT_TRUE(WaitUntil([&] { return BusyMark(*g_fileWindow1) == OP_IDLE && !OperationOf(g_fileWindow1); }));
  EXPECT_EQ(LastInfo(), "Copied    2 of    4 selected file(s)");
}

}  // namespace
}  // namespace workers_test
