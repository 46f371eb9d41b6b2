// The help library decoder over any bytes: a library that decodes has panels of distinct
// non-zero numbers; a damaged one gives none.
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "platform/help_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<HelpLibraryPanel> panels;
  const HelpLibraryStatus status = DecodeHelpLibrary(std::string_view(reinterpret_cast<const char*>(data), size), panels);
  if (status != HelpLibraryStatus::Ok) return 0;
  std::set<USHORT> numbers;
  for (const HelpLibraryPanel& panel : panels) {
    if (panel.number == 0 || !numbers.insert(panel.number).second) __builtin_trap();
    if (panel.text.size() > size) __builtin_trap();
  }
  return 0;
}
