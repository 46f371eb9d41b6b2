// The checks of zip's and unzip's switch strings over any text: cleaning a stored string takes
// out every refused switch and nothing else, and twice is once; a string the check lets through
// is all switches the archiver knows, one word at a time, none of them refused; and whatever a
// string checks in the boxes composes to a string the check lets through, which applied again
// composes the same.
#include <QCheckBox>
#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/session.h"
#include "zip/switch_boxes.h"

namespace {

QWidget* g_zip = nullptr;
QWidget* g_unzip = nullptr;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool Subsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (char c : part) {
    at = whole.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

void CheckSet(SwitchSet set, std::string_view text) {
  const bool zip = set == SwitchSet::Zip;
  auto clean = [zip](std::string_view s) { return zip ? CleanZipSwitches(s) : CleanUnzipSwitches(s); };
  auto valid = [zip](std::string_view s, std::string* why) {
    return zip ? ValidZipSwitches(s, why) : ValidUnzipSwitches(s, why);
  };

  const std::string cleaned = clean(text);
  Check(clean(cleaned) == cleaned && Subsequence(cleaned, text));
  for (const SwitchBox& box : SwitchBoxes(set))
    if (box.refused) Check(cleaned.find(box.letters) == std::string::npos);
  // What went was refused: the text less the refused letters is the cleaned text less them.
  std::string rest, cleanedRest;
  auto refusedLetter = [set](char c) {
    for (const SwitchBox& box : SwitchBoxes(set))
      if (box.refused && std::string_view(box.letters).find(c) != std::string_view::npos) return true;
    return false;
  };
  for (char c : text)
    if (!refusedLetter(c)) rest += c;
  for (char c : cleaned)
    if (!refusedLetter(c)) cleanedRest += c;
  Check(rest == cleanedRest);

  std::string why;
  if (!valid(text, &why)) {
    Check(!why.empty());
    return;
  }
  Check(cleaned == text);
  for (const std::string& word : platform::SplitArguments(std::string(text)))
    Check(word[0] == '-' && valid(word, nullptr));
}

void Uncheck(SwitchSet set, QWidget* boxes) {
  for (const SwitchBox& box : SwitchBoxes(set))
    if (auto* check = qobject_cast<QCheckBox*>(WinWindowFromID(boxes, box.id))) check->setChecked(false);
}

void CheckBoxes(SwitchSet set, QWidget* boxes, const std::string& text) {
  const bool zip = set == SwitchSet::Zip;
  Uncheck(set, boxes);
  zip ? ApplyZipSwitches(boxes, text.c_str()) : ApplyUnzipSwitches(boxes, text.c_str());
  const std::string composed = zip ? ComposeZipSwitches(boxes) : ComposeUnzipSwitches(boxes);
  std::string why;
  Check(zip ? ValidZipSwitches(composed, &why) : ValidUnzipSwitches(composed, &why));
  Check(composed.size() <= std::size_t(kSwitchStringLimit));
  Uncheck(set, boxes);
  zip ? ApplyZipSwitches(boxes, composed.c_str()) : ApplyUnzipSwitches(boxes, composed.c_str());
  Check((zip ? ComposeZipSwitches(boxes) : ComposeUnzipSwitches(boxes)) == composed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::StartOffscreenApplication(argc, argv);
  static QWidget parent;
  g_zip = CreateSwitchBoxes(SwitchSet::Zip, &parent);
  g_unzip = CreateSwitchBoxes(SwitchSet::Unzip, &parent);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckSet(SwitchSet::Zip, text);
  CheckSet(SwitchSet::Unzip, text);
  if (text.find('\0') == std::string::npos) {
    CheckBoxes(SwitchSet::Zip, g_zip, text);
    CheckBoxes(SwitchSet::Unzip, g_unzip, text);
  }
  return 0;
}
