// The main window and the dialogs on small, large and scaled screens: the frame's start-up place
// on plain numbers, and every dialog, opened the way a user opens it, inside the available area.
// ctest runs the window tests once more on an 800x600 screen and on a 1920x1080 and a 1280x960
// screen at a scale factor of 2 (tests/shell/screens).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "core/dialog_frame.h"
#include "core/pane_geometry.h"
#include "filewin/file_list_model.h"
#include "filewin/file_window.h"
#include "filewin/read_directory.h"
#include "core/worker.h"
#include "platform/window_pos.h"
#include "shell/command_table.h"
#include "support/wait.h"
#include "window_fixture.h"

std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
  return out << "(" << r.x << ", " << r.y << ", " << r.cx << " x " << r.cy << ")";
}

namespace {

using testing_support::WaitUntil;

bool Inside(const ScreenRect& r, const ScreenRect& area) {
  return r.x >= area.x && r.y >= area.y && r.x + r.cx <= area.x + area.cx && r.y + r.cy <= area.y + area.cy;
}

// The available areas of the screens the program is tried on: 800x600, 1280x960 and 1920x1080,
// the last two also at a scale factor of 2 (in the logical pixels Qt gives the program), and one
// with a panel of 32 pixels at the top.
struct Screen {
  const char* name;
  ScreenRect area;
};
constexpr Screen kScreens[] = {{"800x600", {0, 0, 800, 600}},
                               {"1280x960", {0, 0, 1280, 960}},
                               {"1920x1080", {0, 0, 1920, 1080}},
                               {"1920x1080 at 2", {0, 0, 960, 540}},
                               {"1280x960 at 2", {0, 0, 640, 480}},
                               {"1920x1080 with a panel", {0, 32, 1920, 1048}}};
constexpr int kStandardWidth = 792 + 2 * 4 + 2;

TEST(FramePlaceOnScreens, FirstStartTakesAShareOfTheScreenCentredAndInsideIt) {
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(s.name);
    const int standard = FittedStandardWidth(kStandardWidth, s.area.cx);
    EXPECT_EQ(standard, std::min(kStandardWidth, s.area.cx));
    const ScreenRect place = StartFramePlace(nullptr, s.area, standard);
    EXPECT_TRUE(Inside(place, s.area)) << place;
    EXPECT_GE(place.cx, standard) << "never below the standard width the screen allows";
    EXPECT_NEAR(place.x - s.area.x, s.area.x + s.area.cx - (place.x + place.cx), 1) << "centred across";
    EXPECT_NEAR(place.y - s.area.y, s.area.y + s.area.cy - (place.y + place.cy), 1) << "centred down";
    if (s.area.cx >= 1280) {
      EXPECT_EQ(place.cx, s.area.cx * 4 / 5) << "a large screen: four fifths, not the button bar's width";
      EXPECT_EQ(place.cy, s.area.cy * 4 / 5);
    } else {
      EXPECT_EQ(place.cy, std::min(600, s.area.cy));
    }
  }
}

TEST(FramePlaceOnScreens, AStoredPlaceComesBackInsideTheScreen) {
  struct Case {
    ScreenRect stored;
    const char* what;
  } cases[] = {
      {{100, 80, 900, 600}, "a modest place"},
      {{1500, 900, 1200, 900}, "from a larger screen, far right and low"},
      {{-300, -50, 700, 500}, "left of and above the screen"},
      {{10, 10, 400, 300}, "narrower than the standard width"},
      {{0, 0, 3000, 2000}, "larger than any of the screens"},
  };
  for (const Screen& s : kScreens) {
    const int standard = FittedStandardWidth(kStandardWidth, s.area.cx);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(s.name) + ": " + c.what);
      const ScreenRect place = StartFramePlace(&c.stored, s.area, standard);
      EXPECT_TRUE(Inside(place, s.area)) << place;
      EXPECT_GE(place.cx, standard);
      EXPECT_EQ(place.cy, std::min(c.stored.cy, s.area.cy));
      if (Inside(c.stored, s.area) && c.stored.cx >= standard) {
        EXPECT_EQ(place, c.stored) << "a place that fits stays where the user left it";
      }
    }
  }
}

