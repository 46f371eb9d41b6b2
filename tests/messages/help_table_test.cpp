// The help table 14100 and the library file, without a window.
#include <gtest/gtest.h>

#include "core/commands.h"
#include "resources/accelerators.h"

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/help_manager.h"
#include "resources/help_table.h"
#include "support/odd_entries.h"

namespace {

// The loader answers an unknown id with null, so this may be used only with an id that has a
// table.
const HELPTABLE& Table() { return *LoadHelpTableResource(HELP_TABLE_ID); }

// One focus position and the panel it must open; panel 0 means that no help was found.
struct FocusCase {
  const char* what;
  std::vector<USHORT> chain;  // focus window first, then its parents and owners
  USHORT panel;
};

TEST(HelpTable, FocusChainsFindTheirPanels) {
  // The chains run from the focus window outward. A window without an entry of its own still gets
  // the general panel: 4711 with 10000 in its chain gives 14108, and the 0 between them does not
  // stop the search. A chain with no known window, and an empty one, give 0.
  const FocusCase cases[] = {
      {"file window 1 list", {1410, 1400, 0, 10000}, 14122},
      {"file window 2 list", {1510, 1500, 0, 10000}, 14122},
      {"tree", {1310, 1300, 0, 10000}, 14124},
      {"drive list", {1204, 1200, 0, 10000}, 14126},
      {"status panel button", {1008, 1000, 0, 10000}, 14128},
      {"button bar button", {1114, 1100, 0, 10000}, 14130},
      {"help bar Help Index", {3156, 14000, 0, 10000}, 14106},
      {"help bar Key Help", {3162, 14000, 0, 10000}, 14112},
      {"main window, no subtable entry", {4711, 0, 10000}, 14108},
      {"Message History list", {9002, 9000, 0, 10000}, 14250},
      {"copy dialog Help button", {1916, 1900, 0, 10000}, 14202},
      {"copy dialog target field", {1906, 1900, 0, 10000}, 14202},
      {"move dialog Help button", {1934, 1920, 0, 10000}, 14202},
      {"delete dialog", {1958, 1940, 0, 10000}, 14210},
      {"zip options check box", {6602, 6650, 0, 10000}, 14216},
      {"unzip options check box", {6702, 6750, 0, 10000}, 14218},
      {"copy conflict", {1980, 1970, 0, 10000}, 14222},
      {"delete error Help", {1998, 1990, 0, 10000}, 14226},
      {"File Find pattern", {2102, 2100}, 14264},
      {"File Find drive list", {2104, 2100}, 14262},
      {"Drive Query", {704, 700, 0, 10000}, 14268},
      {"zip viewer container", {2606, 2600, 0, 10000}, 14272},
      {"notebook itself", {6001, 6000}, 14302},
      {"About page Product Info", {14006, 6120, 6001, 6000}, 14304},
      {"setup page check box", {6204, 6200, 6001, 6000}, 14310},
      {"path page field", {6306, 6300, 6001, 6000}, 14312},
      {"zip page check box", {6612, 6600, 6001, 6000}, 14318},
      {"unzip page check box", {6714, 6700, 6001, 6000}, 14320},
      // Listed twice: the first entry wins.
      {"6218 on the unzip page", {6218, 6700, 6001, 6000}, 14310},
      {"colour page", {6500, 6001, 6000}, 14314},
      {"colour page scroll bar", {6514, 6500, 6001, 6000}, 14314},
      {"no window with help", {1234, 5678}, 0},
      {"subtable 14248 is no row's", {9006, 9000}, 0},
      {"nothing", {}, 0},
  };
  for (const FocusCase& c : cases)
    EXPECT_EQ(FindContextPanel(Table(), c.chain), c.panel) << c.what;
}

TEST(HelpTable, FirstEntryWinsAndUnknownsAnswerZero) {
  // The arguments are the subtable and then the window id. 6218 gives 14310 here as well as in the
  // chain of the unzip page above.
  EXPECT_EQ(FindSubtablePanel(Table(), 14300, 6500), 14314);
  EXPECT_EQ(FindSubtablePanel(Table(), 14300, 6218), 14310);
  EXPECT_EQ(FindSubtablePanel(Table(), 14300, 6720), 14320);
  // An unknown window in a known subtable and a known window in an unknown subtable both answer 0.
  EXPECT_EQ(FindSubtablePanel(Table(), 14300, 1), 0);
  EXPECT_EQ(FindSubtablePanel(Table(), 14999, 6500), 0);
  ASSERT_NE(FindHelpTableRow(Table(), 1920), nullptr);
  EXPECT_EQ(FindHelpTableRow(Table(), 1920)->subtableId, 14200);
  // 9000 has no row, so the chain 9006, 9000 above finds nothing, while the Message History list
  // has 10000 further up its chain and finds 14250.
  EXPECT_EQ(FindHelpTableRow(Table(), 9000), nullptr);
  EXPECT_EQ(LoadHelpTableResource(14101), nullptr);
}

TEST(HelpTable, NamesEveryPanelOfTheProgram) {
  const std::vector<USHORT> expected = {14106, 14108, 14110, 14112, 14122, 14124, 14126, 14128, 14130,
                                        14202, 14206, 14210, 14214, 14216, 14218, 14222, 14226, 14230, 14234,
                                        14238, 14242, 14246, 14250, 14262, 14264, 14268, 14272, 14276, 14282, 14302,
                                        14304, 14310, 14312, 14314, 14316, 14318, 14320};
  // The comparison is exact, so the list must come in ascending order with each panel once. The
  // test of the built library goes through the same list.
  EXPECT_EQ(RequiredHelpPanels(), expected);
}

TEST(HelpStrings, TitleAndLibraryNameLoadIntoTheirBuffers) {
  // Room for 14 characters and the closing zero, which is where the title is cut; the library name
  // with its 12 characters fits whole.
  char buffer[15];
  EXPECT_EQ(WinLoadString(0, nullptr, 25, sizeof buffer, buffer), 14u);  // cut to the buffer
  EXPECT_STREQ(buffer, "Corvalin/2 Hel");
  EXPECT_EQ(WinLoadString(0, nullptr, 4003, sizeof buffer, buffer), 12u);
  EXPECT_STREQ(buffer, "CORVALIN.HLP");
  // String 26 does not load. The buffer still held the library name, so the empty string shows
  // that a failed load clears it.
  EXPECT_EQ(WinLoadString(0, nullptr, 26, sizeof buffer, buffer), 0u);
  EXPECT_STREQ(buffer, "");
}

// --- the library file ---

std::vector<HelpLibraryPanel> SamplePanels() {
  // Each panel has a number, a title and a text. The texts are short and different, so a mix-up
  // between the two would show.
  return {{14110, "Using Help", "Read **this**.\n"}, {14112, "Keys Help", "| Key | Command |\n"}};
}

TEST(HelpLibrary, ReadsBackWhatItWrote) {
  std::vector<HelpLibraryPanel> panels;
  ASSERT_EQ(DecodeHelpLibrary(EncodeHelpLibrary(SamplePanels()), panels), HelpLibraryStatus::Ok);
  ASSERT_EQ(panels.size(), 2u);
  // The second panel is checked because its text does not start at the beginning of the body, so a
  // wrong offset would show here.
  EXPECT_EQ(panels[1].number, 14112);
  EXPECT_EQ(panels[1].title, "Keys Help");
  EXPECT_EQ(panels[1].text, "| Key | Command |\n");
}

TEST(HelpLibrary, DamagedFilesAreRefusedWhole) {
  const std::string good = EncodeHelpLibrary(SamplePanels());
  // "Read" opens the first panel's text, so changing this byte damages the body and leaves header
  // and index as they were.
  const std::size_t bodyStart = good.find("Read");
  // Every case must be refused. In the header CORVALIN-HLP 1, the first 8 bytes are replaced for
  // the wrong magic, and byte 13 is the version digit.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated body", good.substr(0, good.size() - 3)},
      {"truncated index", good.substr(0, good.find('\n') + 4)},
      {"byte changed in the body", [&] { std::string b = good; b[bodyStart] = 'X'; return b; }()},
      {"other magic", "CORVALIM" + good.substr(8)},
      {"other version", [&] { std::string b = good; b[13] = '2'; return b; }()},
      {"text appended", good + "more"},
      {"duplicate panel", EncodeHelpLibrary({{14110, "A", "a"}, {14110, "B", "b"}})},
      {"entry outside the body", [&] {
         // A consistent header and checksum, but an index entry that reaches past the body.
         std::string b = EncodeHelpLibrary({{14110, "A", "abc"}});
         // The entry holds the panel number, offset and length, separated by tabs: 14110 starts at
         // 0 and has the 3 bytes of "abc".
         auto at = b.find("14110\t0\t3\t");
         // Offset 2 and length 9 would end at 11, past the 3 bytes of body. The new text has the
         // same 10 characters as the old, so the size of the index does not change.
         b.replace(at, 10, "14110\t2\t9\t");
         return b;
       }()},
  };
  for (const Case& c : cases) {
    // The list starts with an entry in it, so finding it empty proves that a refused file leaves
    // no old or partial panels behind.
    std::vector<HelpLibraryPanel> panels{{1, "x", "y"}};
    EXPECT_EQ(DecodeHelpLibrary(c.bytes, panels), HelpLibraryStatus::Damaged) << c.what;
    EXPECT_TRUE(panels.empty()) << c.what;
  }
}

