#pragma once
// Temporary directories mapped as drives through CORVALIN_DRIVES for the life of a test.
#include <map>
#include <string>

namespace testing_support {

class TempDrives {
 public:
  // letters: e.g. "CD" maps C: and D: to fresh empty directories.
  explicit TempDrives(const std::string& letters = "C");
  ~TempDrives();
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  // Native root of a drive letter.
  const std::string& Root(char letter) const;
  // Native path of a drive-relative path ("DIR/FILE" below the root of letter).
  std::string Native(char letter, const std::string& relative) const;
  // Native path of a drive-form path ("C:\\DIR\\FILE").
  std::string Native(const std::string& drivePath) const;
  // Writes a file with the given contents (parents created), answers its native path.
  std::string WriteFile(char letter, const std::string& relative, const std::string& contents = "");
  std::string MakeDir(char letter, const std::string& relative);
  // Maps an extra letter to a root that does not exist (a drive that is "not ready").
  void MapMissing(char letter);

 private:
  void Apply();
  std::string base_;
  std::map<char, std::string> roots_;
  std::string oldValue_;
  bool hadOld_ = false;
};

// True when running as root (root ignores permissions).
bool RunningAsRoot();

}  // namespace testing_support
