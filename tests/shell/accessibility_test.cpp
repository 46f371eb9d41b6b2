// What assistive technology reads of the main window's value texts, through Qt's accessibility
// interface on the real widgets: the current text as the name, the role as the description.
// Qt hands change events to a reader only while one is active, which the offscreen platform
// never has; tests/e2e/atspi_check.py hears them through AT-SPI.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <vector>


#include "core/app_records.h"
#include "core/file_window_data.h"
#include "filewin/read_directory.h"
#include "messages/messages.h"
#include "platform/fixed_text.h"
#include "settings/settings.h"
#include "window_fixture.h"

namespace {

constexpr USHORT kTitleBarId = 0x8003;  // a pane's title bar

class AccessibilityTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    FinishStartUp();
    g_settings->delay = 5;
  }
  static QString Name(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); }
  static QString Description(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description);
  }
};

TEST_F(AccessibilityTest, ValueTextsAreTheNamesWithTheRoleAsDescription) {
  HWND panel = g_windows->statusPanel;
  QWidget* line = WinWindowFromID(panel, 1064);
  ReportStatusText(" Ready!");
  EXPECT_EQ(Name(line), " Ready!");
  EXPECT_EQ(Description(line), "Message line");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(line)->role(), QAccessible::StaticText);
  // Blank, it still tells what it is.
  ClearMessageLine();
  EXPECT_EQ(Name(line), "Message line");

  struct Case {
    HWND parent;
    USHORT id;
    const char* text;
    const char* role;
  } cases[] = {
      {g_windows->fileWindow1, 1420, "   8  Files   -          62  Bytes", "Totals of window 1"},
      {g_windows->fileWindow2, 1520, "   0  Files   -           0  Bytes", "Totals of window 2"},
      {panel, 1032, " 1,234", "Drive used"},
      {panel, 1036, " 5,678", "Drive free"},
      {panel, 1040, " 62", "Selected bytes"},
      {panel, 1044, "notes.txt", "File name"},
      {panel, 1052, "12-20-26", "File date"},
      {panel, 1060, "r-h-s-a", "File attributes"},
      {g_windows->treePane, 1331, "  13 Directories", "Directories of window 1"},
      {g_windows->treePane, 1332, "   2 Directories", "Directories of window 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    QWidget* w = WinWindowFromID(c.parent, c.id);
    ASSERT_NE(w, nullptr);
    WinSetDlgItemText(c.parent, c.id, c.text);
    EXPECT_EQ(Name(w), c.text);
    EXPECT_EQ(Description(w), c.role);
  }
}

TEST_F(AccessibilityTest, PaneTitlesFollowTheirPanesText) {
  for (HWND pane : {g_windows->fileWindow1, g_windows->treePane}) {
    QWidget* title = WinWindowFromID(pane, kTitleBarId);
    ASSERT_NE(title, nullptr) << pane->accessibleName().toStdString();
    WinSetWindowText(pane, "C:\\DATA");
    EXPECT_EQ(Name(title), "C:\\DATA");
    EXPECT_EQ(Description(title), pane->accessibleName() + " title");
  }
}

}  // namespace
