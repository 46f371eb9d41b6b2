#include "messages/message_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace {

std::mutex g_mutex;
int g_fd = -1;
bool g_opened = false;

void OpenLocked() {
  if (g_fd >= 0) close(g_fd);
  g_fd = -1;
  const char* path = std::getenv("CORVALIN_LOG");
  if (path && *path) g_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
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
  if (g_fd < 0) return;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  char stamp[40];
  std::size_t n = strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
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
  line += '\n';
  // One write per line, so that lines of several processes sharing the log never interleave.
  ssize_t ignored = write(g_fd, line.data(), line.size());
  (void)ignored;
}
