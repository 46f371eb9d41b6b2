#pragma once
// Drag and drop on the file windows and the tree: the selected files of a file window are
// dragged (to the other window, a directory of the tree or another program), and both file
// windows and the tree take files dropped from this program or another one.
#include <string>

#include "dragdrop/drag_data.h"
#include "platform/os2types.h"

struct FileWindowData;

// Attaches the drag source and the drop targets to the views of both file windows and their
// tree containers, as far as they exist; calling it again attaches only what is new. GUI thread.
void AttachDragAndDrop();

// The drop of an offer on a place that answered Drop: the files are copied or moved (OP_COPY,
// OP_MOVE) into directory as an operation of the window that carries it (the source window when
// the files come from one of ours, else target, the window dropped on or whose tree it was).
// Answers whether the worker runs. GUI thread.
bool AcceptDrop(const DragOffer& offer, FileWindowData* target, const std::string& directory, USHORT operation);

// The window that a drop of the offer onto target's list or tree would run on.
FileWindowData* DropOperationWindow(const DragOffer& offer, FileWindowData* target);
