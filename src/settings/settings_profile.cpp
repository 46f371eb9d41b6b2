#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>

#include "core/app_records.h"  // AppGlobals
#include "platform/dos_copy.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/profile.h"
#include "settings/settings.h"

namespace {

constexpr const char* kApp = "Corvalin";

// One table drives both the load and the save, in the save order; the only key that is saved
// and not loaded is SaveExecute, which is always written as 0.
struct DataKey {
  const char* key;
  std::size_t offset;
  ULONG width;
  bool loaded;
};
#define FIELD(name) offsetof(Settings, name), sizeof(Settings::name)
const DataKey kDataKeys[] = {
    {"SaveConfig", FIELD(saveConfig), true},
    {"Window1View", FIELD(window1View), true},
    {"Window2View", FIELD(window2View), true},
    {"SelMode1", FIELD(selMode1), true},
    {"SelMode2", FIELD(selMode2), true},
    {"ZipDataView", FIELD(zipView), true},
    {"vSplitBar1", FIELD(splitBar1), true},
    {"vSplitBar2", FIELD(splitBar2), true},
    {"DetailTitles", FIELD(detailTitles), true},
    {"Win1BkgdColor", FIELD(window1Color), true},
    {"Win2BkgdColor", FIELD(window2Color), true},
    {"Sort", FIELD(sort), true},
    {"HorizWindows", FIELD(horizWindows), true},
    {"Case", FIELD(mixedCase), true},
    {"ForceDelete", FIELD(forceDelete), true},
    {"ConfirmDelete", FIELD(confirmDelete), true},
    {"ConfirmDirDelete", FIELD(confirmDirDelete), true},
    {"CopyOver", FIELD(copyOver), true},
    {"ExpandTree", FIELD(expandTree), true},
    {"ButtonBar", FIELD(buttonBar), true},
    {"StandardMenu", FIELD(standardMenu), true},
    {"DOS FS", FIELD(dosFullScreen), true},
    {"SaveExecute", FIELD(saveExecute), false},
    {"DragDefault", FIELD(dragDefault), true},
    {"Delay", FIELD(delay), true},
    {"ZipPosSize", FIELD(zipPlace), true},
};

struct StringKey {
  const char* key;
  std::size_t offset;
  ULONG width;
  const char* deflt;
};
constexpr const char* kDefaultFont = "10.System Porportional.Normal";
const StringKey kStringKeys[] = {
    {"Editor", FIELD(editor), "E.EXE"},
    {"EditSw", FIELD(editSw), ""},
    {"Viewer", FIELD(viewer), "E.EXE"},
    {"ViewSw", FIELD(viewSw), ""},
    {"Printer", FIELD(printer), "PRINT.COM"},
    {"PrintSw", FIELD(printSw), ""},
    {"Image", FIELD(image), ""},
    {"ImageSw", FIELD(imageSw), ""},
    {"ZipPath", FIELD(zipPath), ""},
    {"ZipSwitches", FIELD(zipSwitches), " -j6"},
    {"UnzipSwitches", FIELD(unzipSwitches), " -jo"},
    {"WindowFont", FIELD(windowFont), kDefaultFont},
    {"PanelFont", FIELD(panelFont), kDefaultFont},
};
#undef FIELD

std::mutex g_noteMutex;
SettingsLoadNote g_note;

void SetNote(SettingsLoadNote note) {
  std::lock_guard<std::mutex> guard(g_noteMutex);
  g_note = std::move(note);
}

char* At(Settings& s, std::size_t offset) { return reinterpret_cast<char*>(&s) + offset; }

std::string FilterKey(int i) { return "Filter" + std::to_string(i); }
std::string ExecKey(int i) { return "ExecList" + std::to_string(i); }

bool NativeOf(const std::string& path, std::string& native) {
  if (platform::IsNativeAbsolute(path)) {
    native = path;
    return true;
  }
  return platform::ToNativePath(path, native) == 0;
}

// Moves the damaged file to a name of its own beside it, never over an earlier one.
bool KeepAside(const std::string& native, std::string& suffix) {
  for (int n = 0; n < 1000; ++n) {
    suffix = n == 0 ? ".damaged" : ".damaged." + std::to_string(n);
    const int err = platform::RenameNoReplace(native, native + suffix);
    if (err == 0) return true;
    if (err != EEXIST) return false;
  }
  return false;
}

// The read steps; a null profile leaves the numbers alone and gives the texts their defaults.
void ReadRecord(HINI prf, Settings& s, AppGlobals& g) {
  for (const DataKey& k : kDataKeys) {
    if (!k.loaded) continue;
    ULONG size = 0;
    if (!prf || !PrfQueryProfileSize(prf, kApp, k.key, &size) || size != k.width) continue;
    char buffer[32];
    ULONG got = k.width;
    if (PrfQueryProfileData(prf, kApp, k.key, buffer, &got) && got == k.width) std::memcpy(At(s, k.offset), buffer, k.width);
  }
  for (const StringKey& k : kStringKeys) PrfQueryProfileString(prf, kApp, k.key, k.deflt, At(s, k.offset), k.width);
  for (int i = 0; i < 20; ++i) {
    PrfQueryProfileString(prf, kApp, FilterKey(i).c_str(), "", s.filterList[i], sizeof s.filterList[i]);
    std::memcpy(g.filterList[i], s.filterList[i], sizeof g.filterList[i]);
  }
  for (int i = 0; i < 20; ++i)
    PrfQueryProfileString(prf, kApp, ExecKey(i).c_str(), "", s.execList[i], sizeof s.execList[i]);
}

bool WriteText(HINI prf, const char* key, const char* field, std::size_t width) {
  std::string text(field, strnlen(field, width));
  if (text.size() == width) text.pop_back();  // the field's last byte is for the NUL
  return PrfWriteProfileString(prf, kApp, key, text.c_str()) != 0;
}

}  // namespace

