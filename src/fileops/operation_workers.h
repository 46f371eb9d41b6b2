#pragma once
// The copy, move and delete workers: one thread per operation, one file at a time, with the
// progress line, the error dialogs 1970 and 1990, the pause strip 13400 and the completion step.
#include "platform/os2types.h"
#include "platform/pm.h"

struct OperationState;
struct FileWindowData;

// Thread bodies; each frees the state at its end.
void CopyWorker(OperationState* state);
void MoveWorker(OperationState* state);
void DeleteWorker(OperationState* state);

// The progress line after each processed file ("Copying    2 of    5 selected file(s)").
void ReportProgress(OperationState* state, USHORT done);
// The completion step shared with the zip and unzip workers: pause strip gone, windows re-read,
// the summary reported, the window idle again.
void FinishOperation(OperationState* state, USHORT done);

// The cause shown after "Cause:" for a failed copy (OP_COPY), move (OP_MOVE) or delete
// (OP_DELETE); `exists` is whether the target exists (copy, move) or the file is read-only
// (delete). Leaves `text` alone where the table says so.
void CauseText(USHORT operation, APIRET rc, bool exists, char* text, ULONG size);

// Loads the pause strip 13400 as a child of the source file window and keeps it as the window's
// pause window.
HWND LoadPauseStrip(OperationState* state);
// Esc in a file window that runs an operation: pause request set, Abort made the default and
// focused.
void PauseOperation(FileWindowData* window);

// The second half of a move that could not rename: copies source to target (synced before the
// source goes) and removes the source for good. deleteFailed: the copy is complete and only
// the source's removal failed; its code is answered.
APIRET CopyThenRemove(const char* source, const char* target, ULONG option, bool& deleteFailed);
