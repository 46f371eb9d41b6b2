/*
 * Builds the settings dialog from the kPages table and keeps it as one long-lived window that is
 * hidden and shown again. Creation publishes the page windows and the tab control in g_windows,
 * where NotebookPage looks them up, and puts the state record in the client's SlotNotebook. Page
 * changes run through PageTurned. Closing copies the file windows' colours into the settings,
 * saves them and hides the dialog; the destructor withdraws the shared pointers and frees the
 * state.
 */
#include "shell/settings_notebook.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/app_records.h"
#include "core/commands.h"
#include "core/dialog_frame.h"
#include "core/dialog_registry.h"
#include "core/file_window_data.h"
#include "core/system_menu.h"
#include "messages/messages.h"
#include "platform/app_heap.h"
#include "platform/threads.h"
#include "resources/message_ids.h"
#include "settings/settings.h"
#include "shell/notebook_pages.h"

namespace {

// Slot 8 of the client: what the notebook keeps between its showings.
struct NotebookState {
  USHORT cb;
  USHORT pageIds[8];
  ULONG tabWidth;
  ULONG built;
};

struct PageRow {
  USHORT id;
  const char* tab;
  const char* status;
  QWidget* (*make)(QWidget* parent);
  USHORT focusId;  // the control that takes the focus when the page is turned to; 0: none
};
// A row's position is also its tab index and its index in g_windows->notebookPages. NotebookPage
// searches kNotebookPageIds instead of this table, so both must keep the same order: 6300 is entry
// 3 in each.
constexpr PageRow kPages[8] = {
    {6100, " ~Cover", "Page 1 of 2 ", notebook::MakeCoverPage, DID_COVER_PAGE_BUTTON},
    {6120, " ~About", "Page 2 of 2 ", notebook::MakeAboutPage, 0},
    {6200, " ~Setup", "Page 1 of 1 ", notebook::MakeSetupPage, 6202},
    {6300, " ~Path ", "Page 1 of 1 ", notebook::MakePathPage, 6302},
    {6400, " ~Fonts", "Page 1 of 1 ", notebook::MakeFontsPage, 2},
    {6500, " ~Color", "Page 1 of 1 ", notebook::MakeColorPage, 6510},
    {6600, " ~Zip", "Page 1 of 1 ", notebook::MakeZipPage, 6602},
    {6700, " ~Unzip", "Page 1 of 1 ", notebook::MakeUnzipPage, 6702},
};

class NotebookDialog : public QDialog {
 public:
  NotebookDialog(QWidget* owner, NotebookState* state) : QDialog(owner), state_(state) {
    WinSetWindowId(this, ID_SETTINGS_NOTEBOOK);
    setWindowTitle("User Notebook");
    setAccessibleName("User Notebook");
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    WinSetWindowId(tabs_, DID_NOTEBOOK_TABS);
    tabs_->setAccessibleName("Settings pages");
    layout->addWidget(tabs_);
    status_ = new QLabel(this);
    WinSetWindowId(status_, DID_NOTEBOOK_STATUS);
    status_->setAlignment(Qt::AlignRight);
    WinAnnounceText(status_, "Page");
    layout->addWidget(status_);
  }
  // This body runs before Qt deletes the child widgets, so the shared page pointers are cleared
  // while the pages still exist. The client slot is emptied before the record it points to goes
  // back to the heap.
  ~NotebookDialog() override {
    if (g_windows) {
      for (HWND& page : g_windows->notebookPages) page = nullptr;
      g_windows->notebookControl = nullptr;
      if (g_windows->client) WinSetWindowPtr(g_windows->client, SlotNotebook, nullptr);
    }
    UnregisterDialog(this);
    if (platform::AppHeap* heap = platform::ProgramHeap()) platform::DeleteRecord(*heap, state_);
  }

  // Step 6 and 7 of the creation: every page, its tab and status text, then page 1.
  void BuildPages() {
    for (int i = 0; i < 8; ++i) {
      QWidget* page = kPages[i].make(tabs_);
      WinSetWindowId(page, kPages[i].id);
      tabs_->addTab(page, MenuTextFromResource(kPages[i].tab).label);
      state_->pageIds[i] = kPages[i].id;
      if (g_windows) g_windows->notebookPages[i] = page;
    }
    if (g_windows) g_windows->notebookControl = tabs_;
    state_->tabWidth = static_cast<ULONG>(tabs_->width() * 12 / 100);
    // Connected only after the loop, since adding the first tab already makes it current and would
    // turn a page while the others are missing. With index 0 current, setCurrentIndex(0) emits
    // nothing, hence the direct PageTurned(0).
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { PageTurned(index); });
    tabs_->setCurrentIndex(0);
    PageTurned(0);
    state_->built = 1;
  }

  QTabWidget* tabs() const { return tabs_; }

