// The listing reader over any text unzip might write: whatever the chunks hold and wherever they
// end, the members are the same as when the text comes in one piece, the totals are their sums,
// and every field stays within its size.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "zip/archive_listing.h"

namespace {

bool SameEntries(const std::vector<ArchiveEntry>& a, const std::vector<ArchiveEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].extractedSize != b[i].extractedSize || a[i].archivedSize != b[i].archivedSize ||
        std::strcmp(a[i].method, b[i].method) != 0 || std::strcmp(a[i].ratio, b[i].ratio) != 0 ||
        std::strcmp(a[i].date, b[i].date) != 0 || std::strcmp(a[i].time, b[i].time) != 0 || a[i].order != b[i].order)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the chunk size, as the pipe's reads would cut the text.
  const std::size_t chunk = 1 + data[0] % 97;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  ListingReader whole;
  std::vector<ArchiveEntry> wholeEntries;
  whole.Feed(text, wholeEntries);
  whole.Finish(wholeEntries);

  ListingReader pieces;
  std::vector<ArchiveEntry> pieceEntries;
  for (std::size_t at = 0; at < text.size(); at += chunk) pieces.Feed(text.substr(at, chunk), pieceEntries);
  pieces.Finish(pieceEntries);

  if (!SameEntries(wholeEntries, pieceEntries)) __builtin_trap();
  if (whole.Entries() != wholeEntries.size() || whole.TotalsMatch() != pieces.TotalsMatch()) __builtin_trap();
  std::uint64_t extracted = 0, archived = 0;
  for (const ArchiveEntry& e : wholeEntries) {
    extracted += e.extractedSize;
    archived += e.archivedSize;
    if (e.name.empty() || e.name.find('\n') != std::string::npos) __builtin_trap();
    if (std::strlen(e.date) != 8 || std::strlen(e.time) != 5 || e.ratio[std::strlen(e.ratio) - 1] != '%')
      __builtin_trap();
    if (text.find(e.name) == std::string_view::npos) __builtin_trap();
  }
  if (extracted != whole.ExtractedTotal() || archived != whole.ArchivedTotal()) __builtin_trap();
  const int ratio = ArchiveRatio(extracted, archived);
  if (ratio > 100 || ratio < -999999) __builtin_trap();
  const std::string line = ArchiveTotalsText(whole.Entries(), extracted, archived);
  if (line.find(" Ratio") == std::string::npos) __builtin_trap();
  return 0;
}
