#include "tree/tree_state.h"

#include <memory>

#include "core/app_records.h"

const TreeState& TreeStateOf(const FileWindowData& window) {
  if (WindowPart* part = window.treePart.Get()) return static_cast<const TreeState&>(*part);
  auto state = std::make_unique<TreeState>();
  // The program's two windows own the two tree containers; a window's tree model tells again
  // when it is attached to its view.
  if (&window == g_fileWindow1) state->treeContainerId = 1310, state->treeCountId = 1331;
  if (&window == g_fileWindow2) state->treeContainerId = 1320, state->treeCountId = 1332;
  return static_cast<const TreeState&>(*window.treePart.Fill(std::move(state)));
}

TreeState& TreeStateOf(FileWindowData& window) {
  return const_cast<TreeState&>(TreeStateOf(static_cast<const FileWindowData&>(window)));
}
