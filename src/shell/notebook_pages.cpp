// The Cover, About, Setup and Path pages of the settings notebook.
#include "shell/notebook_pages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "filewin/file_window.h"
#include "messages/help.h"
#include "messages/messages.h"
#include "platform/fixed_text.h"
#include "platform/window_pos.h"
#include "resources/artwork.h"
#include "resources/command_ids.h"
#include "resources/message_ids.h"
#include "resources/message_table.h"
#include "settings/notebook_settings.h"
#include "settings/settings.h"
#include "shell/about_window.h"
#include "shell/background_threads.h"
#include "shell/main_frame.h"
#include "shell/pane_layout.h"

namespace notebook {

// The text is in resource form, with ~ before the mnemonic. The id is what WinWindowFromID finds
// the button by.
QPushButton* PageButton(QWidget* parent, USHORT id, const char* text) {
  auto* button = new QPushButton(MenuTextFromResource(text).label, parent);
  WinSetWindowId(button, id);
  // In a dialog Qt makes push buttons auto-default, and Enter pressed in a field could then click
  // one.
  button->setAutoDefault(false);
  return button;
}

// The panel is fixed when the button is made. A caller may change the label afterwards, as the
// About page does.
QPushButton* HelpButton(QWidget* parent, USHORT id, USHORT panel) {
  QPushButton* button = PageButton(parent, id, "~Help");
  QObject::connect(button, &QPushButton::clicked, button, [panel] { ShowHelpPanel(panel); });
  return button;
}

// The group box comes back without a layout, and the caller gives it one; further widgets added to
// the frame's layout stand below the group. Qt's parents own the widgets, so PageFrame only
// carries pointers.
PageFrame MakePageFrame(QWidget* parent, const char* heading) {
  PageFrame frame;
  frame.page = new QWidget(parent);
  frame.layout = new QVBoxLayout(frame.page);
  frame.group = new QGroupBox(heading, frame.page);
  frame.layout->addWidget(frame.group);
  return frame;
}

void FocusPageControl(QWidget* page, USHORT id) {
  // A null page or an unknown id does nothing. With the Tab reason a line edit selects its text,
  // as when it is reached by the Tab key.
  if (HWND control = page ? WinWindowFromID(page, id) : nullptr) control->setFocus(Qt::TabFocusReason);
}

namespace {

// The About page's title and version, the Setup page's slider, the Setup and Path pages' Help
// buttons.
constexpr USHORT kAboutTitle = 6121, kAboutVersion = 6122, kDelaySlider = 6246;
constexpr USHORT kSetupHelp = 6248, kPathHelp = 6344;

QLabel* Text(QWidget* parent, const char* text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(DisplayText(text), parent);
  // Left to itself a QLabel guesses from the text whether it is rich text; here markup characters
  // are shown as they are.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment);
  return label;
}

QCheckBox* CheckBox(QWidget* parent, USHORT id, const char* text) {
  auto* box = new QCheckBox(MenuTextFromResource(text).label, parent);
  WinSetWindowId(box, id);
  return box;
}

// Gives nullptr when the id is not a check box on the page. The callers use the result at once, so
// they may ask only for boxes that MakeSetupPage has placed.
QCheckBox* Box(QWidget* page, USHORT id) { return qobject_cast<QCheckBox*>(WinWindowFromID(page, id)); }

// --- Setup page ---

constexpr struct {
  // The order of the entries is their order on the page, left to right and two to a row.
  USHORT id;
  const char* text;
} kSetupTexts[] = {
    {DID_SETUP_BUTTON_BAR, "Button Function Bar"},          {DID_SETUP_STANDARD_MENU, "Standard Menu"},
    {DID_SETUP_DETAIL_TITLES, "Details View Titles"},       {DID_SETUP_MIXED_CASE, "Mixed Case"},
    {DID_SETUP_EXPAND_TREE, "Always Expand Tree"},          {DID_SETUP_FORCE_DELETE, "Default is Forced File Delete"},
    {DID_SETUP_CONFIRM_DELETE, "Confirm File Delete"},      {DID_SETUP_CONFIRM_DIR_DELETE, "Confirm Directory Delete"},
    {DID_SETUP_COPY_OVER, "Confirm Copy Overwrite"},        {DID_SETUP_DRAG_MOVE, "Default drag is Move"},
    {DID_SETUP_DOS_FULL_SCREEN, "Execute DOS Full Screen"}, {DID_SETUP_SAVE_CONFIG, "Save on Shutdown"},
    {DID_SETUP_DELETE_PROFILE, "Delete from OS2.INI"}};

// Needs g_settings, which SetupClicked has checked before it comes here.
void ShowButtonBar(bool shown) {
  if (!g_windows || !g_windows->buttonBar) return;
  if (shown) {
    // The stored places are set before the bar is shown, so that it does not appear in one place
    // and jump to another.
    if (g_settings->saveConfig && g_globals) {
      const char* app = g_globals->windowNames[WN_Corvalin];
      if (g_windows->helpBar) WinRestoreWindowPos(app, g_globals->windowNames[WN_Help], g_windows->helpBar);
      WinRestoreWindowPos(app, g_globals->windowNames[WN_Button], g_windows->buttonBar);
    }
    WinShowWindow(g_windows->buttonBar, 1);
  } else {
    WinShowWindow(g_windows->buttonBar, 0);
  }
}

// The Detail view again where it is in use, with or without its titles.
void ReapplyDetailViews() {
  // Either window may be missing, and each is judged by its own view setting. The zip viewer is
  // told in any case, whatever the two windows show.
  for (FileWindowData* window : {g_fileWindow1, g_fileWindow2}) {
    if (!window) continue;
    const ULONG view = window == g_fileWindow1 ? g_settings->window1View : g_settings->window2View;
    if (view & CV_DETAIL) SetFileWindowView(window, g_settings->detailTitles);
  }
  ReapplyZipViewerDetail(*g_settings);
}

// The setting is stored before its effect is run, because the effects read it back:
// ReapplyDetailViews, for one, takes detailTitles from g_settings. An option without a case below
// changes the setting and nothing else on the spot.
void SetupClicked(QWidget* page, USHORT id, bool checked) {
  if (!g_settings) return;
  // This box starts an action and has no setting, so it returns before StoreSetupCheck.
  if (id == DID_SETUP_DELETE_PROFILE) {
    if (!checked) return;
    if (ShowMessageBox(msg::DeleteProfileEntries, BOX_YESNO, BOX_ALARM) == MBID_YES) {
      if (DeleteLayoutEntries()) {
        // Saving is turned off along with the deletion, or the next shutdown would write the
        // entries again.
        g_settings->saveConfig = 0;
        Box(page, DID_SETUP_SAVE_CONFIG)->setChecked(false);
      }
    } else {
      // Answering No takes the tick away again, as nothing was deleted.
      Box(page, DID_SETUP_DELETE_PROFILE)->setChecked(false);
    }
    return;
  }
  StoreSetupCheck(*g_settings, id, checked);
  // The active window is an atomic value, read once here for whichever case needs it.
  HWND active = g_windows ? g_windows->activeFileWindow.load() : nullptr;
  switch (id) {
    case DID_SETUP_BUTTON_BAR:
      ShowButtonBar(checked);
      // The panes are laid out after the bar has come or gone, since that changes the room they
      // have.
      LayoutPanes(active);
      break;
    case DID_SETUP_STANDARD_MENU:
      ShowFrameMenuBar(checked);
      LayoutPanes(active);
      break;
    case DID_SETUP_DETAIL_TITLES: ReapplyDetailViews(); break;
    case DID_SETUP_MIXED_CASE:
    case DID_SETUP_EXPAND_TREE: RefreshBothWindows(); break;
    case DID_SETUP_SAVE_CONFIG:
      // Saving the layout and deleting its entries exclude each other: ticking this box clears the
      // other, and a deletion clears this one.
      if (checked) Box(page, DID_SETUP_DELETE_PROFILE)->setChecked(false);
      break;
    default: break;
  }
}

// --- Path page ---

struct PathRow {
  const char* label;
  USHORT program, switches;  // 0: no field
};
// The asterisk marks the row that takes a path alone, as the heading above the fields explains.
// That row has 0 for its switches and gets no second field.
constexpr PathRow kPathRows[] = {{"Edit", DID_PATH_EDITOR, DID_PATH_EDITOR_SWITCHES},
                                 {"Browse", DID_PATH_VIEWER, DID_PATH_VIEWER_SWITCHES},
                                 {"Print", DID_PATH_PRINTER, DID_PATH_PRINTER_SWITCHES},
                                 {"Zip *", DID_PATH_ZIP, 0},
                                 {"Image", DID_PATH_IMAGE, DID_PATH_IMAGE_SWITCHES}};

// A program or directory that cannot be found is kept as typed; the message line says so.
void ReportMissing(const PathField& field, const std::string& text) {
  if (PathFieldFound(field, text)) return;
  std::string_view format;
  // The text depends on whether the field holds a directory or a program. If the message table has
  // no such text, nothing is reported.
  if (!LookupMessage(field.kind == PathKind::Directory ? msg::DirectoryNotFound : msg::ProgramNotFound, &format)) return;
  char message[128];
  // The format is copied into a string because a string_view need not end in a zero, which
  // snprintf needs. It may hold one %s and no other conversion. A long path is cut, so that
  // message and final zero fit the 128 bytes.
  std::snprintf(message, sizeof message, std::string(format).c_str(), text.c_str());
  ReportWarningText(message);
}

QLineEdit* PathEdit(QWidget* page, USHORT id, int maxLength) {
  auto* edit = new QLineEdit(page);
  WinSetWindowId(edit, id);
  edit->setMaxLength(maxLength);
  const PathField* field = FindPathField(id);
  // Without a matching field or without settings the edit is returned unconnected: it can be typed
  // in, but nothing is stored.
  if (!field || !g_settings) return edit;
  edit->setText(DisplayText(PathFieldText(*g_settings, *field)));
  // Every keystroke reaches the setting.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, id](const QString& text) {
    if (!g_settings) return;
    const std::string typed = TextBytes(text);
    const std::string kept = StorePathField(*g_settings, id, typed);
    // StorePathField answers what it really kept. If that differs from what was typed, the field
    // shows the kept text, and the cursor is put back because setText moves it to the end. setText
    // does not emit textEdited, so this handler is not entered again.
    if (kept != typed) {
      const int cursor = edit->cursorPosition();
      edit->setText(DisplayText(kept));
      edit->setCursorPosition(cursor);
    }
  });
  // editingFinished comes on Enter and again when the focus leaves. Clearing the modified mark
  // lets a missing path be reported once for each change and not at both moments. The field
  // pointer is kept as long as the edit lives, so it must stay valid that long.
  QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, field] {
    if (edit->isModified()) ReportMissing(*field, TextBytes(edit->text()));
    edit->setModified(false);
  });
  return edit;
}

}  // namespace

