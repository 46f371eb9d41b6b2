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

// One of the program's pictures (bitmap id) as a push button of the same id.
class QPushButton;
QPushButton* PictureButton(QWidget* parent, USHORT id, const char* accessibleName, const char* toolTip);

// Opens the about window if it is not open, shows it and gives it the focus.
HWND ShowAboutWindow();
