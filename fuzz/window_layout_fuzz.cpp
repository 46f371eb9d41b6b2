// The stored window places over any user profile: a restore keeps every window inside sizes
// a window can have.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/profile.h"
#include "platform/window_pos.h"

namespace {

std::string g_profile;
QWidget* g_parent;
QWidget* g_child;
QWidget* g_top;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Qt needs the application object before any QWidget is constructed, so this call has to stay
  // first.
  fuzz_support::StartOffscreenApplication(argc, argv);
  g_profile = fuzz_support::ScratchDirectory() + "/OS2.INI";
  platform::SetUserProfilePath(g_profile);
  g_parent = new QWidget;
  g_parent->resize(800, 600);
  g_child = new QWidget(g_parent);
  g_top = new QWidget;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Mode "wb" truncates, so no bytes of the previous input remain in the profile.
  if (FILE* f = std::fopen(g_profile.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  for (const char* key : {"Frame", "WinCnr1", "Panel"}) {
    // Each key is tried on a widget with a parent and on a top-level one. Both live across inputs
    // and are not reset, so a restore starts from whatever geometry the last one left.
    for (QWidget* w : {g_child, g_top}) {
      WinRestoreWindowPos("Corvalin", key, w);
      if (w->width() < 0 || w->height() < 0) __builtin_trap();
    }
  }
  return 0;
}
