// The interactive message box 5300 and the Message History dialog 9000, as real windows.
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "core/dialog_frame.h"
#include "message_fixture.h"
#include "messages/help.h"
#include "messages/message_history.h"
#include "platform/fixed_text.h"
#include "platform/help_manager.h"

using testing_support::WaitUntil;

namespace {

// Skips hidden windows, so null means that no box is on the screen, even if a closed one still
// exists.
QWidget* OpenBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && WinQueryWindowUShortId(w) == 5300) return w;
  return nullptr;
}

// Acts on the box once it shows, from inside its modal loop.
void WhenBoxShows(std::function<void(QWidget*)> act) {
  // Call this before the call that opens the box, since that call blocks until the box is
  // answered. The lambda copies poll and act because this function returns before the first tick.
  // The timer belongs to qApp and keeps polling until a box shows.
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    if (QWidget* box = OpenBox()) {
      // Stopped before act runs, so that events processed inside act cannot start it a second
      // time. The timer is running its own timeout slot here, so it is released with deleteLater
      // instead of delete.
      poll->stop();
      poll->deleteLater();
      act(box);
    }
  });
  poll->start(10);
}

// Returns null when the id is absent or is not a push button. The tests use this to check that a
// button is missing.
QPushButton* Button(QWidget* dialog, USHORT id) {
  return qobject_cast<QPushButton*>(WinWindowFromID(dialog, id));
}

// Gives the dialogs a visible client window to centre on. The fixture owns it, and
// g_windows->client is only borrowed, so TearDown clears that pointer before the widget is
// deleted.
class MessageDialogs : public MessageFixture {
 protected:
  void SetUp() override {
    MessageFixture::SetUp();
    client_ = std::make_unique<QWidget>();
    client_->setGeometry(40, 150, 720, 500);  // inside the screen, where dialogs are kept
    client_->show();
    g_windows->client = client_.get();
  }
  void TearDown() override {
    g_windows->client = nullptr;
    client_.reset();
    MessageFixture::TearDown();
  }
  std::unique_ptr<QWidget> client_;
};

TEST_F(MessageDialogs, YesNoBoxWithAlarmAnswersTheButton) {
  // The box is inspected while it is open and its values are copied here, because the checks run
  // after ShowMessageBox has returned and the box has closed.
  struct Seen {
    QString title, text;
    bool yes = false, no = false, ok = false, enter = false;
    QRect yesRect;
    int boxHeight = 0;
    QPoint centre;
    std::vector<std::pair<ULONG, ULONG>> soundsWhileOpen;
  } seen;
  WhenBoxShows([&](QWidget* box) {
    seen.title = box->windowTitle();
    auto* text = qobject_cast<QLabel*>(WinWindowFromID(box, 5340));
    if (text) seen.text = text->text();
    seen.yes = Button(box, 6);
    seen.no = Button(box, 7);
    seen.ok = Button(box, 1);
    seen.enter = Button(box, 9);
    if (seen.yes) seen.yesRect = Button(box, 6)->geometry();
    seen.boxHeight = box->height();
    seen.centre = box->geometry().center();
    // Taken before the button is clicked, so a tone found here sounded no later than the moment
    // the box was showing.
    seen.soundsWhileOpen = Tones();
    // This click ends the modal loop and has to come last. Without an answer ShowMessageBox would
    // not return.
    QTest::mouseClick(Button(box, 6), Qt::LeftButton);
  });
  EXPECT_EQ(ShowMessageBox(7026, BOX_YESNO, true), MBID_YES);
  EXPECT_EQ(seen.soundsWhileOpen, (std::vector<std::pair<ULONG, ULONG>>{{0xA1A0 + WA_ERROR, 0}}))
      << "the alarm sounds before the box";
  EXPECT_EQ(seen.title, "Corvalin Interactive Message");
  EXPECT_EQ(seen.text, "Delete all Corvalin entries from OS2.INI?");
  EXPECT_TRUE(seen.yes && seen.no);
  EXPECT_FALSE(seen.ok || seen.enter);
  // (110, 26) from the lower left corner, 57 x 24.
  EXPECT_EQ(seen.yesRect, QRect(110, seen.boxHeight - 26 - 24, 57, 24));
  // Integer halving can put the centre one pixel off on each axis, hence the allowance of 2 in
  // total.
  EXPECT_LE((seen.centre - client_->geometry().center()).manhattanLength(), 2);
  EXPECT_STREQ(g_globals->boxText, "Delete all Corvalin entries from OS2.INI?");
  EXPECT_EQ(g_globals->boxStyle, BOX_YESNO);
  EXPECT_EQ(OpenBox(), nullptr);
}

