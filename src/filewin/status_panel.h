#pragma once
// The status panel (dialog 1000): column buttons, the active window's values, the message line
// and the clock.
#include <QFrame>

#include "platform/pm.h"

class StatusPanel : public QFrame {
  Q_OBJECT
 public:
  explicit StatusPanel(QWidget* parent);
};

HWND LoadStatusPanel(HWND client);
