/*
 * Defines the user's settings as one fixed-size record of integers and character arrays, with the
 * view flags and sort keys that go with them. The record holds no pointers, so its bytes carry the
 * whole content. Changing the order, type or size of a field shifts what follows it.
 */
#pragma once
// Every user setting in one record; loaded at start-up and saved at close.
#include "platform/os2types.h"
#include "resources/command_ids.h"

struct RGBColor {
  ULONG red, green, blue;
};
static_assert(sizeof(RGBColor) == 12);

#pragma pack(push, 1)
// Packed to one byte: 2 + 4 * 4 = 18. With normal alignment two bytes of padding after reserved
// would make it 20 and fail the assertion below.
struct ZipPlace {
  USHORT reserved;
  LONG x, y, cx, cy;  // x = 0: no stored place
};
#pragma pack(pop)
static_assert(sizeof(ZipPlace) == 18);

// Container view attribute flags.
constexpr ULONG CV_TEXT = 0x1;
constexpr ULONG CV_NAME = 0x2;
constexpr ULONG CV_ICON = 0x4;
constexpr ULONG CV_DETAIL = 0x8;
constexpr ULONG CV_FLOW = 0x10;
// The CA_ bits lie above the CV_ bits, so both kinds fit in one ULONG: CV_DETAIL |
// CA_DETAILSVIEWTITLES is 0x8008.
constexpr ULONG CA_DETAILSVIEWTITLES = 0x8000;
constexpr ULONG CA_OWNERPAINTBACKGROUND = 0x100000;

// Sort keys: the command ids of the sort menu items.
constexpr USHORT SORT_NAME = cmd::SortName;
// Being equal to the command ids, a chosen menu id can serve as the sort key without a lookup
// table.
constexpr USHORT SORT_EXT = cmd::SortExt;
constexpr USHORT SORT_SIZE = cmd::SortSize;
constexpr USHORT SORT_DATE = cmd::SortDate;
constexpr USHORT SORT_NONE = cmd::SortNone;

struct Settings {
  USHORT cb;
  USHORT sort;
  ULONG window1View;
  ULONG window2View;
  ULONG selMode1;
  ULONG selMode2;
  ULONG zipView;
  ULONG splitBar1;
  ULONG splitBar2;
  ULONG detailTitles;
  RGBColor window1Color;
  RGBColor window2Color;
  ULONG horizWindows;
  ULONG mixedCase;
  ULONG saveConfig;
  ULONG forceDelete;
  ULONG confirmDelete;
  ULONG confirmDirDelete;
  ULONG copyOver;
  ULONG expandTree;
  ULONG buttonBar;
  ULONG standardMenu;
  ULONG saveExecute;
  ULONG dosFullScreen;
  ULONG dragDefault;
  ULONG delay;
  ZipPlace zipPlace;
  char editor[260];
  char editSw[32];
  char viewer[260];
  char viewSw[32];
  char printer[260];
  char printSw[32];
  char image[260];
  char imageSw[32];
  char zipPath[260];
  char zipSwitches[40];
  char unzipSwitches[40];
  char windowFont[32];
  char panelFont[32];
  char filterList[20][40];
  char execList[20][260];
  char infoHistory[10][128];
  char warningHistory[10][128];
  char errorHistory[10][128];
};
