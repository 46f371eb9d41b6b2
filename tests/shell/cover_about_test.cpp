// The cover window, the about window, the shared dialog frame and the program's artwork.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/commands.h"
#include "core/dialog_frame.h"
#include "core/menu_items.h"
#include "core/system_menu.h"
#include "resources/artwork.h"
#include "resources/command_ids.h"
#include "shell/about_window.h"
#include "shell/notebook_pages.h"
#include "window_fixture.h"

namespace {

// Distinct colours in an image: a drawn picture has many, a blank one or a fill has one.
// What a screen reader reads of a text: its name and its description.
std::pair<QString, QString> Heard(QWidget* w) {
  // The interface stays in Qt's accessibility cache, so nothing is freed here; the caller must
  // pass a live widget.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return {a->text(QAccessible::Name), a->text(QAccessible::Description)};
}
using Said = std::pair<QString, QString>;

// Looks at every second pixel of every second row, so the result is a lower bound: a picture of
// 156 by 40 is judged by 78 * 20 = 1560 pixels.
int Colours(const QImage& image) {
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
  return seen.size();
}

TEST(Artwork, PicturesAndIconAreCompiledIn) {
  const struct {
    USHORT id;
    QSize size;
  } pictures[] = {{10003, {156, 40}}, {10005, {420, 240}}, {10006, {300, 44}}};
  for (const auto& p : pictures) {
    const QPixmap pixmap = LoadBitmap(p.id);
    ASSERT_FALSE(pixmap.isNull()) << p.id;
    EXPECT_EQ(pixmap.size(), p.size) << p.id;
    EXPECT_GT(Colours(pixmap.toImage()), 20) << p.id;
  }
  EXPECT_TRUE(LoadBitmap(10004).isNull());
  const QIcon icon = ProgramIcon();
  for (int size : {16, 32, 48, 256}) {
    const QPixmap pixmap = icon.pixmap(size, size);
    // QIcon::pixmap may return a smaller picture than asked for when the icon has none large
    // enough, so an equal width shows that even 256 is served in full.
    EXPECT_EQ(pixmap.width(), size);
    // At size 16 just 8 * 8 = 64 pixels are sampled, hence a much lower bound than for the
    // pictures.
    EXPECT_GT(Colours(pixmap.toImage()), 4) << size;
  }
}

class CoverAndAbout : public MainWindowFixture {};

TEST_F(CoverAndAbout, CoverFillsTheClientWithItsPictureCentred) {
  QWidget* cover = g_windows->coverWindow;
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(cover->geometry(), g_windows->client->rect());
  QWidget* picture = WinWindowFromID(cover, 10005);
  ASSERT_NE(picture, nullptr);
  // One pixel of slack is needed because QRect::center() rounds down: a picture 420 wide at x 0
  // has its centre at (0 + 419) / 2 = 209, while 420 / 2 is 210.
  EXPECT_NEAR(picture->geometry().center().x(), cover->width() / 2, 1);
  EXPECT_NEAR(picture->geometry().center().y(), cover->height() / 2, 1);
  auto* note = qobject_cast<QLabel*>(WinWindowFromID(cover, 508));
  ASSERT_NE(note, nullptr);
  // The literal is split after \x9f because a hex escape takes in all hex digits that follow, and
  // the "e" of "eta" is one.
  EXPECT_EQ(note->text(), QString::fromUtf8("This is a \xc3\x9f" "eta Version"));
  EXPECT_EQ(note->geometry().bottom(), cover->height() - 2) << "one pixel above the bottom edge";
  auto* version = qobject_cast<QLabel*>(WinWindowFromID(cover, 506));
  EXPECT_EQ(version->text(), "Version 0.99c");
  // QRect::right() is the last column inside the widget. With a cover 640 wide and a border of 1
  // it must be 636, which leaves columns 637 to 639 free.
  EXPECT_EQ(version->geometry().right(), cover->width() - 3 * g_layout.border - 1);
  QWidget* emblem = WinWindowFromID(cover, 10003);
  EXPECT_EQ(emblem->geometry().bottom(), picture->geometry().bottom() - 20);
  QWidget* progress = WinWindowFromID(cover, 510);
  EXPECT_EQ(progress->geometry().bottom(), picture->geometry().bottom() + 24);
  EXPECT_FALSE(picture->accessibleName().isEmpty());
  EXPECT_FALSE(WinWindowFromID(cover, 10006)->accessibleName().isEmpty());
  // The values are heard, not only what they are.
  EXPECT_EQ(Heard(version), Said("Version 0.99c", "Version"));
  EXPECT_EQ(Heard(progress), Said("Start-up progress", "Start-up progress")) << "blank, it says what it is";
  // Once the field has a text, that text becomes the name that is heard, and the description goes
  // on saying what the field is.
  WinSetDlgItemText(cover, 510, "Initializing Window 2 - C:\\");
  EXPECT_EQ(Heard(progress), Said("Initializing Window 2 - C:\\", "Start-up progress"));
}

TEST_F(CoverAndAbout, TheNotebooksAboutPageIsHeardWithItsValues) {
  QWidget parent;
  QWidget* page = notebook::MakeAboutPage(&parent);
  EXPECT_EQ(Heard(WinWindowFromID(page, 6121)), Said("Corvalin/2 - File Manager for Linux", "Title"));
  EXPECT_EQ(Heard(WinWindowFromID(page, 6122)), Said("Version 0.99c", "Version"));
}

TEST_F(CoverAndAbout, EscDoesNothingAndAClickRemovesTheCover) {
  QPointer<QWidget> cover = g_windows->coverWindow;
  QTest::keyClick(cover, Qt::Key_Escape);
  // deleteLater() takes effect only when its event is delivered, and no event loop runs here.
  // Without this call a cover wrongly removed by Esc would still seem alive in the next check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(cover);
  EXPECT_EQ(g_windows->coverWindow, cover.data());

  // The click lands on the picture, a child of the cover, and must still remove the whole cover.
  QTest::mouseClick(WinWindowFromID(cover, 10005), Qt::LeftButton);
  // The global pointer is cleared before the widget is destroyed, so code that runs in between
  // can't reach a dying cover.
  EXPECT_EQ(g_windows->coverWindow, nullptr) << "forgotten at once";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(cover);
  // Later progress texts and the destroy request find no window.
  EXPECT_FALSE(WinSetDlgItemText(g_windows->coverWindow, 510, "Initializing Window 2 - C:\\"));
  PostDestroyCover();
  QCoreApplication::processEvents();
}

TEST_F(CoverAndAbout, AboutOpensOnceAndEscGivesTheFocusBack) {
  g_flags->appActive = 1;
  g_flags->initDone = 1;
  // Qt gives the focus only to visible widgets, so the focus check after Esc depends on both panes
  // being shown.
  for (HWND pane : {g_windows->fileWindow1, g_windows->fileWindow2}) pane->show();
  g_layout.frameX = 100;
  g_layout.frameY = 50;
  ASSERT_TRUE(DispatchCommand(g_windows->client, 3200));
  QPointer<QWidget> about = g_windows->aboutWindow;
  ASSERT_TRUE(about);
  EXPECT_TRUE(about->isVisible());
  EXPECT_TRUE(about->isWindow());
  EXPECT_TRUE(about->windowFlags() & Qt::FramelessWindowHint) << "no title bar";
  ASSERT_TRUE(DispatchCommand(g_windows->client, 3200));
  EXPECT_EQ(g_windows->aboutWindow, about.data()) << "one about window";
  EXPECT_EQ(g_windows->client->findChildren<AboutWindow*>().size(), 1);

  SWP swp{};
  WinQueryWindowPos(about, &swp);
  // The frame's origin is added to the client's centre, each half rounded down by itself. A client
  // 640 wide and an about window 300 wide give 100 + 320 - 150 = 270.
  EXPECT_EQ(swp.x, 100 + g_windows->client->width() / 2 - about->width() / 2);
  EXPECT_EQ(swp.y, 50 + g_windows->client->height() / 2 - about->height() / 2);
  auto* version = qobject_cast<QLabel*>(WinWindowFromID(about, 810));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), "Version 0.99c");
  EXPECT_EQ(Heard(version), Said("Version 0.99c", "Version"));
  auto* button = qobject_cast<QPushButton*>(WinWindowFromID(about, 10003));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isDefault());
  EXPECT_FALSE(button->accessibleName().isEmpty());

  QTest::keyClick(about, Qt::Key_Escape);
  EXPECT_EQ(g_windows->aboutWindow, nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(about);
  // Asking the frame for its focus widget works even when the window system has not made the frame
  // active, unlike QApplication::focusWidget().
  EXPECT_TRUE(g_windows->fileWindow1->isAncestorOf(frame_->focusWidget()))
      << "the focus goes back to the active file window's container";

  // The picture button closes a new one the same way.
  ASSERT_TRUE(DispatchCommand(g_windows->client, 3200));
  about = g_windows->aboutWindow;
  QTest::mouseClick(WinWindowFromID(about, 10003), Qt::LeftButton);
  EXPECT_EQ(g_windows->aboutWindow, nullptr);
}