std::string SettingsProfilePath(const AppGlobals& globals) {
  std::string path;
  if (platform::JoinPath(FieldText(globals.programDirectory), "CORVALIN.INI", path) != 0) path.clear();
  return path;
}

void ApplyDefaultSettings(Settings& s) {
  s.sort = SORT_NAME;
  s.window1View = s.window2View = CA_OWNERPAINTBACKGROUND | CV_FLOW | CV_TEXT;
  s.selMode1 = s.selMode2 = 1;
  s.zipView = CA_OWNERPAINTBACKGROUND | CA_DETAILSVIEWTITLES | CV_DETAIL;
  s.splitBar1 = s.splitBar2 = 128;
  s.detailTitles = CA_OWNERPAINTBACKGROUND | CA_DETAILSVIEWTITLES | CV_DETAIL;
  s.window1Color = RGBColor{128, 255, 255};
  s.window2Color = RGBColor{255, 255, 192};
  s.horizWindows = 0;
  s.mixedCase = 1;
  s.saveConfig = 0;
  s.forceDelete = 0;
  s.confirmDelete = 1;
  s.confirmDirDelete = 1;
  s.copyOver = 1;
  s.expandTree = 0;
  s.buttonBar = 1;
  s.standardMenu = 1;
  s.saveExecute = 0;
  s.dosFullScreen = 1;
  s.dragDefault = 1;
  s.delay = 5;
  s.zipPlace = ZipPlace{};
}

bool LoadSettings(Settings& s, AppGlobals& g) {
  SetNote({});
  std::string path = SettingsProfilePath(g), native;
  bool resolved = NativeOf(path, native);
  // Defaults first whether the file exists or not: a key that is missing or of another size
  // keeps its default instead of zero (no delete confirmation, no menu bar).
  ApplyDefaultSettings(s);
  HINI prf = resolved ? PrfOpenProfile(g.hab, native.c_str()) : nullptr;
  if (!prf) {
    // A profile that cannot be used must not leave the all-zero record behind.
    platform::ProfileOpenError why =
        resolved ? platform::LastProfileOpenError() : platform::ProfileOpenError::Unreadable;
    std::string suffix;
    const bool damaged = why == platform::ProfileOpenError::Damaged;
    const bool kept = damaged && KeepAside(native, suffix);
    // One line that cannot be read costs only its own key: the others are read from the damaged
    // file (kept aside or where it is) before anything else happens.
    ULONG lost = 0;
    HINI salvage = damaged ? platform::OpenProfileKeepingWhatReads((native + suffix).c_str(), lost) : nullptr;
    ReadRecord(salvage, s, g);
    if (salvage) PrfCloseProfile(salvage);
    if (kept) {
      SetNote({SettingsLoadNote::DamagedKeptAside, path + suffix, lost});
      prf = PrfOpenProfile(g.hab, native.c_str());
    } else {
      SetNote({damaged ? SettingsLoadNote::DamagedNotKept : SettingsLoadNote::Unreadable, {}, lost});
    }
    if (!prf) return false;
    // The fresh profile is made now; the settings read stay for the save at the end.
    PrfCloseProfile(prf);
    return true;
  }
  ReadRecord(prf, s, g);
  PrfCloseProfile(prf);  // creates the file when it was missing
  if (s.window1View == 0 && s.window2View == 0) ApplyDefaultSettings(s);
  return true;
}

bool SaveSettings(Settings& s, const AppGlobals& g) {
  std::string native;
  if (!NativeOf(SettingsProfilePath(g), native)) return false;
  // The record already holds the defaults from the load; applying them again here would only
  // throw away what the user changed since.
  HINI prf = PrfOpenProfile(g.hab, native.c_str());
  if (!prf) return false;
  bool ok = true;
  for (const DataKey& k : kDataKeys) {
    char zero[sizeof(ULONG)] = {};
    const void* bytes = k.loaded ? static_cast<const void*>(At(s, k.offset)) : zero;
    ok = PrfWriteProfileData(prf, kApp, k.key, bytes, k.width) && ok;
  }
  for (const StringKey& k : kStringKeys) ok = WriteText(prf, k.key, At(s, k.offset), k.width) && ok;
  for (int i = 0; i < 20; ++i) ok = WriteText(prf, ExecKey(i).c_str(), s.execList[i], sizeof s.execList[i]) && ok;
  return PrfCloseProfile(prf) && ok;
}

bool StoreFilterList(Settings& s, const AppGlobals& g) {
  std::memcpy(s.filterList, g.filterList, sizeof s.filterList);
  std::string native;
  if (!NativeOf(SettingsProfilePath(g), native)) return false;
  HINI prf = PrfOpenProfile(g.hab, native.c_str());
  if (!prf) return false;
  bool ok = true;
  for (int i = 0; i < 20; ++i) ok = WriteText(prf, FilterKey(i).c_str(), s.filterList[i], sizeof s.filterList[i]) && ok;
  ok = PrfWriteProfileData(prf, kApp, "Sort", &s.sort, sizeof s.sort) && ok;
  return PrfCloseProfile(prf) && ok;
}

SettingsLoadNote LastSettingsLoadNote() {
  std::lock_guard<std::mutex> guard(g_noteMutex);
  return g_note;
}
