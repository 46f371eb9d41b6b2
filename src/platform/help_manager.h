#pragma once
// The help manager: one help window of the program's own that shows the panels of a help
// library by number, an index, the general help of the window with the focus, the keys help and
// the panels that F1 and the help buttons find through a help table.
//
// This header is free of Qt: the build tool that writes the help library (tools/hlpc) shares
// the library format and the help table types with the program.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os2types.h"

class QWidget;
using HWND = QWidget*;

// --- help tables: window id -> subtable and extended help panel; subtable: focus id -> panel ---
struct HELPSUBTABLEENTRY {
  USHORT focusId;
  USHORT panel;
};
struct HELPSUBTABLE {
  USHORT id;
  std::span<const HELPSUBTABLEENTRY> entries;
};
struct HELPTABLEROW {
  USHORT windowId;
  USHORT subtableId;
  USHORT extendedPanel;
};
struct HELPTABLE {
  std::span<const HELPTABLEROW> rows;
  std::span<const HELPSUBTABLE> subtables;
};

// The first row for the window id, or nullptr.
const HELPTABLEROW* FindHelpTableRow(const HELPTABLE& table, USHORT windowId);
// The panel of focusId in subtable subtableId (the first entry wins when an id is listed twice);
// 0 when the subtable or the id is not there.
USHORT FindSubtablePanel(const HELPTABLE& table, USHORT subtableId, USHORT focusId);
// F1: ids is the chain from the focus window outwards (the focus window first, then its parents
// and owners). The nearest id that is a row of the table names the window; the nearest id below
// it that its subtable lists gives the panel, else the row's extended help panel. 0: no row.
USHORT FindContextPanel(const HELPTABLE& table, std::span<const USHORT> ids);
// Every panel number the table names, ascending, each once.
std::vector<USHORT> HelpTablePanels(const HELPTABLE& table);

// The program's string table: copies string id into buffer (at most length - 1 bytes and the
// NUL) and answers the length copied; 0 when the id is not in the table.
ULONG WinLoadString(HAB hab, void* module, ULONG id, LONG length, char* buffer);

// --- the help library file ---
// Layout: the line "CORVALIN-HLP 1 <panels> <body bytes> <checksum>", one index line per panel
// "<number>\t<offset>\t<length>\t<title>", then the body: every panel's Markdown text, one after
// another. The checksum (64-bit FNV-1a of the body, 16 hex digits) tells a damaged file.
struct HelpLibraryPanel {
  USHORT number = 0;
  std::string title;
  std::string text;  // Markdown; links to other panels are written "panel:<number>"
};
enum class HelpLibraryStatus { Ok, Missing, Damaged };
std::string EncodeHelpLibrary(const std::vector<HelpLibraryPanel>& panels);
// Damaged for a wrong header, a bad index line, a duplicate panel, an entry outside the body,
// a body of the wrong size or a wrong checksum. panels is empty unless the answer is Ok.
HelpLibraryStatus DecodeHelpLibrary(std::string_view bytes, std::vector<HelpLibraryPanel>& panels);
// Reads a native or drive-form path.
HelpLibraryStatus ReadHelpLibrary(const std::string& path, std::vector<HelpLibraryPanel>& panels);

// --- the help instance ---
constexpr ULONG CMIC_HIDE_PANEL_ID = 0;
constexpr ULONG CMIC_SHOW_PANEL_ID = 1;

struct HELPINIT {
  ULONG cb;
  ULONG ulReturnCode;
  const char* pszTutorialName;
  const HELPTABLE* phtHelpTable;  // the table itself (the program loads its resource first)
  void* hmodHelpTableModule;
  void* hmodAccelActionBarModule;
  ULONG idAccelTable;
  ULONG idActionBar;
  const char* pszHelpWindowTitle;
  ULONG fShowPanelId;
  const char* pszHelpLibraryName;
};

// Requests to the help instance.
constexpr ULONG HM_DISPLAY_HELP = 0x0222;
constexpr ULONG HM_EXT_HELP = 0x0223;
constexpr ULONG HM_HELP_INDEX = 0x0227;
constexpr ULONG HM_KEYS_HELP = 0x0226;
constexpr ULONG HM_SET_COVERPAGE_SIZE = 0x0235;
constexpr ULONG HM_RESOURCEID = 0;
// Answers: 0 done, otherwise why not.
constexpr ULONG HMERR_NO_HELP_INSTANCE = 0x1001;
constexpr ULONG HMERR_OPEN_LIB_FILE = 0x1002;
constexpr ULONG HMERR_LOAD_LIB_FILE = 0x1003;  // the library is damaged
constexpr ULONG HMERR_NO_HELP_TABLE = 0x1004;
constexpr ULONG HMERR_PANEL_NOT_FOUND = 0x1005;
constexpr ULONG HMERR_NO_KEYS_HELP = 0x1006;
constexpr ULONG HMERR_NO_EXT_HELP = 0x1007;
constexpr ULONG HMERR_INVALID_REQUEST = 0x1008;

struct HelpCoverPage {
  LONG x, y, cx, cy;
};

// Answers an instance even when the library cannot be used; then init->ulReturnCode says why
// (HMERR_OPEN_LIB_FILE missing, HMERR_LOAD_LIB_FILE damaged, HMERR_NO_HELP_TABLE) and the
// caller destroys it. nullptr for a record that is not 44 bytes or names no title.
HWND WinCreateHelpInstance(HAB hab, HELPINIT* init);
BOOL WinDestroyHelpInstance(HWND helpInstance);
// Ties the instance to a main frame: from then on F1 anywhere in the program asks it for the
// panel of the focused window. A null frame ends the association.
BOOL WinAssociateHelpInstance(HWND helpInstance, HWND frame);
// HM_DISPLAY_HELP: param1 the panel number, param2 HM_RESOURCEID. HM_EXT_HELP: the extended
// help panel of the window with the focus. HM_KEYS_HELP: the panel the keys-help query answers.
// HM_HELP_INDEX: the index. HM_SET_COVERPAGE_SIZE: param1 a HelpCoverPage*. Answers 0 or HMERR_*.
ULONG WinSendHelpMessage(HWND helpInstance, ULONG message, std::uintptr_t param1 = 0,
                         std::uintptr_t param2 = 0);
// The keys-help query: a window that answers it names panel; 0 stops answering.
void WinSetKeysHelpPanel(HWND window, USHORT panel);
// Makes a push button a help button: pressing it asks for help as F1 would, with the button as
// the focus window (so its id in the dialog's subtable finds the panel).
void WinSetHelpButton(HWND button);
// Called on the GUI thread when the help window refuses a request that came from F1 or a help
// button (the program's own requests see the answer of WinSendHelpMessage).
void WinSetHelpErrorHandler(HWND helpInstance, std::function<void(ULONG error)> handler);
// The panel the help window shows (0 for the index, or when it is not showing).
USHORT WinQueryHelpPanel(HWND helpInstance);
// The help window itself (the instance is that window).
HWND WinQueryHelpWindow(HWND helpInstance);
