#pragma once
// Copy, move and delete of a window's selected files as file jobs: the one start of an operation
// on a window, and the window as the job's observer (the progress line, the error dialogs 1970
// and 1990, the pause strip 13400 and the completion step).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os2types.h"
#include "platform/pm.h"

struct OperationState;
struct FileWindowData;
struct FileRecord;

// Starts the operation (OP_COPY, OP_MOVE, OP_DELETE, OP_ZIP, OP_UNZIP) on the source window's selected files:
// the state (a dialog's, which already holds the window's slot, or a new one), the selection
// list, the operation code, the Close item, the pause strip with more than one file, and the
// worker. target: the accepted copy or move target (nullptr: the state's, or the other window's
// directory; zip: the archive in the state's targetPath, unzip: the directory in its target,
// both with its switch string). The options come from CopyOver and the force-delete flag.
// Answers whether the operation runs; otherwise the window is idle again and the state freed.
// GUI thread.
bool StartWindowOperation(FileWindowData* source, USHORT code, const char* target = nullptr,
                          OperationState* state = nullptr);

// The change the state's dialog collected (attribute_workers.h describes it) on the source
// window's selection. GUI thread.
bool StartAttributeChange(OperationState* state);
bool StartDateTimeChange(OperationState* state);

// A file handed over by path (a drop): record is the window's record of it, taken on the GUI
// thread when the window still shows the file (the busy mark keeps it from a re-read), else
// nullptr.
struct OperationFile {
  std::string path;  // drive form
  FileRecord* record = nullptr;
  std::uint64_t size = 0;
};
// The same operation (OP_COPY, OP_MOVE) on files given by path, on the window that carries it:
// its busy mark, the Close item, the pause strip, dialog 1970, the progress and the completion
// step as above. A move renames and never replaces by itself (CopyMoveOptions::renameMoves). GUI
// thread; answers whether it runs.
bool StartFilesOperation(FileWindowData* window, USHORT code, const char* target, const std::vector<OperationFile>& files);
// What did not go cleanly in an operation, told after its completion text.
struct OperationFailure {
  std::string text;
  bool warning = false;  // done all the same
};

// The completion step shared with the zip and unzip workers: pause strip gone, the windows that
// show a changed directory re-read (targets: where files appeared; sources: where they went),
// the summary reported (unless nothing was completed), then the failures, the window idle again.
// copied: the source records of a copy's files, when the copy made nothing else (the other
// window may then take them instead of a re-read).
void FinishOperation(OperationState* state, ULONG done, bool cancelled, const std::vector<std::string>& targets,
                     const std::vector<std::string>& sources, const std::vector<OperationFailure>& failures = {},
                     bool completed = true, const std::vector<const FileRecord*>* copied = nullptr);

// The cause shown after "Cause:" for a failed copy (OP_COPY), move (OP_MOVE) or delete
// (OP_DELETE); `exists` is whether the target exists (copy, move) or the file is read-only
// (delete). Leaves `text` alone where the table says so.
void CauseText(USHORT operation, APIRET rc, bool exists, char* text, ULONG size);
