#pragma once
// The window-system core on Qt: windows carry their resource ids, texts keep "~" mnemonics and
// "\t" key texts, workers reach the GUI thread by send (blocking) or post (queued), timers
// arrive at the window's timer handler, and positions are given with the origin at the lower left.
#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "platform/os2types.h"

class QWidget;
class QObject;
using HWND = QWidget*;
constexpr HWND NULLHANDLE_HWND = nullptr;
inline HWND const HWND_DESKTOP = nullptr;

// --- identity ---
void WinSetWindowId(HWND window, USHORT id);
USHORT WinQueryWindowUShortId(HWND window);
// A descendant of parent with the id (the nearest in breadth-first order), or nullptr.
HWND WinWindowFromID(HWND parent, USHORT id);

// --- window words: 32-bit slots and pointers kept per window, safe from any thread ---
void WinSetWindowPtr(HWND window, int slot, void* value);
void* WinQueryWindowPtr(HWND window, int slot);
void WinSetWindowULong(HWND window, int slot, ULONG value);
ULONG WinQueryWindowULong(HWND window, int slot);

// --- threads ---
bool IsGuiThread();
// Runs fn on the GUI thread and waits for it (at once when already there).
void WinSendToGui(const std::function<void()>& fn);
// Queues fn for the GUI thread and returns.
void WinPostToGui(std::function<void()> fn);
HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG size);
BOOL WinDestroyMsgQueue(HMQ queue);

// --- texts (safe from any thread; bytes are UTF-8, invalid sequences shown as U+FFFD) ---
QString DisplayText(std::string_view bytes);
std::string TextBytes(const QString& text);
BOOL WinSetWindowText(HWND window, const char* text);
BOOL WinSetDlgItemText(HWND dialog, USHORT id, const char* text);
std::string WinQueryWindowText(HWND window);
// A control whose text is a value the user reads (the message line, a totals line, a count):
// assistive technology gets its current text as the accessible name (the role while it is
// blank) and the role as the description, and hears every change (name and value change
// events). WinSetWindowText keeps it up to date; GUI thread.
void WinAnnounceText(HWND control, const QString& role);
// After a control marked so was given its text directly (not through WinSetWindowText).
void WinTextChanged(HWND control);
// "~Copy\tAlt+C" -> label "&Copy", key text "Alt+C" ("&" in the text stays a literal "&").
struct MenuText {
  QString label;
  QString keyText;
};
MenuText MenuTextFromResource(std::string_view text);

// --- timers: the window's handler is called on the GUI thread with the timer id ---
using TimerHandler = std::function<void(USHORT timerId)>;
void WinSetTimerHandler(HWND window, TimerHandler handler);
ULONG WinStartTimer(HAB hab, HWND window, USHORT timerId, ULONG milliseconds);
BOOL WinStopTimer(HAB hab, HWND window, USHORT timerId);
bool WinTimerRunning(HWND window, USHORT timerId);

// --- positions: x, y of the lower left corner in the parent, y upwards ---
struct SWP {
  ULONG fl;
  LONG cy, cx, y, x;
  HWND hwndInsertBehind;
  HWND hwnd;
};
constexpr ULONG SWP_SIZE = 0x0001;
constexpr ULONG SWP_MOVE = 0x0002;
constexpr ULONG SWP_ZORDER = 0x0004;
constexpr ULONG SWP_SHOW = 0x0008;
constexpr ULONG SWP_HIDE = 0x0010;
constexpr ULONG SWP_ACTIVATE = 0x0080;
constexpr ULONG SWP_MINIMIZE = 0x0400;
constexpr ULONG SWP_MAXIMIZE = 0x0800;
constexpr ULONG SWP_RESTORE = 0x1000;
// The one place where lower-left positions become Qt's top-left ones and back.
struct QtRect {
  int x, y, width, height;
};
QtRect PmToQtRect(int parentHeight, LONG x, LONG y, LONG cx, LONG cy);
void QtToPmRect(int parentHeight, const QtRect& r, LONG* x, LONG* y);
BOOL WinSetWindowPos(HWND window, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
BOOL WinQueryWindowPos(HWND window, SWP* swp);
BOOL WinShowWindow(HWND window, BOOL show);
BOOL WinIsWindowVisible(HWND window);
BOOL WinEnableWindow(HWND window, BOOL enable);
BOOL WinEnableWindowUpdate(HWND window, BOOL enable);
BOOL WinSetFocus(HWND desktop, HWND window);
BOOL WinDestroyWindow(HWND window);

// --- the program's resources ---
// Loads message id into buffer (at most length - 1 bytes and the NUL); answers the length of
// the text, 0 when the id is not in the table.
ULONG WinLoadMessage(HAB hab, void* module, ULONG id, LONG length, char* buffer);
