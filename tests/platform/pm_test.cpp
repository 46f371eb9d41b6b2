/*
 * Exercises the window calls on real Qt widgets: lookup by id, menu and window texts, calls from
 * another thread, timers, positions and per-window values. The tests set something through one
 * call and read it back through another or through Qt itself, which shows the two views agree.
 * Work sent or posted to the GUI thread and timer calls depend on the event loop, so those tests
 * have to let it run before they look at the result.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <atomic>
#include <thread>

#include "platform/pm.h"
#include "support/wait.h"

using testing_support::WaitUntil;

TEST(PmCore, FindsWindowsByIdAtAnyDepth) {
  QWidget dialog;
  auto* group = new QWidget(&dialog);
  auto* label = new QLabel(group);
  WinSetWindowId(group, 1038);
  WinSetWindowId(label, 1040);
  EXPECT_EQ(WinWindowFromID(&dialog, 1040), label);
  EXPECT_EQ(WinWindowFromID(&dialog, 1038), group);
  EXPECT_EQ(WinWindowFromID(&dialog, 9999), nullptr);
  EXPECT_EQ(WinQueryWindowUShortId(label), 1040);
}

TEST(PmCore, MenuTextsBecomeMnemonicsAndKeyTexts) {
  struct Case {
    const char* resource;
    const char* label;
    const char* key;
  } cases[] = {
      {"~Copy\tAlt+C", "&Copy", "Alt+C"},
      {"Selec~ted", "Selec&ted", ""},
      {"Save & ~Print", "Save && &Print", ""},
      {"Reset\tShift+W", "Reset", "Shift+W"},
  };
  // The tilde becomes Qt's ampersand, a literal ampersand is doubled so that Qt shows it, and the
  // text after the tab becomes the key text.
  for (const Case& c : cases) {
    MenuText t = MenuTextFromResource(c.resource);
    EXPECT_EQ(t.label, QString(c.label)) << c.resource;
    EXPECT_EQ(t.keyText, QString(c.key)) << c.resource;
  }
}

TEST(PmCore, TextsKeepBytesAndShowReplacements) {
  QLabel label;
  const char bad[] = "caf\xE9.txt";  // Latin-1 byte, not UTF-8
  WinSetWindowText(&label, bad);
  EXPECT_TRUE(label.text().contains(QChar(0xFFFD)));
  // The byte E9 does not come back: the label holds U+FFFD, which reads as the three bytes EF BF
  // BD.
  EXPECT_EQ(WinQueryWindowText(&label), "caf\xEF\xBF\xBD.txt");
  WinSetWindowText(&label, "Ready");
  EXPECT_EQ(WinQueryWindowText(&label), "Ready");
}

TEST(PmCore, WorkerSendsAndPostsToGuiThread) {
  QWidget panel;
  QLabel& label = *new QLabel(&panel);
  WinSetWindowId(&label, 1064);
  std::atomic<bool> sentDone{false};
  std::thread worker([&] {
    WinSetDlgItemText(&panel, 1064, " Copying ");  // blocks until the GUI thread has run it
    sentDone = WinQueryWindowText(&label) == " Copying ";
  });
  // The wait must come before join: the worker is blocked until this thread runs its call, so
  // joining first would hang both.
  EXPECT_TRUE(WaitUntil([&] { return sentDone.load(); }));
  worker.join();

  bool posted = false;
  WinPostToGui([&] { posted = true; });
  // Even when called from the GUI thread itself, the function is queued and not run on the spot.
  EXPECT_FALSE(posted);
  QApplication::processEvents();
  EXPECT_TRUE(posted);
}

TEST(PmCore, TimerCallsTheWindowsHandler) {
  QWidget panel;
  int fired = 0;
  USHORT lastId = 0;
  WinSetTimerHandler(&panel, [&](USHORT id) {
    ++fired;
    lastId = id;
    // Stopping the timer inside its own handler keeps the count at exactly one.
    WinStopTimer(0, &panel, id);
  });
  WinStartTimer(0, &panel, 12, 10);
  EXPECT_TRUE(WinTimerRunning(&panel, 12));
  EXPECT_TRUE(WaitUntil([&] { return fired == 1; }, 2000));
  EXPECT_EQ(lastId, 12);
  EXPECT_FALSE(WinTimerRunning(&panel, 12));
}

TEST(PmCore, LowerLeftPositionsConvertInOnePlace) {
  // The y axis is turned over using the parent's height: 600 - 20 - 50 = 530. The way back is the
  // same sum, 600 - 530 - 50 = 20.
  QtRect r = PmToQtRect(600, 10, 20, 100, 50);
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 530);
  LONG x, y;
  QtToPmRect(600, r, &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);

  QWidget parent;
  parent.resize(400, 300);
  auto* child = new QWidget(&parent);
  WinSetWindowPos(child, nullptr, 5, 0, 50, 40, SWP_MOVE | SWP_SIZE);
  EXPECT_EQ(child->geometry(), QRect(5, 260, 50, 40));  // y = 0 is the bottom edge
  SWP swp;
  WinQueryWindowPos(child, &swp);
  EXPECT_EQ(swp.x, 5);
  EXPECT_EQ(swp.y, 0);
  EXPECT_EQ(swp.cx, 50);
  EXPECT_EQ(swp.cy, 40);
}

TEST(PmCore, WindowWordsFollowTheWindow) {
  auto* w = new QWidget;
  int value = 7;
  WinSetWindowPtr(w, 1, &value);
  WinSetWindowULong(w, 16, 0xABCD);
  EXPECT_EQ(WinQueryWindowPtr(w, 1), &value);
  EXPECT_EQ(WinQueryWindowULong(w, 16), 0xABCDu);
  EXPECT_EQ(WinQueryWindowPtr(w, 2), nullptr);
  delete w;
  QWidget other;
  EXPECT_EQ(WinQueryWindowPtr(&other, 1), nullptr);
}
