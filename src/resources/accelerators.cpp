#include "resources/accelerators.h"

#include <cstdio>

namespace {

constexpr Accelerator kTable[] = {
    {'A', AF_ALT, 3078},  {'B', AF_ALT, 3084},  {'C', AF_ALT, 3064},  {'E', AF_ALT, 3083},
    {'F', AF_ALT, 3032},
    {'H', AF_ALT, 1128},  {'L', AF_ALT, 3080},  {'M', AF_ALT, 3066},  {'N', AF_ALT, 3068},
    {'O', AF_ALT, 3135},  {'P', AF_ALT, 3074},  {'Q', AF_ALT, 3026},  {'R', AF_ALT, 3050},
    {'S', AF_ALT, 3146},  {'T', AF_ALT, 3120},  {'U', AF_ALT, 3090},  {'V', AF_ALT, 3089},
    {'X', AF_ALT, 1110},  {'Z', AF_ALT, 3088},  {'Y', AF_ALT, 3082},  {'O', AF_CTRL, 3136},
    {'Q', AF_CTRL, 3056}, {'W', AF_CTRL, 3152}, {'W', AF_SHIFT, 3153}, {'R', AF_CTRL, 3024},
    {'M', AF_CTRL, 3048}, {'N', AF_CTRL, 3050}, {'E', AF_CTRL, 3046},
    {'X', AF_CTRL, 3184}, {'C', AF_CTRL, 3185}, {'V', AF_CTRL, 3186}, {'C', AF_CTRL | AF_SHIFT, 3187},
    {VK_INSERT, AF_CTRL, 3052}, {VK_DELETE, AF_CTRL, 3054}, {VK_DELETE, AF_ALT, 3070},
    {VK_DELETE, AF_SHIFT, 2614},
    {VK_F2, 0, 3125}, {VK_F3, 0, 3174}, {VK_F4, 0, 3124}, {VK_F5, 0, 3126}, {VK_F6, 0, 3128},
    {VK_F7, 0, 3130}, {VK_F8, 0, 3132}, {VK_F9, 0, 3134}};

USHORT Exact(USHORT key, USHORT modifiers) {
  for (const Accelerator& a : kTable)
    if (a.key == key && a.modifiers == modifiers) return a.command;
  return 0;
}

}  // namespace

std::span<const Accelerator> AcceleratorTable() { return kTable; }

USHORT AcceleratorCommand(USHORT key, USHORT modifiers) {
  if (key >= 'a' && key <= 'z') key = static_cast<USHORT>(key - 'a' + 'A');
  if (USHORT command = Exact(key, modifiers)) return command;
  // The other case of a letter: Shift (or Caps Lock) with the listed Alt or Ctrl key.
  if (key >= 'A' && key <= 'Z' && (modifiers & AF_SHIFT) && (modifiers & (AF_ALT | AF_CTRL)))
    return Exact(key, static_cast<USHORT>(modifiers & ~AF_SHIFT));
  return 0;
}

const char* AcceleratorKeyName(const Accelerator& a, char* buffer, unsigned size) {
  static constexpr const char* kNames[] = {"Ins", "Del", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"};
  char key[8];
  if (a.key >= VK_INSERT && a.key <= VK_F9)
    std::snprintf(key, sizeof key, "%s", kNames[a.key - VK_INSERT]);
  else
    std::snprintf(key, sizeof key, "%c", static_cast<char>(a.key));
  std::snprintf(buffer, size, "%s%s%s%s", (a.modifiers & AF_CTRL) ? "Ctrl+" : "",
                (a.modifiers & AF_ALT) ? "Alt+" : "", (a.modifiers & AF_SHIFT) ? "Shift+" : "", key);
  return buffer;
}