// --- Cover page ---

QWidget* MakeCoverPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  layout->addStretch();
  QLabel* name = Text(page, "Corvalin/2", Qt::AlignCenter);
  QFont big = name->font();
  // The name is set at twice the label's usual point size, so it grows with the user's font.
  big.setPointSizeF(big.pointSizeF() * 2.0);
  big.setBold(true);
  name->setFont(big);
  layout->addWidget(name);
  for (const char* line : {"Notebook", "for", "User Settings and Information"})
    layout->addWidget(Text(page, line, Qt::AlignCenter));
  // Takes the focus and nothing else, so that no visible control starts out focused.
  QPushButton* focusOnly = PageButton(page, DID_COVER_PAGE_BUTTON, "");
  focusOnly->setFlat(true);
  // One pixel and flat, the button is next to invisible but can still hold the focus. The
  // accessible name gives a screen reader something to say for it.
  focusOnly->setFixedSize(1, 1);
  focusOnly->setAccessibleName("Settings notebook");
  layout->addWidget(focusOnly, 0, Qt::AlignCenter);
  QPushButton* icon = PictureButton(page, ID_BITMAP_EMBLEM, "Close the notebook", "Close");
  icon->setAutoDefault(false);
  // The notebook's own Close: it saves, hides and gives Close back to the main window.
  QObject::connect(icon, &QPushButton::clicked, icon, [icon] { icon->window()->close(); });
  layout->addWidget(icon, 0, Qt::AlignCenter);
  layout->addStretch();
  return page;
}

