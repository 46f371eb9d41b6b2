#pragma once
// Window places kept in the user profile: position in the parent (lower-left origin), size and
// show state of one window under an application and key. Both calls run on the GUI thread;
// from another thread they are sent there.
#include "platform/os2types.h"
#include "platform/pm.h"

BOOL WinStoreWindowPos(const char* app, const char* key, HWND window);
// Answers FALSE when the key is missing or holds a value of another size.
BOOL WinRestoreWindowPos(const char* app, const char* key, HWND window);

namespace platform {

// The stored value, little-endian, packed.
#pragma pack(push, 1)
struct StoredWindowPos {
  USHORT version;  // kStoredWindowPosVersion
  USHORT state;    // StoredShown | StoredMinimized | StoredMaximized
  LONG x, y, cx, cy;  // the window's normal place: lower left corner in the parent, y upwards
};
#pragma pack(pop)
static_assert(sizeof(StoredWindowPos) == 20);
constexpr USHORT kStoredWindowPosVersion = 1;
constexpr USHORT StoredShown = 0x1;
constexpr USHORT StoredMinimized = 0x2;
constexpr USHORT StoredMaximized = 0x4;

}  // namespace platform
