// The File Filter and Sort Options dialog: its history rule, and its effect on both real file
// windows and on the profile.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <string>
#include <vector>

#include "core/dialog_registry.h"
#include "filewin/filter_dialog.h"
#include "shell/background_threads.h"
#include "file_window_fixture.h"

namespace {

// Returns the filled slots in slot order, so front() is the newest pattern. An entry whose first
// byte is zero counts as unused.
std::vector<std::string> History(const AppGlobals& g) {
  std::vector<std::string> out;
  for (const auto& entry : g.filterList)
    if (entry[0]) out.emplace_back(entry);
  return out;
}

TEST(FilterHistory, NewPatternsGoFirstOnceAndTheTwentiethFalls) {
  AppGlobals g{};
  EXPECT_TRUE(AddToFilterHistory(g, "*.txt"));
  EXPECT_TRUE(AddToFilterHistory(g, "*.doc"));
  // Already there, "*.*", empty: nothing moves.
  EXPECT_FALSE(AddToFilterHistory(g, "*.txt"));
  EXPECT_FALSE(AddToFilterHistory(g, "*.*"));
  EXPECT_FALSE(AddToFilterHistory(g, ""));
  EXPECT_TRUE(AddToFilterHistory(g, "*.TXT")) << "the history tells case apart";
  EXPECT_EQ(History(g), (std::vector<std::string>{"*.TXT", "*.doc", "*.txt"}));
  // The loop adds p0 to p19, each in front of the last. With the three earlier patterns that makes
  // 23 for 20 slots, so those three fall off the end and p0 lands in the last slot.
  for (int i = 0; i < 20; ++i) AddToFilterHistory(g, "p" + std::to_string(i));
  ASSERT_EQ(History(g).size(), 20u);
  EXPECT_EQ(History(g).front(), "p19");
  EXPECT_EQ(History(g).back(), "p0");
  // Only the 19 shown entries count: the 20th may come again, and goes first.
  EXPECT_TRUE(AddToFilterHistory(g, "p0"));
  EXPECT_EQ(History(g).front(), "p0");
  EXPECT_EQ(History(g).back(), "p1");
}

TEST(FilterHistory, PatternsAreCutBetweenCharactersAndNameNoDirectory) {
  const std::string forty(40, 'a');
  EXPECT_EQ(FilterTextOf(forty), std::string(39, 'a'));
  // "é" takes two bytes: at bytes 38 and 39 it would be cut in half, so it goes whole.
  const std::string accented = std::string(38, 'a') + "\xC3\xA9";
  EXPECT_EQ(FilterTextOf(accented), std::string(38, 'a'));
  // A separator or a drive colon would lead the search out of the window's directory. Dots alone
  // do not, so "..*" passes while "..\*" is refused.
  for (const char* bad : {"..\\*", "/etc/*", "C:*.*", "a\\b"}) EXPECT_FALSE(FilterPatternUsable(bad)) << bad;
  for (const char* good : {"*.*", "*.txt", "report??.*", "..*"}) EXPECT_TRUE(FilterPatternUsable(good)) << good;
}

class FilterDialogTest : public FileWindowTest {
 protected:
  // Both windows start on the same five files, read here before a dialog is opened. The counts in
  // the tests rest on this set: three names match *.txt in either case, and four are left without
  // .hidden.txt.
  void SetUp() override {
    FileWindowTest::SetUp();
    for (const char* name : {"a.txt", "B.TXT", "c.doc", ".hidden.txt", "noext"}) drives_.WriteFile('C', std::string("DATA/") + name);
    for (FileWindowData* w : {g_fileWindow1, g_fileWindow2}) {
      CopyText(w->directory, "C:\\DATA");
      CopyText(w->driveRoot, "C:\\");
      ReadDirectory(w);
      ASSERT_EQ(w->model->Count(), 5u);
    }
  }
  void TearDown() override {
    if (auto open = OpenDialogOfKind(DialogKind::Filter)) QTest::keyClick(open->dialog, Qt::Key_Escape);
    // Deferred deletes normally wait for an event loop. They are delivered here so that widgets
    // waiting for deletion are gone before the base fixture tears down its part.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FileWindowTest::TearDown();
  }
  // The check is an EXPECT because the ASSERT macros cannot be used in a function that returns a
  // value.
  static HWND Open() {
    HWND dialog = OpenFilterDialog(RefreshBothWindows);
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }
  template <class T>
  static T* Control(HWND dialog, USHORT id) {
    return qobject_cast<T*>(WinWindowFromID(dialog, id));
  }
  static std::vector<std::string> Names(FileWindowData* w) {
    std::vector<std::string> out;
    for (ULONG row = 0; row < w->model->Count(); ++row) out.emplace_back(w->model->RecordAt(row)->name);
    return out;
  }
  static void SetPattern(const char* pattern) {
    HWND dialog = Open();
    auto* box = Control<QComboBox>(dialog, 2206);
    ASSERT_NE(box, nullptr);
    // The box opens with "*.*" in it; selecting everything lets the typed pattern replace that
    // text instead of adding to it.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), pattern);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);  // Set is the default button
  }
  // Waits for both windows to show count records.
  static bool BothShow(ULONG count) {
    // The order of the conditions matters: the models are counted only after WaitForWorkers
    // reports true, so a count from the middle of a refresh is not taken for the result.
    return testing_support::WaitUntil([&] {
      return WaitForWorkers(50) && g_fileWindow1->model->Count() == count && g_fileWindow2->model->Count() == count;
    });
  }
  std::string Profile(const char* key) {
    HINI ini = PrfOpenProfile(0, drives_.Native('C', "PROG/CORVALIN.INI").c_str());
    if (!ini) return "<no profile>";
    char text[64] = "";
    PrfQueryProfileString(ini, "Corvalin", key, "<none>", text, sizeof text);
    PrfCloseProfile(ini);
    return text;
  }
};

TEST_F(FilterDialogTest, OpensOnceWithTheMaskTheSortAndStarDotStar) {
  g_globals->searchAttributes = 0x23;  // hidden in, system out
  g_settings->sort = 3114;
  CopyText(g_globals->filterList[0], "*.cpp");
  // Slot 19 is the twentieth, which is kept but not offered, so the box must list one entry
  // although two slots are filled.
  CopyText(g_globals->filterList[19], "never.shown");
  HWND dialog = Open();
  EXPECT_EQ(Open(), dialog);
  EXPECT_EQ(WinQueryWindowText(dialog), "File Filter and Sort Options");
  EXPECT_TRUE(Control<QCheckBox>(dialog, 2204)->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(dialog, 2202)->isChecked());
  EXPECT_TRUE(Control<QRadioButton>(dialog, 3114)->isChecked());
  auto* box = Control<QComboBox>(dialog, 2206);
  EXPECT_EQ(box->currentText(), "*.*");
  EXPECT_EQ(box->count(), 1);
  EXPECT_EQ(box->itemText(0), "*.cpp");
  EXPECT_EQ(box->lineEdit()->maxLength(), 40);
  box->lineEdit()->clear();
  EXPECT_FALSE(Control<QPushButton>(dialog, 2208)->isEnabled()) << "Set needs a pattern";
  // Checks and sort change at once and stay after Cancel.
  Control<QCheckBox>(dialog, 2202)->click();
  Control<QCheckBox>(dialog, 2204)->click();
  Control<QRadioButton>(dialog, 3116)->click();
  Control<QPushButton>(dialog, 2212)->click();
  EXPECT_EQ(g_windows->filterDialog, nullptr);
  // 0x23 lost the hidden bit 0x02 and gained the system bit 0x04, which gives 0x25.
  EXPECT_EQ(g_globals->searchAttributes, 0x25u);
  EXPECT_EQ(g_settings->sort, 3116);
}

TEST_F(FilterDialogTest, SetListsThePatternInBothWindowsAndKeepsItOnceInTheProfile) {
  SetPattern("*.txt");
  ASSERT_TRUE(BothShow(3u));
  // Without regard to case, hidden files included while Hidden is on.
  std::vector<std::string> names = Names(g_fileWindow2);
  // Sorting by bytes makes the check independent of the window's sort key: '.' comes before 'B',
  // and 'B' before 'a'.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden.txt", "B.TXT", "a.txt"}));
  EXPECT_STREQ(g_globals->filterPattern, "*.txt");
  SetPattern("*.txt");
  ASSERT_TRUE(BothShow(3u));
  EXPECT_EQ(Profile("Filter0"), "*.txt");
  EXPECT_EQ(Profile("Filter1"), "");
  // "*.*" lists everything again and leaves the history as it was.
  HWND dialog = Open();
  Control<QPushButton>(dialog, 2210)->click();
  ASSERT_TRUE(BothShow(5u));
  EXPECT_STREQ(g_globals->filterPattern, "*.*");
  EXPECT_EQ(Profile("Filter0"), "*.txt");
}

TEST_F(FilterDialogTest, ClearingHiddenHidesDotFilesAndSortFollowsAtSet) {
  HWND dialog = Open();
  Control<QCheckBox>(dialog, 2204)->click();
  Control<QRadioButton>(dialog, 3114)->click();
  Control<QPushButton>(dialog, 2208)->click();
  ASSERT_TRUE(BothShow(4u));
  EXPECT_EQ(g_globals->searchAttributes & FILE_HIDDEN, 0u);
  for (FileWindowData* w : {g_fileWindow1, g_fileWindow2}) {
    EXPECT_EQ(w->sortKey, 3114);
    for (const std::string& name : Names(w)) EXPECT_NE(name[0], '.') << name;
  }
  HINI ini = PrfOpenProfile(0, drives_.Native('C', "PROG/CORVALIN.INI").c_str());
  ASSERT_NE(ini, HINI{});
  // The sort is kept as binary data, two bytes wide; size goes in as the room in the buffer.
  USHORT sort = 0;
  ULONG size = sizeof sort;
  EXPECT_TRUE(PrfQueryProfileData(ini, "Corvalin", "Sort", &sort, &size));
  PrfCloseProfile(ini);
  EXPECT_EQ(sort, 3114);
}

TEST_F(FilterDialogTest, APatternWithAPathIsRefusedAndTheDialogStays) {
  SetPattern("..\\*");
  // The refusal must leave the pattern and the history as they were. The dialog still open here is
  // closed by TearDown.
  EXPECT_NE(g_windows->filterDialog, nullptr);
  EXPECT_EQ(std::string(g_globals->errorText), "A filter pattern cannot hold \\, / or :.");
  EXPECT_STREQ(g_globals->filterPattern, "*.*");
  EXPECT_EQ(History(*g_globals).size(), 0u);
}

}  // namespace
