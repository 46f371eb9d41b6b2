#include <QApplication>
#include <csignal>

#include "platform/font_warmup.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a child that ends early must not end the program
  platform::FontWarmup fonts;
  QApplication app(argc, argv);
  fonts.Join();
  QApplication::setApplicationName("Corvalin/2");
  QGuiApplication::setDesktopFileName("corvalin");  // the desktop entry the window belongs to
  RunProgram(argc, argv);
  return 0;
}
