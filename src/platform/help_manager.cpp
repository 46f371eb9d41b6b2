/*
 * Finds the help panel for a window, reads and writes the panel library, and shows panels in a Qt
 * window. WinCreateHelpInstance loads a library into a hidden HelpWindow, and
 * WinAssociateHelpInstance ties it to a frame and makes it the target of the application's F1
 * filter. F1, help buttons, messages and links all end in HelpWindow::Display, which records the
 * panel in the history, renders it and brings the window forward. Handles are looked up in the set
 * of live instances, and the functions that use this set run their work on the GUI thread. A table
 * passed in is only pointed to, so it must outlive its instance.
 */
#include "platform/help_manager.h"

#include <cerrno>

#include "platform/regular_file.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/pm.h"

// --- help tables ---

const HELPTABLEROW* FindHelpTableRow(const HELPTABLE& table, USHORT windowId) {
  for (const HELPTABLEROW& row : table.rows)
    if (row.windowId == windowId) return &row;
  return nullptr;
}

// Answers 0 both for an unknown subtable and for a focus id it does not list; FindContextPanel
// takes 0 as a cue to try the next id. Only the first subtable with the id is looked at.
USHORT FindSubtablePanel(const HELPTABLE& table, USHORT subtableId, USHORT focusId) {
  for (const HELPSUBTABLE& sub : table.subtables) {
    if (sub.id != subtableId) continue;
    for (const HELPSUBTABLEENTRY& e : sub.entries)
      if (e.focusId == focusId) return e.panel;
    return 0;
  }
  return 0;
}

// ids run from the focus window outwards. The first id with a table row settles the subtable, and
// the ids up to and including it are then tried in that subtable, innermost first. With ids 101,
// 0, 20 and a row only for 20, the subtable of 20 is asked for 101, then for 20, and after that
// the row's extended panel is the answer. Zero ids are passed over.
USHORT FindContextPanel(const HELPTABLE& table, std::span<const USHORT> ids) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const HELPTABLEROW* row = ids[i] ? FindHelpTableRow(table, ids[i]) : nullptr;
    if (!row) continue;
    // The window's own id may be in its subtable too (a notebook page, a pane).
    for (std::size_t j = 0; j <= i; ++j)
      if (USHORT panel = ids[j] ? FindSubtablePanel(table, row->subtableId, ids[j]) : 0) return panel;
    return row->extendedPanel;
  }
  return 0;
}

std::vector<USHORT> HelpTablePanels(const HELPTABLE& table) {
  // The set gives each panel number once and in ascending order, however many entries name it.
  std::set<USHORT> panels;
  for (const HELPTABLEROW& row : table.rows) panels.insert(row.extendedPanel);
  for (const HELPSUBTABLE& sub : table.subtables)
    for (const HELPSUBTABLEENTRY& e : sub.entries) panels.insert(e.panel);
  return {panels.begin(), panels.end()};
}

// --- the library file ---

namespace {

constexpr std::string_view kMagic = "CORVALIN-HLP";

// FNV-1a with 64 bits; the multiplication is meant to wrap. Encoder and decoder share it, so any
// change makes existing library files read as damaged.
std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// The whole text must be a number that fits T: "12x" fails, and so does "70000" for a USHORT.
// value may have been written even when the answer is false.
template <class T>
bool ParseNumber(std::string_view text, T& value, int base = 10) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// Cuts at most maxParts - 1 times and leaves the rest, separators included, in the last part: four
// parts of "3 0 5 a b" split at blanks end in "a b". The parts point into line's own bytes.
std::vector<std::string_view> Split(std::string_view line, char separator, std::size_t maxParts) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < maxParts) {
    auto cut = line.find(separator);
    if (cut == std::string_view::npos) break;
    parts.push_back(line.substr(0, cut));
    line.remove_prefix(cut + 1);
  }
  parts.push_back(line);
  return parts;
}

// Needs a closing newline: without one it answers false and leaves both views as they were. What
// remains in bytes afterwards starts right behind the line.
bool NextLine(std::string_view& bytes, std::string_view& line) {
  auto cut = bytes.find('\n');
  if (cut == std::string_view::npos) return false;
  line = bytes.substr(0, cut);
  bytes.remove_prefix(cut + 1);
  return true;
}

}  // namespace

