#pragma once
// The font configuration read on a thread of its own while the program connects to the display:
// the first text the program measures would otherwise wait for it, a large part of every start.
#include <thread>

namespace platform {

class FontWarmup {
 public:
  FontWarmup();
  ~FontWarmup();
  FontWarmup(const FontWarmup&) = delete;
  FontWarmup& operator=(const FontWarmup&) = delete;
  // Waits until the configuration is read; before the first widget, so that nothing else reads it.
  void Join();

 private:
  std::thread thread_;
};

}  // namespace platform
