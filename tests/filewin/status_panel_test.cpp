// The status panel: its fields, the Setup menu, the message-line timer, activation and keys.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include "filewin/status_panel.h"
#include "core/pane_geometry.h"
#include "core/commands.h"
#include "messages/messages.h"
#include "../shell/window_fixture.h"

namespace {

// Drives the status panel of a running main window and checks what a user sees or sets off and
// what a screen reader is told. Tests find the controls by numeric id through WinWindowFromID, so
// the ids are pinned along with the behaviour. State passes through the globals g_windows,
// g_flags, g_globals and g_settings, which a test sets before it acts and reads back afterwards.
// Tests that need real focus activate the frame first, because Qt gives keyboard focus only within
// an active window.
class StatusPanelTest : public MainWindowFixture {
 protected:
  StatusPanel* Panel() { return qobject_cast<StatusPanel*>(g_windows->statusPanel); }
};

TEST_F(StatusPanelTest, ButtonsAndFieldsCarryTheirIdsAndTexts) {
  ASSERT_NE(Panel(), nullptr);
  const struct {
    USHORT id;
    const char* text;
  } buttons[] = {{1004, "Drive Used"}, {1006, "Drive Free"}, {1008, "Selec&ted"}, {1010, "&Name"},
                 {1012, "Size"},       {1014, "Date"},       {1016, "Time"},      {1018, "&Attributes"}};
  for (const auto& b : buttons) {
    auto* button = qobject_cast<QPushButton*>(WinWindowFromID(Panel(), b.id));
    ASSERT_NE(button, nullptr) << b.id;
    EXPECT_EQ(button->text(), b.text);
  }
  // Eight value fields, 1032 to 1060 in steps of four; the frame of each has the id two below, so
  // field 1032 goes with frame 1030.
  for (USHORT id = 1032; id <= 1060; id += 4) {
    auto* text = qobject_cast<QLabel*>(WinWindowFromID(Panel(), id));
    ASSERT_NE(text, nullptr) << id;
    EXPECT_FALSE(text->accessibleName().isEmpty()) << id;
    EXPECT_NE(WinWindowFromID(Panel(), id - 2), nullptr) << "its frame " << id - 2;
  }
  for (USHORT id : {1064, 1074, 1078}) EXPECT_FALSE(WinWindowFromID(Panel(), id)->accessibleName().isEmpty()) << id;
  // The rows stand one above the other: headings, values, the message line at the bottom.
  EXPECT_LT(WinWindowFromID(Panel(), 1004)->y(), WinWindowFromID(Panel(), 1032)->y());
  EXPECT_LT(WinWindowFromID(Panel(), 1032)->y(), WinWindowFromID(Panel(), 1064)->y());
  WinSetDlgItemText(Panel(), 1044, "README.TXT");
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(Panel(), 1044)), "README.TXT");
}

