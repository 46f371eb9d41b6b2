/*
 * Builds a small tree of widgets by hand, stores its layout in the user profile and checks the
 * result both as raw StoredWindowPos records and through RestoreWindowLayout. Panes owns the tree
 * and maps profile keys to widgets, so one loop can compare a stored record with the widget it
 * came from. The fixture supplies the settings, the globals and the profile lookup, and it applies
 * the default settings before a test begins. The last two tests go one level down, to
 * WinStoreWindowPos and WinRestoreWindowPos, with damaged records, a maximised window and a call
 * from a worker thread.
 */
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include "platform/pm.h"
#include "platform/window_pos.h"
#include "settings_fixture.h"

namespace {

// A frame with the panes and the controls that are stored by their own keys.
struct Panes {
  // Held by value, the frame owns the widgets below it through Qt's parent links. The raw pointers
  // in w and byKey are therefore valid only as long as this object lives.
  QWidget frame;
  QWidget* client;
  AppWindows w{};
  std::map<std::string, QWidget*> byKey;

  Panes() {
    frame.setGeometry(40, 50, 700, 500);
    client = new QWidget(&frame);
    client->setGeometry(0, 0, 700, 500);
    auto pane = [&](const char* key, QWidget* parent, QRect r) {
      auto* child = new QWidget(parent);
      child->setGeometry(r);
      byKey[key] = child;
      return child;
    };
    w.frame = &frame;
    w.client = client;
    w.drivePane = pane("Drive", client, {0, 0, 60, 400});
    w.driveList = new QListWidget(w.drivePane);
    w.driveList->setGeometry(2, 2, 56, 396);
    byKey["DrList"] = w.driveList;
    w.treePane = pane("Dir", client, {60, 0, 140, 400});
    w.treeContainer1 = pane("DirCnr1", w.treePane, {0, 20, 140, 180});
    w.treeContainer2 = pane("DirCnr2", w.treePane, {0, 220, 140, 180});
    // Controls arrive already constructed with their parent, so this only places them, sets the
    // window id and files them under their key.
    auto control = [&](const char* key, QWidget* c, USHORT id, QRect r) {
      c->setGeometry(r);
      WinSetWindowId(c, id);
      byKey[key] = c;
    };
    control("DirData1", new QLabel("C:\\", w.treePane), 1331, {0, 0, 140, 20});
    control("DirData2", new QLabel("D:\\", w.treePane), 1332, {0, 200, 140, 20});
    control("LWPB", new QPushButton("<", w.treePane), 1341, {0, 380, 70, 20});
    control("RWPB", new QPushButton(">", w.treePane), 1342, {70, 380, 70, 20});
    w.fileWindow1 = pane("Win1", client, {200, 0, 250, 400});
    w.fileWindow1->setFocusPolicy(Qt::StrongFocus);
    w.fileContainer1 = pane("WinCnr1", w.fileWindow1, {0, 0, 250, 380});
    control("WinData1", new QLabel("0 files", w.fileWindow1), 1420, {0, 380, 250, 20});
    w.fileWindow2 = pane("Win2", client, {450, 0, 250, 400});
    w.fileContainer2 = pane("WinCnr2", w.fileWindow2, {0, 0, 250, 400});
    w.buttonBar = pane("Button", client, {0, 400, 700, 40});
    // The help bar takes the same rectangle as the button bar. One is shown and the other hidden,
    // so that a store can be seen to swap them.
    w.helpBar = pane("Help", client, {0, 400, 700, 40});
    w.statusPanel = pane("Panel", client, {0, 440, 700, 60});
    byKey["Frame"] = &frame;
    w.helpBar->show();
    // An explicit hide() outlasts frame.show(), while children without one appear together with
    // their parent.
    w.buttonBar->hide();
    w.fileContainer2->hide();
    frame.show();
  }
};

class WindowLayoutTest : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    ApplyDefaultSettings(*settings_);
  }
  // Answers nullopt for a missing key and also for a value of the wrong size. The bytes are copied
  // out because the string's buffer need not be aligned for the struct.
  std::optional<platform::StoredWindowPos> StoredPos(const char* key) {
    auto v = Stored(HINI_USERPROFILE, "Corvalin", key);
    if (!v || v->size() != sizeof(platform::StoredWindowPos)) return std::nullopt;
    platform::StoredWindowPos pos;
    std::memcpy(&pos, v->data(), sizeof pos);
    return pos;
  }
};

