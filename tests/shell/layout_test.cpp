// The pane layout: its arithmetic on plain numbers, a real frame's geometry, the window modes,
// compact mode and the commands that lay the panes out again.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>
#include <ostream>

#include "core/commands.h"
#include "filewin/file_window.h"
#include "platform/selection_contrast.h"
#include "resources/command_ids.h"
#include "support/busy.h"
#include "window_fixture.h"

// Lets a failed comparison print the rectangle's numbers. It stands outside the unnamed namespace
// because lookup by argument type would pass over an overload in there.
std::ostream& operator<<(std::ostream& out, const PmRect& r) {
  return out << "(" << r.x << ", " << r.y << ", " << r.cx << " x " << r.cy << ")";
}

namespace {

// The common starting point of the arithmetic tests: a frame 600 high with the button bar shown. A
// test changes single fields afterwards, and the expected numbers below are built from these
// values.
LayoutInput Input(int frameWidth, int border) {
  LayoutInput in;
  in.frameWidth = frameWidth;
  in.frameHeight = 600;
  in.border = border;
  // The standard width grows with the border so that the panel inside stays 792 wide: 802 with a
  // border of 4, 798 with a border of 2.
  in.standardWidth = 792 + 2 * border + 2;
  in.titleHeight = 20;
  in.statusHeight = 70;
  in.totalsHeight = 16;
  in.treeButtonWidth = 20;
  in.buttonBar = true;
  in.buttonY = 3;
  in.buttonHeight = 24;
  in.headingY = 46, in.headingHeight = 22;
  in.usedWidth = 90, in.selectedWidth = 84, in.dateWidth = 70, in.timeWidth = 80;
  in.valueY = 26, in.valueHeight = 18;
  in.messageY = 5, in.messageHeight = 18;
  return in;
}

// Each pane starts one pixel after the one before it. In the first case the tree starts at 1 + 55
// + 1 = 57, window 1 at 57 + 198 + 1 = 256 and window 2 at 256 + 269 + 1 = 526. Window 2 then ends
// at 795 in a client of 794, which is the one pixel of rounding the last check allows.
TEST(PaneLayoutArithmetic, PaneWidthsAndPlacesFollowTheFrameWidth) {
  struct Case {
    int frameWidth, border;
    int drive, tree, file;
    int driveX, treeX, window1X, window2X;
  } cases[] = {
      {802, 4, 55, 198, 269, 1, 57, 256, 526},    // the standard width with a border of 4
      {700, 4, 55, 198, 269, 1, 57, 256, 526},    // narrower frames are laid out for the standard width
      {1024, 4, 70, 253, 344, 1, 72, 326, 671},
      {1280, 2, 89, 318, 433, 1, 91, 410, 844},
      {798, 2, 55, 198, 269, 1, 57, 256, 526},    // standard width with a border of 2: the same client width
  };
  for (const Case& c : cases) {
    const PaneLayout out = ComputePaneLayout(Input(c.frameWidth, c.border));
    SCOPED_TRACE(c.frameWidth);
    EXPECT_EQ(out.driveWidth, c.drive);
    EXPECT_EQ(out.treeWidth, c.tree);
    EXPECT_EQ(out.fileWindowWidth, c.file);
    EXPECT_EQ(out.driveX, c.driveX);
    EXPECT_EQ(out.treeX, c.treeX);
    EXPECT_EQ(out.window1X, c.window1X);
    EXPECT_EQ(out.window2X, c.window2X);
    // A frame of 700 counts as 802 here, so its panel is still 802 - 8 - 2 = 792 wide.
    EXPECT_EQ(out.panelWidth, std::max(c.frameWidth, 792 + 2 * c.border + 2) - 2 * c.border - 2);
    EXPECT_EQ(out.fileWindow2.x, c.window2X);
    // The four shares and gaps fill the client; rounding leaves the right edge within a pixel.
    EXPECT_NEAR(out.fileWindow2.x + out.fileWindow2.cx, out.clientWidth, 1);
  }
}

// The pane height is what the frame has left after the title, status panel, bar, menu, two borders
// and two single pixels. That gives 468 with the bar, 500 without it and 446 with bar and menu.
// The bar's 32 is the border of 4, the button height of 24 and 4 more.
TEST(PaneLayoutArithmetic, HeightsFollowTheBarsAndTheMenu) {
  struct Case {
    bool buttonBar, standardMenu;
    int barHeight, paneHeight;
  } cases[] = {
      {true, false, 32, 600 - (20 + 70 + 32 + 8 + 2)},
      {false, false, 0, 600 - (20 + 70 + 8 + 2)},  // without the bar the panes grow upward
      {true, true, 32, 600 - (20 + 70 + 32 + 22 + 8 + 2)},
  };
  for (const Case& c : cases) {
    LayoutInput in = Input(802, 4);
    in.buttonBar = c.buttonBar;
    in.standardMenu = c.standardMenu;
    // Set in each case, though it may only count when standardMenu is on: the first two expected
    // heights do not contain it.
    in.menuHeight = 22;
    const PaneLayout out = ComputePaneLayout(in);
    EXPECT_EQ(out.barHeight, c.barHeight);
    EXPECT_EQ(out.paneHeight, c.paneHeight);
    // Places are counted upward from the client's lower edge, with the status panel at 0. The
    // panes therefore start at 71 in every case, and bar or menu change only how far up they
    // reach.
    EXPECT_EQ(out.paneY, 71);
    EXPECT_EQ(out.drivePane, (PmRect{1, 71, 55, c.paneHeight}));
    EXPECT_EQ(out.statusPanel, (PmRect{1, 0, 792, 70}));
    if (c.buttonBar) {
      // With a pane height of 468 the bar starts at 539, right above the panes' last row.
      EXPECT_EQ(out.buttonBar, (PmRect{1, 70 + c.paneHeight + 1, 792, 32}));
    }
  }
}

// The pane is 468 high here. Inside it the 20 is the title strip, the 16 the totals line and the 8
// two borders of 4, so the tree container gets 468 - 20 - 16 - 8 = 424. The text line above the
// tree gives up 40 of its width to a button of 20 at each end.
TEST(PaneLayoutArithmetic, ControlsInsideThePanes) {
  const PaneLayout out = ComputePaneLayout(Input(802, 4));
  const int ph = out.paneHeight;
  EXPECT_EQ(out.driveList, (PmRect{4, 3, 55 - 8 + 1, ph - 20 - 8 + 2}));
  EXPECT_EQ(out.treeContainer, (PmRect{4, 4 + 16, 198 - 8 + 1, ph - 20 - 16 - 8}));
  EXPECT_EQ(out.treeTexts, (PmRect{4 + 20, 4, 198 - 8 - 40, 16}));
  EXPECT_EQ(out.treeButton2.x, 198 - 4 - 20);
  EXPECT_EQ(out.fileContainer1, (PmRect{4, 20, 269 - 8, ph - 20 - 16 - 8}));
  EXPECT_EQ(out.totals1, (PmRect{4, 4, 261, 16}));

  // Thirteen buttons spread over the bar: step (792 - 8) / 13 = 60, centred.
  for (size_t i = 0; i < out.barButtons.size(); ++i) EXPECT_EQ(out.barButtons[i], (PmRect{6 + 60 * int(i), 3, 60, 24}));
  // Six buttons on the same bar: 784 / 6 is cut down to 130, the row takes 780, and half of the 12
  // pixels left over is the start of 6.
  int start = 0, step = 0;
  SpreadButtons(792, 6, &start, &step);
  EXPECT_EQ(step, 130);
  EXPECT_EQ(start, 6);
}

// With a frame of 601 the panes are 469 high and each window gets 234. Window 2 lies at 71, window
// 1 above it at 305, and the odd row is left over at the top. Both are 538 wide, twice the 269
// they have side by side.
TEST(PaneLayoutArithmetic, StackedWindowsShareThePaneHeight) {
  LayoutInput in = Input(802, 4);
  in.horizWindows = true;
  in.frameHeight = 601;  // an odd pane height
  const PaneLayout out = ComputePaneLayout(in);
  ASSERT_EQ(out.paneHeight % 2, 1);
  const int half = out.paneHeight / 2;
  EXPECT_EQ(out.fileWindow1, (PmRect{256, 71 + half, 538, half}));
  EXPECT_EQ(out.fileWindow2, (PmRect{256, 71, 538, half}));
  EXPECT_EQ(out.fileWindow1.y + out.fileWindow1.cy, out.paneY + out.paneHeight - 1) << "the top pixel row stays free";
  EXPECT_EQ(out.fileContainer2.cy, half - 20 - 16 - 8);
}

TEST(PaneLayoutArithmetic, StatusPanelColumnsFillThePanel) {
  const PaneLayout out = ComputePaneLayout(Input(1024, 4));
  // An id that was not placed is reported and answered with an empty rectangle, so the remaining
  // checks still run and the failure names the id.
  auto at = [&out](USHORT id) {
    for (const PlacedControl& c : out.statusControls)
      if (c.id == id) return c.rect;
    ADD_FAILURE() << id;
    return PmRect{};
  };
  // The panel is 1024 - 8 - 2 = 1014 wide. The name column takes what two used, two selected and
  // two time columns, one date column, seven gaps and two borders leave: 1014 - 607 = 407.
  const int pw = out.panelWidth;  // U 90, S 84, Dt 70, T 80, gap 3
  EXPECT_EQ(out.nameWidth, pw - (180 + 168 + 160 + 70 + 21 + 8));
  EXPECT_EQ(at(1004), (PmRect{5, 46, 90, 22}));
  EXPECT_EQ(at(1006).x, 5 + 93);
  EXPECT_EQ(at(1010), (PmRect{5 + 93 + 93 + 87, 46, out.nameWidth, 22}));
  EXPECT_EQ(at(1018).x, pw - 4 - 80 + 1) << "the attribute column ends at the panel's border";
  EXPECT_EQ(at(1018).cx, 78);
  EXPECT_EQ(at(1032), (PmRect{5, 26, 89, 18}));
  EXPECT_EQ(at(1044).cx, out.nameWidth);
  EXPECT_EQ(at(1058).cx, 79);
  EXPECT_EQ(out.messageWidth, pw - (160 + 70 + 8 + 9));
  EXPECT_EQ(at(1064), (PmRect{5, 5, out.messageWidth, 18}));
  // On the message line the message is 767 wide, so the next field starts at 775 and ends at 887.
  // The clock starts at 890 after a gap of 3 and ends at 1010, which is the panel width less the
  // border.
  const int small = 40 + 70 + 1;
  EXPECT_EQ(at(1072), (PmRect{5 + out.messageWidth + 3, 5, small + 1, 18}));
  EXPECT_EQ(at(1074).cx, small - 1);
  EXPECT_EQ(at(1076), (PmRect{5 + out.messageWidth + 3 + small + 4, 5, 120, 18}));
  EXPECT_EQ(at(1076).x + at(1076).cx, pw - 4) << "the clock ends at the panel's border";
}

// Not every event changes the mode: maximising from normal stays normal, and a restore leaves
// normal and minimised as they are. A restore from maximised leads to compact. The double click
// goes from compact to normal and from each other mode to compact.
TEST(WindowModes, Transitions) {
  struct Case {
    ULONG from;
    FrameEvent event;
    ULONG to;
  } cases[] = {
      {WindowModeNormal, FrameEvent::Minimize, WindowModeMinimized},
      {WindowModeCompact, FrameEvent::Minimize, WindowModeMinimized},
      {WindowModeCompact, FrameEvent::Maximize, WindowModeMaximized},
      {WindowModeNormal, FrameEvent::Maximize, WindowModeNormal},
      {WindowModeMaximized, FrameEvent::Restore, WindowModeCompact},
      {WindowModeNormal, FrameEvent::Restore, WindowModeNormal},
      {WindowModeMinimized, FrameEvent::Restore, WindowModeMinimized},
      {WindowModeNormal, FrameEvent::MessageLineDoubleClick, WindowModeCompact},
      {WindowModeMaximized, FrameEvent::MessageLineDoubleClick, WindowModeCompact},
      {WindowModeMinimized, FrameEvent::MessageLineDoubleClick, WindowModeCompact},
      {WindowModeCompact, FrameEvent::MessageLineDoubleClick, WindowModeNormal},
  };
  for (const Case& c : cases) EXPECT_EQ(NextWindowMode(c.from, c.event), c.to) << c.from << " " << int(c.event);
  // The modes are held as plain numbers, so their values are fixed here and a renumbering shows up
  // as a failure.
  EXPECT_EQ(WindowModeNormal, 2u);
  EXPECT_EQ(WindowModeCompact, 1u);
  EXPECT_EQ(WindowModeMaximized, 4u);
  EXPECT_EQ(WindowModeMinimized, 0u);

  // The arguments are the smallest normal width and height, then the compact width and height.
  // Normal mode sets only a minimum, compact mode uses its size for both limits so the frame
  // cannot be dragged, and maximised has no minimum width.
  const TrackingLimits normal = TrackingLimitsFor(WindowModeNormal, 802, 330, 180, 60);
  EXPECT_EQ(normal.minimum.cx, 802);
  EXPECT_EQ(normal.minimum.cy, 330);
  EXPECT_EQ(normal.maximum.cx, 0);
  const TrackingLimits compact = TrackingLimitsFor(WindowModeCompact, 802, 330, 180, 60);
  EXPECT_EQ(compact.minimum.cx, 180);
  EXPECT_EQ(compact.maximum.cy, 60);
  EXPECT_EQ(TrackingLimitsFor(WindowModeMaximized, 802, 330, 180, 60).minimum.cx, 0);
}

class LayoutWindow : public MainWindowFixture {};

TEST_F(LayoutWindow, RealPanesStandWhereTheArithmeticPutsThem) {
  FinishStartUp();
  // Asks for more than the standard width, since at or below it the layout would not show that it
  // follows the frame.
  frame_->resize(QtFrameSize(g_layout.standardWidth + 200, 640));
  QCoreApplication::processEvents();
  const PmSize size = FrameSizeOf(frame_);
  EXPECT_EQ(size.cx, g_layout.standardWidth + 200);
  EXPECT_EQ(g_layout.frameWidth, size.cx) << "a size records the frame width";

  // The client is the frame without its two side borders, and the pane shares are taken from this
  // width. For 794 the drive pane gets (5558 - 14) / 100 = 55, as in the plain arithmetic above.
  const int d = size.cx - 2 * g_layout.border;
  EXPECT_EQ(g_windows->client->width(), d);
  EXPECT_EQ(g_layout.driveWidth, (7 * d - 14) / 100);
  const int ph = g_layout.paneHeight;
  EXPECT_EQ(PlaceOf(g_windows->drivePane), (PmRect{1, g_layout.statusHeight + 1, g_layout.driveWidth, ph}));
  EXPECT_EQ(PlaceOf(g_windows->treePane), (PmRect{g_layout.driveWidth + 2, g_layout.paneY, g_layout.treeWidth, ph}));
  const int x1 = g_layout.driveWidth + 2 + g_layout.treeWidth + 1;
  EXPECT_EQ(PlaceOf(g_windows->fileWindow1), (PmRect{x1, g_layout.paneY, g_layout.fileWindowWidth, ph}));
  EXPECT_EQ(PlaceOf(g_windows->fileWindow2).x, x1 + g_layout.fileWindowWidth + 1);
  EXPECT_EQ(PlaceOf(g_windows->statusPanel), (PmRect{1, 0, d - 2, g_layout.statusHeight}));
  // In the toolkit's own top-left form: the status panel on the client's bottom edge, the bar
  // one pixel below the top.
  const QWidget* client = g_windows->client;
  // PlaceOf counts upward from the bottom and geometry() downward from the top. Checking both
  // forms catches an error in the conversion that would cancel out if only one were read.
  EXPECT_EQ(g_windows->statusPanel->geometry().bottom(), client->height() - 1);
  EXPECT_EQ(g_windows->buttonBar->geometry().top(), 1);
  EXPECT_EQ(g_windows->buttonBar->height(), g_layout.border + g_layout.buttonHeight + 4);
  EXPECT_EQ(g_windows->drivePane->geometry().top(), g_windows->buttonBar->geometry().bottom() + 1);
  // The container fills its window below the title bar and above the totals line.
  EXPECT_EQ(PlaceOf(g_windows->fileContainer1),
            (PmRect{g_layout.border, g_layout.border + g_layout.totalsHeight, g_layout.fileWindowWidth - 2 * g_layout.border,
                    ph - g_layout.titleHeight - g_layout.totalsHeight - 2 * g_layout.border}));
  EXPECT_TRUE(g_windows->fileContainer1->isVisible());
  // The thirteen buttons, each of the same step, in their order left to right.
  int previous = -1;
  for (USHORT id : kBarButtonIds) {
    HWND button = WinWindowFromID(g_windows->buttonBar, id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_GT(button->x(), previous);
    // The bar is d - 2 wide and 8 of that is kept free. The division drops the remainder, so the
    // buttons may not fill the bar exactly.
    EXPECT_EQ(button->width(), (d - 2 - 8) / 13);
    previous = button->x();
  }

  // Narrower than the standard width cannot be had.
  frame_->resize(100, 400);
  // Qt holds the resize to the frame's minimum size, so asking for 100 ends at the standard width.
  QCoreApplication::processEvents();
  EXPECT_EQ(FrameSizeOf(frame_).cx, g_layout.standardWidth);
  EXPECT_EQ(frame_->minimumSize(), QtFrameSize(g_layout.standardWidth, g_layout.minimumHeight));
}

// The active file window's title strip stands out from the other's and follows activation;
// both stay readable.
TEST_F(LayoutWindow, TheActiveFileWindowsTitleStripStandsOut) {
  FinishStartUp();
  auto strip = [](HWND pane) {
    // The lambda returns a value, so it cannot use an ASSERT, which needs a void function. A
    // missing title is recorded as a failure and an empty palette keeps the following checks from
    // reading through null.
    HWND title = WinWindowFromID(pane, FID_TITLEBAR);
    EXPECT_NE(title, nullptr);
    return title ? title->palette() : QPalette();
  };
  auto check = [&](HWND active, HWND other) {
    const QPalette on = strip(active), off = strip(other);
    EXPECT_EQ(on.color(QPalette::Window), QColor(0, 0, 128));
    EXPECT_NE(off.color(QPalette::Window), on.color(QPalette::Window));
    for (const QPalette& p : {on, off})
      EXPECT_GE(platform::ContrastRatio(p.color(QPalette::Window), p.color(QPalette::WindowText)), 4.5);
    // The drive and tree panes keep theirs.
    EXPECT_EQ(strip(g_windows->treePane).color(QPalette::Window), QColor(0, 0, 128));
  };
  ASSERT_EQ(g_windows->activeFileWindow.load(), g_windows->fileWindow1);
  check(g_windows->fileWindow1, g_windows->fileWindow2);
  ActivateFileWindow(g_fileWindow2);
  ASSERT_EQ(g_windows->activeFileWindow.load(), g_windows->fileWindow2);
  check(g_windows->fileWindow2, g_windows->fileWindow1);
  // Going back shows that window 1 regains the colour and window 2 loses it again, not only that a
  // newly activated window gains it.
  ActivateFileWindow(g_fileWindow1);
  check(g_windows->fileWindow1, g_windows->fileWindow2);
}

TEST_F(LayoutWindow, ButtonBarOffGivesItsHeightToThePanes) {
  FinishStartUp();
  const int withBar = g_layout.paneHeight;
  // The setting drives the arithmetic and hiding removes the widget. Neither lays out the panes
  // here, so LayoutPanes must follow both.
  g_settings->buttonBar = 0;
  g_windows->buttonBar->hide();
  LayoutPanes(g_windows->activeFileWindow);
  EXPECT_EQ(g_layout.paneHeight, withBar + g_layout.border + g_layout.buttonHeight + 4);
  // Without the bar the panes reach up to where its top was, one pixel below the client's edge.
  EXPECT_EQ(g_windows->drivePane->geometry().top(), 1);
}

TEST_F(LayoutWindow, CompactModeShrinksToTheLowerLeftAndComesBack) {
  FinishStartUp();
  // The item has to exist before the mode changes, because its enabled state is checked in both
  // modes below.
  AppendAboutItem(frame_);
  // Moved away from the corner, so that both the jump to the lower left and the return to the old
  // place can be seen.
  frame_->move(120, 90);
  QCoreApplication::processEvents();
  const QRect before = frame_->geometry();

  ToggleCompactMode();
  EXPECT_EQ(g_globals->windowMode, WindowModeCompact);
  EXPECT_EQ(frame_->size(), QtFrameSize(g_layout.compactWidth, g_layout.compactHeight));
  EXPECT_EQ(PlaceOf(frame_).x, 0);
  EXPECT_EQ(PlaceOf(frame_).y, 0) << "the lower left corner of the screen";
  EXPECT_EQ(frame_->minimumSize(), frame_->maximumSize()) << "cannot be sized";
  for (USHORT id : {SC_SIZE, SC_CLOSE, cmd::About}) EXPECT_FALSE(SystemMenuItemEnabled(frame_, id)) << id;
  EXPECT_TRUE(SystemMenuItemEnabled(frame_, SC_MOVE));
  EXPECT_FALSE(frame_->CloseEnabled());
  EXPECT_TRUE(frame_->isVisible());
  // The message line is what stays in view: the status panel's bottom edge is the client's.
  EXPECT_EQ(g_windows->statusPanel->geometry().bottom(), g_windows->client->height() - 1);

  ToggleCompactMode();
  EXPECT_EQ(g_globals->windowMode, WindowModeNormal);
  EXPECT_EQ(frame_->geometry(), before);
  for (USHORT id : {SC_SIZE, SC_CLOSE, cmd::About}) EXPECT_TRUE(SystemMenuItemEnabled(frame_, id)) << id;
  // The compact limits must be gone as well, or the frame could not be sized after coming back.
  EXPECT_EQ(frame_->minimumSize(), QtFrameSize(g_layout.standardWidth, g_layout.minimumHeight));
}

TEST_F(LayoutWindow, MaximisingFromCompactBringsTheMenuBarBackAndRestoreTakesItAway) {
  FinishStartUp();
  // The setting and the loader must be in place before the mode changes, because the bar is loaded
  // when the frame is maximised.
  g_settings->standardMenu = 1;
  SetMenuBarLoader([](HWND frame) -> QWidget* {
    auto* bar = new QMenuBar(frame);
    bar->addMenu("~Drive");
    return bar;
  });
  ToggleCompactMode();
  ASSERT_EQ(g_globals->windowMode, WindowModeCompact);
  EXPECT_EQ(frame_->menuWidget(), nullptr);

  ASSERT_TRUE(frame_->SystemCommand(SC_MAXIMIZE));
  EXPECT_EQ(g_globals->windowMode, WindowModeMaximized);
  ASSERT_NE(frame_->menuWidget(), nullptr);
  EXPECT_EQ(g_windows->menu, frame_->menuWidget());
  EXPECT_GT(frame_->width(), QtFrameSize(g_layout.compactWidth, 0).width()) << "no longer held to the compact size";

  // Restoring from maximised leads to compact, as in the transition table. The menu handle has to
  // be cleared along with the bar, so that nothing is left pointing at a bar that is gone.
  ASSERT_TRUE(frame_->SystemCommand(SC_RESTORE));
  EXPECT_EQ(g_globals->windowMode, WindowModeCompact);
  EXPECT_EQ(frame_->menuWidget(), nullptr);
  EXPECT_EQ(g_windows->menu, nullptr);
  EXPECT_EQ(frame_->size(), QtFrameSize(g_layout.compactWidth, g_layout.compactHeight));

  ASSERT_TRUE(frame_->SystemCommand(SC_MINIMIZE));
  EXPECT_EQ(g_globals->windowMode, WindowModeMinimized);
  // From minimised the toggle goes to compact and not to normal, the same step the table gives for
  // a double click on the message line.
  ToggleCompactMode();
  EXPECT_EQ(g_globals->windowMode, WindowModeCompact);
}

TEST_F(LayoutWindow, CloseItemFollowsStartUpAndBusyWindows) {
  // Start-up is deliberately left unfinished here; the fixture's frame still has its Close item
  // off.
  EXPECT_FALSE(frame_->CloseEnabled()) << "off during start-up";
  EnableCloseItem(frame_);
  EXPECT_TRUE(frame_->CloseEnabled());
  // The mark alone is not relied on to change the item. Each change of a mark is followed by
  // SetCloseItemByBusy, which brings the item up to date.
  testing_support::MarkBusy(*g_fileWindow1, 0x10);
  SetCloseItemByBusy(g_windows->fileWindow1);
  EXPECT_FALSE(frame_->CloseEnabled());
  // Window 2's delete ends while window 1 still copies: Close stays off until both are idle.
  testing_support::MarkBusy(*g_fileWindow2, 0x30);
  SetCloseItemByBusy(g_windows->fileWindow2);
  testing_support::MarkBusy(*g_fileWindow2, 0);
  // The call names the window that has just become idle, yet the answer must take in the other
  // one, which is still marked.
  SetCloseItemByBusy(g_windows->fileWindow2);
  EXPECT_FALSE(frame_->CloseEnabled());
  testing_support::MarkBusy(*g_fileWindow1, 0);
  SetCloseItemByBusy(g_windows->fileWindow1);
  EXPECT_TRUE(frame_->CloseEnabled());
  // A drive worker does not hold the item.
  testing_support::MarkBusy(*g_fileWindow2, 112);
  SetCloseItemByBusy(g_windows->fileWindow1);
  EXPECT_TRUE(frame_->CloseEnabled());
  testing_support::MarkBusy(*g_fileWindow2, 0);

  AppendAboutItem(frame_);
  // The second call must add nothing: one About item is counted, with one separator, listed as id
  // 0, in front of it.
  AppendAboutItem(frame_);
  const std::vector<USHORT> ids = SystemMenuIds(frame_);
  // Stops the test on a shorter list, where size() - 2 would wrap around and read outside the
  // vector.
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids[ids.size() - 2], 0) << "a separator before it";
  EXPECT_EQ(ids.back(), cmd::About);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), cmd::About), 1);
  EXPECT_EQ(SystemMenuItem(frame_, cmd::About)->text(), "About...");
}

