#pragma once
// The cover window (dialog 500): fills the client while the file windows are initialised and
// shows their progress on line 510. A click on its picture removes it at once.
#include <QFrame>

#include "platform/pm.h"

constexpr USHORT ID_COVER_WINDOW = 500;
constexpr USHORT DID_COVER_VERSION = 506, DID_COVER_NOTE = 508, DID_COVER_PROGRESS = 510;

class CoverWindow : public QFrame {
  Q_OBJECT
 public:
  explicit CoverWindow(QWidget* client);
  // Places the controls for the cover's current size.
  void ArrangeControls();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

HWND LoadCoverWindow(HWND client);
