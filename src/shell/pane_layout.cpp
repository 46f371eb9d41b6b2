#include "shell/pane_layout.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "settings/settings.h"
#include "core/app_records.h"
#include "shell/commands.h"
#include "shell/main_frame.h"

LayoutMetrics g_layout;

void SpreadButtons(int barWidth, int count, int* start, int* step) {
  *step = count > 0 ? (barWidth - 8) / count : 0;
  *start = ((barWidth - 8) - count * *step + 8) / 2;
}

PaneLayout ComputePaneLayout(const LayoutInput& in) {
  PaneLayout out;
  const int border = in.border;
  const int w = std::max(in.frameWidth, in.standardWidth);
  const int h = in.frameHeight;
  const int d = w - 2 * border;
  out.frameWidth = w;
  out.frameHeight = h;
  out.clientWidth = d;

  out.driveWidth = (7 * d - 14) / 100;
  out.treeWidth = (25 * d - 50) / 100;
  out.fileWindowWidth = (34 * d - 68) / 100;
  out.driveX = 1;
  out.treeX = out.driveWidth + 2;
  out.window1X = out.treeX + out.treeWidth + 1;
  out.window2X = out.window1X + out.fileWindowWidth + 1;
  out.panelWidth = d - 2;

  out.barHeight = in.buttonBar ? border + in.buttonHeight + 4 : 0;
  out.menuHeight = in.standardMenu ? in.menuHeight : 0;
  out.paneHeight = h - (in.titleHeight + in.statusHeight + out.barHeight + out.menuHeight + 2 * border + 2);
  out.paneY = in.statusHeight + 1;

  out.buttonBar = {1, in.statusHeight + out.paneHeight + 1, out.panelWidth, out.barHeight};
  int start = 0, step = 0;
  SpreadButtons(out.panelWidth, static_cast<int>(kBarButtonIds.size()), &start, &step);
  for (size_t i = 0; i < kBarButtonIds.size(); ++i)
    out.barButtons[i] = {start + static_cast<int>(i) * step, in.buttonY, step, in.buttonHeight};
  // The help bar stands where the button bar would, also while the button bar is off.
  out.helpBar = {1, in.statusHeight + out.paneHeight + 1, out.panelWidth, out.barHeight};
  SpreadButtons(out.panelWidth, static_cast<int>(kHelpBarButtonIds.size()), &start, &step);
  for (size_t i = 0; i < kHelpBarButtonIds.size(); ++i)
    out.helpButtons[i] = {start + static_cast<int>(i) * step, in.helpButtonY, step, in.helpButtonHeight};

  out.statusPanel = {1, 0, out.panelWidth, in.statusHeight};

  const int ph = out.paneHeight, title = in.titleHeight, totals = in.totalsHeight;
  out.drivePane = {1, out.paneY, out.driveWidth, ph};
  out.driveList = {border, border - 1, out.driveWidth - 2 * border + 1, ph - title - 2 * border + 2};

  const int tw = out.treeWidth, tbw = in.treeButtonWidth;
  out.treePane = {out.treeX, out.paneY, tw, ph};
  out.treeContainer = {border, border + totals, tw - 2 * border + 1, ph - title - totals - 2 * border};
  out.treeButton1 = {border, border - 1, 0, 0};
  out.treeTexts = {border + tbw, border, tw - 2 * border - 2 * tbw, totals};
  out.treeButton2 = {tw - border - tbw, border - 1, 0, 0};

  if (!in.horizWindows) {
    const int fw = out.fileWindowWidth;
    out.fileWindow1 = {out.window1X, out.paneY, fw, ph};
    out.fileWindow2 = {out.window2X, out.paneY, fw, ph};
    out.fileContainer1 = out.fileContainer2 = {border, border + totals, fw - 2 * border, ph - title - totals - 2 * border};
    out.totals1 = out.totals2 = {border, border, fw - 2 * border, totals};
  } else {
    const int fw = 2 * out.fileWindowWidth, half = ph / 2;
    out.fileWindow1 = {out.window1X, out.paneY + half, fw, half};
    out.fileWindow2 = {out.window1X, out.paneY, fw, half};
    out.fileContainer1 = out.fileContainer2 = {border, border + totals, fw - 2 * border, half - title - totals - 2 * border};
    out.totals1 = out.totals2 = {border, border, fw - 2 * border, totals};
  }

  // The status panel's three rows.
  const int u = in.usedWidth, s = in.selectedWidth, dt = in.dateWidth, t = in.timeWidth, gap = 3;
  const int pw = out.panelWidth;
  const int nameWidth = pw - (2 * u + 2 * s + 2 * t + dt + 7 * gap + 2 * border);
  const int first = border + 1;
  const int second = first + u + gap;
  const int selected = second + u + gap;
  const int name = selected + s + gap;
  const int size = name + nameWidth + gap;
  const int date = size + s + gap;
  const int time = date + dt + gap;
  const int attributes = time + t + gap;
  out.nameWidth = nameWidth;
  auto& c = out.statusControls;
  const int hy = in.headingY, hh = in.headingHeight;
  c.push_back({1004, {first, hy, u, hh}});
  c.push_back({1006, {second, hy, u, hh}});
  c.push_back({1008, {selected, hy, s, hh}});
  c.push_back({1010, {name, hy, nameWidth, hh}});
  c.push_back({1012, {size, hy, s, hh}});
  c.push_back({1014, {date, hy, dt, hh}});
  c.push_back({1016, {time, hy, t, hh}});
  c.push_back({1018, {attributes, hy, t - 2, hh}});
  const int vy = in.valueY, vh = in.valueHeight;
  const struct {
    USHORT frame, text;
    int x, frameWidth, textWidth;
  } values[] = {{1030, 1032, first, u, u - 1},           {1034, 1036, second, u, u - 1},
                {1038, 1040, selected, s, s - 1},        {1042, 1044, name, nameWidth, nameWidth},
                {1046, 1048, size, s, s},                {1050, 1052, date, dt, dt},
                {1054, 1056, time, t, t},                {1058, 1060, attributes, t - 1, t - 1}};
  for (const auto& v : values) {
    c.push_back({v.frame, {v.x, vy, v.frameWidth, vh}});
    c.push_back({v.text, {v.x, vy, v.textWidth, vh}});
  }
  const int my = in.messageY, mh = in.messageHeight;
  const int messageWidth = pw - (2 * t + dt + 2 * border + 3 * gap);
  out.messageWidth = messageWidth;
  c.push_back({1062, {first, my, messageWidth, mh}});
  c.push_back({1064, {first, my, messageWidth, mh}});
  const int small = t / 2 + dt + 1;
  const int dateX = first + messageWidth + gap;
  c.push_back({1072, {dateX, my, small + 1, mh}});
  c.push_back({1074, {dateX, my, small - 1, mh}});
  const int timeX = dateX + small + gap + 1;
  c.push_back({1076, {timeX, my, t * 3 / 2, mh}});
  c.push_back({1078, {timeX, my, t * 3 / 2, mh}});
  return out;
}

