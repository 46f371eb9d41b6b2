/*
 * Measures the main window's controls, has ComputePaneLayout() work out a rectangle for each, and
 * moves them there. StoreLayoutMetrics() puts the basic measures into g_layout, LayoutPanes() does
 * a full pass from them, and RelayoutForWindowFont() renews the height of the totals line before
 * such a pass. These three run their work through WinSendToGui(). The panes' title strips are made
 * on the first pass that needs them and afterwards follow the pane's title and the active file
 * window.
 */
#include "shell/pane_layout.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/window_ids.h"
#include "resources/command_ids.h"
#include "settings/settings.h"
#include "shell/main_frame.h"

namespace {

// A missing window gives all zeros, so a control that does not exist simply counts as having no
// size in MeasureInput().
SWP PosOf(HWND window) {
  SWP swp{};
  if (window) WinQueryWindowPos(window, &swp);
  return swp;
}

// A control's size as it stands, or what it asks for while nothing has placed it yet.
QSize PlacedSize(HWND window) {
  if (!window) return {};
  // Qt sets WA_Resized once a size has been given explicitly. Until then size() is only a default
  // that says nothing about the control, so the size hint is used.
  return window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
}

// Moves a window within its parent, in Presentation Manager coordinates with y counted from the
// bottom. With keepSize only the position of the rectangle counts. A null window is skipped, so
// callers can pass a lookup's result directly.
void Place(HWND window, const PmRect& r, bool keepSize = false) {
  if (!window) return;
  // The layout places every control itself: a Qt layout on the pane would move them back.
  if (QWidget* parent = window->parentWidget(); parent && parent->layout()) delete parent->layout();
  // A control that keeps its size still gets it set, so that it is placed even before its
  // pane has been shown.
  const QSize size = PlacedSize(window);
  WinSetWindowPos(window, nullptr, r.x, r.y, keepSize ? size.width() : r.cx, keepSize ? size.height() : r.cy,
                  SWP_MOVE | SWP_SIZE | SWP_ZORDER);
}

// A pane is a small frame: its title bar shows the pane's window text.
class PaneTitleBar : public QLabel {
 public:
  explicit PaneTitleBar(QWidget* pane) : QLabel(pane) {
    WinSetWindowId(this, FID_TITLEBAR);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    WinAnnounceText(this, pane->accessibleName() + " title");
    Follow();
    ShowActive();
    // The strip learns of later title changes only through this filter; Follow() above has fetched
    // the title as it stands now. As a child of the pane, the strip is deleted with it.
    pane->installEventFilter(this);
  }

  // A file window's strip is dark blue while it is the active window and grey behind it, so
  // the window the keys and the commands go to shows at a glance; the other panes keep theirs.
  void ShowActive() {
    const QWidget* pane = parentWidget();
    const bool fileWindow = g_windows && (pane == g_windows->fileWindow1 || pane == g_windows->fileWindow2);
    // Any pane that is not a file window counts as active, and so keeps the blue strip.
    const bool active = !fileWindow || pane == g_windows->activeFileWindow.load();
    QPalette p = palette();
    p.setColor(QPalette::Window, active ? QColor(0, 0, 128) : QColor(0xc0, 0xc0, 0xc0));
    p.setColor(QPalette::WindowText, active ? QColor(Qt::white) : QColor(Qt::black));
    setPalette(p);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && event->type() == QEvent::WindowTitleChange) Follow();
    // The event is only observed; returning true would keep it from the pane itself.
    return false;
  }

 private:
  void Follow() {
    setText(parentWidget()->windowTitle());
    WinTextChanged(this);
  }
};

