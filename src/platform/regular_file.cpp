/*
 * Reads a whole file into a string once the opened descriptor has proved to be a regular file, and
 * tells whether a path names one.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int ReadRegularFile(const std::string& native, std::string& contents, std::size_t limit) {
  contents.clear();
  // Without O_NONBLOCK the open of a FIFO waits for a writer that never comes.
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISDIR(st.st_mode))
    err = EISDIR;
  else if (!S_ISREG(st.st_mode))
    err = ENXIO;
  char buffer[65536];
  while (!err) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
    } else if (n == 0) {
      break;
    } else if (contents.size() + static_cast<std::size_t>(n) > limit) {
      // Tested before the append, so contents never grows past limit; a file of exactly limit
      // bytes passes.
      err = EFBIG;
    } else {
      contents.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  // A read that fails half way leaves no partial text behind.
  if (err) contents.clear();
  return err;
}

bool IsRegularFile(const std::string& native) {
  struct stat st;
  return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace platform