TEST_F(MessageDialogs, EachStyleHasItsButtonsAndEscAnswersTwo) {
  // Esc gives MBID_CANCEL in the three styles tried with it, although none of these boxes has a
  // cancel button.
  struct Case {
    USHORT style;
    std::vector<USHORT> buttons;
    int press;  // a button id, or 0 for Esc
    USHORT result;
  } cases[] = {
      {BOX_YESNO, {6, 7}, 7, MBID_NO},   {BOX_YESNO, {6, 7}, 0, MBID_CANCEL},
      {BOX_OK, {1}, 1, MBID_OK},         {BOX_OK, {1}, 0, MBID_CANCEL},
      {BOX_ERROR, {9}, 9, MBID_ENTER},   {BOX_WARNING, {9}, 0, MBID_CANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " press " << c.press);
    std::vector<USHORT> found;
    bool defaultButton = false;
    WhenBoxShows([&](QWidget* box) {
      // The ids are tried in ascending order, which is the order of the expected lists, so the two
      // vectors can be compared directly. An extra button from this set fails the check just as a
      // missing one does.
      for (USHORT id : {1, 6, 7, 9})
        if (QPushButton* b = Button(box, id)) {
          found.push_back(id);
          defaultButton |= b->isDefault();
        }
      if (c.press)
        QTest::mouseClick(Button(box, static_cast<USHORT>(c.press)), Qt::LeftButton);
      else
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // Clears the tones left by the previous case, so that the last check covers this box alone.
    ClearSounds();
    EXPECT_EQ(ShowMessageBox(7088, c.style, false), c.result);
    EXPECT_EQ(found, c.buttons);
    if (c.style != BOX_YESNO) {
      EXPECT_TRUE(defaultButton) << "Ok and Enter are the default button";
    }
    EXPECT_TRUE(Tones().empty()) << "no alarm asked";
  }
}

TEST_F(MessageDialogs, BoxBreaksTheTextAtCrLf) {
  QString text;
  WhenBoxShows([&](QWidget* box) {
    text = qobject_cast<QLabel*>(WinWindowFromID(box, 5340))->text();
    QTest::keyClick(box, Qt::Key_Escape);
  });
  ShowMessageBox(7088, BOX_YESNO, false);
  // The line break reaches the label as a single line feed, with no carriage return left in the
  // text.
  EXPECT_EQ(text, "Directory contains files!\nDelete all files in directory?");
}

TEST_F(MessageDialogs, MissingMessageAlarmsAndShowsNoBox) {
  bool boxSeen = false;
  // WhenBoxShows would not do here: with no box its timer would live on after the test and still
  // refer to boxSeen. This timer ends with the test body.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QWidget* box = OpenBox()) {
      boxSeen = true;
      // Closes an unexpected box, so that the test fails instead of hanging in the modal loop.
      QTest::keyClick(box, Qt::Key_Escape);
    }
  });
  watch.start(5);
  EXPECT_EQ(ShowMessageBox(7001, BOX_YESNO, false), MBID_ERROR);
  // Leaves the 5 ms timer time for several ticks, so a box that opens late is noticed too.
  QTest::qWait(30);
  EXPECT_FALSE(boxSeen);
  // The alarm sounds although the call passed false for it.
  EXPECT_EQ(Tones(), (std::vector<std::pair<ULONG, ULONG>>{{0xA1A0 + WA_ERROR, 0}}));
}

