#pragma once
// The per-file error dialogs of the copy, move and delete workers: 1970 (File Copy Error, File
// Move Error) and 1990 (File Delete Error). Modal over the main window, placed at the drive
// list. Callable from any thread: the dialog runs on the GUI thread while the caller waits.
#include "platform/os2types.h"

constexpr USHORT DLG_FILE_ERROR = 1970;
constexpr USHORT DLG_DELETE_ERROR = 1990;
constexpr USHORT ID_ERROR_FILENAME = 1972;
constexpr USHORT ID_ERROR_CAUSE = 1976;
constexpr USHORT DID_OVERWRITE = 1978;
constexpr USHORT DID_SKIP = 1980;
constexpr USHORT DID_OVERWRITE_ALL = 1982;
constexpr USHORT DID_FILE_ERROR_HELP = 1984;
constexpr USHORT DID_SKIP_ALL = 1986;
constexpr USHORT DID_DELETE_SKIP_ALL = 1992;
constexpr USHORT DID_DELETE_SKIP = 1994;
constexpr USHORT DID_DELETE_READONLY = 1996;
constexpr USHORT DID_DELETE_ERROR_HELP = 1998;
constexpr USHORT DID_ERROR_CANCEL = 2;
constexpr USHORT PANEL_FILE_ERROR = 14222;
constexpr USHORT PANEL_DELETE_ERROR = 14226;

// The causes the first buttons act on: only an existing target can be overwritten, and only a
// read-only file loses its attributes. For any other cause Skip is the default, so that Enter
// never replaces a file.
constexpr const char* kCauseTargetExists = " File exists in target directory.";
constexpr const char* kCauseReadOnly = " File has 'Read Only' attribute.";

// Dialog 1970 for a failed copy (operation OP_COPY) or move (OP_MOVE): answers DID_OVERWRITE_ALL,
// DID_OVERWRITE, DID_SKIP or DID_ERROR_CANCEL (also for Esc, Close, or a program that is closing),
// and DID_SKIP_ALL when offered. O/W All and OverWrite are enabled only for kCauseTargetExists.
USHORT ShowFileErrorDialog(USHORT operation, const char* sourcePath, const char* cause, bool offerSkipAll = false);
// Dialog 1990: answers DID_DELETE_READONLY, DID_DELETE_SKIP or DID_ERROR_CANCEL, and
// DID_DELETE_SKIP_ALL when offered. Del R/O is the default only for kCauseReadOnly.
USHORT ShowDeleteErrorDialog(const char* sourcePath, const char* cause, bool offerSkipAll = false);