// Writes a header line (magic, version 1, panel count, body size, checksum as 16 hex digits), one
// index line per panel (number, offset, length, title) and then all texts end to end. Texts of 3
// and 5 bytes get offsets 0 and 3 and a body size of 8. Offsets and sizes are in bytes and count
// from the start of the body.
std::string EncodeHelpLibrary(const std::vector<HelpLibraryPanel>& panels) {
  std::string body, index;
  for (const HelpLibraryPanel& p : panels) {
    std::string title = p.title;
    // A newline or tab in a title would break the index line apart, so both become blanks.
    std::replace(title.begin(), title.end(), '\n', ' ');
    std::replace(title.begin(), title.end(), '\t', ' ');
    index += std::to_string(p.number) + '\t' + std::to_string(body.size()) + '\t' +
             std::to_string(p.text.size()) + '\t' + title + '\n';
    body += p.text;
  }
  char checksum[17];
  std::snprintf(checksum, sizeof checksum, "%016llx", static_cast<unsigned long long>(Fnv1a(body)));
  return std::string(kMagic) + " 1 " + std::to_string(panels.size()) + ' ' + std::to_string(body.size()) + ' ' +
         checksum + '\n' + index + body;
}

HelpLibraryStatus DecodeHelpLibrary(std::string_view bytes, std::vector<HelpLibraryPanel>& panels) {
  panels.clear();
  // Each failure goes through here, so a caller never gets part of a library.
  auto damaged = [&] {
    panels.clear();
    return HelpLibraryStatus::Damaged;
  };
  std::string_view line;
  if (!NextLine(bytes, line)) return damaged();
  // Six parts are allowed so that a surplus field shows up as a sixth and fails the test for
  // exactly five.
  auto header = Split(line, ' ', 6);
  std::size_t count = 0, bodySize = 0;
  std::uint64_t checksum = 0;
  if (header.size() != 5 || header[0] != kMagic || header[1] != "1" || !ParseNumber(header[2], count) ||
      !ParseNumber(header[3], bodySize) || header[4].size() != 16 || !ParseNumber(header[4], checksum, 16))
    return damaged();
  // Panel numbers are unique and run from 1 to 65535, so a higher count cannot be valid.
  if (count > 65535) return damaged();
  struct Entry {
    USHORT number;
    std::size_t offset, length;
    // Points into the input; it is copied into a string when the panel is made.
    std::string_view title;
  };
  std::vector<Entry> entries;
  std::set<USHORT> seen;
  for (std::size_t i = 0; i < count; ++i) {
    if (!NextLine(bytes, line)) return damaged();
    auto f = Split(line, '\t', 4);
    Entry e{};
    // Number 0 is refused because the window uses it for the index page. A number seen twice is
    // damage as well.
    if (f.size() != 4 || !ParseNumber(f[0], e.number) || e.number == 0 || !ParseNumber(f[1], e.offset) ||
        !ParseNumber(f[2], e.length) || !seen.insert(e.number).second)
      return damaged();
    e.title = f[3];
    entries.push_back(e);
  }
  // The header and index lines have been taken off by now, so bytes must be exactly the body.
  if (bytes.size() != bodySize || Fnv1a(bytes) != checksum) return damaged();
  for (const Entry& e : entries) {
    // Compared by subtraction, because offset + length could overflow. For a body of 100 bytes,
    // offset 90 with length 20 fails, since only 10 bytes remain.
    if (e.offset > bytes.size() || e.length > bytes.size() - e.offset) return damaged();
    panels.push_back({e.number, std::string(e.title), std::string(bytes.substr(e.offset, e.length))});
  }
  return HelpLibraryStatus::Ok;
}

HelpLibraryStatus ReadHelpLibrary(const std::string& path, std::vector<HelpLibraryPanel>& panels) {
  panels.clear();
  std::string native = path;
  // A path that cannot be translated, for instance on an unmapped drive, counts as a missing
  // library.
  if (!platform::IsNativeAbsolute(path) && platform::ToNativePath(path, native) != NO_ERROR)
    return HelpLibraryStatus::Missing;
  std::string content;
  const int err = platform::ReadRegularFile(native, content);
  if (err == ENOENT || err == ENOTDIR) return HelpLibraryStatus::Missing;
  // The file is there but cannot be read: reported as damaged, not as missing.
  if (err) return HelpLibraryStatus::Damaged;
  return DecodeHelpLibrary(content, panels);
}

