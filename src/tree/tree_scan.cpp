#include "tree/tree_scan.h"

bool LoadDriveTree(FileWindowData*, bool) { return false; }
void ScanDrive(FileWindowData*, bool) {}
TreeRecord* InsertTreeRecord(FileWindowData*, TreeRecord*, const char*, const char*) { return nullptr; }
void MirrorTree(USHORT) {}
TreeRecord* FindTreeRecord(const TreeRecord*, const char*) { return nullptr; }
TreeRecord* FindTreeRecord(USHORT, const char*) { return nullptr; }
bool StartRescanThread(FileWindowData*) { return false; }
void SelectTreeRecord(FileWindowData*, TreeRecord*) {}
TreeModel* AttachTreeModel(FileWindowData*) { return nullptr; }
void FormatDirectoryCount(ULONG, char* text) { text[0] = 0; }
