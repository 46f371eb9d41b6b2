/*
 * Wraps the POSIX calls behind the log, using the descriptor itself as the handle and repeating an
 * open or write that a signal interrupted.
 */
#include "platform/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

LogHandle OpenLogFile(const char* nativePath) {
  if (!nativePath || !*nativePath) return kNoLog;
  int fd;
  do fd = ::open(nativePath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  while (fd < 0 && errno == EINTR);
  return fd < 0 ? kNoLog : fd;
}

bool WriteLogLine(LogHandle log, std::string_view text) {
  if (log < 0) return false;
  std::string line(text);
  line += '\n';
  ssize_t n;
  do n = ::write(log, line.data(), line.size());
  while (n < 0 && errno == EINTR);
  // A short write counts as failure and is not continued, since the rest could land after another
  // process's line.
  return n == static_cast<ssize_t>(line.size());
}

void CloseLogFile(LogHandle log) {
  if (log >= 0) ::close(log);
}

}  // namespace platform
