#pragma once
// What the tree's lower units (the drives, the scan, the drive and tree-enter workers) reach
// above them through: the pane's showing of a window's tree, the drive worker, the tree cache.
// The pane fills the table in at start-up (InstallTreeServices); an entry left empty does nothing.
struct FileWindowData;
struct TreeRecord;

struct TreeServices {
  // The drive list and the tree pane show the window's tree (ShowWindowTree).
  bool (*showWindowTree)(FileWindowData* window, bool readFiles) = nullptr;
  // The tree pane scrolls to the window's selected record.
  void (*scrollTreeToRecord)(FileWindowData* window) = nullptr;
  // A drive change of the window on its worker.
  bool (*startDriveThread)(FileWindowData* window) = nullptr;
  // The window's tree from the cache, or scanned when the cache does not fit.
  void (*loadTreeFromCache)(FileWindowData* window) = nullptr;
  // The tree under root into the cache.
  bool (*saveTreeCache)(FileWindowData* window, const TreeRecord* root) = nullptr;
};
void SetTreeServices(const TreeServices& services);
const TreeServices& CurrentTreeServices();