// A window manager takes Alt+Space and the title bar's menu for its own: About is reached
// through the Help menu too, its last item.
TEST_F(CoverAndAbout, TheHelpMenuOpensAboutAsTheSystemMenuDoes) {
  g_flags->initDone = 1;
  AppendAboutItem(g_windows->frame);
  QApplication::processEvents();
  ASSERT_NE(SystemMenuItem(g_windows->frame, cmd::About), nullptr) << "kept in the system menu";
  QMenu* help = nullptr;
  for (QAction* pullDown : g_windows->menu->findChildren<QAction*>())
    if (MenuActionId(pullDown) == 3154) help = pullDown->menu();
  ASSERT_NE(help, nullptr);
  QAction* about = help->actions().isEmpty() ? nullptr : help->actions().back();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(MenuActionId(about), cmd::About);
  EXPECT_EQ(about->text().toStdString(), "About...");
  // QAction::trigger() does nothing on a disabled action, so this failure would otherwise show up
  // only as a timeout below.
  EXPECT_TRUE(about->isEnabled());
  about->trigger();
  EXPECT_TRUE(testing_support::WaitUntil([] { return g_windows->aboutWindow && g_windows->aboutWindow->isVisible(); }));
}

TEST_F(CoverAndAbout, DialogFrameOffersMoveSizeCloseAndTheProgramIcon) {
  InstallProgramIcon();
  QDialog dialog(g_windows->client);
  dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowMinMaxButtonsHint);
  dialog.show();
  // Changing the flags of a visible window hides it in Qt, so the frame setup has to show the
  // dialog again; isVisible() below checks that.
  SetupDialogFrame(&dialog);
  SetupDialogFrame(&dialog);  // a second call changes nothing
  EXPECT_EQ(SystemMenuIds(&dialog), (std::vector<USHORT>{SC_MOVE, SC_SIZE, 0, SC_CLOSE}));
  EXPECT_EQ(dialog.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
  // Two null icons would share the cache key 0 and pass the comparison above, so the icon must
  // also have a drawn picture.
  EXPECT_GT(Colours(dialog.windowIcon().pixmap(32, 32).toImage()), 4) << "the drawn icon";
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
  // Close in the system menu closes the dialog.
  SystemMenuItem(&dialog, SC_CLOSE)->trigger();
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