TEST_F(StatusPanelTest, ACutNameShowsAnEllipsisAndTheWholeNameAsTooltip) {
  auto* field = qobject_cast<NameField*>(WinWindowFromID(Panel(), 1044));
  ASSERT_NE(field, nullptr);
  Panel()->show();
  // Asks for the tooltip as a resting mouse would, but sends the help event straight to the field.
  // The old tip must be gone first: hideText may leave it up for a moment, and its text would pass
  // for the new answer. An empty result means that no tip appeared.
  const auto hover = [field] {
    QToolTip::hideText();
    QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000);
    QHelpEvent request(QEvent::ToolTip, QPoint(3, 3), field->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(field, &request);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  const std::string longName = std::string(40, 'n') + " of a rather long file name that runs on and on.txt";
  const std::string shortName = "README.TXT";
  // If the field were wide enough for the long name, nothing would be cut and the checks below
  // would fail for the wrong reason.
  ASSERT_GT(field->fontMetrics().horizontalAdvance(QString::fromStdString(longName)), field->width());
  // The long name comes back after the short one, so neither the cut nor the tooltip may depend on
  // what was shown before.
  for (const std::string& name : {longName, shortName, longName}) {
    WinSetDlgItemText(Panel(), 1044, name.c_str());
    const QString whole = QString::fromStdString(name);
    EXPECT_EQ(WinQueryWindowText(field), name) << "a screen reader hears the whole name";
    if (name == longName) {
      EXPECT_TRUE(field->ShownText().endsWith(QChar(0x2026))) << field->ShownText().toStdString();
      // Measured against the contents rectangle, which leaves out any frame and margins that
      // width() includes.
      EXPECT_LE(field->fontMetrics().horizontalAdvance(field->ShownText()), field->contentsRect().width());
      EXPECT_EQ(hover(), whole);
    } else {
      EXPECT_EQ(field->ShownText(), whole);
      EXPECT_EQ(hover(), QString()) << "a whole name needs no tooltip";
    }
  }
  QToolTip::hideText();
}

TEST_F(StatusPanelTest, SetupMenuNamesTheArrangementItSwitchesTo) {
  QMenu* menu = Panel()->SetupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(g_windows->setupMenu, menu);
  EXPECT_EQ(WinQueryWindowUShortId(menu), 3170);
  QStringList texts;
  for (QAction* a : menu->actions()) texts << (a->menu() ? a->menu()->title() : a->text());
  EXPECT_EQ(texts, (QStringList{"Fi&lters...\tAlt+L", "&Settings...\tAlt+S", "Windows", "&OS/2\tAlt+O",
                                "DOS\tCtrl+O", "Message History..."}));
  // Reset is not in the list above, so MenuItem has to find entries inside submenus too.
  EXPECT_EQ(MenuItem(menu, 3153)->text(), "Reset\tShift+W");
  // Covers both values and the way back: at 1 the item offers Vertical, at 0 Horizontal. The
  // setting is written directly, so ShowSetupMenu itself has to bring the text up to date.
  for (ULONG horiz : {0u, 1u, 0u}) {
    g_settings->horizWindows = horiz;
    ShowSetupMenu(Panel(), 10, 10);
    EXPECT_EQ(MenuItem(menu, 3152)->text(), horiz ? "Vertical\tCtrl+W" : "Horizontal\tCtrl+W");
    EXPECT_EQ(menu->activeAction(), nullptr) << "no item preselected";
    menu->hide();
  }
  // The menu's commands reach the dispatcher: 3152 stacks the windows.
  g_settings->horizWindows = 0;
  MenuItem(menu, 3152)->trigger();
  EXPECT_EQ(g_settings->horizWindows, 1u);
  // The menu was not shown again, so the command has to refresh the text as well as the setting.
  EXPECT_EQ(MenuItem(menu, 3152)->text(), "Vertical\tCtrl+W");
}

TEST_F(StatusPanelTest, TimerTwelveEmptiesTheMessageLine) {
  // These start nonzero, so the zeros at the end show that they were cleared.
  g_flags->errorShowing = 1;
  g_flags->infoShowing = 1;
  g_globals->messagePersistence = 9;
  WinSetDlgItemText(Panel(), 1064, "Drive is not ready!");
  WinStartTimer(0, Panel(), MESSAGE_LINE_TIMER, 1);
  // Waiting for the timer to stop also checks that it fires just once: a timer from WinStartTimer
  // repeats until it is stopped.
  ASSERT_TRUE(testing_support::WaitUntil([] { return !WinTimerRunning(g_windows->statusPanel, MESSAGE_LINE_TIMER); }));
  EXPECT_EQ(WinQueryWindowText(WinWindowFromID(Panel(), 1064)), "");
  EXPECT_EQ(g_flags->errorShowing.load(), 0u);
  EXPECT_EQ(g_flags->infoShowing.load(), 0u);
  EXPECT_EQ(g_globals->messagePersistence.load(), 0u);
}

TEST_F(StatusPanelTest, BorderIsRaisedWhileThePanelIsActive) {
  FinishStartUp();
  frame_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
  // An active frame is not enough; the panel becomes active when the focus enters one of its
  // controls.
  EXPECT_FALSE(Panel()->Active());
  WinWindowFromID(Panel(), 1012)->setFocus();
  EXPECT_TRUE(Panel()->Active());
  // The corner pixels of the painted image show the border: white top left with grey bottom right
  // is raised, the reverse sunken.
  const QImage raised = Panel()->grab().toImage();
  EXPECT_EQ(raised.pixel(0, 0), QColor(Qt::white).rgb()) << "light top-left edge";
  EXPECT_EQ(raised.pixel(raised.width() - 1, raised.height() - 1), QColor(128, 128, 128).rgb());

  g_fileWindow1->container->setFocus();
  EXPECT_FALSE(Panel()->Active());
  const QImage sunken = Panel()->grab().toImage();
  EXPECT_EQ(sunken.pixel(0, 0), QColor(128, 128, 128).rgb()) << "dark top-left edge";
  EXPECT_EQ(sunken.pixel(sunken.width() - 1, sunken.height() - 1), QColor(Qt::white).rgb());
}

TEST_F(StatusPanelTest, DoubleClickOnTheMessageLineTogglesCompactMode) {
  FinishStartUp();
  QWidget* line = WinWindowFromID(Panel(), 1064);
  QTest::mouseDClick(line, Qt::LeftButton);
  EXPECT_EQ(g_globals->windowMode, WindowModeCompact);
  QTest::mouseDClick(WinWindowFromID(Panel(), 1064), Qt::LeftButton);
  EXPECT_EQ(g_globals->windowMode, WindowModeNormal);
  QTest::mouseDClick(WinWindowFromID(Panel(), 1044), Qt::LeftButton);
  EXPECT_EQ(g_globals->windowMode, WindowModeNormal) << "only the message line";
}

TEST_F(StatusPanelTest, AltUpAndDownMoveTheFocus) {
  FinishStartUp();
  frame_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
  g_fileWindow1->treeContainer->show();
  QWidget* size = WinWindowFromID(Panel(), 1012);
  size->setFocus();
  QTest::keyClick(size, Qt::Key_Down, Qt::AltModifier);
  // The first button that works: the greyed ones take no focus.
  const auto first = std::find_if(kBarButtonIds.begin(), kBarButtonIds.end(), [](USHORT id) { return CommandAvailable(id); });
  ASSERT_NE(first, kBarButtonIds.end());
  EXPECT_EQ(QApplication::focusWidget(), WinWindowFromID(g_windows->buttonBar, *first));
  size->setFocus();
  QTest::keyClick(size, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), g_fileWindow1->treeContainer);
  // The setting is changed without any command, so the key handler has to read it at the key
  // press; Down then ends where Up does.
  g_settings->buttonBar = 0;
  size->setFocus();
  QTest::keyClick(size, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), g_fileWindow1->treeContainer) << "without the bar: the tree";
}

}  // namespace
