// The listing reader over listings as the installed unzip writes them, and over the shapes it
// must refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zip/archive_listing.h"

namespace {

// Debian's unzip 6.00: year-first dates, LF line ends.
const char kListing[] =
    "Archive:  t.zip\n"
    "archive comment: 3% of 12-20-26 12:00\n"
    " Length   Method    Size  Cmpr    Date    Time   CRC-32   Name\n"
    "--------  ------  ------- ---- ---------- ----- --------  ----\n"
    "       6  Stored        6   0% 2026-12-20 13:28 363a3020  a 50%.txt\n"
    "    3893  Defl:N     1830  53% 2026-12-20 13:28 8dc4565d  sub/b.txt\n"
    "       1  Stored        1   0% 2026-12-20 13:28 8cdc1683  c.bin\n"
    "member comment line\n"
    "--------          -------  ---                            -------\n"
    "    3900             1837  53%                            3 files\n";

// Cuts the text into pieces of chunk bytes, the last one shorter because substr stops at the end,
// and then calls Finish so that a line still without its end is read too. The chunk must be above
// zero or the loop would not advance. The reader is the caller's, so its totals can be asked for
// afterwards.
std::vector<ArchiveEntry> ReadAll(const std::string& text, ListingReader& reader, std::size_t chunk) {
  std::vector<ArchiveEntry> out;
  for (std::size_t at = 0; at < text.size(); at += chunk) reader.Feed(std::string_view(text).substr(at, chunk), out);
  reader.Finish(out);
  return out;
}

// One byte at a time splits each line everywhere, 7 and 64 end pieces inside lines, and 2047 is
// more than the whole listing, so it arrives in a single Feed. The results must be the same each
// time, which means that an unfinished line is carried from one Feed to the next.
TEST(ListingReader, ReadsTheMembersAndTotalsWhereverTheChunksEnd) {
  for (std::size_t chunk : {std::size_t(1), std::size_t(7), std::size_t(64), std::size_t(2047)}) {
    ListingReader reader;
    const std::vector<ArchiveEntry> entries = ReadAll(kListing, reader, chunk);
    // Stops the test here on a wrong count, since the indexes below would reach past the vector.
    ASSERT_EQ(entries.size(), 3u) << chunk;
    EXPECT_EQ(entries[0].name, "a 50%.txt");
    EXPECT_EQ(entries[1].name, "sub/b.txt");  // the '/' stays: unzip finds members by it
    EXPECT_EQ(entries[1].extractedSize, 3893u);
    EXPECT_EQ(entries[1].archivedSize, 1830u);
    EXPECT_STREQ(entries[1].method, "Defl:N");
    EXPECT_STREQ(entries[1].ratio, "53%");
    // The listing has 2026-12-20; the entry holds it month first with a two-digit year.
    EXPECT_STREQ(entries[1].date, "12-20-26");
    EXPECT_STREQ(entries[1].time, "13:28");
    // Order counts from zero in listing order, so the third member has 2.
    EXPECT_EQ(entries[2].order, 2u);
    EXPECT_EQ(reader.Entries(), 3u);
    // The members' own sizes added up: 6 + 3893 + 1 = 3900, and archived 6 + 1830 + 1 = 1837. The
    // listing's last line gives the same sums and 3 files, which is what lets TotalsMatch hold.
    EXPECT_EQ(reader.ExtractedTotal(), 3900u);
    EXPECT_EQ(reader.ArchivedTotal(), 1837u);
    EXPECT_TRUE(reader.TotalsMatch());
  }
}

TEST(ListingReader, LineEndsAndTheLastLineWithoutOne) {
  std::string crlf;
  for (const char* p = kListing; *p; ++p) {
    if (*p == '\n') crlf += '\r';
    crlf += *p;
  }
  // The text ends in CR LF, so two characters go. The totals line is then complete only when
  // Finish is called, and the TotalsMatch below depends on that.
  crlf.pop_back();  // the totals line has no end at all
  crlf.pop_back();
  ListingReader reader;
  const std::vector<ArchiveEntry> entries = ReadAll(crlf, reader, 5);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].name, "c.bin");  // no CR left on it
  EXPECT_TRUE(reader.TotalsMatch());
}

