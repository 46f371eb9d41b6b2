/*
 * Turns a frame size and measured metrics into the places of the panes, bars and status controls,
 * and fits frame places to the screen area. ComputePaneLayout settles the widths first, then the
 * heights, then the controls inside each pane, because each step uses the results of the one
 * before. It works from its input alone and leaves g_layout untouched, so storing results there is
 * up to the caller. The pane places count y upwards, the screen places at the end count it
 * downwards.
 */
#include "core/pane_geometry.h"

#include <algorithm>

#include "core/window_ids.h"
#include "resources/command_ids.h"

LayoutMetrics g_layout;

// The step is rounded down and the pixels left over are split between both ends. A bar of 800 with
// 13 buttons gives a step of 792 / 13 = 60 and a start of (792 - 780 + 8) / 2 = 10. A count of 0
// gives a step of 0 instead of a division by zero.
void SpreadButtons(int barWidth, int count, int* start, int* step) {
  *step = count > 0 ? (barWidth - 8) / count : 0;
  *start = ((barWidth - 8) - count * *step + 8) / 2;
}

PaneLayout ComputePaneLayout(const LayoutInput& in) {
  PaneLayout out;
  const int border = in.border;
  // A frame narrower than the standard width is laid out as if it had that width; out.frameWidth
  // tells the caller the width used.
  const int w = std::max(in.frameWidth, in.standardWidth);
  const int h = in.frameHeight;
  const int d = w - 2 * border;
  out.frameWidth = w;
  out.frameHeight = h;
  out.clientWidth = d;

  // The drive pane, the tree and the two file windows take 7, 25, 34 and 34 percent of d - 2,
  // rounded down. With d = 802 the widths are 56, 200 and 272, and the left edges come to 1, 58,
  // 259 and 532.
  out.driveWidth = (7 * d - 14) / 100;
  out.treeWidth = (25 * d - 50) / 100;
  out.fileWindowWidth = (34 * d - 68) / 100;
  out.driveX = 1;
  out.treeX = out.driveWidth + 2;
  out.window1X = out.treeX + out.treeWidth + 1;
  out.window2X = out.window1X + out.fileWindowWidth + 1;
  out.panelWidth = d - 2;

  // A bar that is off has height 0, and the panes grow by what it would have taken.
  out.barHeight = in.buttonBar ? border + in.buttonHeight + 4 : 0;
  out.menuHeight = in.standardMenu ? in.menuHeight : 0;
  // The panes get what the title, status panel, bar, menu and borders leave. A frame height of 600
  // with title 20, status 60, bar 38, no menu and border 4 leaves 600 - 128 = 472. The panes then
  // start at y = 61 and the bar at 533, directly above them.
  out.paneHeight = h - (in.titleHeight + in.statusHeight + out.barHeight + out.menuHeight + 2 * border + 2);
  out.paneY = in.statusHeight + 1;

  out.buttonBar = {1, in.statusHeight + out.paneHeight + 1, out.panelWidth, out.barHeight};
  int start = 0, step = 0;
  SpreadButtons(out.panelWidth, static_cast<int>(kBarButtonIds.size()), &start, &step);
  // Each button is as wide as the step, so neighbours touch without a gap.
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
  // Only the position of the two tree buttons is worked out here; their size stays 0.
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
    // One above the other, the windows share the width of two columns and half the height each.
    // Since y grows upwards, window 1, raised by half, is the upper one. An odd pane height leaves
    // one pixel unused at the top.
    const int fw = 2 * out.fileWindowWidth, half = ph / 2;
    out.fileWindow1 = {out.window1X, out.paneY + half, fw, half};
    out.fileWindow2 = {out.window1X, out.paneY, fw, half};
    out.fileContainer1 = out.fileContainer2 = {border, border + totals, fw - 2 * border, half - title - totals - 2 * border};
    out.totals1 = out.totals2 = {border, border, fw - 2 * border, totals};
  }

  // The status panel's three rows. A panel too narrow for the columns as loaded (a small screen
  // or a scale factor of 2) narrows them in proportion, so that the name keeps a share and no
  // column runs past the panel's right edge.
  int u = in.usedWidth, s = in.selectedWidth, dt = in.dateWidth, t = in.timeWidth;
  const int gap = 3;
  const int pw = out.panelWidth;
  // Eight columns stand side by side: seven gaps between them and a border at each end are taken
  // off first.
  const int room = pw - (7 * gap + 2 * border);
  const int fixed = 2 * u + 2 * s + 2 * t + dt;
  // The columns shrink once the name would get less than half a size column. With room 400, u 60,
  // s 80, dt 60 and t 50, fixed is 440 and share is 350, so they become 47, 63, 47 and 39, and the
  // name gets 400 - 345 = 55. Testing fixed first also guards the divisions.
  if (fixed > 0 && room - fixed < s / 2) {
    const int share = std::max(room, 0) - std::max(room, 0) / 8;  // an eighth stays the name's
    u = u * share / fixed;
    s = s * share / fixed;
    dt = dt * share / fixed;
    t = t * share / fixed;
  }
  // The name takes the remainder, including the pixels lost to rounding above, so the columns fill
  // the room exactly.
  const int nameWidth = room - (2 * u + 2 * s + 2 * t + dt);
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
  c.push_back({cmd::DriveUsedButton, {first, hy, u, hh}});
  c.push_back({cmd::DriveFreeButton, {second, hy, u, hh}});
  c.push_back({cmd::SelectedButton, {selected, hy, s, hh}});
  c.push_back({cmd::NameButton, {name, hy, nameWidth, hh}});
  c.push_back({cmd::SizeButton, {size, hy, s, hh}});
  c.push_back({cmd::DateButton, {date, hy, dt, hh}});
  c.push_back({cmd::TimeButton, {time, hy, t, hh}});
  c.push_back({cmd::AttributesButton, {attributes, hy, t - 2, hh}});
  const int vy = in.valueY, vh = in.valueHeight;
  const struct {
    USHORT frame, text;
    int x, frameWidth, textWidth;
  } values[] = {{ID_DRIVE_USED_FRAME, ID_DRIVE_USED, first, u, u - 1},
                {ID_DRIVE_FREE_FRAME, ID_DRIVE_FREE, second, u, u - 1},
                {ID_SELECTED_FRAME, ID_SELECTED_BYTES, selected, s, s - 1},
                {ID_CURSORED_NAME_FRAME, ID_CURSORED_NAME, name, nameWidth, nameWidth},
                {ID_CURSORED_SIZE_FRAME, ID_CURSORED_SIZE, size, s, s},
                {ID_CURSORED_DATE_FRAME, ID_CURSORED_DATE, date, dt, dt},
                {ID_CURSORED_TIME_FRAME, ID_CURSORED_TIME, time, t, t},
                {ID_CURSORED_ATTRIBUTES_FRAME, ID_CURSORED_ATTRIBUTES, attributes, t - 1, t - 1}};
  // Frame and text share their lower left corner, and the frame goes into the list before its
  // text.
  for (const auto& v : values) {
    c.push_back({v.frame, {v.x, vy, v.frameWidth, vh}});
    c.push_back({v.text, {v.x, vy, v.textWidth, vh}});
  }
  const int my = in.messageY, mh = in.messageHeight;
  // The clock fields to the right use the date and time widths, already narrowed where that was
  // needed. With an even t, the clock's right edge falls on pw - border, in line with the
  // attributes value above it; an odd t ends one pixel short through rounding.
  const int messageWidth = pw - (2 * t + dt + 2 * border + 3 * gap);
  out.messageWidth = messageWidth;
  c.push_back({ID_MESSAGE_LINE_FRAME, {first, my, messageWidth, mh}});
  c.push_back({ID_MESSAGE_LINE, {first, my, messageWidth, mh}});
  const int small = t / 2 + dt + 1;
  const int dateX = first + messageWidth + gap;
  c.push_back({ID_CLOCK_DATE_FRAME, {dateX, my, small + 1, mh}});
  c.push_back({ID_CLOCK_DATE, {dateX, my, small - 1, mh}});
  const int timeX = dateX + small + gap + 1;
  c.push_back({ID_CLOCK_TIME_FRAME, {timeX, my, t * 3 / 2, mh}});
  c.push_back({ID_CLOCK_TIME, {timeX, my, t * 3 / 2, mh}});
  return out;
}


