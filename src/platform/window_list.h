#pragma once
// The program's own window list: titles of its windows and sessions.
#include <string>
#include <vector>

#include "platform/os2types.h"

using HSWITCH = ULONG;
constexpr ULONG SWL_VISIBLE = 4;
constexpr ULONG SWL_JUMPABLE = 2;

struct SWCNTRL {
  std::string title;
  ULONG visibility;
  ULONG jumpable;
  ULONG processId;
};

HSWITCH WinAddSwitchEntry(const SWCNTRL& entry);
ULONG WinRemoveSwitchEntry(HSWITCH handle);
std::vector<std::string> WindowListTitles();
// Blocks until no entry has exactly this title (case-sensitive); woken by each removal.
void WaitForTitleGone(const std::string& title);