TEST_F(WindowLayoutTest, StoreWritesEveryPaneInLowerLeftForm) {
  Panes p;
  p.frame.activateWindow();
  QApplication::processEvents();
  // The focus starts in the container, so finding it on fileWindow1 afterwards shows that the
  // store moved it.
  p.w.fileContainer1->setFocusPolicy(Qt::StrongFocus);
  p.w.fileContainer1->setFocus();
  ASSERT_TRUE(StoreWindowLayout(*settings_, *globals_, p.w));
  // The bar is stored as shown: the help bar steps aside while the layout is stored.
  EXPECT_FALSE(p.w.helpBar->isVisible());
  EXPECT_TRUE(p.w.buttonBar->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), p.w.fileWindow1);

  std::string names = *Stored(HINI_USERPROFILE, "Corvalin", nullptr);
  int count = 0;
  // A null key lists the names, each ended by a NUL, with one more NUL closing the list. The 18
  // keys of byKey therefore give 19.
  for (char c : names) count += c == '\0';
  EXPECT_EQ(count - 1, 18) << "keys stored";
  for (const auto& [key, widget] : p.byKey) {
    auto pos = StoredPos(key.c_str());
    ASSERT_TRUE(pos) << key;
    EXPECT_EQ(pos->version, platform::kStoredWindowPosVersion);
    QRect g = widget->geometry();
    // Stored y counts upwards from the parent's bottom edge, and a top-level window is measured
    // against its screen. For Button that is 500 - 400 - 40 = 60.
    int parentHeight = widget->isWindow() ? widget->screen()->geometry().height() : widget->parentWidget()->height();
    EXPECT_EQ(pos->x, g.x()) << key;
    EXPECT_EQ(pos->y, parentHeight - g.y() - g.height()) << key;
    EXPECT_EQ(pos->cx, g.width()) << key;
    EXPECT_EQ(pos->cy, g.height()) << key;
    // isHidden() asks for the widget's own state, so a hidden ancestor does not change the answer.
    EXPECT_EQ((pos->state & platform::StoredShown) != 0, !widget->isHidden()) << key;
  }
  // The status panel sits at the client's bottom edge: y 0 upwards.
  EXPECT_EQ(StoredPos("Panel")->y, 0);
  EXPECT_EQ(StoredPos("Button")->y, 60);
  EXPECT_EQ(StoredPos("WinCnr2")->state & platform::StoredShown, 0);
}

TEST_F(WindowLayoutTest, StoreWithoutHelpBarSkipsItsKey) {
  Panes p;
  p.w.helpBar = nullptr;
  settings_->buttonBar = 0;
  ASSERT_TRUE(StoreWindowLayout(*settings_, *globals_, p.w));
  EXPECT_FALSE(StoredPos("Help"));
  EXPECT_TRUE(StoredPos("Panel"));
  EXPECT_FALSE(p.w.buttonBar->isVisible());  // left as it was with the bar setting off
}

