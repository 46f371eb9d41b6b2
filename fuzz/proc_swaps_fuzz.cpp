// The /proc/swaps reader over any text: the first path is the total's, and found areas have one.
#include <cstdint>
#include <string_view>

#include "shell/config_sys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SwapArea total;
  std::string first;
  const bool any = ParseProcSwaps(std::string_view(reinterpret_cast<const char*>(data), size), total, first);
  if (total.path != first) __builtin_trap();
  if (any == first.empty()) __builtin_trap();
  if (!any && (total.sizeBytes || total.usedBytes)) __builtin_trap();
  return 0;
}
