#pragma once
// Lets the GUI thread's event loop run until a condition holds or the time is up.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace testing_support {

template <class Pred>
bool WaitUntil(Pred pred, int milliseconds = 5000) {
  QDeadlineTimer deadline(milliseconds);
  while (!pred()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace testing_support
