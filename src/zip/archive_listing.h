#pragma once
// The archive listing reader: the verbose listing of the installed `unzip -v` turned into one
// record per member, with the totals. The reading is pure (no window, no child) so that any
// text can be fed to it; the run of the archiver and the viewer sit on top of it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os2types.h"

// One archive member as the listing shows it.
struct ArchiveEntry {
  std::uint64_t extractedSize = 0;  // first column (uncompressed length)
  std::uint64_t archivedSize = 0;   // third column (compressed size)
  char method[12] = {};             // "Defl:N", "Stored", ...
  char ratio[12] = {};              // "53%", "-3%"
  char date[9] = {};                // MM-DD-YY, whatever order the listing used
  char time[6] = {};                // HH:MM
  std::string name;                 // the member path as listed, '/' kept; any length
  ULONG order = 0;                  // its place in the listing
  // f file, d directory, l symbolic link, h hard link, c b p s device, pipe, socket
  char type = 'f';
  std::string link;  // where a link leads, as stored
};

// One line of the listing (without its line end). True when it is a member line: length,
// method, size, ratio (an optional minus, digits, the line's first '%'), date (MM-DD-YY or
// YYYY-MM-DD), time, CRC-32, two blanks, and the rest of the line is the name.
bool ParseEntryLine(std::string_view line, ArchiveEntry& entry);
// The totals line under the members ("    3900   1837  53%   3 files"): the member count.
bool ParseTotalsLine(std::string_view line, std::uint64_t* members);

// Reads the listing in chunks as they come from the pipe; a line cut by a chunk's end waits
// for the rest. Lines end in LF or CR LF; the last line may have no end.
class ListingReader {
 public:
  // Parses the complete lines of the text so far; new members are appended to out.
  void Feed(std::string_view chunk, std::vector<ArchiveEntry>& out);
  // The output has ended: the line still pending counts as complete.
  void Finish(std::vector<ArchiveEntry>& out);
  // One complete line.
  void Line(std::string_view line, std::vector<ArchiveEntry>& out);

  ULONG Entries() const { return entries_; }
  std::uint64_t ExtractedTotal() const { return extracted_; }
  std::uint64_t ArchivedTotal() const { return archived_; }
  // The totals line was read and counts exactly the members read.
  bool TotalsMatch() const { return totalsSeen_ && totalsMembers_ == entries_; }

 private:
  std::string pending_;
  bool skipping_ = false;  // a line too long for any listing: dropped up to its end
  ULONG entries_ = 0;
  std::uint64_t extracted_ = 0, archived_ = 0;
  bool totalsSeen_ = false;
  std::uint64_t totalsMembers_ = 0;
};

// The ratio of the totals: 100 x (1 - archived / extracted), truncated toward zero; 0 when
// nothing is extracted. Kept within -999999..100.
int ArchiveRatio(std::uint64_t extracted, std::uint64_t archived);
// The viewer's totals line: "%4d  Files  -  <extracted>  Bytes (extracted)  -  <archived>
// Bytes (archived)  -  <ratio>% Ratio".
std::string ArchiveTotalsText(ULONG entries, std::uint64_t extracted, std::uint64_t archived);

// How a listing ended, from the archiver's exit status and what was read.
enum class ListingOutcome {
  Complete,      // every member read
  Empty,         // an archive without members
  Damaged,       // the archiver found errors: what was read may not be all
  NotArchive,    // the file is no ZIP archive
  Missing,       // the file is not there
  NoArchiver,    // unzip could not be found or started
  Failed,        // another exit status, or the archiver died
  Cancelled,
};
struct ListingStatus {
  bool started = false;   // the archiver ran
  bool exited = false;    // it ended by exit() (else by a signal)
  int exitCode = 0;
  bool cancelled = false;
  bool archiveExists = true;
  bool startsLikeZip = false;  // the file begins with a zip signature ("PK\3\4", "PK\5\6", "PK\7\8")
};
// Whether the first bytes of a file are a zip signature.
bool StartsLikeZip(std::string_view head);
ListingOutcome ClassifyListing(const ListingStatus& status, const ListingReader& reader);
