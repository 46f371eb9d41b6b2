// The Trash's Path= coding: any bytes encode to text that decodes to the same bytes, and any
// text either decodes or is refused, and what decodes encodes to a text that decodes the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/trash.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string encoded = platform::EncodeTrashPath(bytes);
  std::string back;
  if (!platform::DecodeTrashPath(encoded, back) || back != bytes) __builtin_trap();
  for (char c : encoded)
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) __builtin_trap();
  std::string decoded;
  if (platform::DecodeTrashPath(bytes, decoded)) {
    std::string again;
    if (!platform::DecodeTrashPath(platform::EncodeTrashPath(decoded), again) || again != decoded) __builtin_trap();
  }
  return 0;
}
