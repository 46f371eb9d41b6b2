#pragma once
// The frame's menu bar (resource 10000) with its run-time states, and the accelerator table
// registered on the frame. Every item and key sends its command to the client's dispatcher.
#include <span>
#include <string>

#include "core/menu_items.h"
#include "platform/os2types.h"
#include "platform/pm.h"
#include "resources/menus.h"

struct FileWindowData;

// Builds the menu bar from the resource, for the frame to take (leaving compact mode).
HWND BuildMenuBar(HWND frame);
// Builds the menu bar and gives it to the frame; answers the menu bar.
HWND LoadMenuBar(HWND frame);


// The menu bar's states and texts for the active file window, before a pull-down opens.
void InitMenu(HWND menu, const FileWindowData& window);
void InitMenu(const FileWindowData& window);

// Registers each key of the accelerator table once on the frame, letters in both cases.
void InstallAccelerators(HWND frame);
// A button mnemonic that is also an accelerator key would make the key ambiguous, and then
// neither fires: such buttons keep their underlined letter, and the key reaches the command
// through the accelerator alone.
void ReleaseMnemonicsTakenByAccelerators(HWND root);