// Looks at direct children only, so a strip belonging to a pane nested deeper is not taken for
// this one's. Null if the pane has no strip yet.
PaneTitleBar* TitleBarOf(HWND pane) {
  if (!pane) return nullptr;
  for (QWidget* child : pane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (WinQueryWindowUShortId(child) == FID_TITLEBAR) return dynamic_cast<PaneTitleBar*>(child);
  return nullptr;
}

// The strip sits inside the border at the top, which is the high end of y. For a pane 200 wide and
// 300 high with border 4 and title height 20, it gets x 4, y 276, width 192 and height 20.
void PlaceTitleBar(HWND pane, const PmRect& paneRect, int border, int titleHeight) {
  if (!pane || titleHeight <= 0) return;
  PaneTitleBar* title = TitleBarOf(pane);
  if (!title) {
    title = new PaneTitleBar(pane);
    // A child added to a parent that is already on screen stays hidden until it is shown
    // explicitly.
    title->setVisible(true);
  }
  title->ShowActive();
  Place(title, {border, paneRect.cy - border - titleHeight, paneRect.cx - 2 * border, titleHeight});
}

// Reads the controls as they stand, so it has to run before anything is moved. It uses g_windows
// unchecked; LayoutOnGui() tests it first.
LayoutInput MeasureInput(HWND frameWindow) {
  LayoutInput in;
  in.border = g_layout.border;
  in.standardWidth = g_layout.standardWidth;
  in.titleHeight = g_layout.titleHeight;
  in.statusHeight = g_layout.statusHeight;
  in.totalsHeight = g_layout.totalsHeight;
  in.treeButtonWidth = g_layout.treeButtonWidth;
  in.buttonBar = g_settings && g_settings->buttonBar;
  in.standardMenu = g_settings && g_settings->standardMenu;
  in.horizWindows = g_settings && g_settings->horizWindows;
  auto* frame = qobject_cast<QMainWindow*>(frameWindow);
  QMenuBar* menu = frame ? qobject_cast<QMenuBar*>(frame->menuWidget()) : nullptr;
  // isHidden() is false for a menu that merely waits for its frame to be shown, so its height
  // already counts in a layout made before that.
  in.menuHeight = menu && !menu->isHidden() ? menu->height() : 0;
  // With the standard menu switched off the menu may still be visible at this point, as
  // LayoutOnGui() hides it only after measuring; its height must not be reserved.
  if (!in.standardMenu) in.menuHeight = 0;
  const PmSize size = FrameSizeOf(frameWindow);
  in.frameWidth = size.cx;
  in.frameHeight = size.cy;

  // The first button stands for the whole row: its y and height are used for all of them.
  if (HWND first = WinWindowFromID(g_windows->buttonBar, cmd::Os2Button)) {
    SWP swp = PosOf(first);
    in.buttonY = swp.y;
    in.buttonHeight = swp.cy;
  }
  g_layout.buttonHeight = in.buttonHeight;
  if (HWND help = g_windows->helpBar) {
    in.helpBar = true;
    if (HWND first = WinWindowFromID(help, cmd::HelpIndex)) {
      SWP swp = PosOf(first);
      in.helpButtonY = swp.y;
      in.helpButtonHeight = swp.cy;
    }
  }
  HWND panel = g_windows->statusPanel;
  // One control is measured for each row of the panel: this button for the headings, the drive's
  // value frame for the values and the clock's frame for the message line.
  SWP used = PosOf(WinWindowFromID(panel, cmd::DriveUsedButton));
  in.headingY = used.y;
  in.headingHeight = used.cy;
  in.usedWidth = used.cx;
  in.selectedWidth = PosOf(WinWindowFromID(panel, cmd::SelectedButton)).cx;
  in.dateWidth = PosOf(WinWindowFromID(panel, cmd::DateButton)).cx;
  in.timeWidth = PosOf(WinWindowFromID(panel, cmd::TimeButton)).cx;
  SWP value = PosOf(WinWindowFromID(panel, ID_DRIVE_USED_FRAME));
  in.valueY = value.y;
  in.valueHeight = value.cy;
  SWP message = PosOf(WinWindowFromID(panel, ID_CLOCK_TIME_FRAME));
  in.messageY = message.y;
  in.messageHeight = message.cy;
  return in;
}

// The place is relative to the dialog's parent, while the container and the totals are relative to
// the dialog itself.
void PlaceFileWindow(HWND dialog, const PmRect& place, const PmRect& container, const PmRect& totals,
                     USHORT containerId, USHORT totalsId) {
  if (!dialog) return;
  Place(dialog, place);
  PlaceTitleBar(dialog, place, g_layout.border, g_layout.titleHeight);
  Place(WinWindowFromID(dialog, containerId), container);
  Place(WinWindowFromID(dialog, totalsId), totals);
}

void LayoutOnGui(HWND activeDialog) {
  if (!g_windows || !g_windows->client) return;
  const PaneLayout out = ComputePaneLayout(MeasureInput(g_windows->frame));
  // The results are published before any window is moved, so code that reads g_layout during the
  // moves finds the new measures.
  g_layout.barHeight = out.barHeight;
  g_layout.menuHeight = out.menuHeight;
  g_layout.paneHeight = out.paneHeight;
  g_layout.paneY = out.paneY;
  g_layout.driveWidth = out.driveWidth;
  g_layout.treeWidth = out.treeWidth;
  g_layout.fileWindowWidth = out.fileWindowWidth;

  if (HWND bar = g_windows->buttonBar; bar && g_settings && g_settings->buttonBar) {
    Place(bar, out.buttonBar);
    // The ids and the computed rectangles run in parallel, so the order of the one must match the
    // other.
    for (size_t i = 0; i < kBarButtonIds.size(); ++i) Place(WinWindowFromID(bar, kBarButtonIds[i]), out.barButtons[i]);
  }
  if (HWND help = g_windows->helpBar) {
    Place(help, out.helpBar);
    for (size_t i = 0; i < kHelpBarButtonIds.size(); ++i)
      Place(WinWindowFromID(help, kHelpBarButtonIds[i]), out.helpButtons[i]);
  }
  if (auto* frame = qobject_cast<QMainWindow*>(g_windows->frame); frame && g_settings && !g_settings->standardMenu)
    if (QWidget* menu = frame->menuWidget()) menu->hide();

  if (HWND panel = g_windows->statusPanel) {
    Place(panel, out.statusPanel);
    for (const PlacedControl& c : out.statusControls) Place(WinWindowFromID(panel, c.id), c.rect);
  }
  if (HWND drive = g_windows->drivePane) {
    Place(drive, out.drivePane);
    PlaceTitleBar(drive, out.drivePane, g_layout.border, g_layout.titleHeight);
    Place(WinWindowFromID(drive, ID_DRIVE_LIST), out.driveList);
  }
  if (HWND tree = g_windows->treePane) {
    Place(tree, out.treePane);
    PlaceTitleBar(tree, out.treePane, g_layout.border, g_layout.titleHeight);
    // Both containers get the same rectangle, one over the other, and so do the two count texts
    // below.
    Place(WinWindowFromID(tree, ID_TREE_CONTAINER1), out.treeContainer);
    Place(WinWindowFromID(tree, ID_TREE_CONTAINER2), out.treeContainer);
    // The tree buttons keep their own size and take only their position from the layout.
    Place(WinWindowFromID(tree, ID_TREE_BUTTON1), out.treeButton1, true);
    Place(WinWindowFromID(tree, ID_TREE_COUNT1), out.treeTexts);
    Place(WinWindowFromID(tree, ID_TREE_COUNT2), out.treeTexts);
    Place(WinWindowFromID(tree, ID_TREE_BUTTON2), out.treeButton2, true);
  }
  PlaceFileWindow(g_windows->fileWindow1, out.fileWindow1, out.fileContainer1, out.totals1, ID_FILE_CONTAINER1,
                  ID_FILE_TOTALS1);
  PlaceFileWindow(g_windows->fileWindow2, out.fileWindow2, out.fileContainer2, out.totals2, ID_FILE_CONTAINER2,
                  ID_FILE_TOTALS2);
  // During start-up the focus is left alone.
  if (g_flags && g_flags->initDone) SetFocusIfAllowed(activeDialog);
}

}  // namespace

