#pragma once
// The desktop's applications: which programs the desktop has registered for a file's content
// type (the default first), and the argument vectors that start one on files. GIO reads the
// desktop entries and the user's defaults; nothing here parses an entry by hand, and nothing
// here starts a process (the caller starts each vector as a session).
#include <string>
#include <vector>

namespace platform {

struct DesktopApp {
  std::string id;           // "viewer.desktop"
  std::string name;         // as the desktop shows it (UTF-8)
  std::string exec;         // the Exec value, field codes and quoting as the entry has them
  std::string icon;         // the Icon value, may be empty
  std::string desktopFile;  // where the entry lies, may be empty
  std::string directory;    // the Path value: where the program wants to run, may be empty
  bool terminal = false;    // Terminal=true: a text-screen program
  bool isDefault = false;
};

// The content type of a native path, by its name and, where the name does not tell, its first
// bytes (a FIFO or a device is never opened): "text/plain", "inode/directory". Empty when the
// path cannot be queried and its name tells nothing.
std::string ContentTypeOf(const std::string& nativePath);
// A type for the user: the desktop's description ("plain text document"), else the type itself.
std::string ContentTypeDescription(const std::string& contentType);

// The applications registered for the type, the user's default first, each once. Entries whose
// program is missing (TryExec) or that are hidden are left out by GIO.
std::vector<DesktopApp> DesktopAppsForType(const std::string& contentType);

// The file:// URI of an absolute native path, every byte that is not plain ASCII of a path
// percent-escaped (so a name that is not UTF-8 keeps its bytes).
std::string FileUri(const std::string& nativePath);

// The argument vectors that start the application on the files (absolute native paths): %f and
// %u give one process per file, %F and %U one process for all of them, %i %c %k as the entry
// says, %% a percent sign; the deprecated codes are dropped. An entry without a file code gets
// the files as %f would. The Exec value is split by the entry's quoting rules before a file
// name goes in: a name is never split again, never quoted, never read for codes. False with
// *error set when the Exec value cannot be split or names no program. The first word of each
// vector is the program's absolute path: a name is looked up along PATH only.
bool ExpandDesktopExec(const DesktopApp& app, const std::vector<std::string>& files,
                       std::vector<std::vector<std::string>>* processes, std::string* error);

}  // namespace platform