// --- the help window ---

namespace {

constexpr const char* kKeysHelpProperty = "corvalinKeysHelpPanel";
constexpr const char* kHelpButtonProperty = "corvalinHelpButton";
// Stands for the index in the history and in the list items; no panel of a decoded library has
// this number.
constexpr USHORT kIndexPage = 0;

class HelpWindow;
std::set<HelpWindow*> g_instances;  // GUI thread only

// Runs fn directly on the GUI thread, else hands it over through WinSendToGui. fn and result are
// captured by reference, so this depends on the call having finished when WinSendToGui returns. fn
// must return a value that can be default-constructed.
template <class Fn>
auto OnGuiThread(Fn fn) {
  using R = decltype(fn());
  if (IsGuiThread()) return fn();
  R result{};
  WinSendToGui([&] { result = fn(); });
  return result;
}

// A plain top-level widget reads as a filler to assistive technology: the help window says
// it is a window, so that a screen reader announces it with its title.
QAccessibleInterface* HelpWindowAccessible(const QString& className, QObject* object);

class HelpWindow : public QWidget {
 public:
  HelpWindow(const HELPTABLE* table, std::vector<HelpLibraryPanel> panels, const QString& title)
      : title_(title), table_(table) {
    // The static makes the registration happen once, however many help windows are created.
    static const bool installed = (QAccessible::installFactory(HelpWindowAccessible), true);
    (void)installed;
    setWindowTitle(title);
    setAccessibleName(title);
    // Closing only hides the window; the instance lives on until WinDestroyHelpInstance deletes
    // it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    for (HelpLibraryPanel& p : panels) panels_.emplace(p.number, std::move(p));
    resize(820, 600);
  }

  const HELPTABLE* Table() const { return table_; }
  // 0 stands for a hidden window, for one that has shown nothing yet and for the index page.
  USHORT Current() const { return isVisible() && position_ >= 0 ? history_[position_] : 0; }
  HWND frame = nullptr;
  // Told of failures that have no caller to answer to, from links and context help. Help messages
  // return their code instead.
  std::function<void(ULONG)> errorHandler_;

