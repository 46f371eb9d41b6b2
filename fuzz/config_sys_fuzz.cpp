// The CONFIG.SYS reader over any text: every value fits its field, and the swap drive is the
// swap file's first letter.
#include <cstdint>
#include <string>

#include "shell/config_sys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ConfigSysValues values = ParseConfigSys(std::string(reinterpret_cast<const char*>(data), size));
  if (values.swapFile.size() > 259 || values.commandProcessor.size() > 63 || values.shell.size() > 63) __builtin_trap();
  if (values.swapFile.empty() != (values.swapDrive == 0)) __builtin_trap();
  if (!values.swapFile.empty() && values.swapDrive != ULONG(static_cast<unsigned char>(values.swapFile[0]) - 64))
    __builtin_trap();
  return 0;
}
