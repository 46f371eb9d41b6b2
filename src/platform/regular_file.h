#pragma once
// Reading a file the program reads by itself (its profiles, CONFIG.SYS, the help library, the
// system's lists): opened without blocking and read only when it is a regular file, so that a
// FIFO, a device or a directory under the expected name never stalls or misleads a reader.
#include <cstddef>
#include <string>

namespace platform {

// Answers 0 with the whole file in contents, or an errno: ENOENT and the like from the open,
// EISDIR for a directory, ENXIO for any other kind of entry that is not a regular file, EFBIG
// when the file is larger than limit.
int ReadRegularFile(const std::string& native, std::string& contents, std::size_t limit = std::size_t(-1));
// Whether the native path names a regular file (following links), without opening it.
bool IsRegularFile(const std::string& native);

}  // namespace platform