  // The controls are made when help is first shown: most runs never show it, and the search
  // field's clear button alone costs a look through the icon theme at every start.
  void BuildControls() {
    // browser_ doubles as the sign that the controls exist, so repeated calls cost nothing.
    if (browser_) return;
    auto* back = new QPushButton("&Back", this);
    auto* forward = new QPushButton("&Forward", this);
    auto* index = new QPushButton("&Index", this);
    back_ = back;
    forward_ = forward;
    back->setObjectName("helpBack");
    forward->setObjectName("helpForward");
    index->setObjectName("helpIndex");
    back->setToolTip("Back to the panel shown before (Alt+Left)");
    forward->setToolTip("Forward again (Alt+Right)");
    index->setToolTip("The list of all help panels");
    for (QPushButton* b : {back, forward, index}) b->setAutoDefault(false);

    search_ = new QLineEdit(this);
    search_->setObjectName("helpSearchText");
    search_->setPlaceholderText("Search all panels");
    search_->setAccessibleName("Search text");
    search_->setClearButtonEnabled(true);
    auto* searchButton = new QPushButton("&Search", this);
    searchButton->setObjectName("helpSearch");
    searchButton->setAutoDefault(false);

    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(index);
    bar->addSpacing(16);
    auto* findLabel = new QLabel("Fin&d:", this);
    findLabel->setBuddy(search_);
    bar->addWidget(findLabel);
    bar->addWidget(search_, 1);
    bar->addWidget(searchButton);

    tabs_ = new QTabWidget(this);
    topics_ = new QListWidget(this);
    topics_->setObjectName("helpTopics");
    topics_->setAccessibleName("Help topics");
    results_ = new QListWidget(this);
    results_->setObjectName("helpResults");
    results_->setAccessibleName("Search results");
    auto* resultsPage = new QWidget(this);
    auto* resultsLayout = new QVBoxLayout(resultsPage);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsInfo_ = new QLabel("Type a word in Find and press Enter.", resultsPage);
    resultsInfo_->setWordWrap(true);
    resultsLayout->addWidget(resultsInfo_);
    resultsLayout->addWidget(results_, 1);
    tabs_->addTab(topics_, "&Topics");
    tabs_->addTab(resultsPage, "Search &Results");

    browser_ = new QTextBrowser(this);
    browser_->setObjectName("helpText");
    browser_->setAccessibleName("Help text");
    // The browser must not follow links itself: "panel:12" is no document it could load.
    // anchorClicked takes them instead.
    browser_->setOpenLinks(false);
    browser_->document()->setDocumentMargin(14);
    browser_->document()->setDefaultStyleSheet("h1 { color: #00306e; } h2 { color: #00306e; } "
                                               "a { color: #0040a0; } code { background: #eeeeee; }");
    QFont font = browser_->font();
    font.setPointSizeF(font.pointSizeF() + 1);
    browser_->setFont(font);

    auto* split = new QSplitter(this);
    split->addWidget(tabs_);
    split->addWidget(browser_);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({230, 570});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(split, 1);

    // Needs topics_ and panels_, both ready by now.
    FillTopics();
    connect(back, &QPushButton::clicked, this, [this] { Back(); });
    connect(forward, &QPushButton::clicked, this, [this] { Forward(); });
    connect(index, &QPushButton::clicked, this, [this] { Display(kIndexPage); });
    connect(searchButton, &QPushButton::clicked, this, [this] { Search(search_->text()); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { Search(search_->text()); });
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
      // A link "panel:12" has the scheme "panel" and the path "12". Other schemes and malformed
      // numbers are ignored.
      if (url.scheme() == "panel") {
        USHORT number = 0;
        if (ParseNumber(url.path().toStdString(), number) && Display(number) != 0 && errorHandler_)
          errorHandler_(HMERR_PANEL_NOT_FOUND);
      }
    });
    auto open = [this](QListWidgetItem* item) {
      if (item) Display(static_cast<USHORT>(item->data(Qt::UserRole).toUInt()));
    };
    // Both signals may come for one click where the desktop activates items on a single click. The
    // second Display then finds the panel current and adds nothing to the history.
    connect(topics_, &QListWidget::itemActivated, this, open);
    connect(topics_, &QListWidget::itemClicked, this, open);
    connect(results_, &QListWidget::itemActivated, this, open);
    connect(results_, &QListWidget::itemClicked, this, open);
    new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this, [this] { Back(); });
    new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Right), this, [this] { Forward(); });
    new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { hide(); });
    UpdateButtons();
  }

  // Shows a panel (kIndexPage: the index) and records it in the history.
  ULONG Display(USHORT number) {
    // Tested before the history changes, so that Back and Forward only ever meet numbers Render
    // can show.
    if (number != kIndexPage && !panels_.count(number)) return HMERR_PANEL_NOT_FOUND;
    // Showing a new panel drops what lay ahead: at 7 in the history 5, 7, 9, showing 4 leaves 5,
    // 7, 4 with the position on 4. The panel already shown is not recorded again.
    if (position_ < 0 || history_[position_] != number) {
      history_.resize(position_ + 1);
      history_.push_back(number);
      position_ = static_cast<int>(history_.size()) - 1;
    }
    Render(number);
    Present();
    return 0;
  }

  // Moves along the history without changing it, and does nothing at its start.
  void Back() {
    if (position_ <= 0) return;
    Render(history_[--position_]);
  }
  void Forward() {
    if (position_ + 1 >= static_cast<int>(history_.size())) return;
    Render(history_[++position_]);
  }

  // Every panel whose title or text holds all words of the query, title matches first.
  void Search(const QString& query) {
    BuildControls();
    const QStringList words = query.simplified().split(' ', Qt::SkipEmptyParts);
    results_->clear();
    // The results tab has to be in front before Display runs, because Highlight marks words only
    // while it is.
    tabs_->setCurrentIndex(1);
    if (words.isEmpty()) {
      resultsInfo_->setText("Type a word in Find and press Enter.");
      return;
    }
    struct Hit {
      int score;
      QString title;
      USHORT number;
    };
    std::vector<Hit> hits;
    for (const auto& [number, p] : panels_) {
      const QString title = QString::fromStdString(p.title);
      // Searches the text as the reader sees it, so that Markdown signs and link targets are not
      // found.
      const QString text = PlainText(p.text);
      int score = 0;
      bool all = true;
      for (const QString& w : words) {
        const int inTitle = title.count(w, Qt::CaseInsensitive);
        const int inText = text.count(w, Qt::CaseInsensitive);
        if (inTitle + inText == 0) {
          all = false;
          break;
        }
        // One hit in the title weighs as much as 100 in the text: a word once in the title and
        // three times in the text scores 103. Equal scores are ordered by title.
        score += inTitle * 100 + inText;
      }
      if (all) hits.push_back({score, title, number});
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
      return a.score != b.score ? a.score > b.score : a.title.localeAwareCompare(b.title) < 0;
    });
    for (const Hit& h : hits) {
      auto* item = new QListWidgetItem(h.title, results_);
      item->setData(Qt::UserRole, static_cast<uint>(h.number));
    }
    // Stored before Display below, whose Highlight reads them.
    searchWords_ = words;
    resultsInfo_->setText(hits.empty() ? QString("No panel contains \"%1\".").arg(words.join(' '))
                                       : QString("%1 panel(s) contain \"%2\":").arg(hits.size()).arg(words.join(' ')));
    if (!hits.empty()) {
      results_->setCurrentRow(0);
      // Selecting a row does not open it, so the best match is shown explicitly.
      Display(hits.front().number);
    }
  }

  void SetCoverPage(const HelpCoverPage& page) {
    // Sizes below 300 by 200 are raised to that.
    resize(std::max<LONG>(page.cx, 300), std::max<LONG>(page.cy, 200));
  }

  // From the focus window out through its parents, the order FindContextPanel expects. A null
  // focus gives an empty list.
  std::vector<USHORT> IdsFromFocus(QWidget* focus) const {
    std::vector<USHORT> ids;
    for (QWidget* w = focus; w; w = w->parentWidget()) ids.push_back(WinQueryWindowUShortId(w));
    return ids;
  }

  // Where the user was before coming to the help window.
  QWidget* UserFocus() const {
    QWidget* f = QApplication::focusWidget();
    // Once the help window has the focus, the last widget focused outside it counts; if that is
    // gone or there was none, the frame does.
    if (f && (f == this || isAncestorOf(f))) f = lastOutsideFocus_;
    if (!f) f = frame;
    return f;
  }
  void NoteFocus(QWidget* now) {
    if (now && now != this && !isAncestorOf(now)) lastOutsideFocus_ = now;
  }

  ULONG ExtendedHelp() {
    if (!table_) return HMERR_NO_HELP_TABLE;
    // The nearest window with a table row decides. The frame is asked separately because the
    // parents of the focus widget need not lead to it.
    std::vector<USHORT> ids = IdsFromFocus(UserFocus());
    for (USHORT id : ids)
      if (const HELPTABLEROW* row = id ? FindHelpTableRow(*table_, id) : nullptr) return Display(row->extendedPanel);
    if (const HELPTABLEROW* row = frame ? FindHelpTableRow(*table_, WinQueryWindowUShortId(frame)) : nullptr)
      return Display(row->extendedPanel);
    return HMERR_NO_EXT_HELP;
  }

  ULONG KeysHelp() {
    USHORT panel = 0;
    // The nearest widget carrying a panel number wins; an unset property reads as 0. Failing that,
    // the frame is asked, then its direct children, of which the first with a number counts.
    for (QWidget* w = UserFocus(); w && !panel; w = w->parentWidget())
      panel = static_cast<USHORT>(w->property(kKeysHelpProperty).toUInt());
    if (!panel && frame) {
      panel = static_cast<USHORT>(frame->property(kKeysHelpProperty).toUInt());
      for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!panel) panel = static_cast<USHORT>(child->property(kKeysHelpProperty).toUInt());
    }
    return panel ? Display(panel) : HMERR_NO_KEYS_HELP;
  }

  // F1 or a help button: the panel of the focus window through the help table.
  void ContextHelp(QWidget* focus) {
    if (!table_) return;
    std::vector<USHORT> ids = IdsFromFocus(focus);
    USHORT panel = FindContextPanel(*table_, ids);
    if (!panel) return;
    if (ULONG rc = Display(panel); rc && errorHandler_) errorHandler_(rc);
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // In the search field Backspace must go on deleting text. search_ is null until the controls
    // are built.
    if (e->key() == Qt::Key_Backspace && search_ && !search_->hasFocus()) {
      Back();
      return;
    }
    QWidget::keyPressEvent(e);
  }

 private:
  static QString PlainText(const std::string& markdown) {
    QTextDocument doc;
    doc.setMarkdown(QString::fromStdString(markdown));
    return doc.toPlainText();
  }

  QString Title(USHORT number) const {
    if (number == kIndexPage) return "Help Index";
    auto it = panels_.find(number);
    return it == panels_.end() ? QString() : QString::fromStdString(it->second.title);
  }

  std::vector<std::pair<QString, USHORT>> SortedTitles() const {
    std::vector<std::pair<QString, USHORT>> titles;
    for (const auto& [number, p] : panels_) titles.emplace_back(QString::fromStdString(p.title), number);
    std::sort(titles.begin(), titles.end(),
              [](const auto& a, const auto& b) { return a.first.localeAwareCompare(b.first) < 0; });
    return titles;
  }

  void FillTopics() {
    auto* indexItem = new QListWidgetItem("Help Index", topics_);
    indexItem->setData(Qt::UserRole, static_cast<uint>(kIndexPage));
    for (const auto& [title, number] : SortedTitles()) {
      auto* item = new QListWidgetItem(title, topics_);
      item->setData(Qt::UserRole, static_cast<uint>(number));
    }
  }

  QString IndexMarkdown() const {
    QString md = "# Help Index\n\nEvery help panel of Corvalin/2, in alphabetical order. "
                 "Select a title to read it; **Find** above searches the texts of all panels.\n\n";
    // Starts as the null character, so the first title opens a letter group. Titles arrive sorted,
    // and a new heading comes whenever the upper-case first letter changes.
    QChar letter;
    for (const auto& [title, number] : SortedTitles()) {
      const QChar first = title.isEmpty() ? QChar(' ') : title[0].toUpper();
      if (first != letter) {
        letter = first;
        md += QString("\n**%1**\n\n").arg(letter);
      }
      md += QString("- [%1](panel:%2)\n").arg(title).arg(number);
    }
    return md;
  }

  void Render(USHORT number) {
    BuildControls();
    QString md;
    if (number == kIndexPage) {
      md = IndexMarkdown();
    } else {
      // at() throws for an unknown number; Display lets none into the history, and panels_ does
      // not change after construction.
      const HelpLibraryPanel& p = panels_.at(number);
      // Both texts go into a single arg call, so that a "%2" inside a title is not taken for a
      // place to fill.
      md = QString("# %1\n\n%2").arg(QString::fromStdString(p.title), QString::fromStdString(p.text));
    }
    browser_->setMarkdown(md);
    browser_->moveCursor(QTextCursor::Start);
    for (int i = 0; i < topics_->count(); ++i)
      if (topics_->item(i)->data(Qt::UserRole).toUInt() == number) {
        topics_->blockSignals(true);
        topics_->setCurrentRow(i);
        topics_->blockSignals(false);
      }
    // Must follow setMarkdown, since the marks are cursors into the new text.
    Highlight();
    UpdateButtons();
  }

  // The words of the last search stand out in the panels they led to.
  void Highlight() {
    QList<QTextEdit::ExtraSelection> marks;
    if (tabs_->currentIndex() == 1) {
      for (const QString& w : searchWords_) {
        QTextCursor c(browser_->document());
        // Each find goes on behind the previous match and gives a null cursor at the end. The
        // words are never empty, and find ignores case as Search does.
        while (!(c = browser_->document()->find(w, c)).isNull()) {
          QTextEdit::ExtraSelection s;
          s.cursor = c;
          s.format.setBackground(QColor(255, 236, 120));
          marks.push_back(s);
        }
      }
    }
    browser_->setExtraSelections(marks);
  }

  void UpdateButtons() {
    back_->setEnabled(position_ > 0);
    forward_->setEnabled(position_ + 1 < static_cast<int>(history_.size()));
  }

  void Present() {
    if (!isVisible()) {
      // Placed only on first showing; afterwards the window stays where the user left it.
      if (!placed_) {
        QWidget* near = frame && frame->isVisible() ? frame : nullptr;
        QRect area = near ? near->frameGeometry()
                          : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                              : QRect(0, 0, 1024, 768));
        QRect r(QPoint(0, 0), size());
        r.moveCenter(area.center());
        if (QScreen* s = QGuiApplication::primaryScreen()) {
          const QRect desk = s->availableGeometry();
          // The inner max keeps the upper bound from falling below the lower, which std::clamp
          // requires. On a desktop from 0 to 1919 a window 820 wide may start at 1099 at most; one
          // wider than the desktop starts at its left edge.
          r.moveLeft(std::clamp(r.left(), desk.left(), std::max(desk.left(), desk.right() - r.width())));
          r.moveTop(std::clamp(r.top(), desk.top(), std::max(desk.top(), desk.bottom() - r.height())));
        }
        move(r.topLeft());
        placed_ = true;
      }
      show();
    }
    raise();
    activateWindow();
  }

 private:
  QString title_;
  const HELPTABLE* table_;
  std::map<USHORT, HelpLibraryPanel> panels_;
  std::vector<USHORT> history_;
  // Index of the shown panel in history_, -1 before the first one.
  int position_ = -1;
  bool placed_ = false;
  QStringList searchWords_;
  QPushButton* back_ = nullptr;
  QPushButton* forward_ = nullptr;
  QLineEdit* search_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QListWidget* topics_ = nullptr;
  QListWidget* results_ = nullptr;
  QLabel* resultsInfo_ = nullptr;
  QTextBrowser* browser_ = nullptr;
  // Turns null by itself when the widget is deleted, so UserFocus never follows a stale pointer.
  QPointer<QWidget> lastOutsideFocus_;
};

