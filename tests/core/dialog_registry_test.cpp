// The registry of open dialogs: the order the focus and key rules read, the roles, the window
// slots that follow it, and the operation dialog of a window.
#include "core/dialog_registry.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "core/app_records.h"
#include "core/file_window_data.h"

namespace {

// Tests the dialog registry against a private AppWindows record, with plain QWidgets standing in
// as dialogs. SetUp points g_windows at the fixture's record, so the slots that registration fills
// can be read from windows_. TearDown must unregister the widgets while g_windows still points
// there and before the widgets are destroyed with the fixture. It also passes widgets that a test
// has already unregistered, so a repeated UnregisterDialog has to be harmless.
class DialogRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_windows;
    g_windows = &windows_;
  }
  void TearDown() override {
    for (const auto& w : widgets_) UnregisterDialog(w.get());
    g_windows = saved_;
  }
  HWND Dialog() {
    widgets_.push_back(std::make_unique<QWidget>());
    return widgets_.back().get();
  }

  AppWindows windows_{};
  AppWindows* saved_ = nullptr;
  std::vector<std::unique_ptr<QWidget>> widgets_;
};

TEST_F(DialogRegistryTest, OpenDialogsComeInKindOrderFilteredByEveryRoleAsked) {
  HWND zip = Dialog(), copy = Dialog(), find = Dialog();
  // Registration runs find, zip, copy, while the lists below expect copy, zip, find, so insertion
  // order cannot produce the expected result.
  RegisterDialog({.kind = DialogKind::Find, .dialog = find, .roles = DialogRoleFirstFocus});
  RegisterDialog({.kind = DialogKind::Zip, .dialog = zip, .roles = DialogRoleTarget | DialogRoleFirstFocus});
  RegisterDialog({.kind = DialogKind::Copy, .dialog = copy, .roles = DialogRoleTarget | DialogRoleFirstFocus});

  auto dialogs = [](unsigned roles) {
    std::vector<HWND> out;
    for (const DialogEntry& e : OpenDialogs(roles)) out.push_back(e.dialog);
    return out;
  };
  EXPECT_EQ(dialogs(DialogRoleFirstFocus), (std::vector<HWND>{copy, zip, find}));
  EXPECT_EQ(dialogs(DialogRoleTarget), (std::vector<HWND>{copy, zip}));
  // Find has the first-focus role but not the target role. It drops out here because an entry must
  // carry all the role bits asked for; matching any one of them would let it in.
  EXPECT_EQ(dialogs(DialogRoleTarget | DialogRoleFirstFocus), (std::vector<HWND>{copy, zip}));
  EXPECT_TRUE(dialogs(DialogRoleCloseFirst).empty());
}

TEST_F(DialogRegistryTest, SlotsFollowRegistrationAndAKindHasOneDialog) {
  HWND first = Dialog(), second = Dialog();
  RegisterDialog({.kind = DialogKind::Move, .dialog = first});
  EXPECT_EQ(windows_.moveDialog, first);
  RegisterDialog({.kind = DialogKind::Move, .dialog = second});
  EXPECT_EQ(windows_.moveDialog, second);
  ASSERT_EQ(OpenDialogs().size(), 1u) << "the newer dialog replaces the older of its kind";

  UnregisterDialog(first);  // already replaced: the slot stays with the newer one
  EXPECT_EQ(windows_.moveDialog, second);
  UnregisterDialog(second);
  EXPECT_EQ(windows_.moveDialog, nullptr);
  EXPECT_FALSE(OpenDialogOfKind(DialogKind::Move));
}

TEST_F(DialogRegistryTest, OperationDialogOfAWindowAndItsRefreshAndFirstFocus) {
  FileWindowData one{}, two{};
  HWND copy = Dialog();
  // The button is a Qt child of copy, which owns and deletes it; it must not go into widgets_ as
  // well.
  auto* button = new QWidget(copy);
  WinSetWindowId(button, 1912);
  int refreshed = 0;
  RegisterDialog({.kind = DialogKind::Copy, .dialog = copy, .firstFocusId = 1912, .roles = DialogRoleOperation,
                  .source = &one, .refresh = [&] { return ++refreshed > 0; }});

  ASSERT_TRUE(OperationDialogFor(&one));
  EXPECT_FALSE(OperationDialogFor(&two));
  EXPECT_TRUE(OperationDialogFor(&one)->refresh());
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(FirstFocusControl(*OperationDialogFor(&one)), button);

  // A dialog without the control, or with none named, takes the focus itself.
  HWND find = Dialog();
  RegisterDialog({.kind = DialogKind::Find, .dialog = find, .firstFocusId = 2108});
  EXPECT_EQ(FirstFocusControl(*RegisteredDialog(find)), find);
}

}  // namespace
