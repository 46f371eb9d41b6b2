#pragma once
// The Change File Attributes dialog 2400 and the Set File Date/Time dialog 5000 over the active
// file window's selection, in the main window's lower left corner. Set starts the change on the
// window operation path; Cancel, Esc and closing end the dialog without one. GUI thread.
#include "platform/os2types.h"
#include "platform/pm.h"

struct FileWindowData;

// Opens the dialog for the window's selection, or focuses the one already open. nullptr when it did
// not open (nothing selected: msg::NoFilesSelected; the window busy: msg::OperationRunning; no
// memory: msg::MemoryError).
HWND OpenAttributesDialog(FileWindowData* window);
HWND OpenDateTimeDialog(FileWindowData* window);

// Dialog 2400's radio buttons (no change, clear, set) of read-only, hidden, system, archive.
struct AttributeButtons {
  USHORT noChange, clear, set;
};
inline constexpr AttributeButtons kAttributeButtons[4] = {
    {2406, 2408, 2404}, {2412, 2414, 2410}, {2418, 2420, 2416}, {2432, 2430, 2426}};
constexpr USHORT DLG_ATTRIBUTES = 2400;
constexpr USHORT DID_ATTRIBUTES_SET = 2434;
constexpr USHORT DID_ATTRIBUTES_CANCEL = 2436;
constexpr USHORT DID_ATTRIBUTES_HELP = 2438;

// Dialog 5000's spin buttons, in the order of the state's date and time fields.
inline constexpr USHORT kDateTimeSpins[6] = {5004, 5002, 5006, 5008, 5010, 5012};  // mo day yr hr min sec
constexpr USHORT DLG_DATETIME = 5000;
constexpr USHORT DID_DATETIME_SET = 5018;
constexpr USHORT DID_DATETIME_CANCEL = 5016;
constexpr USHORT DID_DATETIME_HELP = 5014;
