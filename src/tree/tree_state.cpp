#include "tree/tree_state.h"

#include <memory>

#include "core/app_records.h"
#include "core/window_ids.h"

const TreeState& TreeStateOf(const FileWindowData& window) {
  if (WindowPart* part = window.treePart.Get()) return static_cast<const TreeState&>(*part);
  auto state = std::make_unique<TreeState>();
  // The program's two windows own the two tree containers; a window's tree model tells again
  // when it is attached to its view.
  if (&window == g_fileWindow1) state->treeContainerId = ID_TREE_CONTAINER1, state->treeCountId = ID_TREE_COUNT1;
  if (&window == g_fileWindow2) state->treeContainerId = ID_TREE_CONTAINER2, state->treeCountId = ID_TREE_COUNT2;
  return static_cast<const TreeState&>(*window.treePart.Fill(std::move(state)));
}

TreeState& TreeStateOf(FileWindowData& window) {
  return const_cast<TreeState&>(TreeStateOf(static_cast<const FileWindowData&>(window)));
}
