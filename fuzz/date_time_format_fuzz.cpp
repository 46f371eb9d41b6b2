// The locale's date and time formats over any text: the order read is one of the three, the
// separators are printable.
#include <cstdint>
#include <string_view>

#include "platform/country.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view format(reinterpret_cast<const char*>(data), size);
  ULONG order = 99;
  char separator = 0;
  if (platform::ParseDateFormat(format, order, separator) && order > 2) __builtin_trap();
  bool hours24 = false;
  char timeSeparator = 0;
  platform::ParseTimeFormat(format, hours24, timeSeparator);
  return 0;
}