namespace {

constexpr USHORT FID_TITLEBAR = 0x8003;

SWP PosOf(HWND window) {
  SWP swp{};
  if (window) WinQueryWindowPos(window, &swp);
  return swp;
}

// A control's size as it stands, or what it asks for while nothing has placed it yet.
QSize PlacedSize(HWND window) {
  if (!window) return {};
  return window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
}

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
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0, 0, 128));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    Follow();
    pane->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && event->type() == QEvent::WindowTitleChange) Follow();
    return false;
  }

 private:
  void Follow() {
    const QString text = parentWidget()->windowTitle();
    setText(text);
    setAccessibleName(text.isEmpty() ? parentWidget()->accessibleName() : text);
  }
};

void PlaceTitleBar(HWND pane, const PmRect& paneRect, int border, int titleHeight) {
  if (!pane || titleHeight <= 0) return;
  HWND title = nullptr;
  for (QWidget* child : pane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (WinQueryWindowUShortId(child) == FID_TITLEBAR) title = child;
  if (!title) {
    title = new PaneTitleBar(pane);
    title->setVisible(true);
  }
  Place(title, {border, paneRect.cy - border - titleHeight, paneRect.cx - 2 * border, titleHeight});
}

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
  in.menuHeight = menu && !menu->isHidden() ? menu->height() : 0;
  if (!in.standardMenu) in.menuHeight = 0;
  const PmSize size = FrameSizeOf(frameWindow);
  in.frameWidth = size.cx;
  in.frameHeight = size.cy;

  if (HWND first = WinWindowFromID(g_windows->buttonBar, 1104)) {
    SWP swp = PosOf(first);
    in.buttonY = swp.y;
    in.buttonHeight = swp.cy;
  }
  g_layout.buttonHeight = in.buttonHeight;
  if (HWND help = g_windows->helpBar) {
    in.helpBar = true;
    if (HWND first = WinWindowFromID(help, 3156)) {
      SWP swp = PosOf(first);
      in.helpButtonY = swp.y;
      in.helpButtonHeight = swp.cy;
    }
  }
  HWND panel = g_windows->statusPanel;
  SWP used = PosOf(WinWindowFromID(panel, 1004));
  in.headingY = used.y;
  in.headingHeight = used.cy;
  in.usedWidth = used.cx;
  in.selectedWidth = PosOf(WinWindowFromID(panel, 1008)).cx;
  in.dateWidth = PosOf(WinWindowFromID(panel, 1014)).cx;
  in.timeWidth = PosOf(WinWindowFromID(panel, 1016)).cx;
  SWP value = PosOf(WinWindowFromID(panel, 1030));
  in.valueY = value.y;
  in.valueHeight = value.cy;
  SWP message = PosOf(WinWindowFromID(panel, 1076));
  in.messageY = message.y;
  in.messageHeight = message.cy;
  return in;
}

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
  g_layout.barHeight = out.barHeight;
  g_layout.menuHeight = out.menuHeight;
  g_layout.paneHeight = out.paneHeight;
  g_layout.paneY = out.paneY;
  g_layout.driveWidth = out.driveWidth;
  g_layout.treeWidth = out.treeWidth;
  g_layout.fileWindowWidth = out.fileWindowWidth;

  if (HWND bar = g_windows->buttonBar; bar && g_settings && g_settings->buttonBar) {
    Place(bar, out.buttonBar);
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
    Place(WinWindowFromID(drive, 1204), out.driveList);
  }
  if (HWND tree = g_windows->treePane) {
    Place(tree, out.treePane);
    PlaceTitleBar(tree, out.treePane, g_layout.border, g_layout.titleHeight);
    Place(WinWindowFromID(tree, 1310), out.treeContainer);
    Place(WinWindowFromID(tree, 1320), out.treeContainer);
    Place(WinWindowFromID(tree, 1341), out.treeButton1, true);
    Place(WinWindowFromID(tree, 1331), out.treeTexts);
    Place(WinWindowFromID(tree, 1332), out.treeTexts);
    Place(WinWindowFromID(tree, 1342), out.treeButton2, true);
  }
  PlaceFileWindow(g_windows->fileWindow1, out.fileWindow1, out.fileContainer1, out.totals1, 1410, 1420);
  PlaceFileWindow(g_windows->fileWindow2, out.fileWindow2, out.fileContainer2, out.totals2, 1510, 1520);
  if (g_flags && g_flags->initDone) SetFocusIfAllowed(activeDialog);
}

}  // namespace

void LayoutPanes(HWND activeDialog) {
  WinSendToGui([activeDialog] { LayoutOnGui(activeDialog); });
}

void StoreLayoutMetrics() {
  WinSendToGui([] {
    if (!g_windows || !g_windows->frame) return;
    g_layout.titleHeight = g_windows->frame->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    g_layout.statusHeight = PlacedSize(g_windows->statusPanel).height();
    g_layout.totalsHeight = PlacedSize(WinWindowFromID(g_windows->fileWindow1, 1420)).height();
    g_layout.treeButtonWidth = PlacedSize(WinWindowFromID(g_windows->treePane, 1341)).width();
    g_layout.minimumHeight = g_layout.statusHeight + g_layout.border + 13 * g_layout.titleHeight;
    g_layout.compactWidth = 9 * g_layout.titleHeight;
    g_layout.compactHeight = 3 * g_layout.titleHeight;
    g_layout.savedStandardWidth = g_layout.standardWidth;
    ApplyTrackingLimits(g_windows->frame);
  });
}
