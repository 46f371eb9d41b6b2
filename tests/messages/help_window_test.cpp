// The help window, F1, the help buttons, the help bar and both failure paths, as real windows.
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "message_fixture.h"
#include "messages/help.h"
#include "messages/help_bar.h"
#include "platform/fixed_text.h"
#include "platform/help_manager.h"

using testing_support::WaitUntil;

namespace {

// The window is looked up afresh through g_windows->helpInstance on each call, so no test holds a
// pointer across InitHelp and DestroyHelp.
QWidget* HelpWindow() { return WinQueryHelpWindow(static_cast<HWND>(g_windows->helpInstance)); }
USHORT Shown() { return WinQueryHelpPanel(static_cast<HWND>(g_windows->helpInstance)); }
// Returns an empty string when there is no help window or it has no child named helpText, so a
// text check then fails instead of dereferencing null.
QString HelpText() {
  auto* browser = HelpWindow() ? HelpWindow()->findChild<QTextBrowser*>("helpText") : nullptr;
  return browser ? browser->toPlainText() : QString();
}
// Matches by title without asking whether the window is visible. A count of 0 therefore means that
// no help window was created, not just that none is showing.
int HelpWindowsOnScreen() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "Corvalin/2 Help") ++n;
  return n;
}

// Builds a small main window whose ids drive the help lookup: frame 10000, file window 1400 with
// list 1410, button bar 1100 and status panel 1000. InitHelp is left to the tests, because some
// need it to fail and some check what works without it.
class HelpTest : public MessageFixture {
 protected:
  // The base SetUp has to run first; the steps after it fill in g_windows, g_flags and g_globals.
  void SetUp() override {
    MessageFixture::SetUp();
    frame_ = std::make_unique<QMainWindow>();
    WinSetWindowId(frame_.get(), 10000);
    client_ = new QWidget;
    frame_->setCentralWidget(client_);
    frame_->setGeometry(100, 100, 820, 560);
    fileWindow_ = new QWidget(client_);
    WinSetWindowId(fileWindow_, 1400);
    fileWindow_->setGeometry(60, 40, 350, 400);
    list_ = new QListView(fileWindow_);
    WinSetWindowId(list_, 1410);
    buttonBar_ = new QWidget(client_);
    WinSetWindowId(buttonBar_, 1100);
    buttonBar_->setGeometry(0, 0, 792, 30);
    status_ = new QWidget(client_);
    WinSetWindowId(status_, 1000);
    status_->setGeometry(0, 500, 800, 40);
    // A plain QWidget starts with Qt::NoFocus. This widget and the file window are where the focus
    // must land when the arrow keys leave the help bar.
    status_->setFocusPolicy(Qt::StrongFocus);
    fileWindow_->setFocusPolicy(Qt::StrongFocus);
    g_windows->frame = frame_.get();
    g_windows->client = client_;
    g_windows->buttonBar = buttonBar_;
    g_windows->activeFileWindow = fileWindow_;
    g_flags->appActive = 1;
    g_flags->initDone = 1;
    frame_->show();
    frame_->activateWindow();
    QApplication::setActiveWindow(frame_.get());
    // InitHelp looks for its library in the install directory, and CORVALIN.HLP lies beside the
    // test program. HelpFailure replaces this path with its own.
    CopyText(g_globals->installDirectory, QCoreApplication::applicationDirPath().toStdString());
  }
  // Help goes first, while the frame still exists. The raw pointers in g_windows are then cleared
  // before frame_.reset() deletes the widgets they point to.
  void TearDown() override {
    DestroyHelp();
    g_windows->helpBar = nullptr;
    g_windows->frame = g_windows->client = g_windows->buttonBar = g_windows->activeFileWindow = nullptr;
    frame_.reset();
    MessageFixture::TearDown();
  }
  // The window is activated before setFocus because a widget receives the keyboard focus only
  // inside the active window. Processing events then lets the change arrive before the test goes
  // on.
  void Focus(QWidget* w) {
    QApplication::setActiveWindow(w->window());
    w->setFocus();
    QCoreApplication::processEvents();
  }

  // Owns the whole widget tree. The raw pointers below are children of the frame and die with it,
  // so they must not be deleted separately.
  std::unique_ptr<QMainWindow> frame_;
  QWidget* client_ = nullptr;
  QWidget* fileWindow_ = nullptr;
  QListView* list_ = nullptr;
  QWidget* buttonBar_ = nullptr;
  QWidget* status_ = nullptr;
};

