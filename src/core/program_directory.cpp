#include "core/program_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/app_records.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"

std::string CutAtLastSeparator(std::string_view path) {
  auto cut = path.find_last_of(platform::IsNativeAbsolute(path) ? "/" : "\\");
  if (cut == std::string_view::npos) return std::string(path);
  if (cut == 0) return "/";  // a native file in "/"
  return std::string(path.substr(0, cut));
}

std::string AppendPathName(std::string_view directory, std::string_view name) {
  char separator = platform::IsNativeAbsolute(directory) ? '/' : '\\';
  std::string out(directory);
  if (out.empty() || out.back() != separator) out += separator;
  out += name;
  return out;
}

std::string OwnProgramDirectory() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::string native = ec ? std::filesystem::current_path(ec).string() : exe.parent_path().string();
  std::string drivePath;
  return platform::ToDrivePath(native, drivePath) ? drivePath : native;
}

std::string PerUserProgramDirectory() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    base = xdg;
  else if (const char* home = std::getenv("HOME"))
    base = std::string(home) + "/.config";
  else
    base = "/tmp";
  std::string native = base + "/corvalin";
  std::error_code ec;
  std::filesystem::create_directories(native, ec);
  std::string drivePath;
  return platform::ToDrivePath(native, drivePath) ? drivePath : native;
}

namespace {

bool IsWritableDirectory(const std::string& directory) {
  std::string native;
  if (platform::ToNativePath(directory, native) != NO_ERROR) return false;
  return access(native.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

void FindProgramDirectory(AppGlobals& globals) {
  std::string own = OwnProgramDirectory();
  CopyText(globals.installDirectory, own);

  char found[CCHMAXPATH] = {};
  std::string programDirectory;
  if (DosSearchPath(SEARCH_ENVIRONMENT | SEARCH_IGNORENETERRS, "CORVALIN", "CORVALIN.INI", found,
                    sizeof found) == NO_ERROR) {
    programDirectory = CutAtLastSeparator(found);
    if (std::string drivePath; platform::IsNativeAbsolute(programDirectory) &&
                               platform::ToDrivePath(programDirectory, drivePath))
      programDirectory = drivePath;
  } else if (IsWritableDirectory(own))
    programDirectory = own;
  else
    programDirectory = PerUserProgramDirectory();

  CopyText(globals.programDirectory, programDirectory);
  CopyText(globals.workDirectory, AppendPathName(programDirectory, "WORKDIR"));
}
