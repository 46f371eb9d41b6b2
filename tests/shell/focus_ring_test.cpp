// The ring that shows where the keyboard focus is, drawn on the real panes and controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "resources/command_ids.h"
#include "shell/command_table.h"
#include "shell/focus_ring.h"
#include "window_fixture.h"

namespace {

const QColor kNavy(0, 0, 128);

class FocusRingWindow : public MainWindowFixture {
 protected:
  // Whether the control, as it draws itself with its children, shows the ring along each edge.
  static bool RingDrawnOn(QWidget* control) {
    // Grabbing renders the control off screen, so the check works on its own painting and not on
    // whatever covers it on the desktop.
    const QImage image = control->grab().toImage();
    const int w = image.width(), h = image.height();
    // Below four pixels the edge samples would fall together or outside the image, so such a
    // control counts as having no ring.
    if (w < 4 || h < 4) return false;
    // The image is measured in device pixels, the samples in logical ones. At a ratio of 2 an
    // image 200 wide gives right = 99, which is read at device column 198, still inside the image.
    const double ratio = image.devicePixelRatio();
    auto at = [&](int x, int y) { return QColor(image.pixel(int(x * ratio), int(y * ratio))); };
    const int right = int(w / ratio) - 1, bottom = int(h / ratio) - 1;
    return at(0, bottom / 2) == kNavy && at(right, bottom / 2) == kNavy && at(right / 2, 0) == kNavy &&
           at(right / 2, bottom) == kNavy;
  }
};

TEST_F(FocusRingWindow, EachPaneTheFunctionKeysReachShowsTheFocus) {
  FinishStartUpActive();
  // A null expected window marks the button bar, where the focus lands on a child button; that
  // case is checked by type and ancestry instead of by handle.
  struct Case {
    USHORT command;
    HWND expected;
    const char* what;
  } cases[] = {
      {cmd::FocusWindow2, g_windows->fileContainer2, "F8: file window 2's list"},
      {cmd::FocusWindow1, g_windows->fileContainer1, "F7: file window 1's list"},
      {cmd::FocusDrives, g_windows->driveList, "F5: the drive list"},
      {cmd::FocusTree, g_windows->treeContainer1, "F6: the tree"},
      {cmd::FocusStatusPanel, g_windows->statusPanel, "F9: the status panel"},
      {cmd::FocusButtonBar, nullptr, "the button bar's first button"},
  };
  HWND before = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClientCommand(c.command);
    // Pending events are handled first, so that focus changes and repaints have arrived before the
    // ring is read.
    QCoreApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    if (c.expected)
      EXPECT_TRUE(focus == c.expected || c.expected->isAncestorOf(focus)) << focus->metaObject()->className();
    else
      EXPECT_TRUE(qobject_cast<QPushButton*>(focus) && g_windows->buttonBar->isAncestorOf(focus));
    EXPECT_EQ(FocusRingTarget(), focus);
    EXPECT_TRUE(RingDrawnOn(focus));
    // The control the focus left shows no ring any more.
    if (before && before != focus) EXPECT_FALSE(RingDrawnOn(before));
    // Kept for the next round, which checks that the ring has left this control.
    before = focus;
  }
}

TEST_F(FocusRingWindow, ATextFieldKeepsItsCaretAndTheRingFollowsToTheNextButton) {
  FinishStartUpActive();
  QWidget dialog;
  auto* field = new QLineEdit(&dialog);
  auto* button = new QPushButton("OK", &dialog);
  button->move(0, 40);
  dialog.show();
  dialog.activateWindow();
  // Qt reports a focus widget only within the active window, so nothing about the ring can be
  // checked before the dialog is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  field->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(FocusRingTarget(), nullptr) << "a text field shows its caret";
  button->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(FocusRingTarget(), button);
  EXPECT_TRUE(RingDrawnOn(button));
  delete button;  // the ring goes with the control it stood in, and comes back on the next
  field->setFocus(Qt::TabFocusReason);
  ClientCommand(cmd::FocusWindow1);
  frame_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
  // The command is sent again because the first one ran while the dialog was active. Only with the
  // frame active does the application's focus widget lie in the file window.
  ClientCommand(cmd::FocusWindow1);
  QCoreApplication::processEvents();
  QWidget* list = QApplication::focusWidget();
  ASSERT_TRUE(list && (list == g_windows->fileContainer1 || g_windows->fileContainer1->isAncestorOf(list)));
  EXPECT_EQ(FocusRingTarget(), list);
  EXPECT_TRUE(RingDrawnOn(list));
}

}  // namespace
