#pragma once
// The system values the program takes from the boot drive's CONFIG.SYS: the swap file and its
// drive, the command processor and the DOS shell. A boot drive without one (every Linux system)
// gives the same fields from the system itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os2types.h"

struct AppGlobals;

// The values found in a CONFIG.SYS text (upper-cased here). A key that is missing, or whose
// value has no colon, runs past its line or does not fit its field, leaves its value empty.
struct ConfigSysValues {
  std::string swapFile;  // the SWAPPATH directory followed by SWAPPER.DAT
  ULONG swapDrive = 0;   // 1 = A:
  std::string commandProcessor, shell;
};
ConfigSysValues ParseConfigSys(std::string text);

// Sets the system directory, then reads x:\CONFIG.SYS of the boot drive. Without one there,
// fills the fields from the system instead (and answers true). Answers false after reporting
// msg::ConfigSysError when the file exists but cannot be read, the fields keeping what they held.
bool ReadConfigSys(AppGlobals& globals);

// Where the swap figures come from.
enum class SwapSource { ConfigSys, System };
SwapSource CurrentSwapSource();

// The system's own equivalents.
struct SwapArea {
  std::string path;
  std::uint64_t sizeBytes = 0, usedBytes = 0;
};
// The areas listed in a /proc/swaps text.
bool ParseProcSwaps(std::string_view text, SwapArea& total, std::string& firstPath);
// Reads the swap table (tests point it elsewhere).
void SetProcSwapsPath(std::string path);
bool ReadSwapAreas(SwapArea& total, std::string& firstPath);
