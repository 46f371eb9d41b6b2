#pragma once
// The switch check boxes of ZIP.EXE and UNZIP.EXE, one box per switch (and for zip the
// compression level), as the Zip Options and Unzip Options dialogs and the settings notebook's
// Zip and Unzip pages show them; the switch string composed from them and applied to them.
// Every lookup is by control id within the widget given (a dialog or one notebook page), since
// 6218 names a box of more than one page. GUI thread.
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/os2types.h"
#include "platform/pm.h"

class QWidget;

enum class SwitchSet { Zip, Unzip };

struct SwitchBox {
  USHORT id;
  const char* letters;
  const char* text;
  const char* refused;  // why it cannot be used here (the box is disabled), or nullptr
};

constexpr USHORT DID_ZIP_LEVEL = 6626;
constexpr USHORT DID_ZIP_STRING = 6628;
constexpr USHORT DID_ZIP_OPTIONS_HELP = 6630;
constexpr USHORT DID_UNZIP_STRING = 6722;
constexpr USHORT DID_UNZIP_OPTIONS_HELP = 6724;
constexpr int kSwitchStringLimit = 39;  // a 40-byte field

// The boxes of a set in the order the string is composed.
std::span<const SwitchBox> SwitchBoxes(SwitchSet set);

struct SwitchBoxLayout {
  const char* stringLabel = "Options string:";  // label of the composed-string field
  bool groups = false;  // unzip: the labels "Options:" (f, u) and "Modifiers:" (the rest)
};
// Builds the boxes of the set (zip: with the level spin button) and the read-only field of the
// composed string into parent, and answers the widget that holds them (for the parent's layout).
QWidget* CreateSwitchBoxes(SwitchSet set, QWidget* parent, const SwitchBoxLayout& layout = {});

// Reads the boxes (and the level) within the widget. " -" and the letters, zip: and the digit.
std::string ComposeZipSwitches(HWND dialog);
std::string ComposeUnzipSwitches(HWND dialog);
// Checks the boxes whose letters occur in the string (never unchecks one); zip: the first digit
// is the level, 6 without one. A refused switch checks nothing.
void ApplyZipSwitches(HWND dialog, const char* switches);
void ApplyUnzipSwitches(HWND dialog, const char* switches);

// After a click on a box that is now checked (zip: also after the level changed): the boxes it
// excludes are unchecked, zip's Move checks Test.
void ApplySwitchExclusions(SwitchSet set, HWND dialog, USHORT clickedId);
// Every click (and zip's level): exclusions, the string composed and shown in the dialog's
// string field, then changed with the new string.
void ConnectSwitchBoxes(SwitchSet set, HWND dialog, std::function<void(const std::string&)> changed);

// A stored string without the switches that are refused here (a zip "ee" as a whole, the
// letters otherwise). Everything else stays as it was.
std::string CleanZipSwitches(std::string_view switches);
std::string CleanUnzipSwitches(std::string_view switches);
// Before a run: every word a '-' and switches of the boxes (zip: and digits), nothing refused.
// Answers false with why ("-S: ...") when the string cannot go to the archiver.
bool ValidZipSwitches(std::string_view switches, std::string* why);
bool ValidUnzipSwitches(std::string_view switches, std::string* why);
