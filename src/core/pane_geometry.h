#pragma once
// The arithmetic of the main window's pane layout: every pane's place from the frame size and a
// few measured metrics, on plain numbers in lower-left form, so that it runs without a window.
#include <array>
#include <vector>

#include "platform/pm.h"
#include "resources/command_ids.h"

// A place in lower-left form: x, y of the lower left corner in the parent, y upwards.
struct PmRect {
  int x = 0, y = 0, cx = 0, cy = 0;
  bool operator==(const PmRect&) const = default;
};

// The layout metrics, process-wide, in pixels.
struct LayoutMetrics {
  int desktopWidth = 0, desktopHeight = 0;
  int border = 0;         // the sizing-border width
  int standardWidth = 0;  // button bar width + 2 x border + 2; the minimum frame width
  int frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0;
  int titleHeight = 0;
  int buttonHeight = 0;  // of button 1104, measured on every layout
  int statusHeight = 0;
  int totalsHeight = 0;  // of file window 1's totals line 1420
  int treeButtonWidth = 0;
  int minimumHeight = 0;
  int compactWidth = 0, compactHeight = 0;
  int savedStandardWidth = 0;
  // Results of the last layout.
  int barHeight = 0, menuHeight = 0, paneHeight = 0, paneY = 0;
  int driveWidth = 0, treeWidth = 0, fileWindowWidth = 0;
  // The frame's place before compact mode.
  int savedX = 0, savedY = 0, savedWidth = 0, savedHeight = 0;
};
extern LayoutMetrics g_layout;

// The button bar's buttons in their order, and the help bar's.
inline constexpr std::array<USHORT, 13> kBarButtonIds = {
    cmd::Os2Button,  cmd::DosButton,      cmd::DirModButton, cmd::Execute,      cmd::EditButton,
    cmd::CopyButton, cmd::MoveButton,     cmd::PrintButton,  cmd::DeleteButton, cmd::FilterButton,
    cmd::FindButton, cmd::SettingsButton, cmd::HelpButton};
inline constexpr std::array<USHORT, 6> kHelpBarButtonIds = {cmd::HelpIndex, cmd::GeneralHelp,       cmd::UsingHelp,
                                                            cmd::KeysHelp,  cmd::ProductInfoButton, cmd::ExitHelp};

// What one layout needs to know.
struct LayoutInput {
  int frameWidth = 0, frameHeight = 0;
  int border = 0, standardWidth = 0, titleHeight = 0, statusHeight = 0, totalsHeight = 0;
  int treeButtonWidth = 0;
  bool buttonBar = true, standardMenu = false, horizWindows = false;
  int menuHeight = 0;  // the menu bar's height, used when standardMenu is on
  // The bar's first button: its y and height (the bar height follows from the height).
  int buttonY = 0, buttonHeight = 0;
  bool helpBar = false;
  int helpButtonY = 0, helpButtonHeight = 0;
  // The status panel's controls as they stand: heading row (button 1004), the widths of
  // 1004 (U), 1008 (S), 1014 (Dt) and 1016 (T), the value row (1030) and the message row (1076).
  int headingY = 0, headingHeight = 0;
  int usedWidth = 0, selectedWidth = 0, dateWidth = 0, timeWidth = 0;
  int valueY = 0, valueHeight = 0;
  int messageY = 0, messageHeight = 0;
};

struct PlacedControl {
  USHORT id;
  PmRect rect;
};

struct PaneLayout {
  int frameWidth = 0, frameHeight = 0, clientWidth = 0;  // clientWidth is D
  int driveWidth = 0, treeWidth = 0, fileWindowWidth = 0;
  int driveX = 0, treeX = 0, window1X = 0, window2X = 0;
  int panelWidth = 0, barHeight = 0, menuHeight = 0, paneHeight = 0, paneY = 0;
  // Panes, relative to the client.
  PmRect buttonBar, helpBar, statusPanel, drivePane, treePane, fileWindow1, fileWindow2;
  // Controls, relative to their pane.
  std::array<PmRect, 13> barButtons{};
  std::array<PmRect, 6> helpButtons{};
  PmRect driveList, treeContainer, treeButton1, treeTexts, treeButton2;
  PmRect fileContainer1, totals1, fileContainer2, totals2;  // each relative to its window
  std::vector<PlacedControl> statusControls;
  int nameWidth = 0, messageWidth = 0;
};

// The whole arithmetic of one layout.
PaneLayout ComputePaneLayout(const LayoutInput& input);

// Spreads count buttons over a bar of width w: step (w - 8) / count, centred.
void SpreadButtons(int barWidth, int count, int* start, int* step);

// A place on the screen in the window system's own form: x, y of the upper left corner, y
// downwards. The frame's outer place, its decorations included.
struct ScreenRect {
  int x = 0, y = 0, cx = 0, cy = 0;
  bool operator==(const ScreenRect&) const = default;
};

// The standard width as the screen allows it: a screen narrower than the button bar (800 pixels
// less the window manager's panels, or a scale factor of 2) still gets the whole frame.
int FittedStandardWidth(int standardWidth, int areaWidth);
// The first start, with no stored layout: 80 % of the available area but no less than the
// minimum size (as far as the area allows), centred in it.
ScreenRect FirstFramePlace(const ScreenRect& area, int minimumWidth, int minimumHeight);
// A place brought inside the area: sized down to it where it is larger, then moved in.
ScreenRect FitInside(const ScreenRect& place, const ScreenRect& area);