 protected:
  // The event is refused so that Qt does not close the window itself; CloseSettingsNotebook saves
  // and hides it instead.
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    CloseSettingsNotebook();
  }
  // Esc: nothing, except on the fonts page, whose cancel is its Reset.
  void reject() override {
    if (QWidget* page = tabs_->currentWidget(); page && WinQueryWindowUShortId(page) == 6400)
      notebook::ResetFontsPage(page);
  }
  void changeEvent(QEvent* event) override {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
      if (HWND colours = NotebookPage(6500)) notebook::FollowActiveWindow(colours);
  }

 private:
  void PageTurned(int index) {
    if (index < 0 || index >= 8) return;
    status_->setText(kPages[index].status);
    WinTextChanged(status_);
    if (kPages[index].id == 6500) notebook::FollowActiveWindow(tabs_->widget(index));
    if (kPages[index].focusId) notebook::FocusPageControl(tabs_->widget(index), kPages[index].focusId);
  }

  NotebookState* state_;
  QTabWidget* tabs_;
  QLabel* status_;
};

NotebookDialog* Notebook() {
  return g_windows ? static_cast<NotebookDialog*>(g_windows->settingsNotebook) : nullptr;
}

void CentreOnDesktop(QWidget* dialog) {
  const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect desktop = screen->availableGeometry();
  const QSize size = dialog->size();
  // The area's own origin counts on a second screen: x 1920, width 1280 and a dialog 800 wide give
  // 1920 + 240 = 2160.
  dialog->move(desktop.x() + (desktop.width() - size.width()) / 2, desktop.y() + (desktop.height() - size.height()) / 2);
}

// The caller has checked g_windows and its client. The state is taken first, so a failure leaves
// neither dialog nor slot behind. The size is adjusted only once the pages exist, and centring
// needs that final size.
NotebookDialog* CreateNotebook() {
  platform::AppHeap* heap = platform::ProgramHeap();
  auto* state = heap ? platform::NewRecord<NotebookState>(*heap) : nullptr;
  if (!state) {
    // Nothing is kept: the next Settings command tries again.
    ShowMessageBox(msg::MemoryError, BOX_WARNING, BOX_ALARM);
    return nullptr;
  }
  WinSetWindowPtr(g_windows->client, SlotNotebook, state);
  auto* dialog = new NotebookDialog(g_windows->client, state);
  DisableCloseItem(g_windows->frame);
  SetupDialogFrame(dialog);
  RegisterDialog(DialogKind::SettingsNotebook, dialog, DID_COVER_PAGE_BUTTON);
  dialog->BuildPages();
  dialog->adjustSize();
  CentreOnDesktop(dialog);
  return dialog;
}

}  // namespace

HWND OpenSettingsNotebook() {
  if (!g_windows || !g_windows->client) return nullptr;
  // Reuse, creation and a failed creation all reach the reset to regular priority at the end.
  DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0);
  NotebookDialog* dialog = Notebook();
  if (!dialog) dialog = CreateNotebook();
  if (dialog) {
    DisableCloseItem(g_windows->frame);
    dialog->tabs()->setCurrentIndex(0);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    // Needed even on the first page: when it is already current no page change fires, and
    // PageTurned would not set the focus.
    notebook::FocusPageControl(NotebookPage(6100), DID_COVER_PAGE_BUTTON);
  }
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
  return dialog;
}

void CloseSettingsNotebook() {
  NotebookDialog* dialog = Notebook();
  if (!dialog || !g_settings) return;
  // The colours live in the file window records and must be copied before SaveSettings, or the
  // save would miss them.
  if (g_fileWindow1) g_settings->window1Color = g_fileWindow1->background;
  if (g_fileWindow2) g_settings->window2Color = g_fileWindow2->background;
  SaveSettings();
  dialog->hide();
  // Close comes back unless an operation still holds it.
  if (g_windows->fileWindow1) SetCloseItemByBusy(g_windows->fileWindow1);
  else EnableCloseItem(g_windows->frame);
  if (FileWindowData* active = ActiveFileWindowData())
    SetFocusIfAllowed(active->container ? active->container : active->dialog);
}

void DestroySettingsNotebook() { delete Notebook(); }

HWND NotebookPage(USHORT pageId) {
  if (!g_windows || !Notebook()) return nullptr;
  for (int i = 0; i < 8; ++i)
    if (kNotebookPageIds[i] == pageId) return g_windows->notebookPages[i];
  return nullptr;
}

void TurnNotebookPage(USHORT pageId) {
  NotebookDialog* dialog = Notebook();
  if (!dialog) return;
  // An actual change emits currentChanged, so PageTurned updates the status text and focus; an
  // unknown id is ignored.
  if (HWND page = NotebookPage(pageId)) dialog->tabs()->setCurrentWidget(page);
}
