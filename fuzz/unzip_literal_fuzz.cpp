// unzip's pattern for a member name, over any name: read by unzip's wildcard rules it holds no
// wildcard, a backslash always escapes the byte after it, the escapes undone give the name back,
// and it never begins with '-'.
#include <cstdint>
#include <string>

#include "zip/archive_actions.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string member(reinterpret_cast<const char*>(data), size);
  const std::string pattern = UnzipLiteral(member);
  Check(member.empty() == pattern.empty());
  if (!pattern.empty()) Check(pattern[0] != '-');
  std::string back;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      Check(i + 1 < pattern.size());
      back += pattern[++i];
      continue;
    }
    Check(c != '*' && c != '?' && c != '[' && c != ']');
    back += c;
  }
  Check(back == member);
  return 0;
}
