// Current drive and directory, directory creation and removal, system values.
#include "platform/dos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/drive_map.h"
#include "platform/drive_map_state.h"
#include "platform/file_attrs.h"

using platform::CurrentDriveMap;

namespace {

// The range test comes first because it guards the index: drives 1 to 26 use roots[0] to
// roots[25]. Drive 0 is refused here, so a caller that takes 0 as the current drive must replace
// it before asking.
bool Mapped(int drive) { return drive >= 1 && drive <= 26 && !CurrentDriveMap().roots[drive - 1].empty(); }

}  // namespace

APIRET DosQueryCurrentDisk(ULONG* driveNumber, ULONG* logicalMap) {
  if (driveNumber) *driveNumber = ULONG(platform::CurrentDrive());
  if (logicalMap) *logicalMap = platform::DriveBitMask();
  return NO_ERROR;
}

APIRET DosSetDefaultDisk(ULONG driveNumber) {
  if (!Mapped(int(driveNumber))) return ERROR_INVALID_DRIVE;
  platform::SetCurrentDrive(int(driveNumber));
  return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG driveNumber, char* buffer, ULONG* length) {
  if (!length) return ERROR_INVALID_PARAMETER;
  int drive = driveNumber == 0 ? platform::CurrentDrive() : int(driveNumber);
  if (!Mapped(drive)) return ERROR_INVALID_DRIVE;
  // Asking for the directory touches the drive: a root that is gone is a drive not ready.
  struct stat root {};
  if (stat(CurrentDriveMap().roots[drive - 1].c_str(), &root) != 0 || !S_ISDIR(root.st_mode)) return ERROR_NOT_READY;
  std::string dir = platform::CurrentDirOf(drive);
  ULONG needed = ULONG(dir.size() + 1);
  // A null buffer serves as a size query. For "DIR\SUB" needed is 8, the seven characters and the
  // NUL; at the root, where dir is empty, it is 1.
  if (!buffer || *length < needed) {
    *length = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  std::memcpy(buffer, dir.c_str(), needed);
  *length = needed;
  return NO_ERROR;
}

APIRET DosSetCurrentDir(const char* path) {
  if (!path) return ERROR_INVALID_PARAMETER;
  std::string_view p(path);
  int drive = 0;
  std::string rest;
  if (platform::IsNativeAbsolute(p)) {
    std::string asDrive;
    if (!platform::ToDrivePath(p, asDrive)) return ERROR_PATH_NOT_FOUND;
    p = asDrive;
    if (APIRET rc = platform::ResolveDrivePath(asDrive, drive, rest)) return rc;
  } else if (APIRET rc = platform::ResolveDrivePath(p, drive, rest)) {
    return rc;
  }
  std::string native;
  // The path is rebuilt from the resolved parts, so that what is checked below is what gets
  // stored: drive 3 with rest "DIR\SUB" gives "C:\DIR\SUB".
  std::string full = "A:\\";
  full[0] = char('A' + drive - 1);
  full += rest;
  if (APIRET rc = platform::ToNativePath(full, native)) return rc;
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
  if (!S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  // Reached only after the directory was found to exist, so a failed call leaves the drive's
  // earlier directory in place.
  platform::SetCurrentDirOf(drive, rest);
  return NO_ERROR;
}

APIRET DosCreateDir(const char* path, void*) {
  if (!path) return ERROR_INVALID_PARAMETER;
  std::string native;
  if (APIRET rc = platform::ToNativePath(path, native)) return rc;
  if (mkdir(native.c_str(), 0777) == 0) return NO_ERROR;
  int err = errno;
  // mkdir reports ENOENT when a directory above the new one is missing, hence a path error and not
  // a file error.
  if (err == ENOENT) return ERROR_PATH_NOT_FOUND;
  return ApiretFromErrno(err);
}

APIRET DosDeleteDir(const char* path) {
  if (!path) return ERROR_INVALID_PARAMETER;
  std::string native;
  if (APIRET rc = platform::ToNativePath(path, native)) return rc;
  // A directory that is some drive's current directory stays, as other work relies on it.
  {
    std::string full;
    if (platform::ExpandDrivePath(path, full) == NO_ERROR && full.size() > 3 && full[1] == ':') {
      int drive = full[0] - 'A' + 1;
      std::string cur = platform::CurrentDirOf(drive);
      std::string rest = full.substr(3);
      // Refuses the current directory itself and those above it. With rest "DIR", a current
      // "DIR\SUB" matches because a backslash follows the prefix, while "DIRECT" does not.
      if (!cur.empty() && (cur == rest || (cur.size() > rest.size() && cur.compare(0, rest.size(), rest) == 0 &&
                                           cur[rest.size()] == '\\')))
        return ERROR_CURRENT_DIRECTORY;
    }
  }
  if (rmdir(native.c_str()) == 0) return NO_ERROR;
  int err = errno;
  if (err == ENOENT) return platform::MissingTargetError(native);
  // POSIX lets rmdir report a directory with entries as EEXIST or ENOTEMPTY; the second goes
  // through the general mapping below.
  if (err == EEXIST) return ERROR_DIR_NOT_EMPTY;
  return ApiretFromErrno(err);
}

APIRET DosQuerySysInfo(ULONG first, ULONG last, void* buffer, ULONG length) {
  if (!buffer || first > last) return ERROR_INVALID_PARAMETER;
  // The range must be exactly the one value served, so the buffer needs room for a single ULONG.
  if (first != QSV_BOOT_DRIVE || last != QSV_BOOT_DRIVE) return ERROR_INVALID_PARAMETER;
  if (length < sizeof(ULONG)) return ERROR_BUFFER_OVERFLOW;
  ULONG boot = ULONG(CurrentDriveMap().bootDrive);
  std::memcpy(buffer, &boot, sizeof boot);
  return NO_ERROR;
}

APIRET DosSleep(ULONG milliseconds) {
  // Zero does not sleep but offers the processor to other threads.
  if (milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return NO_ERROR;
}
