/*
 * Gives a test its own drives: a fresh directory with one subdirectory per letter, published as a
 * letter-to-root list in CORVALIN_DRIVES. The constructor saves the variable's former value before
 * Apply() overwrites it, and the destructor puts it back and then deletes the tree. A change to
 * roots_ takes effect for the program only through Apply(), which rewrites the variable and
 * reloads the drive map. The path helpers read roots_ alone.
 */
#include "support/temp_drives.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/drive_map.h"

namespace fs = std::filesystem;

namespace testing_support {

TempDrives::TempDrives(const std::string& letters) {
  std::string templ = (fs::temp_directory_path() / "corvalin-test-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  base_ = templ;
  for (char c : letters) {
    std::string root = base_ + "/drive" + c;
    fs::create_directories(root);
    roots_[c] = root;
  }
  // hadOld_ tells an unset variable from one set to an empty text, which the destructor has to
  // restore differently.
  if (const char* old = getenv("CORVALIN_DRIVES")) {
    hadOld_ = true;
    oldValue_ = old;
  }
  Apply();
}

TempDrives::~TempDrives() {
  if (hadOld_)
    setenv("CORVALIN_DRIVES", oldValue_.c_str(), 1);
  else
    unsetenv("CORVALIN_DRIVES");
  platform::ReloadDriveMap();
  // The error_code overloads keep file system errors from being thrown out of a destructor.
  std::error_code ec;
  // Read-only files and directories left by a test must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(base_, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(base_, ec);
}

void TempDrives::Apply() {
  std::string spec;
  for (auto& [letter, root] : roots_) {
    if (!spec.empty()) spec += ';';
    spec += letter;
    spec += '=';
    spec += root;
  }
  setenv("CORVALIN_DRIVES", spec.c_str(), 1);
  platform::ReloadDriveMap();
}

// Throws std::out_of_range for a letter that was never mapped.
const std::string& TempDrives::Root(char letter) const { return roots_.at(letter); }

std::string TempDrives::Native(char letter, const std::string& relative) const {
  return relative.empty() ? Root(letter) : Root(letter) + "/" + relative;
}

std::string TempDrives::Native(const std::string& drivePath) const {
  // Drops the "C:\" in front: "C:\DIR\FILE" becomes "DIR/FILE", and a bare "C:\" becomes "", which
  // yields the root itself.
  std::string relative = drivePath.size() > 3 ? drivePath.substr(3) : "";
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return Native(static_cast<char>(std::toupper(static_cast<unsigned char>(drivePath.at(0)))), relative);
}

std::string TempDrives::WriteFile(char letter, const std::string& relative, const std::string& contents) {
  std::string path = Native(letter, relative);
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

std::string TempDrives::MakeDir(char letter, const std::string& relative) {
  std::string path = Native(letter, relative);
  fs::create_directories(path);
  return path;
}

void TempDrives::MapMissing(char letter) {
  roots_[letter] = base_ + "/missing" + letter;
  Apply();
}

bool RunningAsRoot() { return geteuid() == 0; }

}  // namespace testing_support
