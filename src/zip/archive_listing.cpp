/*
 * Turns the text of a verbose zip listing into member records and judges how the run ended. Chunks
 * go into ListingReader::Feed, which cuts them into lines; each line is tried first as a member,
 * then as the totals, and anything else, such as headings and rules, is passed over. The reader
 * keeps its own count and sums, so that ClassifyListing can hold the count against the one in the
 * totals line. Finish must follow the last Feed and come before ClassifyListing, or a last line
 * without an end is lost.
 */
#include "zip/archive_listing.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "messages/messages.h"
#include "platform/fixed_text.h"

namespace {

// A ZIP name or comment holds at most 65,535 bytes: no listing line is longer than this.
constexpr std::size_t kLongestLine = 1 << 18;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Walks a line field by field.
struct Cursor {
  std::string_view text;
  std::size_t at = 0;

  bool End() const { return at >= text.size(); }
  // At least one blank; answers how many.
  std::size_t Blanks() {
    // Zero is a valid answer: callers take it as a missing separator and reject the line.
    const std::size_t from = at;
    while (at < text.size() && text[at] == ' ') ++at;
    return at - from;
  }
  // Empty at the end of the line or on a blank; the field checks reject an empty word, so callers
  // need no End test first.
  std::string_view Word() {
    const std::size_t from = at;
    while (at < text.size() && text[at] != ' ') ++at;
    return text.substr(from, at - from);
  }
};

bool ParseNumber(std::string_view word, std::uint64_t* value) {
  if (word.empty() || word.size() > 20) return false;
  std::uint64_t v = 0;
  for (char c : word) {
    if (!IsDigit(c)) return false;
    const unsigned d = static_cast<unsigned>(c - '0');
    // Tested before multiplying, so v never wraps. With v at 1844674407370955161 a final 5 gives
    // exactly UINT64_MAX, while a final 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  *value = v;
  return true;
}

bool AllDigits(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word)
    if (!IsDigit(c)) return false;
  return true;
}

// "-"? digits "%"
bool IsRatio(std::string_view word) {
  if (!word.empty() && word.front() == '-') word.remove_prefix(1);
  // Ten characters at most, plus the minus taken off above, make 11 and leave room for the
  // terminator in ArchiveEntry::ratio.
  return word.size() >= 2 && word.size() <= 10 && word.back() == '%' && AllDigits(word.substr(0, word.size() - 1));
}

// MM-DD-YY, or YYYY-MM-DD as Debian's unzip prints it; written as MM-DD-YY.
bool ParseDate(std::string_view word, char (&date)[9]) {
  // Indexes without a bounds check: the size test must stay first in each condition below.
  auto two = [&](std::size_t at) { return IsDigit(word[at]) && IsDigit(word[at + 1]); };
  if (word.size() == 8 && two(0) && word[2] == '-' && two(3) && word[5] == '-' && two(6)) {
    CopyText(date, word);
    return true;
  }
  if (word.size() == 10 && two(0) && two(2) && word[4] == '-' && two(5) && word[7] == '-' && two(8)) {
    // "2024-03-09" becomes "03-09-24"; the century is dropped.
    const char text[9] = {word[5], word[6], '-', word[8], word[9], '-', word[2], word[3], '\0'};
    std::memcpy(date, text, sizeof text);
    return true;
  }
  return false;
}

bool IsTime(std::string_view word) {
  return word.size() == 5 && IsDigit(word[0]) && IsDigit(word[1]) && word[2] == ':' && IsDigit(word[3]) &&
         IsDigit(word[4]);
}

bool IsCrc(std::string_view word) {
  if (word.size() != 8) return false;
  for (char c : word)
    if (!IsHex(c)) return false;
  return true;
}

}  // namespace

bool ParseEntryLine(std::string_view line, ArchiveEntry& entry) {
  // The ratio holds the line's first '%': anything before it that holds one is no member line.
  const std::size_t percent = line.find('%');
  if (percent == std::string_view::npos) return false;
  Cursor c{line};
  c.Blanks();
  // Filled in apart from the caller's record, which stays untouched when a later field fails.
  ArchiveEntry e;
  if (!ParseNumber(c.Word(), &e.extractedSize) || !c.Blanks()) return false;
  const std::string_view method = c.Word();
  if (method.empty() || !c.Blanks()) return false;
  if (!ParseNumber(c.Word(), &e.archivedSize) || !c.Blanks()) return false;
  const std::size_t ratioAt = c.at;
  const std::string_view ratio = c.Word();
  // Ties the ratio to the first '%' by position: a ratio "53%" starting at 30 needs percent to be
  // 32. A method word holding a '%' fails here.
  if (!IsRatio(ratio) || ratioAt + ratio.size() - 1 != percent || !c.Blanks()) return false;
  if (!ParseDate(c.Word(), e.date) || !c.Blanks()) return false;
  const std::string_view time = c.Word();
  if (!IsTime(time) || !c.Blanks()) return false;
  // Only the shape of the CRC is checked; its value is not kept.
  if (!IsCrc(c.Word())) return false;
  // Exactly two blanks: a name may itself begin with blanks.
  if (line.substr(c.at, 2) != "  " || c.at + 2 >= line.size()) return false;
  CopyText(e.method, method);
  CopyText(e.ratio, ratio);
  CopyText(e.time, time);
  e.name.assign(line.substr(c.at + 2));
  entry = std::move(e);
  return true;
}