// The layout of a frame that fills each screen: every pane, button and status panel column
// stays inside the client, and the name column keeps a width of its own.
TEST(FramePlaceOnScreens, PanesAndStatusColumnsStayInsideANarrowFrame) {
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(s.name);
    LayoutInput in;
    in.border = 4;
    in.standardWidth = FittedStandardWidth(kStandardWidth, s.area.cx);
    in.frameWidth = StartFramePlace(nullptr, s.area, in.standardWidth).cx;
    in.frameHeight = s.area.cy;
    in.titleHeight = 20, in.statusHeight = 70, in.totalsHeight = 16, in.treeButtonWidth = 20;
    in.buttonY = 3, in.buttonHeight = 24;
    in.headingY = 46, in.headingHeight = 22, in.valueY = 26, in.valueHeight = 18, in.messageY = 5, in.messageHeight = 18;
    // The columns as the status panel's template has them at the usual font.
    in.usedWidth = 98, in.selectedWidth = 100, in.dateWidth = 74, in.timeWidth = 76;
    const PaneLayout out = ComputePaneLayout(in);
    EXPECT_LE(out.frameWidth, s.area.cx);
    EXPECT_LE(out.fileWindow2.x + out.fileWindow2.cx, out.clientWidth + 1) << "the shares round within a pixel";
    EXPECT_LE(out.barButtons.back().x + out.barButtons.back().cx, out.panelWidth);
    EXPECT_GE(out.nameWidth, out.panelWidth / 10) << "the cursored name keeps room";
    for (const PlacedControl& c : out.statusControls) {
      EXPECT_GE(c.rect.cx, 1) << c.id;
      EXPECT_LE(c.rect.x + c.rect.cx, out.panelWidth) << c.id;
    }
  }
  // A panel wide enough keeps the columns as loaded.
  LayoutInput in;
  in.border = 4, in.standardWidth = kStandardWidth, in.frameWidth = 1024, in.frameHeight = 600;
  in.usedWidth = 98, in.selectedWidth = 100, in.dateWidth = 74, in.timeWidth = 76;
  const PaneLayout wide = ComputePaneLayout(in);
  EXPECT_EQ(wide.nameWidth, 1024 - 8 - 2 - (196 + 200 + 152 + 74 + 21 + 8));
  EXPECT_EQ(wide.statusControls[0].rect.cx, 98);
}

