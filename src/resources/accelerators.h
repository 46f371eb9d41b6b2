#pragma once
// The accelerator table (resource 10000): each key once, with the command it sends. Letter keys
// work in both cases: the table lists them once and the frame registers the shifted form too.
#include <span>

#include "platform/os2types.h"

// Modifier bits of a key.
constexpr USHORT AF_SHIFT = 0x1;
constexpr USHORT AF_CTRL = 0x2;
constexpr USHORT AF_ALT = 0x4;

// Keys that are not letters.
enum AccelKey : USHORT {
  VK_INSERT = 0x100, VK_DELETE, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_ENTER
};

struct Accelerator {
  USHORT key;        // an upper-case letter 'A' to 'Z', or an AccelKey
  USHORT modifiers;  // AF_* bits
  USHORT command;
};

std::span<const Accelerator> AcceleratorTable();
// The command of a key, 0 when the table has none. Letters match in both cases: 'a' with Alt
// finds Alt+A, and Alt+Shift+A does too unless the table lists that key itself.
USHORT AcceleratorCommand(USHORT key, USHORT modifiers);
// "Alt+C", "Ctrl+Del", "F3": the key as menus show it.
const char* AcceleratorKeyName(const Accelerator& accelerator, char* buffer, unsigned size);
