/*
 * Turns directory search entries into file records, copies records into batches that own their
 * memory, and compares records for sorting. SetRecordFromEntry fills a record by way of
 * SetRecordLastWrite and AttributeText, while CopyIntoBatch gives a set of records one array and
 * one name buffer. ComparatorForKey picks a comparator, and those rest on CompareNameTexts,
 * CompareSizes or the date fields. No state is kept between calls.
 */
#include "filewin/file_record.h"

#include <cstring>

#include "settings/settings.h"

namespace {

// ASCII-only, so that the order does not depend on the locale.
inline unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

// Starts at the last dot and includes it, so "a.tar.gz" gives ".gz". A name without a dot gives a
// blank, which is below '.', so such files sort ahead of those with an extension.
const char* Extension(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot ? dot : " ";
}

}  // namespace

FileRecordBatch CopyIntoBatch(const std::vector<const FileRecord*>& records) {
  // Room for each name and its terminator: names of 3 and 5 bytes need 4 + 6 = 10.
  std::size_t nameBytes = 0;
  for (const FileRecord* record : records) nameBytes += record->nameLength + 1u;
  FileRecordBatch batch;
  batch.records.reset(new FileRecord[records.size()]);
  batch.names.reset(new char[nameBytes]);
  char* name = batch.names.get();
  for (std::size_t i = 0; i < records.size(); ++i) {
    FileRecord& record = batch.records[i];
    // The assignment also copies the source's name and next pointers. Both are replaced below, or
    // the copy would still point into the source's memory.
    record = *records[i];
    std::memcpy(name, records[i]->name, records[i]->nameLength + 1u);
    record.name = name;
    name += records[i]->nameLength + 1u;
    record.next = i + 1 < records.size() ? &batch.records[i + 1] : nullptr;
  }
  batch.count = static_cast<ULONG>(records.size());
  return batch;
}

void SetRecordLastWrite(FileRecord& record, FDATE date, FTIME time) {
  // FDATE counts years from 1980 and FileDate from 1900, hence the 80: a stored 44 becomes 124,
  // the year 2024. Seconds come in steps of two, so 29 becomes 58.
  record.date = {static_cast<UCHAR>(date.day), static_cast<UCHAR>(date.month), static_cast<USHORT>(date.year + 80)};
  record.time = {static_cast<UCHAR>(time.hours), static_cast<UCHAR>(time.minutes),
                 static_cast<UCHAR>(time.twosecs * 2), 0};
}

void SetRecordFromEntry(const FILEFINDBUF3& entry, bool deferred, FileRecord& record) {
  record.size = entry.cbFile;
  record.allocatedSize = entry.cbFileAlloc;
  SetRecordLastWrite(record, entry.fdateLastWrite, entry.ftimeLastWrite);
  record.directoryLink = (entry.attrFile & FILE_DIRECTORY) != 0;
  if (record.directoryLink)
    std::memcpy(record.attributeText, kDirectoryLinkText, sizeof kDirectoryLinkText);
  else
    AttributeText(entry.attrFile, record.attributeText);
  // A link keeps its fixed text, so there is nothing to complete later even after a deferred read.
  record.attributesPending = deferred && !record.directoryLink;
}

void AttributeText(ULONG attributes, char* text) {
  // The text of "%1s-%1s-%1s-%1s" over "r", "h", "s", "a" or a blank, without a format call
  // per file.
  text[0] = (attributes & FILE_READONLY) ? 'r' : ' ';
  text[1] = '-';
  text[2] = (attributes & FILE_HIDDEN) ? 'h' : ' ';
  text[3] = '-';
  text[4] = (attributes & FILE_SYSTEM) ? 's' : ' ';
  text[5] = '-';
  text[6] = (attributes & FILE_ARCHIVED) ? 'a' : ' ';
  text[7] = '\0';
}

// Stops at the first byte that differs after case folding. For "ab" and "abc" that is the
// terminator against 'C', so the result is 0 - 67 = -67 and the shorter name comes first.
SHORT CompareNameTexts(const char* left, const char* right) {
  const auto* l = reinterpret_cast<const unsigned char*>(left);
  const auto* r = reinterpret_cast<const unsigned char*>(right);
  for (;; ++l, ++r) {
    unsigned char a = Upper(*l), b = Upper(*r);
    // Signed bytes: names with characters above 127 sort before plain ASCII ones.
    if (a != b) return static_cast<SHORT>(static_cast<signed char>(a) - static_cast<signed char>(b));
    if (a == 0) return 0;
  }
}

SHORT CompareSizes(std::uint64_t left, std::uint64_t right) {
  // Compare the values: a 32-bit difference gives the wrong sign for sizes 2 GB or more apart.
  if (left == right) return 0;
  return left > right ? 1 : -1;
}

SHORT CompareByName(const FileRecord* left, const FileRecord* right) {
  return CompareNameTexts(left->name, right->name);
}

SHORT CompareByExtension(const FileRecord* left, const FileRecord* right) {
  return CompareNameTexts(Extension(left->name), Extension(right->name));
}

SHORT CompareBySize(const FileRecord* left, const FileRecord* right) {
  return CompareSizes(left->size, right->size);
}

// The time of day takes no part, so files last written on the same day compare as equal.
SHORT CompareByDate(const FileRecord* left, const FileRecord* right) {
  if (left->date.year != right->date.year)
    return static_cast<SHORT>(static_cast<int>(left->date.year) - static_cast<int>(right->date.year));
  if (left->date.month != right->date.month)
    return static_cast<SHORT>(static_cast<int>(left->date.month) - static_cast<int>(right->date.month));
  return static_cast<SHORT>(static_cast<int>(left->date.day) - static_cast<int>(right->date.day));
}

FileComparator ComparatorForKey(USHORT sortKey) {
  switch (sortKey) {
    case SORT_NAME: return CompareByName;
    case SORT_EXT: return CompareByExtension;
    case SORT_SIZE: return CompareBySize;
    case SORT_DATE: return CompareByDate;
    default: return nullptr;
  }
}

bool IsProgramPath(const char* path) {
  static const char* const kTypes[] = {".COM", ".EXE", ".BAT", ".CMD"};
  for (const char* p = path; *p; ++p) {
    if (*p != '.') continue;
    for (const char* type : kTypes) {
      // The path's terminator matches no character of a type, so the loop ends there and does not
      // read past the string.
      int i = 0;
      while (type[i] && Upper(static_cast<unsigned char>(p[i])) == static_cast<unsigned char>(type[i])) ++i;
      if (!type[i]) return true;
    }
  }
  return false;
}