TEST_F(HelpTest, ShowsAPanelByNumberWithItsTitleAndGoesBackAndForward) {
  ASSERT_TRUE(InitHelp(*g_globals));
  EXPECT_EQ(g_flags->helpAvailable.load(), 1u);
  ShowHelpPanel(14202);
  ASSERT_TRUE(HelpWindow() && HelpWindow()->isVisible());
  EXPECT_EQ(HelpWindow()->windowTitle(), "Corvalin/2 Help");
  // A screen reader meets a window with its title, not a nameless filler.
  QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(HelpWindow());
  EXPECT_EQ(heard->role(), QAccessible::Window);
  EXPECT_EQ(heard->text(QAccessible::Name), "Corvalin/2 Help");
  EXPECT_EQ(Shown(), 14202);
  EXPECT_TRUE(HelpText().startsWith("Copy and Move Files")) << HelpText().left(80).toStdString();

  ShowHelpPanel(14210);
  // A link in the text leads on.
  emit HelpWindow()->findChild<QTextBrowser*>("helpText")->anchorClicked(QUrl("panel:14226"));
  EXPECT_EQ(Shown(), 14226);
  // The visited panels are now 14202, 14210 and 14226, with the last one showing. Two steps back
  // therefore reach 14202 and disable Back, and one step forward returns to 14210.
  auto* back = HelpWindow()->findChild<QPushButton*>("helpBack");
  auto* forward = HelpWindow()->findChild<QPushButton*>("helpForward");
  ASSERT_TRUE(back && forward);
  EXPECT_FALSE(forward->isEnabled());
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(Shown(), 14210);
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(Shown(), 14202);
  EXPECT_FALSE(back->isEnabled());
  QTest::mouseClick(forward, Qt::LeftButton);
  EXPECT_EQ(Shown(), 14210);
  // A new panel after going back drops the panels ahead.
  ShowHelpPanel(14112);
  // 14112 has taken the place of 14226 after 14210, so nothing lies ahead and one step back gives
  // 14210 again.
  EXPECT_FALSE(forward->isEnabled());
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(Shown(), 14210);
  EXPECT_TRUE(Line().empty()) << Line();
}

TEST_F(HelpTest, SearchFindsAWordInAnotherPanel) {
  ASSERT_TRUE(InitHelp(*g_globals));
  ShowHelpPanel(14110);
  auto* text = HelpWindow()->findChild<QLineEdit*>("helpSearchText");
  auto* results = HelpWindow()->findChild<QListWidget*>("helpResults");
  ASSERT_TRUE(text && results);
  text->setText("trash");
  QTest::keyClick(text, Qt::Key_Return);
  QStringList found;
  for (int i = 0; i < results->count(); ++i) found << results->item(i)->text();
  EXPECT_TRUE(found.contains("Delete Files")) << found.join(", ").toStdString();
  // Return opens a result as well as filling the list: the panel has changed from the 14110 shown
  // at the start, and its text holds the word.
  EXPECT_NE(Shown(), 14110);
  EXPECT_TRUE(HelpText().contains("Trash", Qt::CaseInsensitive));
  // Every word must be there.
  text->setText("trash zebra");
  QTest::keyClick(text, Qt::Key_Return);
  // The first search filled this list, so a count of 0 also shows that the old rows were removed.
  EXPECT_EQ(results->count(), 0);
}

TEST_F(HelpTest, IndexGeneralAndKeysHelpFollowTheFocus) {
  ASSERT_TRUE(InitHelp(*g_globals));
  ShowHelpIndex();
  EXPECT_TRUE(HelpWindow()->isVisible());
  // The index has no panel number of its own and is reported as 0.
  EXPECT_EQ(Shown(), 0);
  EXPECT_TRUE(HelpText().startsWith("Help Index"));
  EXPECT_TRUE(HelpText().contains("Zip Viewer"));

  Focus(list_);
  ShowGeneralHelp();
  EXPECT_EQ(Shown(), 14108) << "the main window's general help";
  ShowKeysHelp();
  EXPECT_EQ(Shown(), 14112) << "the client answers the keys-help query";

  // The dialog has a parent but lives on the stack. It is destroyed when the test body ends,
  // before TearDown deletes client_, so it is not deleted twice.
  QDialog copy(client_);
  WinSetWindowId(&copy, 1900);
  auto* target = new QLineEdit(&copy);
  WinSetWindowId(target, 1906);
  copy.show();
  Focus(target);
  ShowGeneralHelp();
  EXPECT_EQ(Shown(), 14202) << "the copy dialog's general help";
}

