// The mount lookup over any mountinfo text: a mount found for a path contains the path.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/drive_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The three deeper paths test different cases: a home directory, a mount point containing a
  // space, and a pseudo file system.
  for (std::string_view path : {"/", "/home/ann/file", "/mnt/usb stick/a", "/proc/1"}) {
    platform::MountEntry mount;
    if (!platform::FindMountOf(text, path, mount)) continue;
    const std::string& point = mount.mountPoint;
    if (point.empty() || point[0] != '/') __builtin_trap();
    // A bare prefix is not enough: for "/mnt/usb stick/a", the point "/mnt/usb stick" is followed
    // by '/', but "/mnt/usb" by a space, so it traps.
    const bool contains = point == "/" || path == point ||
                          (path.size() > point.size() && path.substr(0, point.size()) == point && path[point.size()] == '/');
    if (!contains) __builtin_trap();
    platform::ClassifyFileSystem(mount.fsType);
  }
  return 0;
}