// Qt asks factories by meta-object class name. HelpWindow declares none of its own and so appears
// as "QWidget"; the cast picks it out from all other plain widgets, which get a null answer and
// keep their usual interface.
QAccessibleInterface* HelpWindowAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("QWidget")) return nullptr;
  auto* window = dynamic_cast<HelpWindow*>(object);
  return window ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

// Compares the handle without following it, so one already destroyed, or belonging to another
// window, simply gives null.
HelpWindow* Instance(HWND handle) {
  for (HelpWindow* w : g_instances)
    if (w == handle) return w;
  return nullptr;
}

// F1 anywhere reaches the associated instance; help buttons ask the same way.
class HelpKeyFilter : public QObject {
 public:
  HelpWindow* target = nullptr;

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Installed on the application, so it sees the events of all objects; those that are not
    // widgets are passed on.
    if (!target || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
      // F1 inside the help window is left to that window.
      if (w == target || target->isAncestorOf(w)) return false;
      target->ContextHelp(w);  // key events go to the focus window first
      return true;
    }
    return false;
  }
};

HelpKeyFilter* g_keyFilter = nullptr;

}  // namespace

// A null result means a malformed HELPINIT. A missing table or library still gives an instance,
// with the reason in ulReturnCode, so the caller has to check both. Without a readable library the
// window has no panels, but its index can still be shown.
HWND WinCreateHelpInstance(HAB, HELPINIT* init) {
  if (!init || init->cb != sizeof(HELPINIT) || !init->pszHelpWindowTitle) return nullptr;
  return OnGuiThread([&]() -> HWND {
    std::vector<HelpLibraryPanel> panels;
    ULONG rc = 0;
    if (!init->phtHelpTable)
      rc = HMERR_NO_HELP_TABLE;
    else if (!init->pszHelpLibraryName)
      rc = HMERR_OPEN_LIB_FILE;
    else
      switch (ReadHelpLibrary(init->pszHelpLibraryName, panels)) {
        case HelpLibraryStatus::Ok: break;
        case HelpLibraryStatus::Missing: rc = HMERR_OPEN_LIB_FILE; break;
        case HelpLibraryStatus::Damaged: rc = HMERR_LOAD_LIB_FILE; break;
      }
    init->ulReturnCode = rc;
    auto* window = new HelpWindow(init->phtHelpTable, std::move(panels), init->pszHelpWindowTitle);
    g_instances.insert(window);
    return window;
  });
}

