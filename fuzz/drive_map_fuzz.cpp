// The drive map parsers over any bytes: the CORVALIN_DRIVES text and the mountinfo text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/drive_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::DriveMap map;
  platform::ParseDriveSpec(text, map);
  for (const auto& root : map.roots)
    if (!root.empty() && root[0] != '/') __builtin_trap();  // every root is native absolute
  platform::DriveMap fromMounts = platform::DefaultDriveMap(text);
  if (fromMounts.bootDrive < 1 || fromMounts.bootDrive > 26) __builtin_trap();
  return 0;
}
