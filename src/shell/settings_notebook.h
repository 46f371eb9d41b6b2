#pragma once
// The settings notebook, dialog 6000 "User Notebook": notebook 6001 with the Cover, About,
// Setup, Path, Fonts, Color, Zip and Unzip pages. Built on first use, then only hidden and shown;
// while it is open the main window's Close item stays disabled.
#include "platform/os2types.h"
#include "platform/pm.h"

// The page windows in page order (the fonts page has the id of its template).
constexpr USHORT ID_SETTINGS_NOTEBOOK = 6000, DID_NOTEBOOK_TABS = 6001, DID_NOTEBOOK_STATUS = 6002;
constexpr USHORT kNotebookPageIds[8] = {6100, 6120, 6200, 6300, 6400, 6500, 6600, 6700};

// The Settings command: builds the notebook the first time (box msg::MemoryError and no notebook
// when its state cannot be taken from the heap), shows it and focuses the cover page's button 6104.
HWND OpenSettingsNotebook();
// Close and the cover page's icon button: the file windows' colours into the settings,
// SaveSettings, hide, Close enabled again.
void CloseSettingsNotebook();
// Program end.
void DestroySettingsNotebook();
// The page window of a page id of kNotebookPageIds, once the notebook is built.
HWND NotebookPage(USHORT pageId);
// Turns the notebook to the page (as a click on its tab does).
void TurnNotebookPage(USHORT pageId);
