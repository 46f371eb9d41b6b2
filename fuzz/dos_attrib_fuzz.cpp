// The user.DOSATTRIB value over any bytes: what reads, written again in its text form, reads
// back as the same bits.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/file_attrs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ULONG bits = 0;
  if (!platform::ParseDosAttrib(reinterpret_cast<const char*>(data), size, bits)) return 0;
  char text[16];
  const int n = std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(bits));
  ULONG again = ~bits;
  if (!platform::ParseDosAttrib(text, std::size_t(n), again) || again != bits) __builtin_trap();
  return 0;
}
