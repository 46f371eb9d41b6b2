#pragma once
// What the settings notebook's pages do to the Settings record, apart from any window: which
// check box holds which option, the text fields and their widths, the persistence slider, the
// colour scroll bars. The pages call these and then apply the change to the windows.
#include <span>
#include <string>
#include <string_view>

#include "core/settings_record.h"
#include "platform/os2types.h"

// --- Setup page ---
// Its check boxes, one per option, and the box that deletes the stored settings.
constexpr USHORT DID_SETUP_BUTTON_BAR = 6202, DID_SETUP_STANDARD_MENU = 6204, DID_SETUP_DETAIL_TITLES = 6206;
constexpr USHORT DID_SETUP_MIXED_CASE = 6208, DID_SETUP_EXPAND_TREE = 6210, DID_SETUP_FORCE_DELETE = 6212;
constexpr USHORT DID_SETUP_CONFIRM_DELETE = 6214, DID_SETUP_CONFIRM_DIR_DELETE = 6216, DID_SETUP_COPY_OVER = 6218;
constexpr USHORT DID_SETUP_DRAG_MOVE = 6220, DID_SETUP_DOS_FULL_SCREEN = 6222, DID_SETUP_SAVE_CONFIG = 6224;
constexpr USHORT DID_SETUP_DELETE_PROFILE = 6226;
struct SetupOption {
  USHORT id;
  ULONG Settings::*field;
};
// The check boxes 6202 to 6224 in page order.
std::span<const SetupOption> SetupOptions();
// Whether the box shows checked for the record (6206: the column-titles bit of DetailTitles).
bool SetupChecked(const Settings& settings, USHORT id);
// A click: the box's new state into its setting. False for an id that is no option.
bool StoreSetupCheck(Settings& settings, USHORT id, bool checked);
// The persistence slider's arm position as the Delay setting (0 to 9).
ULONG DelayFromSlider(int position);

// --- Path page ---
// Its fields: each program and its switches, the zip directory.
constexpr USHORT DID_PATH_EDITOR = 6302, DID_PATH_EDITOR_SWITCHES = 6304, DID_PATH_VIEWER = 6306;
constexpr USHORT DID_PATH_VIEWER_SWITCHES = 6308, DID_PATH_PRINTER = 6310, DID_PATH_PRINTER_SWITCHES = 6312;
constexpr USHORT DID_PATH_ZIP = 6314, DID_PATH_IMAGE = 6316, DID_PATH_IMAGE_SWITCHES = 6330;
enum class PathKind { Program, Switches, Directory };
struct PathField {
  USHORT id;
  PathKind kind;
  std::size_t offset;  // of the field in Settings
  std::size_t width;   // its bytes, NUL included
};
std::span<const PathField> PathFields();
const PathField* FindPathField(USHORT id);
std::string_view PathFieldText(const Settings& settings, const PathField& field);
// A keystroke's text into the setting: cut to the field's width where a character ends. Answers
// what was stored.
std::string StorePathField(Settings& settings, USHORT id, std::string_view text);
// Whether the program or directory of a field can be found: a program as the session layer
// looks it up (as written, drive form or native, then the program's own directory, then PATH), a
// directory as a directory. Switch fields and empty fields are always found.
bool PathFieldFound(const PathField& field, std::string_view text);

// --- Color page ---
// What a scroll bar of the colour page reports.
enum class ColourScroll { LineLeft, LineRight, PageLeft, PageRight, Track, Position, End };
struct ColourStep {
  ULONG value;
  bool changed;  // the edited window's colour follows
};
ColourStep ScrollColour(ULONG value, ColourScroll scroll, int position);

// --- the zip viewer ---
// The zip viewer shows the detail view with or without column titles as DetailTitles says; the
// viewer hands in how it applies a new value while it is open.
using DetailTitlesHook = void (*)(ULONG detailTitles);
void SetZipViewerDetailHook(DetailTitlesHook hook);
// Applies DetailTitles to the open zip viewer when its view is the detail view; false when no
// viewer took it.
bool ReapplyZipViewerDetail(const Settings& settings);
