// The Fonts and Color pages of the settings notebook: they change the windows directly.
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstring>
#include <string>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "filewin/file_record.h"
#include "filewin/file_window.h"
#include "messages/help.h"
#include "platform/fixed_text.h"
#include "platform/pres_font.h"
#include "settings/notebook_settings.h"
#include "settings/settings.h"
#include "shell/notebook_pages.h"
#include "shell/pane_layout.h"
#include "shell/window_fonts.h"

namespace notebook {

namespace {

// Plain text format keeps the label from reading markup in the text: with Qt's automatic format a
// string that looks like HTML would be rendered instead of shown.
QLabel* Text(QWidget* parent, const char* text) {
  auto* label = new QLabel(DisplayText(text), parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The id is what WinWindowFromID finds a control by; the pages look their controls up this way as
// well as through their members.
QRadioButton* Radio(QWidget* parent, USHORT id, const char* text) {
  auto* radio = new QRadioButton(MenuTextFromResource(text).label, parent);
  WinSetWindowId(radio, id);
  return radio;
}

// --- Fonts page ---

constexpr USHORT kCurrentFont = 6402, kWindows = 6406, kDataPanel = 6408, kFace = 6410, kSize = 6412,
                 kPreview = 6420, kFontsHelp = 6422, kOk = 1, kApply = 311, kReset = 2;
// One row drives a style box from end to end: the constructor makes the box from it, Choice()
// turns a ticked box into the style bit and SetChoice() turns the bit back into a tick. A row
// added here needs no other code, only an id of its own and a free grid column.
constexpr struct {
  USHORT id;
  unsigned style;
  const char* text;
} kStyleBoxes[] = {{6414, FontItalic, "Italic"},
                   {6415, FontUnderscore, "Underscore"},
                   {6416, FontStrikeout, "Strikeout"},
                   {6417, FontBold, "Bold"},
                   {6418, FontOutline, "Outline"}};

// The system's font dialog gives way to a chooser of the installed fonts that yields the same
// parts: point size, face name and the five styles.
class FontsPage : public QWidget {
 public:
  // Builds the controls first, then connects them, and fills them last. Every widget has this page
  // or one of its group boxes as its parent, so Qt deletes them with the page.
  explicit FontsPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* target = new QHBoxLayout;
    windows_ = Radio(this, kWindows, "Windows");
    panel_ = Radio(this, kDataPanel, "Data Panel");
    target->addWidget(windows_);
    target->addWidget(panel_);
    target->addStretch();
    layout->addLayout(target);

    auto* current = new QGroupBox("Current Font:", this);
    auto* currentRow = new QHBoxLayout(current);
    current_ = Text(current, "");
    WinSetWindowId(current_, kCurrentFont);
    WinAnnounceText(current_, "Current font");
    currentRow->addWidget(current_);
    layout->addWidget(current);

    auto* selection = new QGroupBox("Font Selection", this);
    auto* grid = new QGridLayout(selection);
    face_ = new QFontComboBox(selection);
    WinSetWindowId(face_, kFace);
    face_->setAccessibleName("Font name");
    size_ = new QSpinBox(selection);
    WinSetWindowId(size_, kSize);
    size_->setRange(4, 71);
    size_->setAccessibleName("Point size");
    auto* faceLabel = Text(selection, "Name:");
    faceLabel->setBuddy(face_);
    auto* sizeLabel = Text(selection, "Size:");
    sizeLabel->setBuddy(size_);
    grid->addWidget(faceLabel, 0, 0);
    grid->addWidget(face_, 0, 1, 1, 4);
    grid->addWidget(sizeLabel, 0, 5);
    grid->addWidget(size_, 0, 6);
    int column = 0;
    for (const auto& s : kStyleBoxes) {
      auto* box = new QCheckBox(MenuTextFromResource(s.text).label, selection);
      WinSetWindowId(box, s.id);
      grid->addWidget(box, 1, column++);
      // The handler uses preview_, which is made only further down. That holds because no box is
      // toggled before SetChoice() at the end of the constructor.
      connect(box, &QCheckBox::toggled, this, [this] { ShowPreview(); });
    }
    preview_ = new QLabel(selection);
    WinSetWindowId(preview_, kPreview);
    preview_->setTextFormat(Qt::PlainText);
    preview_->setFrameStyle(QFrame::Box | QFrame::Plain);
    preview_->setMinimumHeight(48);
    preview_->setAlignment(Qt::AlignCenter);
    // A child label normally lets its parent show through; without the automatic fill the grey
    // Window colour set below would not be painted.
    preview_->setAutoFillBackground(true);
    QPalette palette = preview_->palette();
    palette.setColor(QPalette::Window, QColor(204, 204, 204));  // pale grey
    preview_->setPalette(palette);
    // The sample spans all seven columns: the name label in 0, the font chooser in 1 to 4, the
    // size label in 5 and the size in 6. The five style boxes share columns 0 to 4 in the row
    // between.
    grid->addWidget(preview_, 2, 0, 1, 7);
    layout->addWidget(selection);

    auto* buttons = new QHBoxLayout;
    QPushButton* ok = PageButton(this, kOk, "~Ok");
    QPushButton* apply = PageButton(this, kApply, "~Apply");
    QPushButton* reset = PageButton(this, kReset, "~Reset");
    for (QPushButton* b : {ok, apply, reset}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(HelpButton(this, kFontsHelp, PANEL_NOTEBOOK));
    layout->addLayout(buttons);
    layout->addStretch();

    // These react to clicked, which setChecked() does not emit. Ticking "Windows" at the end of
    // the constructor therefore leaves windowTarget_ alone, and its initial value has to agree
    // with that tick.
    connect(windows_, &QRadioButton::clicked, this, [this] { windowTarget_ = true; });
    connect(panel_, &QRadioButton::clicked, this, [this] { windowTarget_ = false; });
    connect(face_, &QFontComboBox::currentFontChanged, this, [this] { ShowPreview(); });
    connect(size_, &QSpinBox::valueChanged, this, [this] { ShowPreview(); });
    connect(ok, &QPushButton::clicked, this, [this] { Command(kOk); });
    connect(apply, &QPushButton::clicked, this, [this] { Command(kApply); });
    connect(reset, &QPushButton::clicked, this, [this] { Command(kReset); });

    // The tree pane's font is where the chooser starts; later it keeps what was chosen last.
    const QFont start = g_windows && g_windows->treePane ? g_windows->treePane->font() : font();
    // Filling the chooser emits the change signals connected above, and each of them runs
    // ShowPreview(), so this has to stay behind the making of face_, size_ and preview_.
    SetChoice(FontNameOf(start));
    ShowCurrent(g_settings ? g_settings->windowFont : "");
    windows_->setChecked(true);
  }

  // Ok, Apply and Reset.
  void Command(USHORT id) {
    // Composes the choice for every button, Reset included. The length of the windowFont field
    // bounds the text, whichever of the two targets is selected.
    const std::string chosen = ComposeFontName(Choice(), sizeof(Settings::windowFont));
    ShowCurrent(chosen.c_str());
    // Null without settings: Ok then still applies the font but stores nothing, and Reset only
    // leaves the composed choice shown as current.
    char* stored = !g_settings ? nullptr : windowTarget_ ? g_settings->windowFont : g_settings->panelFont;
    switch (id) {
      case kOk:
        Apply(chosen.c_str());
        if (stored) {
          // The extra byte copies the terminating null, so that the field remains a C string.
          std::memcpy(stored, chosen.c_str(), chosen.size() + 1);
          SaveSettings();
        }
        break;
      // Apply changes the windows but not the setting, which is what gives Reset something to
      // return to: with font A stored and B applied, Reset shows and applies A again.
      case kApply: Apply(chosen.c_str()); break;
      case kReset:
        if (stored) {
          // Replaces the chosen name that was shown at the top of Command(). The chooser's own
          // controls keep their values.
          ShowCurrent(stored);
          Apply(stored);
        }
        break;
      default: break;
    }
  }

 protected:
  // The sample depends on the active window's current file, which may have changed while the page
  // was hidden, so it is made anew each time the page is shown.
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    ShowPreview();
  }

 private:
  // Reads the parts straight from the controls, so there is no second copy of the choice to keep
  // in step. The const_cast is there because the lookup wants a non-const window.
  FontName Choice() const {
    FontName name;
    name.points = size_->value();
    name.face = TextBytes(face_->currentFont().family());
    for (const auto& s : kStyleBoxes)
      if (auto* box = qobject_cast<QCheckBox*>(WinWindowFromID(const_cast<FontsPage*>(this), s.id)); box && box->isChecked())
        name.styles |= s.style;
    return name;
  }
  void SetChoice(const FontName& name) {
    face_->setCurrentFont(QFont(QString::fromStdString(name.face)));
    // A size of zero or less becomes 10; beyond that the spin box clamps to its range, so 80
    // becomes 71 and 2 becomes 4.
    size_->setValue(name.points > 0 ? name.points : 10);
    for (const auto& s : kStyleBoxes)
      if (auto* box = qobject_cast<QCheckBox*>(WinWindowFromID(this, s.id))) box->setChecked(name.styles & s.style);
  }
  void ShowCurrent(const char* text) {
    current_->setText(DisplayText(text));
    WinTextChanged(current_);
  }
  // The order matters for the windows: the relayout measures the totals line, so the new font must
  // be in place before it. The panel's font is applied without a relayout.
  void Apply(const char* text) {
    if (windowTarget_) {
      ApplyWindowFont(text);
      RelayoutForWindowFont();
    } else {
      ApplyPanelFont(text);
    }
  }
  // The active file window's current file names the sample, when it has one.
  void ShowPreview() {
    // This text stays when there is no active window, no current record, or a record whose name is
    // null or empty.
    QString sample = "Corvalin/2 window fonts";
    if (FileWindowData* active = ActiveFileWindowData(); active && active->currentRecord) {
      const FileRecord* record = active->currentRecord.load();
      if (record->name && record->nameLength) sample = DisplayText(std::string_view(record->name, record->nameLength));
    }
    preview_->setText(sample);
    // The choice goes through the same composed text that Command() applies and stores, so the
    // sample shows the font as it comes back from that text, not just as the controls describe it.
    const std::string chosen = ComposeFontName(Choice(), sizeof(Settings::windowFont));
    preview_->setFont(FontFromPresParam(chosen.c_str(), font()));
  }

  QRadioButton *windows_, *panel_;
  QLabel *current_, *preview_;
  QFontComboBox* face_;
  QSpinBox* size_;
  bool windowTarget_ = true;
};

// --- Color page ---

constexpr USHORT kWindow1 = 6510, kWindow2 = 6512, kSample1 = 6506, kSample2 = 6508, kBackground = 6520,
                 kColourHelp = 6534;
// Indexed by colour component: 0 red, 1 green, 2 blue. The value labels, the names and the choice
// of component in Step() follow the same order.
constexpr USHORT kBars[3] = {6514, 6516, 6518};
constexpr USHORT kValues[3] = {6528, 6530, 6532};

// Shows the background of one file window, number 1 or 2. It looks the window up at each paint and
// keeps no colour, so update() is enough after a change.
class ColourSample : public QFrame {
 public:
  ColourSample(QWidget* parent, int window) : QFrame(parent), window_(window) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMinimumSize(96, 48);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    FileWindowData* data = window_ == 1 ? g_fileWindow1 : g_fileWindow2;
    // White stands in while that file window does not exist.
    const RGBColor c = data ? data->background : RGBColor{255, 255, 255};
    p.fillRect(rect(), QColor(int(c.red & 0xFF), int(c.green & 0xFF), int(c.blue & 0xFF)));
    // The base class opens its own painter on this widget, and only one may be active at a time.
    // Painting the frame last also puts the border over the fill.
    p.end();
    QFrame::paintEvent(event);
  }

 private:
  int window_;
};

// Edits the background of the active file window with three bars. The bars and values are loaded
// from the window by LoadBars(); a scroll goes through Scrolled() to Step(), which writes the
// colour back and repaints that window's sample.
class ColourPage : public QWidget {
 public:
  explicit ColourPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("File Window Colors", this);
    auto* grid = new QGridLayout(group);
    window1_ = Radio(group, kWindow1, "Window #1");
    window2_ = Radio(group, kWindow2, "Window #2");
    // Which window and which of its colours: two choices apart.
    auto* which = new QButtonGroup(this);
    which->addButton(window1_);
    which->addButton(window2_);
    auto* windows = new QHBoxLayout;
    windows->addWidget(window1_);
    windows->addWidget(window2_);
    windows->addStretch();
    grid->addLayout(windows, 0, 0, 1, 3);
    const char* names[3] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) {
      grid->addWidget(Text(group, names[i]), 1 + i, 0);
      bars_[i] = new QScrollBar(Qt::Horizontal, group);
      WinSetWindowId(bars_[i], kBars[i]);
      bars_[i]->setRange(0, 255);
      bars_[i]->setSingleStep(1);
      bars_[i]->setPageStep(16);
      bars_[i]->setMinimumWidth(256);
      bars_[i]->setAccessibleName(names[i]);
      grid->addWidget(bars_[i], 1 + i, 1);
      values_[i] = Text(group, "0");
      WinSetWindowId(values_[i], kValues[i]);
      // Room for four digits, one more than 255 needs, so the row does not shift as the number
      // grows.
      values_[i]->setMinimumWidth(values_[i]->fontMetrics().horizontalAdvance("0000"));
      WinAnnounceText(values_[i], names[i]);
      grid->addWidget(values_[i], 1 + i, 2);
      const int component = i;
      // Qt emits actionTriggered after moving the slider position but before taking it over as the
      // value. Step() can therefore still replace the position, and the bar's own step sizes do
      // not decide the result.
      connect(bars_[i], &QScrollBar::actionTriggered, this, [this, component](int action) { Scrolled(component, action); });
      // Letting go of the slider is not one of the slider actions, so the final position of a drag
      // is passed on separately.
      connect(bars_[i], &QScrollBar::sliderReleased, this, [this, component] {
        Step(component, ColourScroll::Position, bars_[component]->sliderPosition());
      });
    }
    auto* samples = new QHBoxLayout;
    samples_[0] = new ColourSample(group, 1);
    WinSetWindowId(samples_[0], kSample1);
    samples_[1] = new ColourSample(group, 2);
    WinSetWindowId(samples_[1], kSample2);
    samples->addWidget(samples_[0]);
    samples->addWidget(samples_[1]);
    grid->addLayout(samples, 4, 0, 1, 3);
    auto* parts = new QHBoxLayout;
    // The radio buttons all share one parent, where Qt would treat them as a single exclusive set.
    // Without a group of its own, ticking "Background" would clear the choice of window.
    auto* part = new QButtonGroup(this);
    QRadioButton* background = Radio(group, kBackground, "Background");
    part->addButton(background);
    background->setChecked(true);
    parts->addWidget(background);
    for (auto [id, text] : {std::pair<USHORT, const char*>{6522, "Foreground"}, {6524, "Hilite Background"},
                            {6526, "Hilite Foreground"}}) {
      QRadioButton* other = Radio(group, id, text);
      part->addButton(other);
      // Step() changes the background colour only, so the other parts are shown but cannot be
      // picked.
      other->setEnabled(false);
      parts->addWidget(other);
    }
    grid->addLayout(parts, 5, 0, 1, 3);
    layout->addWidget(group);
    layout->addWidget(HelpButton(this, kColourHelp, PANEL_COLOUR_PAGE), 0, Qt::AlignRight);
    layout->addStretch();