// The real program on the screen the tests run on. (Rename's field stands over the status panel,
// inside the frame, and is no window of its own.)
class ScreenFitWindow : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    area_ = {a.x(), a.y(), a.width(), a.height()};
    std::printf("screen %s: available %d,%d %dx%d\n", qPrintable(QGuiApplication::primaryScreen()->name()), a.x(), a.y(),
                a.width(), a.height());
  }
  void TearDown() override {
    CloseDialogs();
    EXPECT_TRUE(WaitForWorkers(5000));
    MainWindowFixture::TearDown();
  }
  // The window's place with its decorations.
  static ScreenRect Outer(const QWidget* window) {
    const QRect g = window->geometry();
    const QMargins m = WindowFrameMargins(window);
    return {g.x() - m.left(), g.y() - m.top(), g.width() + m.left() + m.right(), g.height() + m.top() + m.bottom()};
  }
  static std::vector<QWidget*> OpenWindows() {
    std::vector<QWidget*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w != g_windows->frame && w->isWindow() && !w->inherits("QMenu")) open.push_back(w);
    return open;
  }
  static void CloseDialogs() {
    for (QWidget* w : OpenWindows()) {
      w->close();
      if (w->isVisible()) w->hide();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static void Show(FileWindowData* window, const std::string& directory) {
    CopyText(window->directory, directory.c_str());
    CopyText(window->driveRoot, "C:\\");
    ReadDirectory(window);
  }
  static void Select(const char* name) {
    FileListModel* model = g_fileWindow1->model;
    for (ULONG row = 0; row < model->Count(); ++row) {
      const bool wanted = std::string(model->RecordAt(row)->name) == name;
      model->SetEmphasis(model->RecordAt(row), CRA_SELECTED, wanted);
      if (wanted) model->SetEmphasis(model->RecordAt(row), CRA_CURSORED, true);
    }
    TrackSelection(g_fileWindow1);
  }

  ScreenRect area_;
};

TEST_F(ScreenFitWindow, TheFrameStandsInsideTheAvailableArea) {
  FinishStartUp();
  QCoreApplication::processEvents();
  const ScreenRect outer = Outer(frame_);
  EXPECT_TRUE(Inside(outer, area_)) << outer << " in " << area_;
  EXPECT_LE(frame_->minimumWidth() + WindowFrameMargins(frame_).left() + WindowFrameMargins(frame_).right(), area_.cx)
      << "the frame can be sized to the screen";
  EXPECT_LE(frame_->minimumHeight(), area_.cy);
  for (QPushButton* button : g_windows->statusPanel->findChildren<QPushButton*>()) {
    const QRect place(button->mapTo(g_windows->statusPanel, QPoint(0, 0)), button->size());
    EXPECT_LE(place.right(), g_windows->statusPanel->width()) << button->text().toStdString();
  }
}

// A layout stored on a larger screen (or at a smaller scale) comes back inside this one.
class StoredLayoutWindow : public MainWindowFixture {
 protected:
  void BeforeWindow() override {
    g_settings->saveConfig = 1;
    QWidget large;
    large.setGeometry(1500, 900, 2400, 1500);
    ASSERT_TRUE(WinStoreWindowPos(g_globals->windowNames[WN_Corvalin], g_globals->windowNames[WN_Frame], &large));
  }
};

TEST_F(StoredLayoutWindow, AStoredFrameTooLargeForTheScreenIsBroughtInside) {
  const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect g = frame_->geometry();
  const QMargins m = WindowFrameMargins(frame_);
  const ScreenRect outer{g.x() - m.left(), g.y() - m.top(), g.width() + m.left() + m.right(),
                         g.height() + m.top() + m.bottom()};
  EXPECT_TRUE(Inside(outer, {a.x(), a.y(), a.width(), a.height()})) << outer;
  EXPECT_GE(FrameSizeOf(frame_).cx, g_layout.standardWidth);
  EXPECT_LE(g_layout.standardWidth, a.width());
}

TEST_F(ScreenFitWindow, EveryDialogLiesInsideTheAvailableAreaWithEachControlReachable) {
  FinishStartUp();
  frame_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
  drives_.WriteFile('C', "DATA/a.txt", "alpha");
  const std::string data = drives_.Native('C', "DATA");
  ASSERT_EQ(std::system(("cd '" + data + "' && /usr/bin/zip -q b.zip a.txt").c_str()), 0);
  drives_.MakeDir('C', "OUT");
  Show(g_fileWindow1, "C:\\DATA");
  Show(g_fileWindow2, "C:\\OUT");
  ASSERT_EQ(g_fileWindow1->model->Count(), 2u);

  struct Case {
    USHORT command;
    const char* selected;
    const char* what;
  } cases[] = {
      {cmd::Copy, "a.txt", "Copy"},
      {cmd::Move, "a.txt", "Move"},
      {cmd::Delete, "a.txt", "Delete"},
      {cmd::Attributes, "a.txt", "Attributes"},
      {cmd::DateTime, "a.txt", "Date/Time"},
      {cmd::Zip, "a.txt", "Zip"},
      {cmd::Unzip, "b.zip", "Unzip"},
      {cmd::ZipView, "b.zip", "Zip viewer"},
      {cmd::Execute, "a.txt", "Execute"},
      {cmd::FindFile, "a.txt", "Find"},
      {cmd::Filters, "a.txt", "Filter"},
      {cmd::DirectoryCreate, "a.txt", "Directory"},
      {cmd::DirectoryQuery, "a.txt", "Directory information"},
      {cmd::MessageHistory, "a.txt", "Message history"},
      {cmd::Settings, "a.txt", "Settings notebook"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(c.selected);
    ClientCommand(c.command);
    ASSERT_TRUE(WaitUntil([] { return !OpenWindows().empty(); })) << "the dialog opens";
    QCoreApplication::processEvents();
    for (QWidget* dialog : OpenWindows()) {
      const ScreenRect outer = Outer(dialog);
      EXPECT_TRUE(Inside(outer, area_)) << outer << " in " << area_;
      // Each control can be brought into sight: inside the dialog or inside its scroll area.
      auto* scroll = dialog->findChild<QScrollArea*>("screenFitScroll");
      for (QWidget* control : dialog->findChildren<QAbstractButton*>()) {
        if (!control->isVisibleTo(dialog)) continue;
        if (scroll && scroll->widget()->isAncestorOf(control)) {
          scroll->ensureWidgetVisible(control, 0, 0);
          QCoreApplication::processEvents();
        }
        if (!control->isVisible()) continue;  // on a notebook page not turned to
        const QRect at(control->mapTo(dialog, QPoint(0, 0)), control->size());
        EXPECT_TRUE(dialog->rect().contains(at.center())) << control->objectName().toStdString() << " "
                                                          << qobject_cast<QAbstractButton*>(control)->text().toStdString();
      }
    }
    CloseDialogs();
  }
}

}  // namespace
