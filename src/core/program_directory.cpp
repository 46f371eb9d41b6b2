/*
 * Chooses the directories the program works in and manages one private directory per run below the
 * work directory. FindProgramDirectory fills the globals, preferring a found CORVALIN.INI, then
 * the executable's directory, then a per-user one. RunWorkDirectory later makes or reuses the
 * run's directory, and RemoveRunWorkDirectory takes it away. Those two share one process-wide
 * record under a mutex.
 */
#include "core/program_directory.h"

#include <mutex>
#include <optional>

#include "core/app_records.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/environment.h"
#include "platform/held_directory.h"
#include "platform/fixed_text.h"

std::string CutAtLastSeparator(std::string_view path) {
  auto cut = path.find_last_of(platform::IsNativeAbsolute(path) ? "/" : "\\");
  if (cut == std::string_view::npos) return std::string(path);
  // Cutting "/CORVALIN.INI" at position 0 would leave an empty string, so the root is answered
  // instead.
  if (cut == 0) return "/";  // a native file in "/"
  return std::string(path.substr(0, cut));
}

std::string AppendPathName(std::string_view directory, std::string_view name) {
  std::string out;
  // A path too long for the file services names nothing they could reach.
  if (platform::JoinPath(directory, name, out) != NO_ERROR) out.clear();
  // Empty on failure. RunWorkDirectory refuses an empty work directory with ERROR_PATH_NOT_FOUND.
  return out;
}

std::string OwnProgramDirectory() {
  std::string native = platform::ExecutableDirectory();
  std::string drivePath;
  return platform::ToDrivePath(native, drivePath) ? drivePath : native;
}

std::string PerUserProgramDirectory() {
  std::string base;
  // A relative or empty XDG_CONFIG_HOME is passed over. With only HOME=/home/user set, the result
  // is /home/user/.config/corvalin before the drive conversion.
  if (std::optional<std::string> xdg = platform::EnvironmentValue("XDG_CONFIG_HOME"); xdg && xdg->starts_with('/'))
    base = *xdg;
  else if (std::optional<std::string> home = platform::EnvironmentValue("HOME"))
    base = *home + "/.config";
  else
    base = "/tmp";
  std::string native = base + "/corvalin";
  platform::MakeDirectories(native);
  std::string drivePath;
  return platform::ToDrivePath(native, drivePath) ? drivePath : native;
}

void FindProgramDirectory(AppGlobals& globals) {
  std::string own = OwnProgramDirectory();
  // Recorded whatever the search below finds: the install directory stays the executable's own
  // even when the profile lies elsewhere.
  CopyText(globals.installDirectory, own);

  char found[CCHMAXPATH] = {};
  std::string programDirectory;
  // A CORVALIN.INI that is no file (a directory, a FIFO, a link loop) still names the directory
  // the user meant: the settings load says it cannot be read, rather than using another one.
  if (DosSearchPath(SEARCH_ENVIRONMENT | SEARCH_IGNORENETERRS | SEARCH_ANY_ENTRY, "CORVALIN", "CORVALIN.INI", found,
                    sizeof found) == NO_ERROR) {
    programDirectory = CutAtLastSeparator(found);
    // The search may answer a native path; it is turned into drive form where a drive holds it, as
    // the other two choices are.
    if (std::string drivePath; platform::IsNativeAbsolute(programDirectory) &&
                               platform::ToDrivePath(programDirectory, drivePath))
      programDirectory = drivePath;
  } else if (platform::IsWritableDirectory(own.c_str()))
    programDirectory = own;
  else
    programDirectory = PerUserProgramDirectory();

  CopyText(globals.programDirectory, programDirectory);
  CopyText(globals.workDirectory, AppendPathName(programDirectory, "WORKDIR"));
}

namespace {

// Used both to make run directories and to find dead ones; the two must agree or leftovers would
// stay.
constexpr const char* kRunPrefix = "run-";

// The lock covers both other fields: the held directory is only reused while workDirectory names
// the place it was made in.
struct RunDirectory {
  std::mutex lock;
  std::string workDirectory;  // the one it lies below
  platform::HeldDirectory held;
};

RunDirectory& Run() {
  static RunDirectory run;
  return run;
}

}  // namespace

APIRET RunWorkDirectory(const char* workDirectory, std::string& path) {
  path.clear();
  const std::string work = workDirectory ? workDirectory : "";
  if (work.empty()) return ERROR_PATH_NOT_FOUND;
  RunDirectory& run = Run();
  std::lock_guard guard(run.lock);
  if (run.workDirectory != work || !run.held.Present()) {
    run.held.Release();
    // Emptied before Make, so that after a failure the stored name matches no work directory and
    // the next call tries again.
    run.workDirectory.clear();
    if (APIRET rc = run.held.Make(work.c_str(), kRunPrefix)) return rc;
    run.workDirectory = work;
  }
  path = run.held.Path();
  return NO_ERROR;
}

void RemoveRunWorkDirectory() {
  RunDirectory& run = Run();
  std::lock_guard guard(run.lock);
  run.held.Remove();
  // A later RunWorkDirectory call would make a new directory rather than answer the removed one.
  run.workDirectory.clear();
}

unsigned RemoveDeadRunDirectories(const char* workDirectory) {
  unsigned removed = 0;
  if (workDirectory && workDirectory[0]) platform::RemoveUnheldDirectories(workDirectory, kRunPrefix, &removed);
  return removed;
}
