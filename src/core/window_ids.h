#pragma once
// The main window's panes and their controls by id, for every floor that finds or places them.
// The buttons of the status panel and the button bar are commands (resources/command_ids.h).
#include "platform/os2types.h"

// The main frame (the menu bar and the accelerator table are resources of the same id).
constexpr USHORT ID_MAIN_FRAME = 10000;

// The status panel and its fields: a frame and the text it holds.
constexpr USHORT ID_STATUS_PANEL = 1000;
constexpr USHORT ID_DRIVE_USED_FRAME = 1030, ID_DRIVE_USED = 1032;
constexpr USHORT ID_DRIVE_FREE_FRAME = 1034, ID_DRIVE_FREE = 1036;
constexpr USHORT ID_SELECTED_FRAME = 1038, ID_SELECTED_BYTES = 1040;
constexpr USHORT ID_CURSORED_NAME_FRAME = 1042, ID_CURSORED_NAME = 1044;
constexpr USHORT ID_CURSORED_SIZE_FRAME = 1046, ID_CURSORED_SIZE = 1048;
constexpr USHORT ID_CURSORED_DATE_FRAME = 1050, ID_CURSORED_DATE = 1052;
constexpr USHORT ID_CURSORED_TIME_FRAME = 1054, ID_CURSORED_TIME = 1056;
constexpr USHORT ID_CURSORED_ATTRIBUTES_FRAME = 1058, ID_CURSORED_ATTRIBUTES = 1060;
constexpr USHORT ID_MESSAGE_LINE_FRAME = 1062, ID_MESSAGE_LINE = 1064;
constexpr USHORT ID_CLOCK_DATE_FRAME = 1072, ID_CLOCK_DATE = 1074;
constexpr USHORT ID_CLOCK_TIME_FRAME = 1076, ID_CLOCK_TIME = 1078;

constexpr USHORT ID_BUTTON_BAR = 1100;

// The drive pane and its list.
constexpr USHORT ID_DRIVE_PANE = 1200;
constexpr USHORT ID_DRIVE_LIST = 1204;

// The tree pane: a tree, a count line and a button for each file window.
constexpr USHORT ID_TREE_PANE = 1300;
constexpr USHORT ID_TREE_CONTAINER1 = 1310, ID_TREE_CONTAINER2 = 1320;
constexpr USHORT ID_TREE_COUNT1 = 1331, ID_TREE_COUNT2 = 1332;
constexpr USHORT ID_TREE_BUTTON1 = 1341, ID_TREE_BUTTON2 = 1342;

// The file windows: the window, its file container and its totals line.
constexpr USHORT ID_FILE_WINDOW1 = 1400, ID_FILE_CONTAINER1 = 1410, ID_FILE_TOTALS1 = 1420;
constexpr USHORT ID_FILE_WINDOW2 = 1500, ID_FILE_CONTAINER2 = 1510, ID_FILE_TOTALS2 = 1520;

// Controls of higher floors' windows that a lower floor fills or focuses: the Find dialog's
// criteria (Enter on a file window's file) and the zip viewer's member list (Alt+Down in the tree).
constexpr USHORT DID_FIND_CRITERIA = 2102;
constexpr USHORT ID_ZIP_CONTAINER = 2606;
