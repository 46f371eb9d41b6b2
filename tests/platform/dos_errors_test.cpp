/*
 * Checks ApiretFromErrno against a table that pairs errno values with the return numbers expected
 * for them.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/dos_errors.h"

namespace {

struct ErrnoCase {
  int err;
  APIRET expected;
};

TEST(ApiretFromErrno, MapsEachErrnoToItsReturnNumber) {
  // Several errno values share one answer, so the mapping cannot be reversed. On Linux ENOTSUP and
  // EOPNOTSUPP are the same number, so their rows must agree. The last row is no known errno and
  // falls back to the general failure, as EIO does.
  const ErrnoCase cases[] = {
      {0, NO_ERROR},
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {ELOOP, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},
      {EROFS, ERROR_WRITE_PROTECT},
      {EBUSY, ERROR_SHARING_VIOLATION},
      {ETXTBSY, ERROR_SHARING_VIOLATION},
      {EEXIST, ERROR_FILE_EXISTS},
      {ENOSPC, ERROR_DISK_FULL},
      {EDQUOT, ERROR_DISK_FULL},
      {EFBIG, ERROR_DISK_FULL},
      {EISDIR, ERROR_ACCESS_DENIED},
      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
      {EXDEV, ERROR_NOT_SAME_DEVICE},
      {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
      {EINVAL, ERROR_INVALID_PARAMETER},
      {EIO, ERROR_GEN_FAILURE},
      {ENOTSUP, ERROR_EAS_NOT_SUPPORTED},
      {EOPNOTSUPP, ERROR_EAS_NOT_SUPPORTED},
      {ENOMEDIUM, ERROR_NOT_READY},
      {EBADF, ERROR_INVALID_HANDLE},
      {12345, ERROR_GEN_FAILURE},
  };
  // EXPECT lets the loop go on after a mismatch, and the message names the row.
  for (const auto& c : cases) EXPECT_EQ(ApiretFromErrno(c.err), c.expected) << "errno " << c.err;
}

}  // namespace
