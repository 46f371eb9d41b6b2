/*
 * Walks a directory through the Dos find calls and empties one. ListBatches owns the find handle
 * and hands over raw batches, ListEntries steps through each batch record by record, and
 * ListDirectory copies the records into a vector. EmptyDirectory works from such a finished list,
 * so its own find is closed before it deletes, and it goes on past entries that fail.
 */
#include "platform/directory_listing.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "platform/dos.h"
#include "platform/dos_branch.h"
#include "platform/dos_delete.h"
#include "platform/drive_map.h"

namespace platform {

namespace {

constexpr ULONG kEntryBatch = 64;

// Both the length and the bytes count: ".." matches, while ".x" and "..." are ordinary names.
bool DotName(const FILEFINDBUF3& entry) {
  return (entry.cchName == 1 && entry.achName[0] == '.') ||
         (entry.cchName == 2 && entry.achName[0] == '.' && entry.achName[1] == '.');
}

// A native directory takes a slash before the pattern, a drive-form one a backslash.
APIRET SpecOf(const std::string& directory, std::string& spec) {
  if (IsNativeAbsolute(directory)) {
    spec = directory + (directory.ends_with('/') ? "*" : "/*");
    return NO_ERROR;
  }
  return JoinPath(directory, "*", spec, kMaxLongPath);
}

APIRET Join(const std::string& directory, std::string_view name, std::string& out) {
  if (IsNativeAbsolute(directory)) {
    out = directory + (directory.ends_with('/') ? "" : "/") + std::string(name);
    return NO_ERROR;
  }
  return JoinPath(directory, name, out, kMaxLongPath);
}

// A file or link for good; a read-only one once its attributes are off.
APIRET RemoveFile(const std::string& path) {
  APIRET rc = DosForceDelete(path.c_str());
  if (rc != ERROR_ACCESS_DENIED) return rc;
  FILESTATUS3 status{};  // zero dates stay as they are
  status.attrFile = FILE_NORMAL;
  // When the attributes cannot be changed, the caller gets the access error of the first attempt,
  // not this call's.
  if (DosSetPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status, 0) != NO_ERROR) return rc;
  return DosForceDelete(path.c_str());
}

}  // namespace

APIRET ListBatches(const std::string& spec, ULONG mask, void* buffer, ULONG bufferSize, ULONG batch,
                   const std::function<bool(const FILEFINDBUF3* entries, ULONG count)>& each) {
  HDIR handle = HDIR_CREATE;
  ULONG count = batch;
  APIRET rc = DosFindFirst(spec.c_str(), &handle, mask, buffer, bufferSize, &count, FIL_STANDARD);
  if (rc == ERROR_NO_MORE_FILES) return NO_ERROR;
  if (rc != NO_ERROR) return rc;
  bool more = true;
  while (rc == NO_ERROR && more) {
    more = each(static_cast<const FILEFINDBUF3*>(buffer), count);
    // count goes in as the limit and comes back as the number found, so it is reset before the
    // next find; a batch of 10 would otherwise cap the following one at 10.
    count = batch;
    if (more) rc = DosFindNext(handle, buffer, bufferSize, &count);
  }
  DosFindClose(handle);
  // A callback that stopped the walk leaves rc at NO_ERROR, so stopping early counts as success.
  return rc == ERROR_NO_MORE_FILES ? NO_ERROR : rc;
}

APIRET ListEntries(const std::string& spec, ULONG mask, const std::function<bool(const FILEFINDBUF3& entry)>& each) {
  auto buffer = std::make_unique<FILEFINDBUF3[]>(kEntryBatch);
  return ListBatches(spec, mask, buffer.get(), static_cast<ULONG>(kEntryBatch * sizeof(FILEFINDBUF3)), kEntryBatch,
                     [&](const FILEFINDBUF3* entries, ULONG count) {
                       const char* p = reinterpret_cast<const char*>(entries);
                       for (ULONG i = 0; i < count; ++i) {
                         const auto* entry = reinterpret_cast<const FILEFINDBUF3*>(p);
                         if (!DotName(*entry) && !each(*entry)) return false;
                         // The offset is in bytes from this record to the next, and 0 marks the
                         // last one.
                         if (!entry->oNextEntryOffset) break;
                         p += entry->oNextEntryOffset;
                       }
                       return true;
                     });
}

APIRET ListDirectory(const std::string& directory, std::vector<ListedEntry>& out, bool sameFileSystem) {
  std::string spec;
  if (APIRET rc = SpecOf(directory, spec)) return rc;
  const ULONG mask = kListEverything | FIND_NOFOLLOW_LINKS | (sameFileSystem ? FIND_SAME_FILE_SYSTEM : 0);
  // Entries are appended; what out held before stays.
  return ListEntries(spec, mask, [&](const FILEFINDBUF3& entry) {
    out.push_back({std::string(entry.achName, entry.cchName), entry.attrFile, entry.cbFile});
    return true;
  });
}

APIRET EmptyDirectory(const std::string& directory, const EmptyRule& rule) {
  std::vector<ListedEntry> entries;
  if (APIRET rc = ListDirectory(directory, entries, true)) return rc;
  APIRET first = NO_ERROR;
  for (const ListedEntry& entry : entries) {
    std::string path;
    APIRET rc = Join(directory, entry.name, path);
    if (rc == NO_ERROR) {
      // The rule spares only directories: with keepDotDirectories a directory ".a" stays, but a
      // file ".a" goes.
      if (!(entry.attributes & FILE_DIRECTORY)) {
        rc = RemoveFile(path);
      } else if (!rule.filesOnly && !(rule.keepDotDirectories && entry.name.starts_with('.'))) {
        // The branch walk opens it without following a link that took its name meanwhile.
        BranchResult result;
        rc = DeleteBranch(path.c_str(), {}, result);
      }
    }
    // Only the first failure is kept, and the loop carries on with the remaining entries.
    if (rc != NO_ERROR && first == NO_ERROR) first = rc;
  }
  return first;
}

}  // namespace platform
