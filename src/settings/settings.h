#pragma once
// The settings profile (CORVALIN.INI in the program directory) and the window layout.
#include <string>

#include "core/settings_record.h"

struct AppGlobals;

// Sets every numeric field to its default; texts, lists and histories keep their contents.
void ApplyDefaultSettings(Settings& settings);
// Fills the record from the profile and the filter list of globals from it. Answers false when
// the profile cannot be read; the record then holds the defaults.
bool LoadSettings(Settings& settings, AppGlobals& globals);
// Writes the record (all but the filter keys) to the profile of g_globals' program directory.
bool SaveSettings();
bool SaveSettings(Settings& settings, const AppGlobals& globals);
// The filter dialog's store: the 20 patterns of globals into the record, then the 20 filter
// keys and Sort into the profile.
bool StoreFilterList(Settings& settings, const AppGlobals& globals);
// The profile's name: the program directory and "CORVALIN.INI".
std::string SettingsProfilePath(const AppGlobals& globals);

// What start-up tells the user about the profile it found.
struct SettingsLoadNote {
  enum Kind {
    None,
    DamagedKeptAside,  // the damaged file was renamed to keptName; a fresh profile was made
    DamagedNotKept,    // damaged and could not be renamed: left as it is, nothing is saved over it
    Unreadable,        // could not be read: left as it is, nothing is saved over it
  };
  Kind kind = None;
  std::string keptName;  // the kept file, in the same form as the profile's name
  ULONG lostKeys = 0;    // damaged: the lines that could not be read (the other keys were kept)
};
SettingsLoadNote LastSettingsLoadNote();

// The pane places in the user profile under the application name of globals.windowNames, with
// the windows of g_windows. RestoreWindowLayout answers whether the status panel was restored.
bool StoreWindowLayout(Settings& settings, AppGlobals& globals);
bool RestoreWindowLayout(Settings& settings, AppGlobals& globals);
// The same with the windows given.
struct AppWindows;
bool StoreWindowLayout(Settings& settings, AppGlobals& globals, const AppWindows& windows);
bool RestoreWindowLayout(Settings& settings, AppGlobals& globals, const AppWindows& windows);
// Removes the application "Corvalin" with all its keys from the user profile.
bool DeleteLayoutEntries();
