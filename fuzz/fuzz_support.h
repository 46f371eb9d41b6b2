#pragma once
// What several fuzz targets set up once: a scratch directory of their own and, for those that
// reach widgets, an offscreen application.
#include <QApplication>
#include <cstdlib>
#include <string>

namespace fuzz_support {

inline std::string ScratchDirectory() {
  char templ[] = "/tmp/corvalin-fuzz-XXXXXX";
  if (!mkdtemp(templ)) std::abort();
  return templ;
}

inline void StartOffscreenApplication(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
}

}  // namespace fuzz_support