TEST(HelpLibrary, MissingFileIsToldFromDamagedOne) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "corvalin-hlp-test";
  std::filesystem::create_directories(dir);
  std::vector<HelpLibraryPanel> panels;
  EXPECT_EQ(ReadHelpLibrary((dir / "NONE.HLP").string(), panels), HelpLibraryStatus::Missing);
  // A header line with nothing after it. The stream is a temporary, so the file is written and
  // closed before the next line reads it.
  std::ofstream((dir / "BAD.HLP").string()) << "CORVALIN-HLP 1 1 4 0000000000000000\n";
  EXPECT_EQ(ReadHelpLibrary((dir / "BAD.HLP").string(), panels), HelpLibraryStatus::Damaged);
  // A library that is no file cannot be loaded, and the reader does not wait on a FIFO.
  for (testing_support::OddEntry kind : testing_support::AllOddEntries()) {
    const std::string odd = (dir / "ODD.HLP").string();
    ASSERT_TRUE(testing_support::MakeOddEntry(kind, odd));
    testing_support::FifoRelease release({odd});
    EXPECT_EQ(ReadHelpLibrary(odd, panels), HelpLibraryStatus::Damaged) << testing_support::OddEntryName(kind);
    // The reader must have come back by itself, without the release having had to free it from a
    // FIFO.
    EXPECT_FALSE(release.released());
  }
  std::filesystem::remove_all(dir);
}

