/*
 * Turns an errno value into the program's APIRET code through one switch, with no state and no
 * side effects, so a caller may pass errno itself or a copy saved earlier. Several causes share
 * one answer, so the errno cannot be recovered from the result.
 */
#include "platform/dos_errors.h"

#include <cerrno>

APIRET ApiretFromErrno(int err) {
  switch (err) {
    case 0: return NO_ERROR;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EAGAIN:
    case EDEADLK: return ERROR_LOCK_VIOLATION;
    case EEXIST: return ERROR_FILE_EXISTS;
    // A used-up quota and a file-size limit read as a full disk too: in each case the data finds
    // no room.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EIO: return ERROR_GEN_FAILURE;
    case ENOTSUP: return ERROR_EAS_NOT_SUPPORTED;  // also EOPNOTSUPP: the same number here
    case ENOSYS: return ERROR_INVALID_FUNCTION;
    case EINTR: return ERROR_INTERRUPT;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EMLINK: return ERROR_CANNOT_MAKE;
    // A medium or server that is gone reads as a drive that is not ready.
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNREFUSED: return ERROR_NOT_READY;
    case ENODATA: return ERROR_INVALID_EA_NAME;
    // An errno without a case of its own still answers an error, so a failure cannot pass for
    // NO_ERROR.
    default: return ERROR_GEN_FAILURE;
  }
}
