// The message line's four levels, their sounds, persistence and histories.
//
// Any thread may report. The decision (which level wins the line, the flags, the persistence,
// the histories) is taken under one lock, so reports from several threads never mix their
// buffers. The line itself and timer 12 belong to the status panel on the GUI thread: the
// decision records what the line should show, and the GUI thread puts the newest of it on the
// line (at once when it reported itself, else through a posted call). The lock is never held
// while waiting for the GUI thread.
#include "messages/messages.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "core/window_ids.h"
#include "messages/message_line.h"
#include "messages/message_log.h"
#include "platform/pm.h"
#include "platform/sound.h"
#include "settings/settings.h"

namespace {

constexpr std::size_t kTextSize = 128;

// What the line should show; written under the report lock.
struct LineState {
  char text[kTextSize] = {};
  ULONG generation = 0;
  ULONG applied = 0;          // the generation the GUI thread last put on the line
  bool restartTimer = false;  // a shown message waits for the GUI thread to (re)start timer 12
  ULONG timerMs = 0;
};
LineState g_line;

bool RecordsReady() { return g_globals && g_flags && g_settings; }

// Cut to a 128-byte buffer, NUL included; source and target may be the same buffer.
void CopyLine(char* target, const char* text) {
  const std::size_t n = strnlen(text, kTextSize - 1);
  std::memmove(target, text, n);
  target[n] = '\0';
}

// A missing id keeps the buffer's old contents.
void LoadInto(USHORT id, char* buffer) {
  if (id == 0) return;
  char loaded[kTextSize];
  if (WinLoadMessage(g_globals->hab, nullptr, id, kTextSize, loaded) == 0) return;
  CopyLine(buffer, loaded);
}

void FillBuffer(USHORT id, const char* text, char* buffer) {
  if (text)
    CopyLine(buffer, text);
  else
    LoadInto(id, buffer);
}

void PushHistory(char (*history)[kTextSize], const char* text) {
  std::memmove(history[1], history[0], 9 * kTextSize);
  CopyLine(history[0], text);
}

// Under the report lock. restartTimer false leaves timer 12 as it is.
void SetLine(const char* text, bool restartTimer, ULONG timerMs, const char* level = nullptr) {
  CopyLine(g_line.text, text);
  if (level) LogMessageLine(level, g_line.text);
  ++g_line.generation;
  if (restartTimer) {
    g_line.restartTimer = true;
    g_line.timerMs = timerMs;
  }
}

// GUI thread: shows the newest line state, once.
void ApplyLine() {
  // Without the panel the state waits for the first apply once the panel exists.
  HWND panel = g_windows ? g_windows->statusPanel : nullptr;
  if (!panel) return;
  char text[kTextSize];
  bool restart = false;
  ULONG ms = 0;
  {
    std::lock_guard lock(messages::ReportLock());
    if (g_line.applied == g_line.generation) return;
    g_line.applied = g_line.generation;
    std::memcpy(text, g_line.text, kTextSize);
    restart = g_line.restartTimer;
    ms = g_line.timerMs;
    g_line.restartTimer = false;
  }
  const HAB hab = g_globals ? g_globals->hab : 0;
  if (restart) WinStopTimer(hab, panel, MESSAGE_LINE_TIMER);
  WinSetDlgItemText(panel, ID_MESSAGE_LINE, text);
  if (restart) WinStartTimer(hab, panel, MESSAGE_LINE_TIMER, ms);
}

void RequestApply() {
  if (IsGuiThread())
    ApplyLine();
  else
    WinPostToGui(&ApplyLine);
}

void ErrorLevel(USHORT id, const char* text, bool beep, USHORT factor) {
  if (beep) {
    for (int pair = 0; pair < 2; ++pair) {
      DosBeep(400, 50);
      DosBeep(700, 50);
    }
  }
  bool shown = false;
  {
    std::lock_guard lock(messages::ReportLock());
    if (!RecordsReady()) return;
    FillBuffer(id, text, g_globals->errorText);
    const ULONG delay = g_settings->delay;
    if (delay != 0) {
      g_globals->messagePersistence = factor * delay;
      g_flags->errorShowing = 1;
      SetLine(g_globals->errorText, true, factor * delay * 1000, "error");
      shown = true;
    }
    PushHistory(g_settings->errorHistory, g_globals->errorText);
  }
  if (shown) RequestApply();
}

void WarningLevel(USHORT id, const char* text) {
  BeepTimes(1);
  bool shown = false;
  {
    std::lock_guard lock(messages::ReportLock());
    if (!RecordsReady()) return;
    FillBuffer(id, text, g_globals->warningText);
    const ULONG delay = g_settings->delay;
    if (!g_flags->errorShowing && delay != 0) {
      g_flags->warningShowing = 1;
      g_globals->messagePersistence = delay;
      SetLine(g_globals->warningText, true, delay * 1000, "warning");
      shown = true;
    }
    PushHistory(g_settings->warningHistory, g_globals->warningText);
  }
  if (shown) RequestApply();
}

void InfoLevel(USHORT id, const char* text) {
  bool shown = false;
  {
    std::lock_guard lock(messages::ReportLock());
    if (!RecordsReady()) return;
    FillBuffer(id, text, g_globals->infoText);
    const ULONG delay = g_settings->delay;
    if (!(g_flags->errorShowing && g_flags->warningShowing) && delay != 0) {
      g_globals->messagePersistence = delay;
      g_flags->infoShowing = 1;
      SetLine(g_globals->infoText, true, delay * 1000, "info");
      shown = true;
    }
    PushHistory(g_settings->infoHistory, g_globals->infoText);
  }
  if (shown) RequestApply();
}

void StatusLevel(USHORT id, const char* text) {
  // A short pause keeps a worker's stream of progress lines from flooding the line. The GUI
  // thread sends no such stream, and a pause there only holds the whole window.
  if (!IsGuiThread()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  {
    std::lock_guard lock(messages::ReportLock());
    if (!RecordsReady()) return;
    FillBuffer(id, text, g_globals->statusText);
    if (g_flags->errorShowing && g_flags->warningShowing && g_flags->infoShowing) return;
    const ULONG delay = g_settings->delay;
    if (delay == 0) return;
    g_globals->messagePersistence = delay;
    g_flags->statusShowing = 1;
    SetLine(g_globals->statusText, true, delay * 1000, "status");
  }
  RequestApply();
}

}  // namespace

void ReportError(USHORT id, bool beep, USHORT factor) { ErrorLevel(id, nullptr, beep, factor); }
void ReportWarning(USHORT id) { WarningLevel(id, nullptr); }
void ReportInfo(USHORT id) { InfoLevel(id, nullptr); }
void ReportStatus(USHORT id) { StatusLevel(id, nullptr); }

void ReportErrorText(const char* text, bool beep, USHORT factor) {
  ErrorLevel(0, text ? text : "", beep, factor);
}
void ReportWarningText(const char* text) { WarningLevel(0, text ? text : ""); }
void ReportInfoText(const char* text) { InfoLevel(0, text ? text : ""); }
void ReportStatusText(const char* text) { StatusLevel(0, text ? text : ""); }

void ClearMessageLine() {
  {
    std::lock_guard lock(messages::ReportLock());
    if (!RecordsReady()) return;
    g_flags->statusShowing = 0;
    SetLine(" ", false, 0);
  }
  RequestApply();
}

void SetMessageLineText(const char* text) {
  {
    std::lock_guard lock(messages::ReportLock());
    if (!RecordsReady()) return;
    SetLine(text ? text : "", false, 0, "status");
  }
  RequestApply();
}

void SetMessageLineTextWhenFree(const char* text) {
  {
    std::lock_guard lock(messages::ReportLock());
    if (!RecordsReady()) return;
    if (g_flags->errorShowing || g_flags->warningShowing) {
      CopyLine(g_globals->lineWhenFree, text ? text : "");
      return;
    }
    g_globals->lineWhenFree[0] = '\0';
    SetLine(text ? text : "", false, 0, "status");
  }
  RequestApply();
}

void ClearMessageLineIfShowing(const char* text) {
  if (!text || !*text) return;
  {
    std::lock_guard lock(messages::ReportLock());
    if (!RecordsReady() || std::strncmp(g_line.text, text, kTextSize) != 0) return;
    g_flags->statusShowing = 0;
    SetLine(" ", false, 0);
  }
  RequestApply();
}

void MessageLineTimerExpired() {
  HWND panel = g_windows ? g_windows->statusPanel : nullptr;
  if (panel) WinStopTimer(g_globals ? g_globals->hab : 0, panel, MESSAGE_LINE_TIMER);
  {
    std::lock_guard lock(messages::ReportLock());
    if (!RecordsReady()) return;
    // A message decided since the timer was started is on its way and restarts the timer.
    if (g_line.restartTimer) return;
    g_globals->messagePersistence = 0;
    g_flags->errorShowing = 0;
    g_flags->warningShowing = 0;
    g_flags->infoShowing = 0;
    g_flags->statusShowing = 0;
    if (g_globals->lineWhenFree[0]) {
      SetLine(g_globals->lineWhenFree, false, 0, "status");
      g_globals->lineWhenFree[0] = '\0';
    } else {
      SetLine("", false, 0);
    }
  }
  RequestApply();
}

void CopyMessageHistory(MessageHistory which, char (*entries)[128]) {
  std::lock_guard lock(messages::ReportLock());
  if (!g_settings) {
    std::memset(entries, 0, 10 * kTextSize);
    return;
  }
  const char(*history)[kTextSize] = which == MessageHistory::Info      ? g_settings->infoHistory
                                    : which == MessageHistory::Warning ? g_settings->warningHistory
                                                                       : g_settings->errorHistory;
  std::memcpy(entries, history, 10 * kTextSize);
}

char* FormatThousands(std::uint64_t value, char* buffer) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char* out = buffer;
  *out++ = ' ';
  for (int i = n - 1; i >= 0; --i) {
    *out++ = digits[i];
    if (i > 0 && i % 3 == 0) *out++ = ',';
  }
  *out = '\0';
  return buffer;
}

void BeepTimes(ULONG n) {
  for (ULONG i = 0; i < n; ++i) {
    DosBeep(880, 100);
    platform::SoundPause(100);
  }
}

void ShowSelectedBytes(std::uint64_t bytes) {
  if (!g_windows || !g_windows->statusPanel) return;
  char text[32];
  FormatThousands(bytes, text);
  WinSetDlgItemText(g_windows->statusPanel, ID_SELECTED_BYTES, text);
}