// --- About page ---

QWidget* MakeAboutPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  QLabel* heading = Text(page, "About", Qt::AlignCenter);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);
  auto* grid = new QGridLayout;
  grid->addWidget(Text(page, "Title:"), 0, 0);
  QLabel* title = Text(page, "Corvalin/2 - File Manager for Linux");
  WinSetWindowId(title, kAboutTitle);
  WinAnnounceText(title, "Title");
  grid->addWidget(title, 0, 1);
  grid->addWidget(Text(page, "Version:"), 1, 0);
  // Without g_globals the version stays blank, and the page is built all the same.
  QLabel* version = Text(page, g_globals ? g_globals->versionText : "");
  WinSetWindowId(version, kAboutVersion);
  WinAnnounceText(version, "Version");
  grid->addWidget(version, 1, 1);
  // The value column takes the spare width, and the stretches above and below keep the grid in the
  // middle of the page's height.
  grid->setColumnStretch(1, 1);
  layout->addStretch();
  layout->addLayout(grid);
  layout->addStretch();
  // This is a help button under another label: the click opens the product information panel as
  // help.
  QPushButton* info = HelpButton(page, cmd::ProductInfoButton, PANEL_PRODUCT_INFO);
  info->setText(MenuTextFromResource("~Product Info").label);
  layout->addWidget(info, 0, Qt::AlignCenter);
  return page;
}