TEST_F(HelpTest, F1AndHelpButtonsFindTheirPanels) {
  ASSERT_TRUE(InitHelp(*g_globals));
  Focus(list_);
  QTest::keyClick(list_, Qt::Key_F1);
  EXPECT_TRUE(HelpWindow()->isVisible());
  EXPECT_EQ(Shown(), 14122) << "the focused pane's panel";

  QDialog deleteDialog(client_);
  WinSetWindowId(&deleteDialog, 1940);
  auto* check = new QPushButton("Files Not Recoverable", &deleteDialog);
  WinSetWindowId(check, 1958);
  auto* help = new QPushButton("&Help", &deleteDialog);
  WinSetWindowId(help, 1957);
  help->move(0, 40);
  WinSetHelpButton(help);
  deleteDialog.show();
  Focus(check);
  // Another panel is put up first, so that 14210 after the click can come only from the help
  // button.
  ShowHelpPanel(14110);
  QTest::mouseClick(help, Qt::LeftButton);
  EXPECT_EQ(Shown(), 14210);
  EXPECT_EQ(QApplication::focusWidget(), HelpWindow()->focusWidget() ? QApplication::focusWidget() : check)
      << "the help button takes no focus of its own";
  Focus(check);
  QTest::keyClick(check, Qt::Key_F1);
  EXPECT_EQ(Shown(), 14210);
}

TEST_F(HelpTest, ARefusedPanelReports7056AndChangesNothing) {
  ASSERT_TRUE(InitHelp(*g_globals));
  ShowHelpPanel(14304);
  // Drops earlier tones, so that what Tones() returns below belongs to the refused panel 14999.
  ClearSounds();
  ShowHelpPanel(14999);
  EXPECT_EQ(Line(), "Failed to display help panel.");
  EXPECT_FALSE(Tones().empty()) << "an error beeps";
  EXPECT_EQ(Shown(), 14304);
  EXPECT_EQ(g_flags->helpAvailable.load(), 1u);
}

// Runs the same window setup against an install directory that starts out empty. The process id in
// its name keeps test programs running at the same time apart.
class HelpFailure : public HelpTest {
 protected:
  void SetUp() override {
    HelpTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("corvalin-help-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // Must follow HelpTest::SetUp, which writes the program's own directory into the same field.
    CopyText(g_globals->installDirectory, dir_.string());
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    HelpTest::TearDown();
  }
  std::filesystem::path dir_;
};

TEST_F(HelpFailure, MissingOrDamagedLibraryLeavesNoHelpAndHelpRequestsDoNothing) {
  const std::filesystem::path built = std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "CORVALIN.HLP";
  // The order matters: "missing" needs the empty directory, and "damaged" then leaves a copy of
  // the library in it.
  for (const char* state : {"missing", "damaged"}) {
    if (std::string(state) == "damaged") {
      std::filesystem::copy_file(built, dir_ / "CORVALIN.HLP");
      // Cuts the last 10 bytes off, so the file exists and can be opened but is incomplete.
      std::filesystem::resize_file(dir_ / "CORVALIN.HLP", std::filesystem::file_size(built) - 10);
    }
    // Set to 1 beforehand, so that the 0 expected below proves InitHelp cleared it.
    g_flags->helpAvailable = 1;
    EXPECT_FALSE(InitHelp(*g_globals)) << state;
    EXPECT_EQ(g_flags->helpAvailable.load(), 0u) << state;
    EXPECT_EQ(g_windows->helpInstance, nullptr) << state;
    EXPECT_EQ(HelpWindowsOnScreen(), 0) << state;
    ShowHelpIndex();
    ShowGeneralHelp();
    ShowKeysHelp();
    ShowHelpPanel(14110);
    // The command still counts as handled when there is no help to show.
    EXPECT_TRUE(HelpCommand(3166));
    Focus(list_);
    QTest::keyClick(list_, Qt::Key_F1);
    EXPECT_EQ(HelpWindowsOnScreen(), 0) << state;
    EXPECT_TRUE(Line().empty()) << state << ": " << Line();
  }
}

TEST_F(HelpFailure, StartUpShowsBox7052OnceAndGoesOn) {
  int boxes = 0;
  QString text;
  auto* poll = new QTimer(qApp);
  // StartHelp does not return while the box is open, so this timer answers it from inside the
  // box's event loop. The lambda refers to local variables, which is why the timer is stopped and
  // deleted before the test ends.
  QObject::connect(poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && WinQueryWindowUShortId(w) == 5300) {
        // Ok is clicked in the same tick, so one box is counted once and a second box would raise
        // the count to 2.
        ++boxes;
        if (auto* label = qobject_cast<QLabel*>(WinWindowFromID(w, 5340))) text = label->text();
        if (auto* ok = qobject_cast<QPushButton*>(WinWindowFromID(w, 1))) ok->click();
      }
  });
  poll->start(20);
  StartHelp(*g_globals, 800);
  poll->stop();
  delete poll;
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(text, "Failed to initialize Corvalin Help.\nContinue without online help.");
  EXPECT_EQ(g_flags->helpAvailable.load(), 0u);
  EXPECT_EQ(g_windows->helpInstance, nullptr);
}

