#include <QApplication>
#include <csignal>

#include "shell/startup.h"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a child that ends early must not end the program
  QApplication app(argc, argv);
  QApplication::setApplicationName("Corvalin/2");
  RunProgram(argc, argv);
  return 0;
}
