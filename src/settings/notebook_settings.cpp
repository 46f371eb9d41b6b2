/*
 * Turns input from the notebook's pages into values of a Settings record and reads them back for
 * display. Two constant tables tie control ids to record fields, by member pointer for check boxes
 * and by byte offset for texts. The caller passes the record in each time; the only state kept
 * here is the zip viewer's hook, and until it is set ReapplyZipViewerDetail does nothing and
 * answers false.
 */
#include "settings/notebook_settings.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/environment.h"
#include "platform/fixed_text.h"
#include "platform/session.h"

namespace {

// DID_SETUP_DETAIL_TITLES has a row, but its field holds view bits rather than 0 or 1, so
// SetupChecked and StoreSetupCheck deal with it before their loops.
constexpr SetupOption kSetupOptions[] = {{DID_SETUP_BUTTON_BAR, &Settings::buttonBar},
                                         {DID_SETUP_STANDARD_MENU, &Settings::standardMenu},
                                         {DID_SETUP_DETAIL_TITLES, &Settings::detailTitles},
                                         {DID_SETUP_MIXED_CASE, &Settings::mixedCase},
                                         {DID_SETUP_EXPAND_TREE, &Settings::expandTree},
                                         {DID_SETUP_FORCE_DELETE, &Settings::forceDelete},
                                         {DID_SETUP_CONFIRM_DELETE, &Settings::confirmDelete},
                                         {DID_SETUP_CONFIRM_DIR_DELETE, &Settings::confirmDirDelete},
                                         {DID_SETUP_COPY_OVER, &Settings::copyOver},
                                         {DID_SETUP_DRAG_MOVE, &Settings::dragDefault},
                                         {DID_SETUP_DOS_FULL_SCREEN, &Settings::dosFullScreen},
                                         {DID_SETUP_SAVE_CONFIG, &Settings::saveConfig}};

// The two values differ only in bit 0x8000, yet storing either one replaces the whole field.
constexpr ULONG kDetailWithTitles = 0x108008, kDetailWithoutTitles = 0x100008;

// The width comes from sizeof, so a member listed here must be a char array inside the record, not
// a pointer.
#define FIELD(id, kind, member) {id, PathKind::kind, offsetof(Settings, member), sizeof(Settings::member)}
constexpr PathField kPathFields[] = {
    FIELD(DID_PATH_EDITOR, Program, editor),          FIELD(DID_PATH_EDITOR_SWITCHES, Switches, editSw),
    FIELD(DID_PATH_VIEWER, Program, viewer),          FIELD(DID_PATH_VIEWER_SWITCHES, Switches, viewSw),
    FIELD(DID_PATH_PRINTER, Program, printer),        FIELD(DID_PATH_PRINTER_SWITCHES, Switches, printSw),
    FIELD(DID_PATH_ZIP, Directory, zipPath),          FIELD(DID_PATH_IMAGE, Program, image),
    FIELD(DID_PATH_IMAGE_SWITCHES, Switches, imageSw)};
#undef FIELD

DetailTitlesHook g_zipViewerDetail = nullptr;

}  // namespace

std::span<const SetupOption> SetupOptions() { return kSetupOptions; }

bool SetupChecked(const Settings& settings, USHORT id) {
  if (id == DID_SETUP_DETAIL_TITLES) return (settings.detailTitles & CA_DETAILSVIEWTITLES) != 0;
  // Only a stored 1 shows as checked; a 2 would show as unchecked, just like 0.
  for (const SetupOption& option : kSetupOptions)
    if (option.id == id) return settings.*option.field == 1;
  return false;
}

bool StoreSetupCheck(Settings& settings, USHORT id, bool checked) {
  if (id == DID_SETUP_DETAIL_TITLES) {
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

// The clamp comes before the cast, so -1 gives 0 instead of a huge unsigned number, and 12 gives
// 9.
ULONG DelayFromSlider(int position) { return static_cast<ULONG>(std::clamp(position, 0, 9)); }

std::span<const PathField> PathFields() { return kPathFields; }

const PathField* FindPathField(USHORT id) {
  for (const PathField& field : kPathFields)
    if (field.id == id) return &field;
  return nullptr;
}

std::string_view PathFieldText(const Settings& settings, const PathField& field) {
  const char* text = reinterpret_cast<const char*>(&settings) + field.offset;
  // The width bounds the scan, so a field without a NUL is still read within its limits. The view
  // points into the record and must not outlive it.
  return std::string_view(text, strnlen(text, field.width));
}

std::string StorePathField(Settings& settings, USHORT id, std::string_view text) {
  const PathField* field = FindPathField(id);
  if (!field) return {};
  // One byte is held back for the NUL: a field of 64 bytes keeps at most 63.
  const std::string_view kept = CutOnCharacter(text, field->width - 1);
  char* target = reinterpret_cast<char*>(&settings) + field->offset;
  std::memcpy(target, kept.data(), kept.size());
  // Clears at least one byte, which ends the text, and wipes what is left of a longer earlier one.
  std::memset(target + kept.size(), 0, field->width - kept.size());
  return std::string(kept);
}

bool PathFieldFound(const PathField& field, std::string_view text) {
  if (text.empty() || field.kind == PathKind::Switches) return true;
  const std::string path(text);
  if (field.kind == PathKind::Directory) return platform::IsDirectory(path.c_str());
  return !platform::ResolveProgram(path).empty();
}

ColourStep ScrollColour(ULONG value, ColourScroll scroll, int position) {
  // Track and Position take the clamped place: with value 255, position 300 becomes 255 and
  // reports no change.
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

bool ReapplyZipViewerDetail(const Settings& settings) {
  if (!g_zipViewerDetail || !(settings.zipView & CV_DETAIL)) return false;
  g_zipViewerDetail(settings.detailTitles);
  return true;
}