TEST_F(LayoutWindow, ArrangementCommandsLayOutAgain) {
  FinishStartUp();
  // The width side by side is the measure for the rest: stacked windows have twice this, and
  // switching back must give exactly this again.
  const int side = g_windows->fileWindow1->width();
  ASSERT_EQ(g_settings->horizWindows, 0u);
  EXPECT_TRUE(DispatchCommand(g_windows->client, 3152));
  EXPECT_EQ(g_settings->horizWindows, 1u);
  EXPECT_EQ(g_windows->fileWindow1->width(), 2 * side);
  EXPECT_EQ(g_windows->fileWindow1->x(), g_windows->fileWindow2->x());
  // x() and y() are Qt's, counted from the top, so the window with the smaller y is the upper one.
  EXPECT_LT(g_windows->fileWindow1->y(), g_windows->fileWindow2->y()) << "window 1 on top";
  EXPECT_TRUE(DispatchCommand(g_windows->client, 3152));
  EXPECT_EQ(g_windows->fileWindow1->width(), side);

  // "Size" frees a window whose operation is stuck.
  testing_support::MarkBusy(*g_fileWindow1, 0x30);
  // Spoils the size on purpose, so that the width checked below can only come from a new layout.
  g_windows->fileWindow1->resize(10, 10);
  EXPECT_TRUE(DispatchCommand(g_windows->statusPanel, 1012));
  EXPECT_EQ(BusyMark(*g_fileWindow1), 0);
  EXPECT_EQ(g_windows->fileWindow1->width(), side);

  // A command that is not handled must be answered with false, so the caller can tell it from one
  // that was carried out.
  EXPECT_FALSE(frame_->Client()->Command(SC_RESTORE + 100));
}

}  // namespace
