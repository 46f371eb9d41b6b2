#pragma once
// The record of one file in a file window, its comparators and the small text helpers.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/os2types.h"

// Emphasis flags of a record.
constexpr ULONG CRA_SELECTED = 0x1;
constexpr ULONG CRA_CURSORED = 0x4;

struct FileDate {
  UCHAR day;    // 1..31
  UCHAR month;  // 1..12
  USHORT year;  // calendar year minus 1900
};
struct FileTime {
  UCHAR hours;
  UCHAR minutes;
  UCHAR seconds;  // always even
  UCHAR reserved;
};

struct FileRecord {
  ULONG emphasis;     // CRA_SELECTED, CRA_CURSORED
  FileRecord* next;   // chains one batch
  const char* name;   // exactly the bytes the listing returned, NUL-terminated
  std::uint64_t size;
  std::uint64_t allocatedSize;
  FileDate date;      // of the last write
  FileTime time;
  ULONG row;          // position in display order, kept by the model
  USHORT nameLength;
  mutable USHORT icon;  // index into the model's icon table plus 1; 0 = not loaded
  char attributeText[8];
  bool directoryLink = false;  // a symbolic link to a directory: Enter goes there
  // Read without the extended attribute: hidden, system and archived still to be added.
  mutable bool attributesPending = false;
};

// The records of one fetch and the bytes of their names. Records never move once made: the
// model keeps the arrays and only reorders pointers to them.
struct FileRecordBatch {
  std::unique_ptr<FileRecord[]> records;
  std::unique_ptr<char[]> names;
  ULONG count = 0;
};

// Copies of the records in a batch of their own, names included, chained in the order given.
// Watched changes and copied files join a window's records through it.
FileRecordBatch CopyIntoBatch(const std::vector<const FileRecord*>& records);

// The record's date and time from the file system's last-write fields.
void SetRecordLastWrite(FileRecord& record, FDATE date, FTIME time);

// "r-h-s-a" with a blank for each absent bit (read-only 1, hidden 2, system 4, archived 0x20).
// text holds at least 8 bytes.
void AttributeText(ULONG attributes, char* text);
// What a link to a directory shows in place of its attributes.
constexpr char kDirectoryLinkText[] = "<DIR>";
// The record's fields that a search entry gives: size, allocation, last write, attributes (the
// search returns a directory only for a link to one). Name, emphasis, chain, row and icon stay.
// deferred: read without the extended attribute, its bits still to be added.
void SetRecordFromEntry(const FILEFINDBUF3& entry, bool deferred, FileRecord& record);

// Comparators in the form a sort calls them: negative, zero or positive.
using FileComparator = SHORT (*)(const FileRecord* left, const FileRecord* right);
SHORT CompareByName(const FileRecord* left, const FileRecord* right);
SHORT CompareByExtension(const FileRecord* left, const FileRecord* right);
SHORT CompareBySize(const FileRecord* left, const FileRecord* right);
SHORT CompareByDate(const FileRecord* left, const FileRecord* right);
// The same rules over bare values, for other lists that sort by them.
SHORT CompareNameTexts(const char* left, const char* right);
SHORT CompareSizes(std::uint64_t left, std::uint64_t right);
// The comparator of a sort key; nullptr for None and any unknown key.
FileComparator ComparatorForKey(USHORT sortKey);

// Whether an upper-cased copy of the path holds ".COM", ".EXE", ".BAT" or ".CMD" anywhere.
bool IsProgramPath(const char* path);