// --- Setup page ---

QWidget* MakeSetupPage(QWidget* parent) {
  auto [page, layout, group] = MakePageFrame(parent, "Options");
  auto* grid = new QGridLayout(group);
  grid->addWidget(Text(group, "Check to select:"), 0, 0, 1, 2);
  // Row 0 holds the heading, so the boxes start in row 1. place fills two columns and then moves
  // on: the first two boxes go to row 1, the third to row 2, column 0.
  int row = 1, column = 0;
  auto place = [&](QWidget* widget) {
    grid->addWidget(widget, row, column);
    if (++column == 2) {
      column = 0;
      ++row;
    }
  };
  for (const auto& option : kSetupTexts) {
    QCheckBox* box = CheckBox(group, option.id, option.text);
    // The delete box has no setting to show and starts out empty.
    if (g_settings && option.id != DID_SETUP_DELETE_PROFILE) box->setChecked(SetupChecked(*g_settings, option.id));
    // The signal is clicked and not toggled, because SetupClicked itself calls setChecked on other
    // boxes, and that must not bring it back here.
    const USHORT id = option.id;
    // An init-capture: clang 14 cannot capture a structured binding by name.
    QObject::connect(box, &QCheckBox::clicked, box, [page = page, id](bool checked) { SetupClicked(page, id, checked); });
    place(box);
  }
  // Seven disabled boxes, ids 6232 to 6244 in steps of 2, follow the thirteen options. Together
  // they make twenty, ten full rows.
  for (USHORT id = 6232; id <= 6244; id += 2) {
    QCheckBox* reserved = CheckBox(group, id, "Reserved");
    reserved->setEnabled(false);
    place(reserved);
  }

  auto* persistence = new QGroupBox("Message Persistence  -  Seconds", page);
  auto* sliderGrid = new QGridLayout(persistence);
  auto* slider = new QSlider(Qt::Horizontal, persistence);
  WinSetWindowId(slider, kDelaySlider);
  slider->setAccessibleName("Message persistence in seconds");
  slider->setRange(0, 9);
  slider->setSingleStep(1);
  slider->setPageStep(1);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(1);
  // The value is set before the signal is connected, so showing the stored delay does not write it
  // back. Without settings the slider stands at 5.
  slider->setValue(g_settings ? static_cast<int>(g_settings->delay) : 5);
  QObject::connect(slider, &QSlider::valueChanged, slider, [](int position) {
    if (g_settings) g_settings->delay = DelayFromSlider(position);
  });
  sliderGrid->addWidget(slider, 0, 0);
  // The scale texts under the ticks: the first and last under the arm's end places.
  auto* scale = new QHBoxLayout;
  // The middle of the slider's handle stops half a handle short of each end, so the numbers are
  // moved in by about as much. A handle of 20 pixels gives 10 - 3 = 7; a very short one would give
  // a negative margin, which is raised to 0 below.
  const int inset = slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider) / 2 - 3;
  scale->setContentsMargins(std::max(inset, 0), 0, std::max(inset, 0), 0);
  for (int tick = 0; tick <= 9; ++tick) {
    // A stretch before each number but the first puts nine equal gaps between the ten numbers,
    // which spreads them like the ticks.
    if (tick) scale->addStretch();
    scale->addWidget(Text(persistence, std::to_string(tick).c_str(), Qt::AlignCenter));
  }
  sliderGrid->addLayout(scale, 1, 0);
  layout->addWidget(persistence);
  layout->addWidget(HelpButton(page, kSetupHelp, PANEL_SETUP_PAGE), 0, Qt::AlignRight);
  return page;
}

