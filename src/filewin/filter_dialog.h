#pragma once
// The File Filter and Sort Options dialog (2200): the name pattern both file windows list, with
// the history of patterns used, whether system and hidden files are included, and the sort order
// of both windows.
#include <string_view>

#include "platform/pm.h"

struct AppGlobals;

constexpr USHORT ID_FILTER_DIALOG = 2200;

// Opens the dialog unless it is open; refreshBoth re-reads both file windows after a new
// pattern. GUI thread.
HWND OpenFilterDialog(void (*refreshBoth)());

// The text of the pattern field as Set takes it: at most 39 bytes, cut between characters.
std::string_view FilterTextOf(std::string_view text);
// Whether a pattern can be used: it names files of the windows' own directories, so it holds no
// '\', '/' or ':'.
bool FilterPatternUsable(std::string_view pattern);
// Set's history rule: a pattern other than "*.*" that none of the 19 shown entries holds
// (case-sensitively) goes first and pushes the others down (the 20th goes); answers whether it
// went in.
bool AddToFilterHistory(AppGlobals& globals, std::string_view pattern);
