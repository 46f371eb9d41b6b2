#pragma once
// The program's pictures, compiled in: the program icon (pointer 10000) and bitmaps 10003,
// 10005 and 10006, the tree's collapsed (10007) and expanded (10008) buttons.
#include <QIcon>
#include <QPixmap>

#include "platform/os2types.h"

// The bitmaps by id. A picture button or label carries its bitmap's id as its own.
constexpr USHORT ID_BITMAP_EMBLEM = 10003;     // the program's emblem (also the About and notebook buttons)
constexpr USHORT ID_BITMAP_COVER = 10005;      // the cover's picture
constexpr USHORT ID_BITMAP_BAND = 10006;       // the cover's band of folders and files
constexpr USHORT ID_BITMAP_COLLAPSED = 10007;  // the tree's buttons
constexpr USHORT ID_BITMAP_EXPANDED = 10008;

QIcon ProgramIcon();
// A bitmap by its resource id; a null pixmap for an id the program has no picture for.
QPixmap LoadBitmap(USHORT id);
// Makes the program icon the icon of every window that sets none of its own.
void InstallProgramIcon();
