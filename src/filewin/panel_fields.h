#pragma once
// The status panel's file fields as the file windows write them: the selected bytes and the
// cursored file's name, size, date, time and attributes.
#include "core/window_ids.h"
#include "platform/os2types.h"

// A field of the status panel; nothing while there is no panel.
void SetPanelField(USHORT id, const char* text);
// The selected bytes and the cursored file's fields blanked: no file to describe.
void ClearFileFields();
// The texts of a selection count: "%4d files selected.".
void SelectedCountText(ULONG count, char* text, int size);
// Writes the status panel's file fields to the message log when they changed.
void LogFileWindowFields();