TEST_F(MessageDialogs, WorkerWaitsForTheBoxOnTheGuiThread) {
  // The value -1 marks that no answer has come yet; the wait below ends when it changes.
  std::atomic<int> result{-1};
  int resultWhileOpen = 0;
  // The box runs its modal loop inside the GUI thread's event processing below.
  WhenBoxShows([&](QWidget* box) {
    resultWhileOpen = result.load();
    QTest::mouseClick(Button(box, 6), Qt::LeftButton);
  });
  std::thread worker([&] { result = ShowMessageBox(7089, BOX_YESNO, false); });
  // The wait has to process events, because the box opens and runs on this thread. Calling join at
  // once would block the GUI thread while the worker waits for a box that could not appear.
  EXPECT_TRUE(WaitUntil([&] { return result.load() != -1; }));
  worker.join();
  EXPECT_EQ(resultWhileOpen, -1) << "the worker waits while the box is open";
  EXPECT_EQ(result.load(), MBID_YES);
}

// Adds a real help instance to the client window, so that Help and F1 in the dialog can be checked
// by the panel number that is really shown.
class HistoryDialog : public MessageDialogs {
 protected:
  void SetUp() override {
    MessageDialogs::SetUp();
    // The real help window, with the library built beside the test.
    g_windows->frame = client_.get();
    CopyText(g_globals->installDirectory, QCoreApplication::applicationDirPath().toStdString());
    ASSERT_TRUE(InitHelp(*g_globals));
  }
  void TearDown() override {
    // Help is destroyed while the client window, which also serves as the frame, still exists. The
    // base TearDown deletes that window.
    DestroyHelp();
    g_windows->frame = nullptr;
    MessageDialogs::TearDown();
  }
  static USHORT ShownPanel() { return WinQueryHelpPanel(static_cast<HWND>(g_windows->helpInstance)); }
  // Gives an empty vector when the dialog has no list 9002. That differs from an empty history,
  // which is ten empty rows.
  static std::vector<std::string> Rows(QWidget* dialog) {
    auto* list = qobject_cast<QListWidget*>(WinWindowFromID(dialog, 9002));
    std::vector<std::string> rows;
    if (!list) return rows;
    for (int i = 0; i < list->count(); ++i) rows.push_back(list->item(i)->text().toStdString());
    return rows;
  }
  // The list has ten rows whatever the history holds, so resize pads with empty strings. Two
  // reports become those two followed by eight empty rows.
  static std::vector<std::string> Expect(std::vector<std::string> newestFirst) {
    newestFirst.resize(10);
    return newestFirst;
  }
};

TEST_F(HistoryDialog, ShowsTheChosenHistoryAndSwitchesOnTheRadios) {
  ReportInfoText("info one");
  ReportInfoText("info two");
  ReportWarningText("warning one");
  ReportErrorText("error one", false, 1);
  ReportErrorText("error two", false, 1);
  ReportErrorText("error three", false, 1);

  // The dialog is not modal, so the call returns while it is still open. QPointer turns null if
  // the dialog is destroyed, which a plain pointer would not show.
  QPointer<QWidget> dialog = ShowMessageHistory();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(WinQueryWindowUShortId(dialog), 9000);
  EXPECT_EQ(dialog->windowTitle(), "Corvalin Message History");
  EXPECT_LE((dialog->geometry().center() - client_->geometry().center()).manhattanLength(), 2);

  auto* info = qobject_cast<QRadioButton*>(WinWindowFromID(dialog, 9008));
  auto* warning = qobject_cast<QRadioButton*>(WinWindowFromID(dialog, 9010));
  auto* error = qobject_cast<QRadioButton*>(WinWindowFromID(dialog, 9012));
  ASSERT_TRUE(info && warning && error);
  EXPECT_EQ(info->text(), "Info (Silent)");
  EXPECT_EQ(warning->text(), "Warning (Beep)");
  EXPECT_EQ(error->text(), "Error (Ring)");
  EXPECT_TRUE(info->isChecked());
  EXPECT_EQ(Rows(dialog), Expect({"info two", "info one"}));

  QTest::mouseClick(error, Qt::LeftButton);
  EXPECT_EQ(Rows(dialog), Expect({"error three", "error two", "error one"}));
  QTest::mouseClick(warning, Qt::LeftButton);
  EXPECT_EQ(Rows(dialog), Expect({"warning one"}));
  // A report while the dialog is open shows at the next switch.
  ReportInfoText("info three");
  QTest::mouseClick(info, Qt::LeftButton);
  EXPECT_EQ(Rows(dialog), Expect({"info three", "info two", "info one"}));

  QStringList groups;
  for (auto* g : dialog->findChildren<QGroupBox*>()) groups << g->title();
  // Sorted because the order in which findChildren returns the boxes is not part of the check.
  groups.sort();
  EXPECT_EQ(groups, (QStringList{"Select Message Type", "Selected Messages"}));
  delete dialog.data();
}

