#pragma once
// The about window (dialog 3200): the program's name and version, closed by its picture
// button or Esc.
#include <QDialog>

#include "platform/pm.h"

class AboutWindow : public QDialog {
  Q_OBJECT
 public:
  explicit AboutWindow(QWidget* owner);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void reject() override;

 private:
  void Dismiss();
};

// The program's picture as push button 10003, which closes the window it stands in.
class QPushButton;
QPushButton* PictureButton(QWidget* parent, const char* accessibleName);

// Opens the about window if it is not open, shows it and gives it the focus.
HWND ShowAboutWindow();
