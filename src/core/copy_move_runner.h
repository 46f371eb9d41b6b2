#pragma once
// Copy and move: files, links as links, and (with expandDirectories) whole trees, the target
// directories first, then the files; a move renames the whole branch where it can.
#include "core/file_job.h"

struct CopyMoveOptions : JobKindOptions {
  bool replaceExisting = false;    // an existing target is replaced without asking
  bool durable = false;            // every copy is on the disk before the call returns
  bool expandDirectories = false;  // a directory item stands for its whole tree
  // Move: a rename that never replaces; copy and removal only across file systems, an existing
  // target by the replace rule; a file counts as moved only once its name is gone.
  bool renameMoves = false;
};

JobSummary RunCopyMove(const FileJob& job, FileJobObserver& observer, JobControl& control);

// A move that could not rename: copies source to target durably, then removes the source for
// good (its read-only bit taken off first, and given back when it stays). removalFailed: the copy
// is complete and only the removal failed; its code is answered.
APIRET CopyThenRemove(const char* source, const char* target, ULONG option, bool& removalFailed);