// --- Path page ---

QWidget* MakePathPage(QWidget* parent) {
  auto [page, layout, group] = MakePageFrame(parent, "External Programs");
  auto* grid = new QGridLayout(group);
  grid->addWidget(Text(group, "Enter path (*) or path and file name"), 0, 1);
  grid->addWidget(Text(group, "Switches"), 0, 2);
  // Row 0 holds the two headings, so the fields start in row 1. The counter runs on through the
  // reserved rows below.
  int row = 1;
  for (const PathRow& r : kPathRows) {
    QLabel* label = Text(group, r.label);
    grid->addWidget(label, row, 0);
    QLineEdit* program = PathEdit(group, r.program, 260);
    label->setBuddy(program);
    // The asterisk is for the eye only: "Zip *" is announced as "Zip program".
    program->setAccessibleName(QString(r.label).remove(" *") + " program");
    grid->addWidget(program, row, 1);
    if (r.switches) {
      QLineEdit* switches = PathEdit(group, r.switches, 31);
      switches->setAccessibleName(QString(r.label) + " switches");
      grid->addWidget(switches, row, 2);
    }
    ++row;
  }
  for (int i = 0; i < 6; ++i, ++row) {
    grid->addWidget(Text(group, "Rsvd"), row, 0);
    // The reserved ids form two runs, 6318 to 6328 for the program column and 6332 to 6342 for the
    // switches. 6330 lies between them, so comparing with it gives the column.
    for (USHORT id : {static_cast<USHORT>(6318 + 2 * i), static_cast<USHORT>(6332 + 2 * i)}) {
      auto* reserved = new QLineEdit(group);
      WinSetWindowId(reserved, id);
      reserved->setEnabled(false);
      grid->addWidget(reserved, row, id < 6330 ? 1 : 2);
    }
  }
  // Spare width is shared three to one between the paths and the switches.
  grid->setColumnStretch(1, 3);
  grid->setColumnStretch(2, 1);
  // After the five programs and six reserved rows the counter stands at 12, an empty row. It takes
  // the spare height, which keeps the fields together at the top.
  grid->setRowStretch(row, 1);
  layout->addWidget(HelpButton(page, kPathHelp, PANEL_PATH_PAGE), 0, Qt::AlignRight);
  return page;
}

}  // namespace notebook