std::string BuiltLibrary() {
  // The library is expected beside the test program. Qt knows that directory only while an
  // application object exists, so this cannot run before one is made.
  return (std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "CORVALIN.HLP").string();
}

TEST(HelpLibrary, TheBuiltLibraryHoldsEveryPanelWithRealText) {
  std::vector<HelpLibraryPanel> panels;
  ASSERT_EQ(ReadHelpLibrary(BuiltLibrary(), panels), HelpLibraryStatus::Ok) << BuiltLibrary();
  for (USHORT required : RequiredHelpPanels()) {
    auto it = std::find_if(panels.begin(), panels.end(), [&](const auto& p) { return p.number == required; });
    // Stops the test here, because the iterator is used right after and must not be the end of the
    // list.
    ASSERT_NE(it, panels.end()) << required;
    EXPECT_FALSE(it->title.empty()) << required;
    EXPECT_GT(it->text.size(), 300u) << required << " is too short to explain its window";
    for (const char* banned : {"OS/2", "specification", "Part "})
      EXPECT_EQ(it->text.find(banned), std::string::npos) << required << " mentions " << banned;
  }
}

TEST(HelpLibrary, KeysHelpListsEveryAccelerator) {
  std::vector<HelpLibraryPanel> panels;
  ASSERT_EQ(ReadHelpLibrary(BuiltLibrary(), panels), HelpLibraryStatus::Ok);
  // 14112 is the number of the Keys Help panel.
  auto keys = std::find_if(panels.begin(), panels.end(), [](const auto& p) { return p.number == 14112; });
  ASSERT_NE(keys, panels.end());
  // The accelerator table of the main window.
  const char* accelerators[] = {"Alt+A", "Alt+B", "Alt+C", "Alt+F", "Alt+H", "Alt+L", "Alt+M", "Alt+N",
                                "Alt+O", "Alt+P", "Alt+Q", "Alt+R", "Alt+S", "Alt+T", "Alt+U", "Alt+V",
                                "Alt+X", "Alt+Z", "Alt+Y", "Ctrl+O", "Ctrl+Q", "Ctrl+W", "Shift+W", "Ctrl+R",
                                "Ctrl+M", "Ctrl+N", "Ctrl+E", "Ctrl+Ins", "Ctrl+Del", "Alt+Del", "Shift+Del",
                                "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"};
  for (const char* key : accelerators) {
    // In a table cell of its own, or before a comma in a cell of several keys.
    const bool listed = keys->text.find(std::string("| ") + key + " |") != std::string::npos ||
                        keys->text.find(std::string("| ") + key + ",") != std::string::npos ||
                        keys->text.find(std::string(", ") + key + " |") != std::string::npos;
    EXPECT_TRUE(listed) << key;
  }
  // Above a "Not in this version" section stand only keys whose command works; below it only
  // the others. Without one every key works.
  const std::size_t later = keys->text.find("Not in this version");
  // The list above is fixed in the test; this loop goes through the program's own table, so a key
  // added there without a line in the help fails too.
  for (const Accelerator& a : AcceleratorTable()) {
    char name[32];
    AcceleratorKeyName(a, name, sizeof name);
    const std::string cell = std::string("| ") + name + " |";
    // The three searches find a key that is alone in its cell, last after a comma, or first before
    // one. The separators belong to the search text so that a key is not found inside a longer
    // name.
    std::size_t at = keys->text.find(cell);
    if (at == std::string::npos) at = keys->text.find(std::string(", ") + name + " |");
    if (at == std::string::npos) at = keys->text.find(std::string("| ") + name + ",");
    ASSERT_NE(at, std::string::npos) << name;
    // With no such section, later is npos, the largest value, so each position lies before it and
    // every command must be available.
    EXPECT_EQ(at < later, CommandAvailable(a.command)) << name << " command " << a.command;
  }
}

}  // namespace
