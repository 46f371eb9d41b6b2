/*
 * Writes each non-blank message text as one time-stamped line with its level to the file named by
 * CORVALIN_LOG. The first such text opens the file, and ReopenMessageLog closes it and reads the
 * variable again. One mutex covers the handle, the opened flag and the write itself, so lines from
 * several threads do not mix.
 */
#include "messages/message_log.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/log_file.h"

namespace {

std::mutex g_mutex;
platform::LogHandle g_log = platform::kNoLog;
bool g_opened = false;

void OpenLocked() {
  platform::CloseLogFile(g_log);
  g_log = platform::kNoLog;
  if (std::optional<std::string> path = platform::EnvironmentValue("CORVALIN_LOG"))
    g_log = platform::OpenLogFile(path->c_str());
  // Set even when no file was opened, so that later messages do not look up the variable again.
  g_opened = true;
}

}  // namespace

void ReopenMessageLog() {
  std::lock_guard lock(g_mutex);
  OpenLocked();
}

void LogMessageLine(const char* level, const char* text) {
  if (!text) return;
  std::string_view view(text);
  if (view.find_first_not_of(' ') == std::string_view::npos) return;
  std::lock_guard lock(g_mutex);
  if (!g_opened) OpenLocked();
  if (g_log == platform::kNoLog) return;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  char stamp[40];
  std::size_t n = strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // The milliseconds go right behind the 19 characters of strftime: 5,000,000 ns becomes .005.
  std::snprintf(stamp + n, sizeof stamp - n, ".%03ld", now.tv_nsec / 1000000);
  std::string line = std::string(stamp) + ' ' + level + ' ';
  // One line per text: the line breaks of two-line messages are written as \r and \n.
  for (char c : view) {
    if (c == '\r')
      line += "\\r";
    else if (c == '\n')
      line += "\\n";
    else
      line += c;
  }
  platform::WriteLogLine(g_log, line);
}