bool ParseTotalsLine(std::string_view line, std::uint64_t* members) {
  Cursor c{line};
  c.Blanks();
  std::uint64_t value = 0;
  if (!ParseNumber(c.Word(), &value) || !c.Blanks()) return false;
  if (!ParseNumber(c.Word(), &value) || !c.Blanks()) return false;
  if (!IsRatio(c.Word()) || !c.Blanks()) return false;
  // The same variable took both sizes before; only this last number, the member count, is handed
  // out.
  if (!ParseNumber(c.Word(), &value) || c.Blanks() != 1) return false;
  const std::string_view word = c.Word();
  if ((word != "file" && word != "files") || !c.End()) return false;
  *members = value;
  return true;
}

void ListingReader::Line(std::string_view line, std::vector<ArchiveEntry>& out) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return;
  ArchiveEntry entry;
  if (ParseEntryLine(line, entry)) {
    // Places count from 0, over member lines only.
    entry.order = entries_++;
    extracted_ += entry.extractedSize;  // wraps only for sizes no file system holds
    archived_ += entry.archivedSize;
    out.push_back(std::move(entry));
    return;
  }
  std::uint64_t members = 0;
  if (ParseTotalsLine(line, &members)) {
    totalsSeen_ = true;
    totalsMembers_ = members;
  }
}

void ListingReader::Feed(std::string_view chunk, std::vector<ArchiveEntry>& out) {
  while (!chunk.empty()) {
    const std::size_t end = chunk.find('\n');
    if (end == std::string_view::npos) {
      if (!skipping_) pending_.append(chunk);
      // The length is tested while a line is still open. Its remains are dropped up to the next
      // '\n', and a member lost that way leaves the count short of the totals, which
      // ClassifyListing reports as Damaged.
      if (pending_.size() > kLongestLine) {
        pending_.clear();
        skipping_ = true;
      }
      return;
    }
    if (skipping_) {
      skipping_ = false;
    } else if (pending_.empty()) {
      // A line wholly inside the chunk is parsed in place, without a copy.
      Line(chunk.substr(0, end), out);
    } else {
      pending_.append(chunk.substr(0, end));
      // Line reads a view into pending_, so the buffer may be cleared only afterwards.
      Line(pending_, out);
      pending_.clear();
    }
    chunk.remove_prefix(end + 1);
  }
}

void ListingReader::Finish(std::vector<ArchiveEntry>& out) {
  if (!skipping_ && !pending_.empty()) Line(pending_, out);
  pending_.clear();
  skipping_ = false;
}

int ArchiveRatio(std::uint64_t extracted, std::uint64_t archived) {
  if (extracted == 0) return 0;
  const double ratio = 100.0 * (1.0 - static_cast<double>(archived) / static_cast<double>(extracted));
  // Must come before the cast: converting a double outside int's range is undefined.
  if (ratio < -999999.0) return -999999;
  // 3900 extracted and 1837 archived give 52.9, shown as 52; 100 and 250 give -150.
  return static_cast<int>(std::trunc(ratio));
}

std::string ArchiveTotalsText(ULONG entries, std::uint64_t extracted, std::uint64_t archived) {
  char extractedText[32], archivedText[32], text[192];
  FormatThousands(extracted, extractedText);
  FormatThousands(archived, archivedText);
  char ratio[16];
  std::snprintf(ratio, sizeof ratio, "%d%%", ArchiveRatio(extracted, archived));
  std::snprintf(text, sizeof text, "%4d%s%s%s%s%s%s%s", static_cast<int>(entries), "  Files  -  ", extractedText,
                "  Bytes (extracted)  -  ", archivedText, "  Bytes (archived)  -  ", ratio, " Ratio");
  return text;
}

bool StartsLikeZip(std::string_view head) {
  if (head.size() < 4 || head[0] != 'P' || head[1] != 'K') return false;
  return (head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) || (head[2] == 7 && head[3] == 8);
}

ListingOutcome ClassifyListing(const ListingStatus& status, const ListingReader& reader) {
  // Tested first, so a run that was cancelled is not reported as Failed for having ended by a
  // signal.
  if (status.cancelled) return ListingOutcome::Cancelled;
  if (!status.started) return ListingOutcome::NoArchiver;
  if (!status.exited) return ListingOutcome::Failed;
  switch (status.exitCode) {
    case 0:
    case 1:  // warnings only; an archive without members says so with 1
      // Without members the totals line is not consulted.
      if (reader.Entries() == 0) return ListingOutcome::Empty;
      // A good exit status is not enough: a missing totals line or a differing count also means
      // Damaged.
      return reader.TotalsMatch() ? ListingOutcome::Complete : ListingOutcome::Damaged;
    case 2:   // format errors, listed as far as it could
    case 3:   // a severe format error: the list stops there
    case 51:  // the archive ended early
      return ListingOutcome::Damaged;
    case 9:  // no central directory: a file that begins as a zip was cut short or damaged
      if (!status.archiveExists) return ListingOutcome::Missing;
      return status.startsLikeZip ? ListingOutcome::Damaged : ListingOutcome::NotArchive;
    default: return ListingOutcome::Failed;
  }
}