TEST_F(WindowLayoutTest, RestoreBringsBackPlacesAndVisibility) {
  Panes p;
  std::map<std::string, QRect> before;
  for (const auto& [key, widget] : p.byKey) before[key] = widget->geometry();
  ASSERT_TRUE(StoreWindowLayout(*settings_, *globals_, p.w));
  // The next start: everything elsewhere and hidden.
  for (const auto& [key, widget] : p.byKey) {
    if (widget == &p.frame) continue;
    widget->setGeometry(1, 1, 10, 10);
    widget->hide();
  }
  // Shown on purpose, the opposite of its stored state, so that only the restore can explain
  // finding it hidden.
  p.w.fileContainer2->show();
  ASSERT_TRUE(RestoreWindowLayout(*settings_, *globals_, p.w));
  for (const auto& [key, widget] : p.byKey) {
    if (widget == &p.frame || key == "Help") continue;  // the frame is restored by start-up itself
    EXPECT_EQ(widget->geometry(), before[key]) << key;
  }
  EXPECT_TRUE(p.w.statusPanel->isVisible());
  EXPECT_TRUE(p.w.buttonBar->isVisible());
  EXPECT_FALSE(p.w.helpBar->isVisible());
  EXPECT_TRUE(p.w.fileWindow1->isVisible());
  EXPECT_TRUE(p.byKey["LWPB"]->isVisible());
  EXPECT_TRUE(p.w.fileContainer2->isHidden());  // stored hidden, restored hidden

  ASSERT_TRUE(DeleteLayoutEntries());
  EXPECT_FALSE(Stored(HINI_USERPROFILE, "Corvalin", nullptr));
  EXPECT_FALSE(RestoreWindowLayout(*settings_, *globals_, p.w));
}

TEST_F(WindowLayoutTest, RestoreAnswersWhetherThePanelCameBack) {
  Panes p;
  EXPECT_FALSE(RestoreWindowLayout(*settings_, *globals_, p.w));  // nothing stored
  // Five bytes are not a whole StoredWindowPos, so the value must be refused and the panel must
  // not count as restored.
  ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Corvalin", "Panel", "short", 5));
  EXPECT_FALSE(WinRestoreWindowPos("Corvalin", "Panel", p.w.statusPanel));
  EXPECT_FALSE(RestoreWindowLayout(*settings_, *globals_, p.w));
  EXPECT_FALSE(WinRestoreWindowPos("Corvalin", "Missing", p.w.statusPanel));
  // A place far off every screen (a damaged value) is not taken, so nothing overflows.
  const QRect before = p.w.statusPanel->geometry();
  // Both records hold numbers that leave the signed 32-bit range when combined: (1 << 24) +
  // 0x7fffff00 is 2164260608, and the client's height of 500 plus 0x7fffff00 is 2147483892, while
  // the limit is 2147483647.
  for (platform::StoredWindowPos far : {platform::StoredWindowPos{1, 1, 1 << 24, 0, 0x7fffff00, 10},
                                        platform::StoredWindowPos{1, 1, 0, -0x7fffff00, 10, 10}}) {
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Corvalin", "Panel", &far, sizeof far));
    EXPECT_FALSE(WinRestoreWindowPos("Corvalin", "Panel", p.w.statusPanel));
    EXPECT_EQ(p.w.statusPanel->geometry(), before);
  }
}

TEST_F(WindowLayoutTest, TopLevelStateAndCallsFromAnotherThread) {
  QWidget window;
  window.setGeometry(100, 120, 300, 200);
  window.show();
  window.showMaximized();
  ASSERT_TRUE(WinStoreWindowPos("Corvalin", "Frame", &window));
  auto pos = StoredPos("Frame");
  ASSERT_TRUE(pos);
  EXPECT_TRUE(pos->state & platform::StoredMaximized);
  EXPECT_TRUE(pos->state & platform::StoredShown);
  EXPECT_EQ(pos->cx, 300);  // the place it goes back to, not the maximised one
  EXPECT_EQ(pos->cy, 200);

  QWidget other;
  other.setGeometry(0, 0, 50, 50);
  std::atomic<bool> done{false};
  std::atomic<BOOL> result{0};
  // The widget belongs to the main thread, so the worker's call may need that thread to finish.
  // The main thread keeps handling events until done is set; joining at once could leave both
  // waiting for each other.
  std::thread worker([&] {
    result = WinRestoreWindowPos("Corvalin", "Frame", &other);
    done = true;
  });
  while (!done) QApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  EXPECT_EQ(result.load(), 1u);
  EXPECT_TRUE(other.isVisible());
  EXPECT_TRUE(other.isMaximized());
  // Though maximised, the window must still know the 300 by 200 it returns to.
  EXPECT_EQ(other.normalGeometry().size(), QSize(300, 200));
}

}  // namespace
