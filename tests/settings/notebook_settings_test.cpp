// The notebook's pages as they change the Settings record, without any window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "settings/notebook_settings.h"
#include "settings/settings.h"
#include "support/temp_drives.h"

namespace {

// ApplyDefaultSettings leaves the text fields alone, so the record is zeroed first to make them
// start out empty.
Settings Defaults() {
  Settings s{};
  ApplyDefaultSettings(s);
  return s;
}

TEST(NotebookSetup, EveryBoxStoresItsOwnSettingAndReadsItBack) {
  struct Row {
    USHORT id;
    ULONG Settings::*field;
  };
  // Each row pairs a check box id with a pointer to the member it should change, so one loop can
  // store, read back and compare all of them.
  const Row rows[] = {{6202, &Settings::buttonBar},      {6204, &Settings::standardMenu},
                      {6208, &Settings::mixedCase},      {6210, &Settings::expandTree},
                      {6212, &Settings::forceDelete},    {6214, &Settings::confirmDelete},
                      {6216, &Settings::confirmDirDelete}, {6218, &Settings::copyOver},
                      {6220, &Settings::dragDefault},    {6222, &Settings::dosFullScreen},
                      {6224, &Settings::saveConfig}};
  // The table has eleven rows because 6206 is left out: it flips one bit of detailTitles instead
  // of storing 0 or 1, and the next test covers it.
  ASSERT_EQ(SetupOptions().size(), 12u);
  for (const Row& row : rows) {
    // Both values are tried because the defaults differ: buttonBar starts at 1 and expandTree at
    // 0, so with a single value some rows would pass even if nothing were stored.
    for (bool on : {true, false}) {
      Settings s = Defaults();
      const Settings before = s;
      ASSERT_TRUE(StoreSetupCheck(s, row.id, on)) << row.id;
      EXPECT_EQ(s.*row.field, on ? 1u : 0u) << row.id;
      EXPECT_EQ(SetupChecked(s, row.id), on) << row.id;
      // Nothing else moved.
      s.*row.field = before.*row.field;
      // With the row's own field put back, the whole records must match byte for byte, so a store
      // into a neighbouring field shows here.
      EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << row.id;
    }
  }
  Settings s = Defaults();
  EXPECT_FALSE(StoreSetupCheck(s, 6226, true)) << "Delete from OS2.INI is an action, not a setting";
  EXPECT_FALSE(StoreSetupCheck(s, 6232, true)) << "a reserved box";
  EXPECT_FALSE(SetupChecked(s, 6226));
  // A value other than 1 shows unchecked, as a damaged profile may hold.
  s.buttonBar = 7;
  EXPECT_FALSE(SetupChecked(s, 6202));
}

TEST(NotebookSetup, DetailTitlesAreTheColumnTitlesBitOfTheDetailView) {
  Settings s = Defaults();
  EXPECT_TRUE(SetupChecked(s, 6206));
  StoreSetupCheck(s, 6206, false);
  // Unchecking clears 0x8000 alone: 0x108008 becomes 0x100008, and checking it again restores the
  // first value.
  EXPECT_EQ(s.detailTitles, 0x100008u);
  EXPECT_FALSE(SetupChecked(s, 6206));
  StoreSetupCheck(s, 6206, true);
  EXPECT_EQ(s.detailTitles, 0x108008u);
  s.detailTitles = CA_DETAILSVIEWTITLES;
  EXPECT_TRUE(SetupChecked(s, 6206)) << "only the titles bit counts";
}

TEST(NotebookSetup, ThePersistenceSliderGivesZeroToNine) {
  // Positions outside the scale are clamped, not refused: -1 gives 0 and 12 gives 9.
  for (auto [position, delay] : {std::pair{0, 0u}, {5, 5u}, {9, 9u}, {-1, 0u}, {12, 9u}})
    EXPECT_EQ(DelayFromSlider(position), delay) << position;
}

TEST(NotebookPath, FieldsAreCutToTheirWidthWhereACharacterEnds) {
  Settings s = Defaults();
  // StorePathField answers the text as it was stored, after any cut, so both the answer and the
  // field are compared.
  EXPECT_EQ(StorePathField(s, 6302, "/usr/bin/mousepad"), "/usr/bin/mousepad");
  EXPECT_STREQ(s.editor, "/usr/bin/mousepad");
  // 258 bytes and a two-byte character: the character does not fit the 259 bytes and goes.
  const std::string longProgram = std::string(258, 'p') + "\xC3\xA9" + "tail";
  // A plain cut at 259 bytes would leave a lone 0xC3 at the end. The byte freed by dropping the
  // character is not filled from "tail" either.
  EXPECT_EQ(StorePathField(s, 6306, longProgram), std::string(258, 'p'));
  EXPECT_EQ(std::string(s.viewer), std::string(258, 'p'));
  // 259 bytes exactly fit.
  EXPECT_EQ(StorePathField(s, 6310, std::string(259, 'x')).size(), 259u);
  EXPECT_EQ(std::string(s.printer).size(), 259u);
  // Switches keep 31 bytes; a three-byte character across the cut goes as a whole.
  const std::string switches = std::string(30, 's') + "\xE2\x82\xAC";
  // 30 bytes and a three-byte character make 33; keeping 31 would split the character, so the text
  // ends at 30.
  EXPECT_EQ(StorePathField(s, 6304, switches), std::string(30, 's'));
  EXPECT_EQ(StorePathField(s, 6330, std::string(40, 'i')), std::string(31, 'i'));
  EXPECT_STREQ(s.imageSw, std::string(31, 'i').c_str());
  // A shorter text leaves nothing of the longer one behind.
  StorePathField(s, 6306, "VIEW.EXE");
  // This compares the full width of the array, past the terminator: the 258 letters stored earlier
  // must be replaced by zeros, not just hidden behind a shorter string.
  EXPECT_EQ(std::string(s.viewer, sizeof s.viewer), "VIEW.EXE" + std::string(sizeof s.viewer - 8, '\0'));
  // Zip's directory and the image program have fields; the reserved rows do not.
  EXPECT_EQ(StorePathField(s, 6314, "C:\\ZIP"), "C:\\ZIP");
  EXPECT_STREQ(s.zipPath, "C:\\ZIP");
  StorePathField(s, 6316, "PICVIEW.EXE");
  EXPECT_STREQ(s.image, "PICVIEW.EXE");
  const Settings before = s;
  // An id without a field gives an empty answer and must leave the record untouched, which the
  // memcmp confirms.
  EXPECT_EQ(StorePathField(s, 6318, "reserved"), "");
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

TEST(NotebookPath, ProgramsAndTheZipDirectoryAreFoundInDriveOrNativeForm) {
  testing_support::TempDrives drives("C");
  const std::string tool = drives.WriteFile('C', "TOOLS/edit.sh", "#!/bin/sh\n");
  ::chmod(tool.c_str(), 0755);
  drives.WriteFile('C', "TOOLS/notes.txt", "not a program");
  drives.MakeDir('C', "ZIP");
  // FindPathField answers a pointer that is used here without a check, so these ids must stay in
  // the field table.
  const PathField& editor = *FindPathField(6302);
  const PathField& zip = *FindPathField(6314);
  const PathField& switches = *FindPathField(6304);
  struct Case {
    const PathField& field;
    std::string text;
    bool found;
  };
  // What counts as found depends on the kind of field: a program must be runnable, the zip entry
  // must be a directory, and switches are free text, so even a path that leads nowhere passes.
  const Case cases[] = {
      {editor, "C:\\TOOLS\\edit.sh", true},
      {editor, tool, true},  // native
      {editor, "sh", true},  // along PATH
      {editor, "C:\\TOOLS\\missing.sh", false},
      {editor, "/nonexistent/mousepad", false},
      {editor, "C:\\TOOLS\\notes.txt", false},  // not runnable
      {editor, "", true},
      {zip, "C:\\ZIP", true},
      {zip, drives.Native('C', "ZIP"), true},
      {zip, "/usr", true},
      {zip, "C:\\NOZIP", false},
      {zip, "C:\\TOOLS\\notes.txt", false},
      {switches, "/nonexistent", true},
  };
  for (const Case& c : cases) EXPECT_EQ(PathFieldFound(c.field, c.text), c.found) << c.text;
}

TEST(NotebookColour, ScrollBarsStepByOneWithinTheRangeAndIgnorePages) {
  struct Case {
    ULONG value;
    ColourScroll scroll;
    int position;
    ULONG expected;
    bool changed;
  };
  // Line steps stop at 0 and 255 without wrapping and then report no change. A position of 300 is
  // clamped to 255, tracking to the value already held is no change, and End ignores its position
  // of 99.
  const Case cases[] = {
      {10, ColourScroll::LineLeft, 0, 9, true},      {0, ColourScroll::LineLeft, 0, 0, false},
      {254, ColourScroll::LineRight, 0, 255, true},  {255, ColourScroll::LineRight, 0, 255, false},
      {10, ColourScroll::PageLeft, 0, 10, false},    {10, ColourScroll::PageRight, 0, 10, false},
      {10, ColourScroll::Track, 200, 200, true},     {10, ColourScroll::Position, 300, 255, true},
      {10, ColourScroll::Track, 10, 10, false},      {10, ColourScroll::End, 99, 10, false},
  };
  for (const Case& c : cases) {
    const ColourStep step = ScrollColour(c.value, c.scroll, c.position);
    EXPECT_EQ(step.value, c.expected) << c.value << " " << int(c.scroll);
    EXPECT_EQ(step.changed, c.changed) << c.value << " " << int(c.scroll);
  }
}

// The hook below captures nothing, so it leaves what it saw in these two variables.
ULONG g_seenTitles = 0;
int g_calls = 0;

TEST(NotebookZipViewer, TheDetailViewIsReappliedOnlyWhereTheViewerShowsIt) {
  Settings s = Defaults();
  EXPECT_FALSE(ReapplyZipViewerDetail(s)) << "no viewer";
  SetZipViewerDetailHook([](ULONG titles) {
    g_seenTitles = titles;
    ++g_calls;
  });
  s.detailTitles = 0x100008;
  EXPECT_TRUE(ReapplyZipViewerDetail(s));
  EXPECT_EQ(g_seenTitles, 0x100008u);
  s.zipView = 0x100011;  // text view: nothing to re-apply
  EXPECT_FALSE(ReapplyZipViewerDetail(s));
  // Still one call: the refusal in text view must come without running the hook.
  EXPECT_EQ(g_calls, 1);
  // The hook is held outside the test, so it is taken away here; otherwise later tests in the same
  // process would run with it.
  SetZipViewerDetailHook(nullptr);
}

}  // namespace
