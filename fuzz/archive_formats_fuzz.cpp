// The listing of any archive libarchive takes for tar, 7z, ISO 9660, cpio, ar or RAR, in any of
// its compressions: whatever the bytes, every member the program keeps has a name that is no
// "./" form and no empty one, a directory's ends in "/", the type is
// one of the known letters, the date and time have their fixed lengths, and the totals are the
// sums of the members.
#include <cstdint>
#include <cstring>
#include <string>

#include "zip/archive_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t extracted = 0;
  ULONG count = 0;
  const ArchiveListingResult result = ListArchiveMembersInMemory(data, size, [&](ArchiveEntry&& e) {
    if (e.name.empty() || e.name.rfind("./", 0) == 0 || e.name == ".") __builtin_trap();
    if (e.type == 'd' && e.name.back() != '/') __builtin_trap();
    if (!std::strchr("fdlhcbps", e.type)) __builtin_trap();
    if (e.date[0] && std::strlen(e.date) != 8) __builtin_trap();
    if (e.time[0] && std::strlen(e.time) != 5) __builtin_trap();
    if (e.order != count) __builtin_trap();
    // The same name listed again is the same name.
    if (ListedMemberName(e.name, e.type == 'd') != e.name) __builtin_trap();
    extracted += e.extractedSize;
    ++count;
  });
  if (result.entries != count || result.extracted != extracted) __builtin_trap();
  if (result.outcome == ListingOutcome::Complete && count == 0) __builtin_trap();
  return 0;
}
