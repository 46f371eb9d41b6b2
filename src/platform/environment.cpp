/*
 * Reads the environment, finds the executable's directory, and tests or creates directories; the
 * path tests translate to a native path first and answer false when that translation fails.
 */
#include "platform/environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/drive_map.h"
#include "platform/os2types.h"

namespace platform {

namespace {

bool NativeOf(const char* path, std::string& native) {
  return path && ToNativePath(path, native) == 0;
}

bool IsNativeDirectory(const std::string& native) {
  struct stat st;
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = name ? std::getenv(name) : nullptr;
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string ExecutableDirectory() {
  std::string buffer(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink adds no terminator and cuts silently, so a result that fills the buffer may be
  // incomplete and gives way to the current directory.
  if (n > 0 && static_cast<std::size_t>(n) < buffer.size()) {
    buffer.resize(static_cast<std::size_t>(n));
    return NativeDirectoryOf(buffer);
  }
  if (::getcwd(buffer.data(), buffer.size())) return buffer.c_str();
  return {};
}

bool IsDirectory(const char* path) {
  std::string native;
  return NativeOf(path, native) && IsNativeDirectory(native);
}

bool IsWritableDirectory(const char* path) {
  std::string native;
  // Creating or removing names in a directory needs search permission as well as write permission.
  return NativeOf(path, native) && IsNativeDirectory(native) && ::access(native.c_str(), W_OK | X_OK) == 0;
}

bool MakeDirectories(const std::string& native) {
  if (native.empty()) return false;
  // Starts at 1 so that the leading slash is never created by itself: "/a/b" makes "/a", then
  // "/a/b".
  for (std::size_t at = 1; at <= native.size(); ++at) {
    if (at < native.size() && native[at] != '/') continue;
    const std::string part = native.substr(0, at);
    // EEXIST also for a file of that name, which the check at the end reports.
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return IsNativeDirectory(native);
}

}  // namespace platform
