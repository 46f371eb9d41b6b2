#pragma once
// The program's pictures, compiled in: the program icon (pointer 10000) and bitmaps 10003,
// 10005 and 10006, the tree's collapsed (10007) and expanded (10008) buttons.
#include <QIcon>
#include <QPixmap>

#include "platform/os2types.h"

QIcon ProgramIcon();
// A bitmap by its resource id; a null pixmap for an id the program has no picture for.
QPixmap LoadBitmap(USHORT id);
// Makes the program icon the icon of every window that sets none of its own.
void InstallProgramIcon();