TEST(ParseEntryLine, FieldsByTheirShape) {
  // Far longer than any column, to show that a name is kept whole.
  const std::string longName(400, 'n');
  const struct {
    std::string line;
    bool member;
    std::string name;
    std::uint64_t length;
    const char* date;
  } cases[] = {
      // The older layout: month first, two-digit year.
      {"    2048  Defl:N      812  60% 12-20-94 01:42 363a3020  OLD.TXT", true, "OLD.TXT", 2048, "12-20-94"},
      // Names with '%', blanks, ':' and leading blanks; the first '%' is the ratio's.
      {"       6  Stored        6   0% 2026-12-20 01:42 363a3020  100% x: y", true, "100% x: y", 6, "12-20-26"},
      {"       6  Stored        6   0% 2026-12-20 01:42 363a3020    lead", true, "  lead", 6, "12-20-26"},
      {"       6  Stored        6   0% 2026-12-20 01:42 363a3020  " + longName, true, longName, 6, "12-20-26"},
      // 64-bit sizes and a length wider than its column; a negative ratio.
      {"5000000000  Defl:N 2147483647 -55162593% 2026-12-20 13:28 8dc4565d  big", true, "big", 5000000000ull,
       "12-20-26"},
      {"18446744073709551615  Stored 1 100% 2026-12-20 13:28 8dc4565d  max", true, "max", 18446744073709551615ull,
       "12-20-26"},
      // Not members: a size past 64 bits, the header, separators, totals, comments.
      {"18446744073709551616  Stored 1 100% 2026-12-20 13:28 8dc4565d  over", false, "", 0, ""},
      {" Length   Method    Size  Cmpr    Date    Time   CRC-32   Name", false, "", 0, ""},
      {"--------  ------  ------- ---- ---------- ----- --------  ----", false, "", 0, ""},
      {"    3900             1837  53%                            3 files", false, "", 0, ""},
      {"member comment with 50% in it", false, "", 0, ""},
      // A '%' before the ratio, one blank before the name, no name, a bad date, time or CRC.
      {"       6  St%red        6   0% 2026-12-20 01:42 363a3020  a", false, "", 0, ""},
      {"       6  Stored        6   0% 2026-12-20 01:42 363a3020 a", false, "", 0, ""},
      {"       6  Stored        6   0% 2026-12-20 01:42 363a3020  ", false, "", 0, ""},
      {"       6  Stored        6   0% 2026/12/20 01:42 363a3020  a", false, "", 0, ""},
      {"       6  Stored        6   0% 2026-12-20 1:42 363a3020  a", false, "", 0, ""},
      {"       6  Stored        6   0% 2026-12-20 01:42 363a302g  a", false, "", 0, ""},
      {"       6  Stored        6   -% 2026-12-20 01:42 363a3020  a", false, "", 0, ""},
  };
  for (const auto& c : cases) {
    // A new entry for each line, so that no field left from the line before can satisfy a check.
    ArchiveEntry entry;
    ASSERT_EQ(ParseEntryLine(c.line, entry), c.member) << c.line;
    // For a refused line only the return value counts; the name, length and date in its row are
    // fillers.
    if (!c.member) continue;
    EXPECT_EQ(entry.name, c.name) << c.line;
    EXPECT_EQ(entry.extractedSize, c.length) << c.line;
    EXPECT_STREQ(entry.date, c.date) << c.line;
  }
}

// The sizes agree here, 6 against 6, but the totals line says 2 files where one was read. The
// count alone must spoil the match.
TEST(ListingReader, TotalsThatDoNotCountTheMembersReadAreNoMatch) {
  ListingReader reader;
  std::vector<ArchiveEntry> out;
  reader.Feed("       6  Stored        6   0% 2026-12-20 01:42 363a3020  a\n", out);
  reader.Feed("       6                6   0%                            2 files\n", out);
  EXPECT_FALSE(reader.TotalsMatch());
  // A reader that was fed nothing has no totals line, and zero members do not count as agreeing
  // with it.
  ListingReader none;
  EXPECT_FALSE(none.TotalsMatch());
}

