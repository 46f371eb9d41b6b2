#pragma once
// The commands by name: the ids the menus, the accelerators, the button bar, the status panel,
// the help bar and the zip viewer send, and the command table dispatches on. A button sends its
// own id, so a command with a menu item and a button has two names (Copy, CopyButton).
#include "platform/os2types.h"

namespace cmd {

// The status panel's buttons
inline constexpr USHORT DriveUsedButton = 1004;
inline constexpr USHORT DriveFreeButton = 1006;
inline constexpr USHORT SelectedButton = 1008;
inline constexpr USHORT NameButton = 1010;
inline constexpr USHORT SizeButton = 1012;
inline constexpr USHORT DateButton = 1014;
inline constexpr USHORT TimeButton = 1016;
inline constexpr USHORT AttributesButton = 1018;

// The button bar
inline constexpr USHORT Os2Button = 1104;
inline constexpr USHORT DosButton = 1106;
inline constexpr USHORT DirModButton = 1108;
inline constexpr USHORT Execute = 1110;
inline constexpr USHORT BrowseButton = 1112;
inline constexpr USHORT EditButton = 1113;
inline constexpr USHORT CopyButton = 1114;
inline constexpr USHORT MoveButton = 1116;
inline constexpr USHORT PrintButton = 1118;
inline constexpr USHORT DeleteButton = 1120;
inline constexpr USHORT FilterButton = 1122;
inline constexpr USHORT FindButton = 1124;
inline constexpr USHORT SettingsButton = 1126;
inline constexpr USHORT HelpButton = 1128;

// The zip viewer's buttons and its view menu
inline constexpr USHORT ViewerAdd = 2610;
inline constexpr USHORT ViewerExtract = 2612;
inline constexpr USHORT ViewerDelete = 2614;
inline constexpr USHORT ViewerEdit = 2616;
inline constexpr USHORT ViewerBrowse = 2618;
inline constexpr USHORT ViewerWorkDir = 2620;
inline constexpr USHORT ViewerText = 3178;
inline constexpr USHORT ViewerDetail = 3180;

// Drive
inline constexpr USHORT DriveRescan = 3024;
inline constexpr USHORT DriveQuery = 3026;
inline constexpr USHORT DriveCheck = 3028;
inline constexpr USHORT DriveFormat = 3030;
inline constexpr USHORT FindFile = 3032;
inline constexpr USHORT FindText = 3034;

// Directory
inline constexpr USHORT TreeRescan = 3044;
inline constexpr USHORT TreeExpand = 3046;
inline constexpr USHORT DirectoryMove = 3048;
inline constexpr USHORT DirectoryRename = 3050;
inline constexpr USHORT DirectoryCreate = 3052;
inline constexpr USHORT DirectoryDelete = 3054;
inline constexpr USHORT DirectoryQuery = 3056;

// Files
inline constexpr USHORT Copy = 3064;
inline constexpr USHORT Move = 3066;
inline constexpr USHORT Rename = 3068;
inline constexpr USHORT Delete = 3070;
inline constexpr USHORT Print = 3074;
inline constexpr USHORT PrintList = 3076;
inline constexpr USHORT Attributes = 3078;
inline constexpr USHORT DateTime = 3079;
inline constexpr USHORT SaveList = 3082;
inline constexpr USHORT Edit = 3083;
inline constexpr USHORT Browse = 3084;
inline constexpr USHORT Zip = 3088;
inline constexpr USHORT ZipView = 3089;
inline constexpr USHORT CompareDirectories = 3194;
inline constexpr USHORT CompareByContent = 3195;
inline constexpr USHORT Synchronize = 3196;
inline constexpr USHORT Unzip = 3090;
inline constexpr USHORT SelectAll = 3120;
inline constexpr USHORT Cut = 3184;
inline constexpr USHORT CopyToClipboard = 3185;
inline constexpr USHORT Paste = 3186;
inline constexpr USHORT CopyPath = 3187;
inline constexpr USHORT OpenWith = 3190;

// Windows
inline constexpr USHORT Os2Window = 3135;
inline constexpr USHORT DosWindow = 3136;
inline constexpr USHORT MessageHistory = 3138;

// Setup
inline constexpr USHORT Filters = 3080;
inline constexpr USHORT Settings = 3146;
inline constexpr USHORT SwitchArrangement = 3152;
inline constexpr USHORT ResetLayout = 3153;
inline constexpr USHORT ViewText = 3094;
inline constexpr USHORT ViewName = 3096;
inline constexpr USHORT ViewDetail = 3098;
inline constexpr USHORT ViewIcon = 3100;
inline constexpr USHORT SelectExtended = 3104;
inline constexpr USHORT SelectMultiple = 3106;
inline constexpr USHORT SortName = 3110;
inline constexpr USHORT SortExt = 3112;
inline constexpr USHORT SortSize = 3114;
inline constexpr USHORT SortDate = 3116;
inline constexpr USHORT SortNone = 3118;

// Help and the help bar
inline constexpr USHORT HelpIndex = 3156;
inline constexpr USHORT GeneralHelp = 3158;
inline constexpr USHORT UsingHelp = 3160;
inline constexpr USHORT KeysHelp = 3162;
inline constexpr USHORT ProductInfo = 3166;
inline constexpr USHORT About = 3200;
inline constexpr USHORT ProductInfoButton = 14006;
inline constexpr USHORT ExitHelp = 14008;

// Keys without a menu item: F2, F4 to F9, F3
inline constexpr USHORT FocusButtonBar = 3125;
inline constexpr USHORT FocusDialog = 3124;
inline constexpr USHORT FocusDrives = 3126;
inline constexpr USHORT FocusTree = 3128;
inline constexpr USHORT FocusWindow1 = 3130;
inline constexpr USHORT FocusWindow2 = 3132;
inline constexpr USHORT FocusStatusPanel = 3134;
inline constexpr USHORT Close = 3174;

}  // namespace cmd
