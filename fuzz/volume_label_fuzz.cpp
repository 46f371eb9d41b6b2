// The label link names of udev: the unescaped label is never longer than the link name.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/drive_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const std::string label = platform::UnescapeLabel(name);
  if (label.size() > name.size()) __builtin_trap();
  if (name.find('\\') == std::string_view::npos && label != name) __builtin_trap();
  return 0;
}
