/*
 * Maps the control ids of the notebook pages to members of a Settings record, through member
 * pointers for the check boxes and byte offsets for the text fields. The functions work on the
 * record the caller passes in and leave saving it to others. The one state kept here is the zip
 * viewer hook, which has to be set before ReapplyZipViewerDetail can have an effect.
 */
#include "settings/notebook_settings.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/environment.h"
#include "platform/fixed_text.h"
#include "platform/session.h"

namespace {

// 6206 is listed for its place on the page, but its field holds view flags instead of 0 or 1, so
// SetupChecked and StoreSetupCheck treat it before they search the table.
constexpr SetupOption kSetupOptions[] = {
    {6202, &Settings::buttonBar},      {6204, &Settings::standardMenu},     {6206, &Settings::detailTitles},
    {6208, &Settings::mixedCase},      {6210, &Settings::expandTree},       {6212, &Settings::forceDelete},
    {6214, &Settings::confirmDelete},  {6216, &Settings::confirmDirDelete}, {6218, &Settings::copyOver},
    {6220, &Settings::dragDefault},    {6222, &Settings::dosFullScreen},    {6224, &Settings::saveConfig}};

// The two values differ only in bit 0x8000. Storing one replaces the whole field, not just that
// bit.
constexpr ULONG kDetailWithTitles = 0x108008, kDetailWithoutTitles = 0x100008;

// Offset and width are taken from the member itself and follow a change of its size. The member
// must be a char array, since sizeof a pointer would give the wrong width.
#define FIELD(id, kind, member) {id, PathKind::kind, offsetof(Settings, member), sizeof(Settings::member)}
constexpr PathField kPathFields[] = {
    FIELD(6302, Program, editor),   FIELD(6304, Switches, editSw),  FIELD(6306, Program, viewer),
    FIELD(6308, Switches, viewSw),  FIELD(6310, Program, printer),  FIELD(6312, Switches, printSw),
    FIELD(6314, Directory, zipPath), FIELD(6316, Program, image),   FIELD(6330, Switches, imageSw)};
#undef FIELD

DetailTitlesHook g_zipViewerDetail = nullptr;

}  // namespace

std::span<const SetupOption> SetupOptions() { return kSetupOptions; }

// Only the exact value 1 counts as checked, so a stored 2 shows as unchecked. An unknown id also
// gives false.
bool SetupChecked(const Settings& settings, USHORT id) {
  if (id == 6206) return (settings.detailTitles & CA_DETAILSVIEWTITLES) != 0;
  for (const SetupOption& option : kSetupOptions)
    if (option.id == id) return settings.*option.field == 1;
  return false;
}

bool StoreSetupCheck(Settings& settings, USHORT id, bool checked) {
  if (id == 6206) {
    settings.detailTitles = checked ? kDetailWithTitles : kDetailWithoutTitles;
    return true;
  }
  for (const SetupOption& option : kSetupOptions) {
    if (option.id != id) continue;
    settings.*option.field = checked ? 1 : 0;
    return true;
  }
  return false;
}

// Clamped while still signed: -1 becomes 0, where a direct cast would give a huge number.
ULONG DelayFromSlider(int position) { return static_cast<ULONG>(std::clamp(position, 0, 9)); }

std::span<const PathField> PathFields() { return kPathFields; }

const PathField* FindPathField(USHORT id) {
  for (const PathField& field : kPathFields)
    if (field.id == id) return &field;
  return nullptr;
}

// The view points into the record and changes with it. strnlen stops at the field's width, even if
// no NUL is there.
std::string_view PathFieldText(const Settings& settings, const PathField& field) {
  const char* text = reinterpret_cast<const char*>(&settings) + field.offset;
  return std::string_view(text, strnlen(text, field.width));
}

// One byte stays reserved for the NUL, and the rest of the field is zeroed so that nothing of a
// longer earlier text remains. An unknown id answers an empty string, just as storing an empty
// text does.
std::string StorePathField(Settings& settings, USHORT id, std::string_view text) {
  const PathField* field = FindPathField(id);
  if (!field) return {};
  const std::string_view kept = CutOnCharacter(text, field->width - 1);
  char* target = reinterpret_cast<char*>(&settings) + field->offset;
  std::memcpy(target, kept.data(), kept.size());
  std::memset(target + kept.size(), 0, field->width - kept.size());
  return std::string(kept);
}

bool PathFieldFound(const PathField& field, std::string_view text) {
  if (text.empty() || field.kind == PathKind::Switches) return true;
  const std::string path(text);
  if (field.kind == PathKind::Directory) return platform::IsDirectory(path.c_str());
  return !platform::ResolveProgram(path).empty();
}

// The position counts only for Track and Position: from value 100, position 300 gives 255 and
// changed. A line step at its limit keeps the value and reports no change, and page steps and End
// do nothing.
ColourStep ScrollColour(ULONG value, ColourScroll scroll, int position) {
  const ULONG at = static_cast<ULONG>(std::clamp(position, 0, 255));
  switch (scroll) {
    case ColourScroll::LineLeft: return {value > 0 ? value - 1 : 0, value > 0};
    case ColourScroll::LineRight: return {value < 255 ? value + 1 : 255, value < 255};
    case ColourScroll::Track:
    case ColourScroll::Position: return {at, at != value};
    case ColourScroll::PageLeft:
    case ColourScroll::PageRight:
    case ColourScroll::End: break;
  }
  return {value, false};
}

void SetZipViewerDetailHook(DetailTitlesHook hook) { g_zipViewerDetail = hook; }

// The hook gets the whole flag word, so a click on 6206 has to be stored before this call.
bool ReapplyZipViewerDetail(const Settings& settings) {
  if (!g_zipViewerDetail || !(settings.zipView & CV_DETAIL)) return false;
  g_zipViewerDetail(settings.detailTitles);
  return true;
}