TEST(ArchiveTotals, RatioAndLine) {
  EXPECT_EQ(ArchiveRatio(1234567, 456789), 63);  // 63.00006 truncated
  // 2048 - 812 = 1236 saved, which is 60.35 percent, cut to 60.
  EXPECT_EQ(ArchiveRatio(2048, 812), 60);
  EXPECT_EQ(ArchiveRatio(0, 0), 0);
  // With nothing extracted there is nothing to divide by, so the ratio is 0 whatever the archived
  // size.
  EXPECT_EQ(ArchiveRatio(0, 500), 0);
  // An archived size above the extracted one gives a negative ratio: 100 - 150 = -50 of 100.
  EXPECT_EQ(ArchiveRatio(100, 150), -50);
  EXPECT_EQ(ArchiveRatio(1, UINT64_MAX), -999999);  // no overflow into an int
  // The count is padded to four places, while the byte sums get thousands separators and no
  // padding.
  EXPECT_EQ(ArchiveTotalsText(3, 1234567, 456789),
            "   3  Files  -   1,234,567  Bytes (extracted)  -   456,789  Bytes (archived)  -  63% Ratio");
  EXPECT_EQ(ArchiveTotalsText(0, 0, 0), "   0  Files  -   0  Bytes (extracted)  -   0  Bytes (archived)  -  0% Ratio");
}

// The same complete reader ends as Complete, Damaged, Failed or Cancelled depending on the status
// beside it. Exit status 0 still needs the totals to match, and 9 is told apart by the flags that
// follow it. Trailing values a row leaves out take their defaults.
TEST(ClassifyListing, ExitStatusDecides) {
  ListingReader complete;
  std::vector<ArchiveEntry> out;
  // Feed is enough without Finish, as the last line of kListing has its end. The entries collected
  // in out are not looked at; only the readers' state matters here.
  complete.Feed(kListing, out);
  ListingReader partial;
  partial.Feed("       6  Stored        6   0% 2026-12-20 01:42 363a3020  a\n", out);
  ListingReader empty;
  const struct {
    ListingStatus status;
    const ListingReader* reader;
    ListingOutcome outcome;
  } cases[] = {
      {{true, true, 0}, &complete, ListingOutcome::Complete},
      {{true, true, 0}, &partial, ListingOutcome::Damaged},  // no totals: the output broke off
      {{true, true, 1}, &empty, ListingOutcome::Empty},
      {{true, true, 2}, &complete, ListingOutcome::Damaged},
      {{true, true, 3}, &partial, ListingOutcome::Damaged},
      {{true, true, 9, false, true}, &empty, ListingOutcome::NotArchive},
      {{true, true, 9, false, true, true}, &empty, ListingOutcome::Damaged},  // begins as a zip, cut short
      {{true, true, 9, false, false}, &empty, ListingOutcome::Missing},
      {{true, false, 9}, &complete, ListingOutcome::Failed},  // a signal, whatever its number
      {{true, true, 4}, &empty, ListingOutcome::Failed},
      {{false, false, 0}, &empty, ListingOutcome::NoArchiver},
      {{true, true, 0, true}, &complete, ListingOutcome::Cancelled},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClassifyListing(c.status, *c.reader), c.outcome) << c.status.exitCode << " " << c.status.exited;
}

TEST(StartsLikeZip, TheSignaturesOfAZipFileStart) {
  using namespace std::string_literals;
  // The third text goes on after its signature: only the first four bytes decide.
  for (const std::string& head : {"PK\x03\x04"s, "PK\x05\x06"s, "PK\x07\x08rest"s})
    EXPECT_TRUE(StartsLikeZip(head)) << head;
  // Texts shorter than a signature are refused, and so is PK 01 02, which marks a central
  // directory entry and not the start of a file. The ELF literal is split because E and F would
  // otherwise be read as more digits of the hex escape.
  for (const std::string& head : {""s, "PK"s, "PK\x03"s, "PK\x01\x02"s, "just some text"s, "\x7f" "ELF"s})
    EXPECT_FALSE(StartsLikeZip(head)) << head;
}

}  // namespace
