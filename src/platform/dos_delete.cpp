#include "platform/dos_delete.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_errors.h"
#include "platform/drive_map.h"
#include "platform/trash.h"

APIRET DosForceDelete(const char* path) {
  std::string native;
  if (APIRET rc = platform::ToNativePath(path ? path : "", native)) return rc;
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) return ApiretFromErrno(errno);
  if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;  // directories go through DosDeleteDir
  // A read-only file refuses, as the program's "Del R/O" confirmations expect; the caller
  // clears the attribute first when the user agreed.
  if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return ERROR_ACCESS_DENIED;
  if (unlink(native.c_str()) != 0) return ApiretFromErrno(errno);
  return NO_ERROR;
}

APIRET DosDelete(const char* path) {
  std::string native;
  if (APIRET rc = platform::ToNativePath(path ? path : "", native)) return rc;
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) return ApiretFromErrno(errno);
  if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return ERROR_ACCESS_DENIED;
  // Never a silent permanent delete: a file no Trash takes stays where it is.
  if (int err = platform::MoveToTrash(native)) return ApiretFromErrno(err);
  return NO_ERROR;
}
