#pragma once
// Entries that are not regular files under a name the program reads by itself: a FIFO, a
// directory, a link loop. A reader that blocks on the FIFO is let go after a while (the FIFO is
// opened for writing and closed, so the reader sees an empty file), so that a faulty reader fails
// its test instead of hanging it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

enum class OddEntry { Fifo, Directory, LinkLoop };

inline const char* OddEntryName(OddEntry kind) {
  switch (kind) {
    case OddEntry::Fifo: return "FIFO";
    case OddEntry::Directory: return "directory";
    default: return "link loop";
  }
}

// Makes path the odd entry; false when it cannot be made.
inline bool MakeOddEntry(OddEntry kind, const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  switch (kind) {
    case OddEntry::Fifo: return mkfifo(path.c_str(), 0644) == 0;
    case OddEntry::Directory: return mkdir(path.c_str(), 0755) == 0;
    default: {
      const std::string other = path + ".loop";
      std::filesystem::remove(other, ec);
      return symlink(other.c_str(), path.c_str()) == 0 && symlink(path.c_str(), other.c_str()) == 0;
    }
  }
}

inline const std::vector<OddEntry>& AllOddEntries() {
  static const std::vector<OddEntry> all = {OddEntry::Fifo, OddEntry::Directory, OddEntry::LinkLoop};
  return all;
}

// While it lives, a reader stuck on the FIFOs is released after a few seconds; released() tells
// whether that was needed.
class FifoRelease {
 public:
  explicit FifoRelease(std::vector<std::string> fifos) : fifos_(std::move(fifos)) {
    thread_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      while (!done_) {
        if (changed_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) break;
        for (const std::string& fifo : fifos_) {
          const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          if (fd >= 0) {
            released_ = true;
            close(fd);
          }
        }
      }
    });
  }
  ~FifoRelease() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  bool released() {
    std::lock_guard lock(mutex_);
    return released_;
  }

 private:
  std::vector<std::string> fifos_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  bool released_ = false;
  std::thread thread_;
};

}  // namespace testing_support
