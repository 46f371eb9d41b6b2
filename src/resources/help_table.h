#pragma once
// The help table 14100: which help panel belongs to which window and focus id, and the string
// resources the help window needs.
#include <span>

#include "platform/help_manager.h"
#include "platform/os2types.h"

constexpr USHORT HELP_TABLE_ID = 14100;
constexpr ULONG IDS_HELP_TITLE = 25;     // "Corvalin/2 Help"
constexpr ULONG IDS_HELP_LIBRARY = 4003; // "CORVALIN.HLP"

// The help table by resource id; nullptr for any id but 14100.
const HELPTABLE* LoadHelpTableResource(USHORT id);
// Panels the program shows by number, outside the help table.
std::span<const USHORT> DirectHelpPanels();
// Every panel the library must hold: the table's and the direct ones, ascending, each once.
std::vector<USHORT> RequiredHelpPanels();