    // The global is read at the click, not when the page is made, so a file window created later
    // is still found.
    connect(window1_, &QRadioButton::clicked, this, [this] { Choose(g_fileWindow1); });
    connect(window2_, &QRadioButton::clicked, this, [this] { Choose(g_fileWindow2); });
    FollowActive();
  }

  // The edited window is the active one.
  void FollowActive() {
    FileWindowData* active = ActiveFileWindowData();
    // The second test matters when both pointers are null: null equals null, yet that must not
    // count as window 2 being active. Whenever window 2 is not the active one, window 1 is edited,
    // and edited_ is null if that is missing too.
    edited_ = active == g_fileWindow2 && g_fileWindow2 ? g_fileWindow2 : g_fileWindow1;
    (edited_ == g_fileWindow2 ? window2_ : window1_)->setChecked(true);
    LoadBars();
  }

 private:
  void Choose(FileWindowData* window) {
    // Without that file window there is nothing to activate, and the bars go on editing the
    // previous one.
    if (!window) return;
    // Made the active window, so that the drive list and the tree show it.
    ActivateFileWindow(window);
    // Reads the active window back instead of assuming the activation worked. It only calls
    // setChecked(), which emits no clicked, so it does not lead back into Choose().
    FollowActive();
  }
  void LoadBars() {
    if (!edited_) return;
    const ULONG parts[3] = {edited_->background.red, edited_->background.green, edited_->background.blue};
    for (int i = 0; i < 3; ++i) {
      // Loading must not look like scrolling to anything connected to the bar. The bar still
      // repaints, as that does not go through a signal.
      const QSignalBlocker quiet(bars_[i]);
      // Only the low byte of a part is used, which fits the bar's range of 0 to 255.
      bars_[i]->setValue(static_cast<int>(parts[i] & 0xFF));
      ShowValue(i, parts[i] & 0xFF);
    }
  }
  void ShowValue(int i, ULONG value) {
    values_[i]->setText(QString::number(value));
    WinTextChanged(values_[i]);
  }
  void Scrolled(int component, int action) {
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: Step(component, ColourScroll::LineLeft, 0); break;
      case QAbstractSlider::SliderSingleStepAdd: Step(component, ColourScroll::LineRight, 0); break;
      case QAbstractSlider::SliderMove: Step(component, ColourScroll::Track, bars_[component]->sliderPosition()); break;
      case QAbstractSlider::SliderPageStepSub: Step(component, ColourScroll::PageLeft, 0); break;
      case QAbstractSlider::SliderPageStepAdd: Step(component, ColourScroll::PageRight, 0); break;
      default: break;
    }
  }
  // The bar goes where the step says, whatever the bar itself would have done.
  void Step(int component, ColourScroll scroll, int position) {
    if (!edited_) return;
    // Works on a copy of the whole colour, so the two components that are not being scrolled are
    // handed back as they were.
    RGBColor colour = edited_->background;
    ULONG* part = component == 0 ? &colour.red : component == 1 ? &colour.green : &colour.blue;
    const ColourStep step = ScrollColour(*part & 0xFF, scroll, position);
    // Set even when the value does not change, so that a bar which has already moved itself is put
    // back.
    bars_[component]->setSliderPosition(static_cast<int>(step.value));
    if (!step.changed) return;
    *part = step.value;
    ShowValue(component, step.value);
    SetFileWindowBackground(edited_, colour);
    // The samples count from 0 and the file windows from 1. The repaint comes later and reads the
    // background then, so it is asked for after the colour has been set.
    samples_[edited_ == g_fileWindow1 ? 0 : 1]->update();
  }

  QRadioButton *window1_, *window2_;
  QScrollBar* bars_[3];
  QLabel* values_[3];
  ColourSample* samples_[2];
  // Not owned. Null until FollowActive() finds a window; LoadBars() and Step() do nothing while it
  // is.
  FileWindowData* edited_ = nullptr;
};

}  // namespace

QWidget* MakeFontsPage(QWidget* parent) { return new FontsPage(parent); }
QWidget* MakeColorPage(QWidget* parent) { return new ColourPage(parent); }

// A null page or one of another kind is ignored. The page classes carry no Q_OBJECT macro, so the
// test is a dynamic_cast and not a qobject_cast.
void ResetFontsPage(QWidget* page) {
  if (auto* fonts = dynamic_cast<FontsPage*>(page)) fonts->Command(kReset);
}

void FollowActiveWindow(QWidget* page) {
  if (auto* colours = dynamic_cast<ColourPage*>(page)) colours->FollowActive();
}

}  // namespace notebook