BOOL WinDestroyHelpInstance(HWND helpInstance) {
  return OnGuiThread([&]() -> BOOL {
    HelpWindow* w = Instance(helpInstance);
    if (!w) return 0;
    // Detached before the delete, so that neither F1 nor a focus change reaches a deleted window.
    if (g_keyFilter && g_keyFilter->target == w) g_keyFilter->target = nullptr;
    g_instances.erase(w);
    delete w;
    return 1;
  });
}

BOOL WinAssociateHelpInstance(HWND helpInstance, HWND frame) {
  return OnGuiThread([&]() -> BOOL {
    HelpWindow* w = Instance(helpInstance);
    if (!w) return 0;
    w->frame = frame;
    // One filter serves the whole process; it is made at the first association and stays
    // installed. The frame is kept as a plain pointer and must outlive the association.
    if (!g_keyFilter) {
      g_keyFilter = new HelpKeyFilter;
      qApp->installEventFilter(g_keyFilter);
      QObject::connect(qApp, &QApplication::focusChanged, g_keyFilter, [](QWidget*, QWidget* now) {
        if (g_keyFilter->target) g_keyFilter->target->NoteFocus(now);
      });
    }
    g_keyFilter->target = frame ? w : nullptr;
    return 1;
  });
}

ULONG WinSendHelpMessage(HWND helpInstance, ULONG message, std::uintptr_t param1, std::uintptr_t param2) {
  return OnGuiThread([&]() -> ULONG {
    HelpWindow* w = Instance(helpInstance);
    if (!w) return HMERR_NO_HELP_INSTANCE;
    switch (message) {
      case HM_DISPLAY_HELP:
        // param1 must be a panel number from 1 to 65535. 0 is refused here, as the index has a
        // message of its own.
        if (param2 != HM_RESOURCEID || param1 == 0 || param1 > 0xFFFF) return HMERR_INVALID_REQUEST;
        return w->Display(static_cast<USHORT>(param1));
      case HM_HELP_INDEX: return w->Display(kIndexPage);
      case HM_EXT_HELP: return w->ExtendedHelp();
      case HM_KEYS_HELP: return w->KeysHelp();
      case HM_SET_COVERPAGE_SIZE:
        if (!param1) return HMERR_INVALID_REQUEST;
        // param1 carries the address of a HelpCoverPage, read during the call and not kept.
        w->SetCoverPage(*reinterpret_cast<const HelpCoverPage*>(param1));
        return 0;
      default: return HMERR_INVALID_REQUEST;
    }
  });
}

