// The floor of a start: a bare Qt Widgets window with a menu bar and a list, nothing read.
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.menuBar()->addMenu("&File");
  window.setCentralWidget(new QListWidget);
  window.resize(800, 600);
  window.show();
  return app.exec();
}
