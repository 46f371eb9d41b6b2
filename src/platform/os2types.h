#pragma once
// Base types of the services the program is written against.
#include <cstdint>

using ULONG = std::uint32_t;
using LONG = std::int32_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using UCHAR = std::uint8_t;
using BYTE = std::uint8_t;
using APIRET = std::uint32_t;
using BOOL = std::uint32_t;  // 32-bit truth value: 0 false, 1 true
using HDIR = std::uint32_t;
using HAB = std::uintptr_t;  // anchor block: no meaning here, kept so call sites stay as designed
using HMQ = std::uintptr_t;
using TID = std::uint32_t;

constexpr ULONG CCHMAXPATH = 260;      // path field: 259 characters and the NUL
constexpr ULONG CCHMAXPATHCOMP = 256;  // one name: 255 bytes and the NUL
constexpr HDIR HDIR_CREATE = 0xFFFFFFFFu;
constexpr HDIR HDIR_SYSTEM = 1;

// File attributes.
constexpr ULONG FILE_NORMAL = 0x00;
constexpr ULONG FILE_READONLY = 0x01;
constexpr ULONG FILE_HIDDEN = 0x02;
constexpr ULONG FILE_SYSTEM = 0x04;
constexpr ULONG FILE_DIRECTORY = 0x10;
constexpr ULONG FILE_ARCHIVED = 0x20;
constexpr ULONG MUST_HAVE_READONLY = FILE_READONLY << 8;
constexpr ULONG MUST_HAVE_HIDDEN = FILE_HIDDEN << 8;
constexpr ULONG MUST_HAVE_SYSTEM = FILE_SYSTEM << 8;
constexpr ULONG MUST_HAVE_DIRECTORY = FILE_DIRECTORY << 8;
constexpr ULONG MUST_HAVE_ARCHIVED = FILE_ARCHIVED << 8;

// Search controls above the attribute bits (DosFindFirst): a symbolic link is taken as itself,
// never as the directory it names; entries on another file system than the searched directory
// (mount points) are left out.
constexpr ULONG FIND_NOFOLLOW_LINKS = 0x00010000;
constexpr ULONG FIND_SAME_FILE_SYSTEM = 0x00020000;
// The stored attributes (hidden, system, archived) are not read: entries carry what the file
// system itself tells, for searches whose mask lets every attribute through anyway.
constexpr ULONG FIND_STAT_ATTRIBUTES_ONLY = 0x00040000;
// A symbolic link to a directory is listed even when directories are not asked for, with
// FILE_DIRECTORY set: the one kind of directory entry such a search returns.
constexpr ULONG FIND_DIRECTORY_LINKS = 0x00080000;

// Information levels.
constexpr ULONG FIL_STANDARD = 1;
constexpr ULONG FIL_QUERYFULLNAME = 5;

// DosSearchPath control bits.
constexpr ULONG SEARCH_PATH = 0;
constexpr ULONG SEARCH_CUR_DIRECTORY = 1;
constexpr ULONG SEARCH_IGNORENETERRS = 2;
constexpr ULONG SEARCH_ENVIRONMENT = 4;
// Ours: the first entry of the name in any form ends the search (a directory, a FIFO, a link
// that leads nowhere), so that the caller can tell the user instead of looking further.
constexpr ULONG SEARCH_ANY_ENTRY = 0x100;

#pragma pack(push, 1)
struct FDATE {
  USHORT day : 5;
  USHORT month : 4;
  USHORT year : 7;  // years since 1980
};
struct FTIME {
  USHORT twosecs : 5;
  USHORT minutes : 6;
  USHORT hours : 5;
};
#pragma pack(pop)
static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2);

// One directory search result. Sizes are 64-bit: a file over 4 GB shows its true size.
// Entries are packed one after another in the caller's buffer; oNextEntryOffset is 0 on the last.
struct FILEFINDBUF3 {
  ULONG oNextEntryOffset;
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  std::uint64_t cbFile;
  std::uint64_t cbFileAlloc;
  ULONG attrFile;
  UCHAR cchName;
  char achName[CCHMAXPATHCOMP];
};

struct FILESTATUS3 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  std::uint64_t cbFile;
  std::uint64_t cbFileAlloc;
  ULONG attrFile;
};