int FittedStandardWidth(int standardWidth, int areaWidth) {
  // An area width of 0 or less sets no limit, and the standard width stays as it is.
  return areaWidth > 0 ? std::min(standardWidth, areaWidth) : standardWidth;
}

ScreenRect FirstFramePlace(const ScreenRect& area, int minimumWidth, int minimumHeight) {
  // The minimum may raise the 80 percent, but the area has the last word. An area of 1000 x 700
  // with a minimum of 900 x 500 gives 900 x 560, placed 50 from the left and 70 from the top.
  const int cx = std::min(area.cx, std::max(area.cx * 4 / 5, minimumWidth));
  const int cy = std::min(area.cy, std::max(area.cy * 4 / 5, minimumHeight));
  return {area.x + (area.cx - cx) / 2, area.y + (area.cy - cy) / 2, cx, cy};
}

ScreenRect FitInside(const ScreenRect& place, const ScreenRect& area) {
  ScreenRect r = place;
  // The size has to be cut before the position is clamped: with a place larger than the area, the
  // upper bound would lie below the lower one, which std::clamp does not allow. In an area from 0
  // to 1000, a place at x 900 and 300 wide moves to 700.
  r.cx = std::min(r.cx, area.cx);
  r.cy = std::min(r.cy, area.cy);
  r.x = std::clamp(r.x, area.x, area.x + area.cx - r.cx);
  r.y = std::clamp(r.y, area.y, area.y + area.cy - r.cy);
  return r;
}
