#pragma once
// The records a file operation runs on: the selected files of a window, chained through their
// own records, and the state of one running copy, move, delete (and later zip, unzip,
// attribute and date/time) operation.
#include <functional>
#include <memory>
#include <vector>

#include "core/archive_job.h"
#include "core/file_window_data.h"
#include "core/file_job.h"
#include "platform/os2types.h"
#include "platform/pm.h"

struct FileRecord;

struct OperationState {
  USHORT cb;
  HWND dialog;  // the dialog that set the operation up
  FileWindowData* sourceWindow;
  FileWindowData* otherWindow;
  char sourcePath[CCHMAXPATH];       // the file being processed
  char targetPath[CCHMAXPATH];       // its full target (move), or the archive (zip)
  char sourceDirectory[CCHMAXPATH];  // the source window's directory
  char target[CCHMAXPATH];           // the accepted target; for delete the other window's directory
  char changeDirectory[CCHMAXPATH];  // attribute and date/time workers
  char causeText[128];               // shown after "Cause:"
  char switchString[40];             // zip and unzip switches
  ArchiveWriteFormat archiveFormat;  // zip: what the new archive is written as
  HWND sourceDialog;                 // the source file window (owner of the pause strip)
  HWND targetDialog;                 // the other file window (unzip: the source window)
  HWND sourceContainer;
  ULONG sourceContainerId;  // 1410 or 1510
  ULONG total;              // files selected when the worker started
  LONG attributes[4];       // read-only, hidden, system, archive: 0, +bit or -bit
  LONG dateTime[6];         // month, day, year from 1900, hour, minute, second
  FileRecord* currentRecord;
  FileRecord* nextRecord;  // saved before the current record may be freed
  ULONG selectedCount;  // files selected when the dialog was last filled
  // The files a dialog was opened for, kept apart from the window's list, which the next rebuild
  // overwrites; when set, the operation runs on these and not on the selection at its start.
  std::vector<FileRecord*> chosen;
  TID workerThread;  // zip and unzip
  char terminationQueue[64];
  // Pause, continue and cancel of the running job; shared with its worker, which outlives the
  // state by the last steps of its run.
  std::shared_ptr<JobControl> control = std::make_shared<JobControl>();
  // Told once when the state is freed, on whichever thread frees it (the zip viewer's Add learns
  // that its zip has ended, or that it never ran).
  std::function<void(const OperationState&)> ended;
};

// A zero-filled state from the program's heap (nullptr when the heap is exhausted), and back.
OperationState* AllocOperationState();
void FreeOperationState(OperationState* state);

// Frees a state whose job never ran, taking it out of the window's slot first when the slot still
// holds it; its control is finished, which frees the window of the dialog that set it up.
void ReleaseOperationState(OperationState* state);

// The state stored in the main client's operation slot of a file window (slot 6 or 7).
OperationState* OperationOf(const FileWindowData* window);
void SetOperationOf(const FileWindowData* window, OperationState* state);

// The first fill's steps that the delete without a dialog shares: the other file window's
// directory proposed as the target, and the source window's directory and handles taken.
void ProposeOtherWindow(OperationState* state);
void TakeSourceWindow(OperationState* state);


// Takes the window's selection and keeps its records in the state as the files the operation runs
// on; answers the first (nullptr when none is selected).
FileRecord* ChooseSelection(OperationState* state);
