#pragma once
// The freedesktop Trash: where a file goes, and the text of its .trashinfo.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// The home Trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
std::string HomeTrashDirectory();
// The mount point holding an absolute native path (longest mount point in /proc/self/mountinfo).
std::string MountPointOf(const std::string& path);
// Percent-encodes path bytes for the Path= line (and a file URI's path); '/' and the unreserved
// characters stay.
std::string EncodeTrashPath(std::string_view bytes);
// The inverse; answers false for a malformed escape.
bool DecodeTrashPath(std::string_view text, std::string& bytes);

// Moves the native file into the Trash: answers 0 or an errno; the file stays where it was
// on failure. trashedAs receives the file's new native path.
int MoveToTrash(const std::string& native, std::string* trashedAs = nullptr);

}  // namespace platform
