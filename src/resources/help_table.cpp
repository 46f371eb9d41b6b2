/*
 * Holds the help table as constant data and hands it out by resource id, together with the panel
 * numbers the program needs and two strings for the help window. A row of kRows leads from a
 * window to a subtable by number, and the subtable leads from a focus id to a panel. Nothing here
 * is allocated for the table or changed later, so the pointers and spans handed out stay valid for
 * the whole run.
 */
#include "resources/help_table.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

namespace {

using E = HELPSUBTABLEENTRY;

// The first four ids are the help menu's commands (HelpIndex, GeneralHelp, UsingHelp, KeysHelp);
// the others are windows. Two ids may share a panel, as 1400 and 1500 do.
constexpr E kMainFrame[] = {{3156, 14106}, {3158, 14108}, {3160, 14110}, {3162, 14112},
                            {1400, 14122}, {1500, 14122}, {1300, 14124}, {1200, 14126},
                            {1000, 14128}, {1100, 14130}, {9000, 14250}, {2600, 14272}};
// One subtable serves both the copy and the move window, so it lists a focus id for each; kZip
// does the same for zip and unzip.
constexpr E kCopyMove[] = {{1916, 14202}, {1934, 14202}};
constexpr E kDelete[] = {{1957, 14210}};
constexpr E kZip[] = {{2518, 14214}, {2538, 14214}};
constexpr E kCopyConflict[] = {{1984, 14222}};
constexpr E kDeleteError[] = {{1998, 14226}};
constexpr E kExecute[] = {{5114, 14230}};
constexpr E kFilter[] = {{2214, 14234}};
constexpr E kModifyDirectory[] = {{2322, 14238}};
constexpr E kAttributes[] = {{2438, 14242}};
constexpr E kDateTime[] = {{5014, 14246}};
constexpr E kMessageHistory[] = {{9006, 14250}};
constexpr E kFileFind[] = {{2102, 14264}};
constexpr E kDriveQuery[] = {{700, 14268}};
constexpr E kZipViewer[] = {{2622, 14272}};
constexpr E kOpenWith[] = {{5214, 14282}};
constexpr E kSynchronize[] = {{2720, 14276}};
// In resource order: for an id listed twice (6218, 6500) the first entry applies.
constexpr E kNotebook[] = {
    {6000, 14302}, {14006, 14304},
    {6200, 14310}, {6204, 14310}, {6202, 14310}, {6206, 14310}, {6208, 14310}, {6210, 14310},
    {6214, 14310}, {6216, 14310}, {6218, 14310}, {6220, 14310}, {6222, 14310}, {6224, 14310},
    {6226, 14310}, {6246, 14310},
    {6300, 14312}, {6302, 14312}, {6306, 14312}, {6310, 14312}, {6314, 14312}, {6316, 14312},
    {6500, 14314}, {6500, 14316},
    {6600, 14318}, {6602, 14318}, {6604, 14318}, {6606, 14318}, {6608, 14318}, {6610, 14318},
    {6612, 14318}, {6614, 14318}, {6616, 14318}, {6617, 14318}, {6618, 14318}, {6620, 14318},
    {6622, 14318}, {6624, 14318}, {6626, 14318},
    {6700, 14320}, {6702, 14320}, {6704, 14320}, {6218, 14320}, {6708, 14320}, {6706, 14320},
    {6712, 14320}, {6714, 14320}, {6718, 14320}, {6716, 14320}, {6720, 14320}};

// Joins the numbers used in kRows to the arrays above. The list is not sorted by number (14300
// stands before 14280), so it cannot be searched by halving.
constexpr HELPSUBTABLE kSubtables[] = {
    {14102, kMainFrame},    {14200, kCopyMove},     {14208, kDelete},        {14212, kZip},
    {14220, kCopyConflict}, {14224, kDeleteError},  {14228, kExecute},       {14232, kFilter},
    {14236, kModifyDirectory}, {14240, kAttributes}, {14244, kDateTime},     {14248, kMessageHistory},
    {14260, kFileFind},     {14266, kDriveQuery},   {14270, kZipViewer},     {14274, kSynchronize},
    {14300, kNotebook},     {14280, kOpenWith}};

// Window id, subtable id, then the window's own panel. The second number must occur in kSubtables.
// Windows may share a subtable and still differ in the panel: 2500 and 6650 both use 14212, but
// have 14214 and 14216.
constexpr HELPTABLEROW kRows[] = {
    {10000, 14102, 14108},  // main frame
    {2100, 14260, 14262},   // File Find
    {1900, 14200, 14202},   // copy
    {1920, 14200, 14202},   // move
    {1940, 14208, 14210},   // delete
    {2500, 14212, 14214},   // zip
    {2520, 14212, 14214},   // unzip
    {6650, 14212, 14216},   // zip options
    {6750, 14212, 14218},   // unzip options
    {1970, 14220, 14222},   // copy conflict
    {1990, 14224, 14226},   // delete error
    {2200, 14232, 14234},   // filter
    {2300, 14236, 14238},   // Modify Directory
    {2400, 14240, 14242},   // attributes
    {5000, 14244, 14246},   // date/time
    {5100, 14228, 14230},   // execute
    {6000, 14300, 14302},   // settings notebook
    {2600, 14270, 14272},   // zip viewer
    {700, 14266, 14268},    // Drive Query
    {5200, 14280, 14282},   // Open With
    {2700, 14274, 14276},   // Synchronize
};

constexpr HELPTABLE kHelpTable{kRows, kSubtables};

// Most of these also occur in the table; 14206 stands in no row or subtable, so leaving it out
// here would drop it from RequiredHelpPanels.
constexpr USHORT kDirectPanels[] = {14110, 14112, 14206, 14216, 14218, 14222, 14226, 14250,
                                    14304, 14310, 14312, 14316, 14318, 14320};

struct StringEntry {
  ULONG id;
  std::string_view text;
};
constexpr StringEntry kStrings[] = {{IDS_HELP_TITLE, "Corvalin/2 Help"}, {IDS_HELP_LIBRARY, "CORVALIN.HLP"}};

}  // namespace

const HELPTABLE* LoadHelpTableResource(USHORT id) { return id == HELP_TABLE_ID ? &kHelpTable : nullptr; }

std::span<const USHORT> DirectHelpPanels() { return kDirectPanels; }

std::vector<USHORT> RequiredHelpPanels() {
  std::vector<USHORT> table = HelpTablePanels(kHelpTable);
  // The set merges panels named in both sources and puts them in ascending order.
  std::set<USHORT> all(table.begin(), table.end());
  all.insert(std::begin(kDirectPanels), std::end(kDirectPanels));
  return {all.begin(), all.end()};
}

ULONG WinLoadString(HAB, void*, ULONG id, LONG length, char* buffer) {
  // Rejects a negative length before the cast below, which would turn it into a huge size.
  if (!buffer || length <= 0) return 0;
  for (const StringEntry& s : kStrings) {
    if (s.id != id) continue;
    // length counts the terminator too: with 8, "CORVALIN.HLP" becomes "CORVALI" and the answer is
    // 7. A length of 1 gives an empty string and 0, the same answer as for an unknown id.
    const std::size_t n = std::min<std::size_t>(s.text.size(), static_cast<std::size_t>(length) - 1);
    std::memcpy(buffer, s.text.data(), n);
    buffer[n] = '\0';
    return static_cast<ULONG>(n);
  }
  // An unknown id still leaves a terminated, empty string for callers that ignore the result.
  buffer[0] = '\0';
  return 0;
}