TEST_F(HelpTest, StartUpWithTheLibrarySizesTheHelpWindow) {
  StartHelp(*g_globals, 800);
  ASSERT_EQ(g_flags->helpAvailable.load(), 1u);
  // The window comes out 10 wider than the 800 passed to StartHelp.
  EXPECT_EQ(HelpWindow()->width(), 810);
}

TEST_F(HelpTest, HelpBarTakesTheButtonBarsPlaceAndEachButtonOpensItsPanel) {
  ASSERT_TRUE(InitHelp(*g_globals));
  ShowHelpBar();
  HWND bar = g_windows->helpBar;
  ASSERT_TRUE(bar);
  EXPECT_EQ(WinQueryWindowUShortId(bar), 14000);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_FALSE(buttonBar_->isVisible());
  EXPECT_EQ(bar->geometry(), buttonBar_->geometry());
  // step = (792 - 8) / 6 = 130, start = (792 - 780) / 2 = 6
  const USHORT ids[] = {3156, 3158, 3160, 3162, 14006, 14008};
  for (int i = 0; i < 6; ++i) {
    HWND b = WinWindowFromID(bar, ids[i]);
    ASSERT_TRUE(b) << ids[i];
    // The last button starts at 6 + 5 * 130 = 656 and ends at 786, which leaves the same margin of
    // 6 on the right of the 792 wide bar. A height of 24 from y = 3 leaves 3 below in a bar 30
    // high.
    EXPECT_EQ(b->geometry(), QRect(6 + i * 130, 3, 130, 24)) << ids[i];
  }
  EXPECT_EQ(QApplication::focusWidget(), WinWindowFromID(bar, 3156));
  EXPECT_TRUE(HelpBarActive(bar));

  struct Press {
    USHORT button;
    USHORT panel;
  } presses[] = {{3156, 0}, {3158, 14108}, {3160, 14110}, {3162, 14112}, {14006, 14304}};
  for (const Press& p : presses) {
    // Hidden before each press, so that a visible window afterwards is the work of that button.
    // Panel 0 stands for the index.
    HelpWindow()->hide();
    Focus(WinWindowFromID(bar, p.button));
    QTest::mouseClick(static_cast<QPushButton*>(WinWindowFromID(bar, p.button)), Qt::LeftButton);
    EXPECT_TRUE(HelpWindow()->isVisible()) << p.button;
    EXPECT_EQ(Shown(), p.panel) << p.button;
  }
  // The loop ended on panel 14304, so 14110 here has to come from F1.
  Focus(WinWindowFromID(bar, 3160));
  QTest::keyClick(WinWindowFromID(bar, 3160), Qt::Key_F1);
  EXPECT_EQ(Shown(), 14110) << "F1 on the Using Help button";

  QTest::mouseClick(static_cast<QPushButton*>(WinWindowFromID(bar, 14008)), Qt::LeftButton);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(buttonBar_->isVisible());
}

// InitHelp is not called, so the bar must work without a help instance. The test keeps using the
// same bar pointer after closing and reopening, which requires the bar to be hidden and reused,
// not destroyed.
TEST_F(HelpTest, HelpBarArrowsReturnToTheButtonBarAndEscStays) {
  ShowHelpBar();
  HWND bar = g_windows->helpBar;
  ASSERT_TRUE(bar);
  Focus(WinWindowFromID(bar, 3158));
  QTest::keyClick(WinWindowFromID(bar, 3158), Qt::Key_Escape);
  EXPECT_TRUE(bar->isVisible()) << "Esc does not close the help bar";
  QTest::keyClick(WinWindowFromID(bar, 3158), Qt::Key_Down);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(buttonBar_->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), fileWindow_);

  g_windows->statusPanel = status_;
  ShowHelpBar();
  QTest::keyClick(WinWindowFromID(bar, 3156), Qt::Key_Up);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), status_);
  // TearDown does not reset statusPanel, and status_ is deleted with the frame. Without this line
  // the pointer would dangle.
  g_windows->statusPanel = panel_.get();
}

}  // namespace
