#pragma once
// The zip viewer's archive actions: Add (Create), Delete, Extract, WorkDir, Browse and Edit, each
// with its dialog and its job. From a dialog's opening to its job's end the action holds the
// viewer (HoldViewer); an edit gives the viewer back once its member is unpacked, and waits for
// its editor on its own worker with its own state, so that two members can be edited at once.
#include <cstdint>
#include <string>

#include "platform/os2types.h"

struct ZipViewData;

// Registers the actions with the viewer; once at start-up.
void InstallViewerActions();

// A change made in the editor is packed only once the editor has ended; the desktop's opener
// (E.EXE without $VISUAL or $EDITOR) returns at once, so the user confirms instead.
bool EditorCannotWait();