// Recolours the strips without a layout pass. It touches the widgets directly, not through
// WinSendToGui(), so it belongs on the GUI thread. A pane without a strip is skipped; the strip
// takes its colours when it is made.
void ShowActiveFileWindow() {
  if (!g_windows) return;
  for (HWND pane : {g_windows->fileWindow1, g_windows->fileWindow2})
    if (PaneTitleBar* title = TitleBarOf(pane)) title->ShowActive();
}

void LayoutPanes(HWND activeDialog) {
  WinSendToGui([activeDialog] { LayoutOnGui(activeDialog); });
}

void RelayoutForWindowFont() {
  WinSendToGui([] {
    if (!g_windows) return;
    // Asks for the size hints, not the current size: the line was already placed at the height of
    // the old font, and its size would only repeat that.
    if (HWND totals = WinWindowFromID(g_windows->fileWindow1, ID_FILE_TOTALS1))
      g_layout.totalsHeight = std::max(totals->sizeHint().height(), totals->minimumSizeHint().height());
    LayoutOnGui(g_windows->activeFileWindow);
  });
}

void StoreLayoutMetrics() {
  WinSendToGui([] {
    if (!g_windows || !g_windows->frame) return;
    g_layout.titleHeight = g_windows->frame->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    g_layout.statusHeight = PlacedSize(g_windows->statusPanel).height();
    g_layout.totalsHeight = PlacedSize(WinWindowFromID(g_windows->fileWindow1, ID_FILE_TOTALS1)).height();
    g_layout.treeButtonWidth = PlacedSize(WinWindowFromID(g_windows->treePane, ID_TREE_BUTTON1)).width();
    // With a status height of 24, border 4 and title height 20 this is 24 + 4 + 260 = 288. A
    // desktop height of 240 then lowers it to 240, while an unset one of 0 leaves it.
    g_layout.minimumHeight = g_layout.statusHeight + g_layout.border + 13 * g_layout.titleHeight;
    // Never taller than the screen: the frame could not be made to fit it.
    if (g_layout.desktopHeight > 0) g_layout.minimumHeight = std::min(g_layout.minimumHeight, g_layout.desktopHeight);
    g_layout.compactWidth = 9 * g_layout.titleHeight;
    g_layout.compactHeight = 3 * g_layout.titleHeight;
    g_layout.savedStandardWidth = g_layout.standardWidth;
    // Comes last because the frame's limits should rest on the measures just stored.
    ApplyTrackingLimits(g_windows->frame);
  });
}