TEST_F(HistoryDialog, HelpAsksForPanel14250AndCancelEscAndCloseDismiss) {
  auto* fileWindow = new QWidget(client_.get());
  auto* elsewhere = new QWidget(client_.get());
  fileWindow->setFocusPolicy(Qt::StrongFocus);
  elsewhere->setFocusPolicy(Qt::StrongFocus);
  fileWindow->show();
  elsewhere->show();
  g_windows->activeFileWindow = fileWindow;
  g_flags->appActive = 1;

  enum Way { CancelButton, Escape, CloseWindow };
  for (Way way : {CancelButton, Escape, CloseWindow}) {
    SCOPED_TRACE(way);
    if (QWidget* helpWindow = WinQueryHelpWindow(static_cast<HWND>(g_windows->helpInstance))) helpWindow->hide();
    // Focus starts on another widget, so that finding it on fileWindow later proves that closing
    // the dialog moved it.
    elsewhere->setFocus();
    QPointer<QWidget> dialog = ShowMessageHistory();
    ASSERT_TRUE(dialog);
    QApplication::setActiveWindow(dialog);
    auto* cancel = Button(dialog, 9004);
    auto* help = Button(dialog, 9006);
    ASSERT_TRUE(cancel && help);
    EXPECT_EQ(cancel->text(), "&Cancel");
    EXPECT_EQ(help->text(), "&Help");

    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(ShownPanel(), 14250);
    WinQueryHelpWindow(static_cast<HWND>(g_windows->helpInstance))->hide();
    QApplication::setActiveWindow(dialog);
    QTest::keyClick(dialog, Qt::Key_F1);
    EXPECT_EQ(ShownPanel(), 14250);
    QApplication::setActiveWindow(dialog);
    EXPECT_TRUE(dialog->isVisible()) << "help leaves the dialog open";

    if (way == CancelButton)
      QTest::mouseClick(cancel, Qt::LeftButton);
    else if (way == Escape)
      QTest::keyClick(dialog, Qt::Key_Escape);
    else
      dialog->close();
    // A dialog released with deleteLater stays alive until its deferred delete event is handled.
    // Sending these events now lets the null check follow at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "the dialog is destroyed";
    // Asks the client window for its own focus child, which Qt remembers even while another window
    // is active.
    EXPECT_EQ(client_->focusWidget(), fileWindow) << "focus returns to the active file window";
    elsewhere->setFocus();
  }
  // fileWindow is deleted with client_, so the global pointer must not outlive this test.
  g_windows->activeFileWindow = nullptr;
}

TEST_F(HistoryDialog, DialogFrameOffersMoveSizeCloseAndTheProgramIcon) {
  QPixmap art(16, 16);
  art.fill(Qt::red);
  const QIcon previous = QApplication::windowIcon();
  QApplication::setWindowIcon(QIcon(art));

  QPointer<QWidget> dialog = ShowMessageHistory();
  ASSERT_TRUE(dialog);
  const Qt::WindowFlags flags = dialog->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
  // A dialog of fixed size would have equal minimum and maximum sizes.
  EXPECT_NE(dialog->minimumSize(), dialog->maximumSize()) << "the dialog can be sized";
  // QIcon has no equality operator, but copies of one icon share the same cache key.
  EXPECT_EQ(dialog->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
  delete dialog.data();

  // A dialog already showing keeps showing.
  QDialog other;
  other.setWindowFlags(other.windowFlags() | Qt::WindowMinMaxButtonsHint);
  other.show();
  // Changing the window flags hides a widget that is already showing in Qt, so the dialog has to
  // be shown again after the change for the next check to hold.
  SetupDialogFrame(&other);
  EXPECT_TRUE(other.isVisible());
  EXPECT_FALSE(other.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(other.windowFlags() & Qt::WindowCloseButtonHint);
  // The window icon belongs to the whole application and would otherwise carry over into later
  // tests.
  QApplication::setWindowIcon(previous);
}

}  // namespace
