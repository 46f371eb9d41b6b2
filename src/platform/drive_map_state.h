#pragma once
// The layer's own current drive and per-drive current directories, shared by the path
// translation and the directory services. The program's working directory is never changed.
#include <string>
#include <string_view>

#include "platform/os2types.h"

namespace platform {

int CurrentDrive();  // 1 = A:
void SetCurrentDrive(int drive);
// "DIR\SUB" below the drive's root, "" at the root.
std::string CurrentDirOf(int drive);
void SetCurrentDirOf(int drive, std::string dir);

// Splits a drive-form path into its drive and the normalised rest below the root ("DIR\F",
// "" for the root), resolving relative forms against the current drive and directories.
APIRET ResolveDrivePath(std::string_view path, int& drive, std::string& rest);
// Native path of a resolved path.
std::string NativeOf(int drive, std::string_view rest);
// Lexically normalised native absolute path: no "//", ".", or "..".
std::string NormaliseNative(std::string_view native);

}  // namespace platform
