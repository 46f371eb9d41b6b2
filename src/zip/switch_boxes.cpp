/*
 * Keeps zip and unzip switch strings and a set of check boxes in step, with one table per archiver
 * as the source for both. CreateSwitchBoxes builds the controls and gives them the ids by which
 * everything else finds them, so it comes before applying, composing or connecting. Applying a
 * stored string checks boxes; from then on a click runs the exclusions, composes the string anew
 * from the boxes and hands it on. Clean and Valid work on strings alone and need no widgets: the
 * first drops refused switches, the second rejects whatever the table does not offer.
 */
#include "zip/switch_boxes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>
#include <algorithm>
#include <cctype>

namespace {

// The unzip boxes (rows of kUnzip) the code reads: the first of the options, the first of the
// modifiers, the two quiet levels (the letters hold one of them at most).
constexpr USHORT kUnzipFreshen = 6702, kUnzipJunkPaths = 6706, kUnzipQuiet = 6716, kUnzipQuieter = 6718;

constexpr const char* kNoTerminal = "needs a terminal, and the archiver runs without one here";

// The row order is the order of letters in the composed string: j and T checked at level 6 give "
// -jT6". The letters are also what applying, cleaning and validating search for, so a new row
// takes part in all of them, and a refusal text alone turns a switch off everywhere.
constexpr SwitchBox kZip[] = {
    {6602, "f", "Freshen existing entries if more recent than one in archive.", nullptr},
    {6604, "u", "Freshen existing entries if more recent and add new files.", nullptr},
    {6606, "g", "Grow (append) instead of creating new archive.", nullptr},
    {6608, "j", "Junk paths. Store just the file name.", nullptr},
    {6610, "m", "Move files to archive. Deletes source files/empty directories.", nullptr},
    {6612, "S", "Includes files with system and hidden attributes.", "this system's zip has no such switch"},
    {6614, "T", "Test new archive before removing old archive when finished.", nullptr},
    {6616, "ee", "Encrypt prompting for password twice.", "the password prompt needs a terminal, and zip runs without one here"},
    {6617, "k", "Convert paths, filenames for DOS compatibility.", nullptr},
    {6618, "q", "Quiet operation.", nullptr},
    {6620, "v", "Verbose mode.", nullptr},
    {6622, "z", "Prompt for multi-line comment.", kNoTerminal},
    {6624, "$", "Include volume label.", "this system's zip has no such switch"},
};

// The ids here are repeated in kUnzipExclusions and in the constants above, so a changed id has to
// change there too. The o box has 6218, outside the run of its neighbours.
constexpr SwitchBox kUnzip[] = {
    {6702, "f", "Freshen existing files, extracting only those already on disk.", nullptr},
    {6704, "u", "Freshen existing files, create new ones if needed.", nullptr},
    {6706, "j", "Junk paths. Archive's directory structure not recreated.", nullptr},
    {6708, "n", "Never overwrite existing files.", nullptr},
    {6218, "o", "Overwrite existing files without prompting.", nullptr},
    {6712, "s", "Convert spaces in filenames to underscores.", "this system's unzip has no such switch"},
    {6714, "U", "Don't change filename case. Extract as stored.", "on this system it escapes the names' non-ASCII characters, which changes them"},
    {6716, "q", "Quiet operation.", nullptr},
    {6718, "qq", "Quieter operation.", nullptr},
    {6720, "$", "Restore volume label if diskette.", "this system's unzip has no such switch"},
};

// Pairs that exclude each other, and zip's Move that brings Test.
struct Exclusion {
  USHORT clicked, other;
  // The state the other box is put into. A rule works one way only, so a pair that excludes each
  // other takes two rows, while Move checks Test with a single row and Test does nothing to Move.
  bool check;
};
constexpr Exclusion kZipExclusions[] = {
    {6602, 6604, false}, {6604, 6602, false}, {6610, 6614, true}, {6618, 6620, false}, {6620, 6618, false}};
constexpr Exclusion kUnzipExclusions[] = {{6702, 6704, false}, {6704, 6702, false}, {6708, 6218, false},
                                          {6218, 6708, false}, {6716, 6718, false}, {6718, 6716, false}};

// Null when the id is not found or belongs to some other kind of control; the callers test for it.
QCheckBox* BoxOf(HWND dialog, USHORT id) { return qobject_cast<QCheckBox*>(WinWindowFromID(dialog, id)); }

bool Checked(HWND dialog, USHORT id) {
  QCheckBox* box = BoxOf(dialog, id);
  return box && box->isChecked();
}

void Check(HWND dialog, USHORT id, bool on) {
  // A disabled box is left alone, which is what keeps a refused switch unchecked when a stored
  // string still holds its letters.
  if (QCheckBox* box = BoxOf(dialog, id); box && box->isEnabled()) box->setChecked(on);
}

// With nothing checked the unzip string is " -", which Valid accepts as a word without letters;
// zip adds its level even then, as in " -6".
std::string Compose(SwitchSet set, HWND dialog) {
  std::string text = " -";
  for (const SwitchBox& box : SwitchBoxes(set))
    if (Checked(dialog, box.id)) text += box.letters;
  if (set == SwitchSet::Zip)
    if (auto* level = qobject_cast<QSpinBox*>(WinWindowFromID(dialog, DID_ZIP_LEVEL)))
      if (level->value() >= 0 && level->value() <= 9) text += static_cast<char>('0' + level->value());
  return text;
}

bool Contains(std::string_view text, const char* letters) { return text.find(letters) != std::string_view::npos; }

// What a switch word may hold: the letters of the boxes that can be used (zip: and the level).
bool Allowed(SwitchSet set, char c) {
  if (set == SwitchSet::Zip && std::isdigit(static_cast<unsigned char>(c))) return true;
  for (const SwitchBox& box : SwitchBoxes(set))
    if (!box.refused && std::string_view(box.letters).find(c) != std::string_view::npos) return true;
  return false;
}

// Matches single characters, so one e already finds the "ee" row and the message names the switch
// as the table writes it.
const SwitchBox* RefusedBoxOf(SwitchSet set, char c) {
  for (const SwitchBox& box : SwitchBoxes(set))
    if (box.refused && std::string_view(box.letters).find(c) != std::string_view::npos) return &box;
  return nullptr;
}

// Walks the words between blanks and stops at the first fault. For zip "-jS" passes j, then fails
// at S with "-S: this system's zip has no such switch". An empty string or one of blanks alone is
// valid, and why may be null.
bool Valid(SwitchSet set, std::string_view switches, std::string* why) {
  auto fail = [&](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  std::size_t at = 0;
  while (at < switches.size()) {
    if (switches[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = switches.find(' ', at);
    if (end == std::string_view::npos) end = switches.size();
    const std::string_view word = switches.substr(at, end - at);
    at = end;
    // The word has at least one character, since blanks were skipped above, so word[0] can be
    // read.
    if (word[0] != '-') return fail("\"" + std::string(word) + "\" is not a switch");
    for (char c : word.substr(1)) {
      // Asked first, so the refused rows only serve to explain a letter that no usable box offers.
      if (Allowed(set, c)) continue;
      if (const SwitchBox* box = RefusedBoxOf(set, c)) return fail("-" + std::string(box->letters) + ": " + box->refused);
      return fail("-" + std::string(1, c) + " is not one of the switches offered");
    }
  }
  return true;
}

// Works on the whole text, not word by word, and leaves dashes, blanks and unknown letters for
// Valid to judge. "-jeeS" becomes "-jee" at the S row and "-j" at the ee row.
std::string Clean(SwitchSet set, std::string_view switches) {
  std::string text(switches);
  for (const SwitchBox& box : SwitchBoxes(set)) {
    if (!box.refused) continue;
    const std::string letters = box.letters;
    // A doubled switch goes as a whole first; what remains of it is its letter alone.
    for (std::size_t at; (at = text.find(letters)) != std::string::npos;) text.erase(at, letters.size());
    // Takes the odd one left over: "-eee" loses "ee" above and its last e here.
    if (letters.size() > 1) std::erase(text, letters[0]);
  }
  return text;
}

}  // namespace

// The tables have static storage, so the span stays good for as long as the program runs.
std::span<const SwitchBox> SwitchBoxes(SwitchSet set) {
  if (set == SwitchSet::Zip) return kZip;
  return kUnzip;
}

QWidget* CreateSwitchBoxes(SwitchSet set, QWidget* parent, const SwitchBoxLayout& layout) {
  auto* holder = new QWidget(parent);
  auto* grid = new QGridLayout(holder);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setColumnStretch(1, 1);
  // Counts grid rows, not boxes: headings take rows of their own, and the level and string lines
  // go below whatever was added.
  int row = 0;
  for (const SwitchBox& box : SwitchBoxes(set)) {
    // A heading goes in just before the row whose id opens its group, so these two rows must stay
    // first in their groups if the table is reordered.
    if (layout.groups && set == SwitchSet::Unzip && (box.id == kUnzipFreshen || box.id == kUnzipJunkPaths))
      grid->addWidget(new QLabel(box.id == kUnzipFreshen ? "Options:" : "Modifiers:", holder), row++, 0, 1, 2);
    auto* letters = new QLabel(QString::fromUtf8(box.letters), holder);
    auto* check = new QCheckBox(QString::fromUtf8(box.text), holder);
    // The id is the only link between this box and the code that later reads, checks or connects
    // it.
    WinSetWindowId(check, box.id);
    check->setAccessibleName(QString::fromUtf8(box.text));
    letters->setBuddy(check);
    // The box is still shown, but disabled with its reason as tooltip and description. Disabling
    // it also matters to Check, which skips such boxes.
    if (box.refused) {
      const QString why = QString::fromUtf8("Not available: ") + QString::fromUtf8(box.refused) + ".";
      check->setEnabled(false);
      check->setToolTip(why);
      check->setWhatsThis(why);
      check->setAccessibleDescription(why);
      letters->setEnabled(false);
    }
    grid->addWidget(letters, row, 0);
    grid->addWidget(check, row++, 1);
  }
  if (set == SwitchSet::Zip) {
    auto* levelLabel = new QLabel("Compression level:", holder);
    auto* level = new QSpinBox(holder);
    WinSetWindowId(level, DID_ZIP_LEVEL);
    level->setRange(0, 9);
    // The same level ApplyZipSwitches falls back to when a string has no digit.
    level->setValue(6);
    level->setAccessibleName("Compression level");
    levelLabel->setBuddy(level);
    auto* adjust = new QLabel("Adjust:", holder);
    auto* line = new QHBoxLayout;
    line->addWidget(levelLabel);
    line->addWidget(adjust);
    line->addWidget(level);
    line->addStretch(1);
    grid->addLayout(line, row++, 0, 1, 2);
  }
  auto* stringLabel = new QLabel(QString::fromUtf8(layout.stringLabel), holder);
  auto* field = new QLineEdit(holder);
  // ConnectSwitchBoxes writes the composed string to the control with this id, so both must choose
  // it by the set in the same way.
  WinSetWindowId(field, set == SwitchSet::Zip ? DID_ZIP_STRING : DID_UNZIP_STRING);
  field->setReadOnly(true);
  field->setMaxLength(kSwitchStringLimit);
  field->setAccessibleName(QString::fromUtf8(layout.stringLabel).remove(':'));
  stringLabel->setBuddy(field);
  // Its own line, so that the letters' column stays narrow.
  auto* line = new QHBoxLayout;
  line->addWidget(stringLabel);
  line->addWidget(field, 1);
  grid->addLayout(line, row, 0, 1, 2);
  return holder;
}

std::string ComposeZipSwitches(HWND dialog) { return Compose(SwitchSet::Zip, dialog); }
std::string ComposeUnzipSwitches(HWND dialog) { return Compose(SwitchSet::Unzip, dialog); }

// A null string counts as empty: the level goes to 6 and no box is checked. Only the first digit
// is read, so "-j9" sets 9 and "-19" sets 1.
void ApplyZipSwitches(HWND dialog, const char* switches) {
  const std::string_view text = switches ? switches : "";
  const std::size_t digit = text.find_first_of("0123456789");
  if (auto* level = qobject_cast<QSpinBox*>(WinWindowFromID(dialog, DID_ZIP_LEVEL))) {
    // The range comes first because a spin box clamps the value it is given to its current range.
    level->setRange(0, 9);
    level->setValue(digit == std::string_view::npos ? 6 : text[digit] - '0');
  }
  for (const SwitchBox& box : kZip)
    if (Contains(text, box.letters)) Check(dialog, box.id, true);
}

void ApplyUnzipSwitches(HWND dialog, const char* switches) {
  const std::string_view text = switches ? switches : "";
  for (const SwitchBox& box : kUnzip) {
    // Left for after the loop: "qq" contains "q" as well, so a plain search would check both quiet
    // boxes.
    if (box.id == kUnzipQuiet || box.id == kUnzipQuieter) continue;
    if (Contains(text, box.letters)) Check(dialog, box.id, true);
  }
  // The longer one is tried first. "-qq" checks Quieter alone, while "-q -q" has no adjoining pair
  // and checks Quiet.
  if (Contains(text, "qq"))
    Check(dialog, kUnzipQuieter, true);
  else if (Contains(text, "q"))
    Check(dialog, kUnzipQuiet, true);
}

void ApplySwitchExclusions(SwitchSet set, HWND dialog, USHORT clickedId) {
  // Unchecking a box sets off no rule, so Test stays checked when Move is taken back.
  if (!Checked(dialog, clickedId)) return;
  const std::span<const Exclusion> rules =
      set == SwitchSet::Zip ? std::span<const Exclusion>(kZipExclusions) : std::span<const Exclusion>(kUnzipExclusions);
  for (const Exclusion& rule : rules)
    if (rule.clicked == clickedId) Check(dialog, rule.other, rule.check);
}

void ConnectSwitchBoxes(SwitchSet set, HWND dialog, std::function<void(const std::string&)> changed) {
  // Held by value in each connection below, so the caller's function lives on after this call
  // returns. The dialog is kept as a bare handle and must outlast its controls.
  auto show = [set, dialog, changed] {
    const std::string text = Compose(set, dialog);
    WinSetDlgItemText(dialog, set == SwitchSet::Zip ? DID_ZIP_STRING : DID_UNZIP_STRING, text.c_str());
    if (changed) changed(text);
  };
  for (const SwitchBox& box : SwitchBoxes(set)) {
    QCheckBox* check = BoxOf(dialog, box.id);
    if (!check) continue;
    const USHORT id = box.id;
    // clicked comes from the user and not from setChecked, so boxes changed by the exclusions do
    // not come back in here. For the same reason, checking boxes from code does not refresh the
    // string field.
    QObject::connect(check, &QCheckBox::clicked, check, [set, dialog, id, show] {
      // Before show, or the string would still hold the letter of a box that is about to be
      // unchecked.
      ApplySwitchExclusions(set, dialog, id);
      show();
    });
  }
  if (set == SwitchSet::Zip)
    if (auto* level = qobject_cast<QSpinBox*>(WinWindowFromID(dialog, DID_ZIP_LEVEL)))
      QObject::connect(level, &QSpinBox::valueChanged, level, [show] { show(); });
}

std::string CleanZipSwitches(std::string_view switches) { return Clean(SwitchSet::Zip, switches); }
std::string CleanUnzipSwitches(std::string_view switches) { return Clean(SwitchSet::Unzip, switches); }

bool ValidZipSwitches(std::string_view switches, std::string* why) { return Valid(SwitchSet::Zip, switches, why); }
bool ValidUnzipSwitches(std::string_view switches, std::string* why) { return Valid(SwitchSet::Unzip, switches, why); }
