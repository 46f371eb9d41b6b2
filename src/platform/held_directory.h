#pragma once
// Directories a run owns: made fresh (mkdtemp, for the owner only) and held by a lock on the
// directory itself (flock) for as long as the run keeps them. The system drops a dead run's locks
// with it, so a run can tell a dead run's leftovers from what a live run is still using: only a
// directory whose lock can be taken is ever removed. Paths in drive form, native where no drive
// holds the directory.
#include <string>

#include "platform/os2types.h"

namespace platform {

class HeldDirectory {
 public:
  HeldDirectory() = default;
  ~HeldDirectory();  // lets the lock go; the directory stays
  HeldDirectory(HeldDirectory&& other) noexcept;
  HeldDirectory& operator=(HeldDirectory&& other) noexcept;
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;

  // Makes parent\prefixXXXXXX and holds it. A cleaner that took the new directory for a
  // leftover before the lock was in place cannot win: the directory is made again.
  APIRET Make(const char* parent, const char* prefix);
  bool Holds() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // Still there under its name (nothing removed or replaced it meanwhile).
  bool Present() const;
  // Removes it with all it holds (links as entries, never followed), then lets the lock go.
  APIRET Remove();
  // Lets the lock go and forgets the directory, which stays.
  void Release();

 private:
  int fd_ = -1;
  std::string path_, native_;
};

// Removes the directories parent\prefix* that no live run holds: the leftovers of runs that
// ended without removing them. A held directory stays, and so do links and anything that is no
// directory whatever its name. removed: how many went. Answers the first failure (the parent's
// own, or a removal's), else NO_ERROR.
APIRET RemoveUnheldDirectories(const char* parent, const char* prefix, unsigned* removed = nullptr);

}  // namespace platform
