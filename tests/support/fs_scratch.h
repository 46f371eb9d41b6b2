#pragma once
// Scratch file systems for the copy, move and delete tests: a small tmpfs and a read-only view
// of a directory, both mounted for the life of the object (root only).
#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// The name is there, a dangling link too.
inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

// Names a copy leaves behind when it fails to clean up.
inline std::vector<std::string> StrayTemporaries(const std::string& dir) {
  std::vector<std::string> stray;
  for (const std::string& n : Names(dir))
    if (n.find(".corvalin-") != std::string::npos) stray.push_back(n);
  return stray;
}

class TmpfsMount {
 public:
  // Mounts a tmpfs of the given size on dir (created when missing).
  TmpfsMount(const std::string& dir, const std::string& size) : dir_(dir) {
    mkdir(dir.c_str(), 0755);
    mounted_ = geteuid() == 0 && mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~TmpfsMount() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  bool ok() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

class ReadOnlyBind {
 public:
  explicit ReadOnlyBind(const std::string& dir) : dir_(dir) {
    if (geteuid() != 0) return;
    if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
    bound_ = true;
    mounted_ = mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }
  ~ReadOnlyBind() {
    if (bound_) umount2(dir_.c_str(), MNT_DETACH);
  }
  bool ok() const { return mounted_; }

 private:
  std::string dir_;
  bool bound_ = false;
  bool mounted_ = false;
};

}  // namespace testing_support