void WinSetKeysHelpPanel(HWND window, USHORT panel) {
  // Stored on the widget itself, where KeysHelp looks for it; 0 is the same as no panel.
  if (window) window->setProperty(kKeysHelpProperty, static_cast<uint>(panel));
}

void WinSetHelpButton(HWND button) {
  auto* b = qobject_cast<QAbstractButton*>(button);
  // The property marks a button already connected, so a second call does not make one click ask
  // twice.
  if (!b || b->property(kHelpButtonProperty).toBool()) return;
  b->setProperty(kHelpButtonProperty, true);
  b->setFocusPolicy(Qt::NoFocus);  // the focus stays where the user asked for help
  QObject::connect(b, &QAbstractButton::clicked, b, [b] {
    // The target is looked up at the click, so a button may be set up before any instance is
    // associated.
    if (g_keyFilter && g_keyFilter->target) g_keyFilter->target->ContextHelp(b);
  });
}

void WinSetHelpErrorHandler(HWND helpInstance, std::function<void(ULONG)> handler) {
  OnGuiThread([&] {
    if (HelpWindow* w = Instance(helpInstance)) w->errorHandler_ = std::move(handler);
    // OnGuiThread needs a result to carry back; this one is ignored.
    return 0;
  });
}

USHORT WinQueryHelpPanel(HWND helpInstance) {
  return OnGuiThread([&]() -> USHORT {
    HelpWindow* w = Instance(helpInstance);
    return w ? w->Current() : 0;
  });
}

HWND WinQueryHelpWindow(HWND helpInstance) {
  // The handle is the window itself, so this in effect tests whether the instance still exists.
  return OnGuiThread([&]() -> HWND { return Instance(helpInstance); });
}
