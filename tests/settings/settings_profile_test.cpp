/*
 * Checks how the settings record is loaded from and saved to a real profile file, including files
 * that are damaged, unreadable or not regular files at all. A typical test seeds the profile,
 * calls LoadSettings, and then looks at the record, at LastSettingsLoadNote and at what is left in
 * the directory. The note describes the latest load, so it has to be read before the next one.
 * Saves are checked through raw stored bytes or a second load. Where a load answers false, the
 * following save must refuse too, so that the existing entry is not written over.
 */
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "settings_fixture.h"
#include "support/fs_scratch.h"
#include "support/odd_entries.h"

using namespace std::string_literals;

namespace {

using SettingsProfileTest = SettingsFixture;

// Covers the numeric fields only, because ApplyDefaultSettings sets nothing else. The table lets a
// failure name the field that is wrong.
void ExpectDefaults(const Settings& s) {
  struct Num {
    const char* name;
    ULONG actual, expected;
  };
  const Num nums[] = {
      {"sort", s.sort, 3110},
      {"window1View", s.window1View, 0x100011},
      {"window2View", s.window2View, 0x100011},
      {"selMode1", s.selMode1, 1},
      {"selMode2", s.selMode2, 1},
      {"zipView", s.zipView, 0x108008},
      {"splitBar1", s.splitBar1, 128},
      {"splitBar2", s.splitBar2, 128},
      {"detailTitles", s.detailTitles, 0x108008},
      {"window1Color.red", s.window1Color.red, 128},
      {"window1Color.green", s.window1Color.green, 255},
      {"window1Color.blue", s.window1Color.blue, 255},
      {"window2Color.red", s.window2Color.red, 255},
      {"window2Color.green", s.window2Color.green, 255},
      {"window2Color.blue", s.window2Color.blue, 192},
      {"horizWindows", s.horizWindows, 0},
      {"mixedCase", s.mixedCase, 1},
      {"saveConfig", s.saveConfig, 0},
      {"forceDelete", s.forceDelete, 0},
      {"confirmDelete", s.confirmDelete, 1},
      {"confirmDirDelete", s.confirmDirDelete, 1},
      {"copyOver", s.copyOver, 1},
      {"expandTree", s.expandTree, 0},
      {"buttonBar", s.buttonBar, 1},
      {"standardMenu", s.standardMenu, 1},
      {"saveExecute", s.saveExecute, 0},
      {"dosFullScreen", s.dosFullScreen, 1},
      {"dragDefault", s.dragDefault, 1},
      {"delay", s.delay, 5},
      {"zipPlace.x", static_cast<ULONG>(s.zipPlace.x), 0},
  };
  for (const Num& n : nums) EXPECT_EQ(n.actual, n.expected) << n.name;
}

// These values come from LoadSettings, not from ApplyDefaultSettings, so they are expected only
// after a load.
void ExpectDefaultTexts(const Settings& s) {
  EXPECT_STREQ(s.editor, "E.EXE");
  EXPECT_STREQ(s.editSw, "");
  EXPECT_STREQ(s.viewer, "E.EXE");
  EXPECT_STREQ(s.printer, "PRINT.COM");
  EXPECT_STREQ(s.image, "");
  EXPECT_STREQ(s.zipPath, "");
  EXPECT_STREQ(s.zipSwitches, " -j6");
  EXPECT_STREQ(s.unzipSwitches, " -jo");
  EXPECT_STREQ(s.windowFont, "10.System Porportional.Normal");
  EXPECT_STREQ(s.panelFont, "10.System Porportional.Normal");
}

TEST_F(SettingsProfileTest, ApplyDefaultsLeavesTextsAlone) {
  CopyText(settings_->editor, "vi");
  CopyText(settings_->execList[3], "make");
  CopyText(settings_->errorHistory[0], "old error");
  ApplyDefaultSettings(*settings_);
  ExpectDefaults(*settings_);
  EXPECT_STREQ(settings_->editor, "vi");
  EXPECT_STREQ(settings_->execList[3], "make");
  EXPECT_STREQ(settings_->errorHistory[0], "old error");
}

TEST_F(SettingsProfileTest, FreshStartGivesDefaultsAndAFileThatGetsEveryKeyButFilters) {
  EXPECT_EQ(SettingsProfilePath(*globals_), ini_);
  ASSERT_TRUE(LoadSettings(*settings_, *globals_));
  ExpectDefaults(*settings_);
  ExpectDefaultTexts(*settings_);
  EXPECT_EQ(LastSettingsLoadNote().kind, SettingsLoadNote::None);
  // The load itself created this file; nothing has been saved yet.
  EXPECT_TRUE(std::filesystem::exists(ini_));

  ASSERT_TRUE(SaveSettings(*settings_, *globals_));
  HINI h = PrfOpenProfile(0, ini_.c_str());
  ASSERT_NE(h, nullptr);
  // A null key asks for the names of all the keys stored under "Corvalin".
  std::string names = *Stored(h, "Corvalin", nullptr);
  std::vector<std::string> keys;
  // The names lie one after another, each ended by a zero, with an empty name closing the list.
  // For "Sort", "Case" and the closing zero, p goes 0, 5, 10 and stops. The walk relies on that
  // zero after every name.
  for (size_t p = 0; p < names.size() && names[p]; p = names.find('\0', p) + 1) keys.emplace_back(names.c_str() + p);
  std::vector<std::string> expected = {
      "SaveConfig", "Window1View", "Window2View", "SelMode1", "SelMode2", "ZipDataView", "vSplitBar1",
      "vSplitBar2", "DetailTitles", "Win1BkgdColor", "Win2BkgdColor", "Sort", "HorizWindows", "Case",
      "ForceDelete", "ConfirmDelete", "ConfirmDirDelete", "CopyOver", "ExpandTree", "ButtonBar",
      "StandardMenu", "DOS FS", "SaveExecute", "DragDefault", "Delay", "ZipPosSize", "Editor", "EditSw",
      "Viewer", "ViewSw", "Printer", "PrintSw", "Image", "ImageSw", "ZipPath", "ZipSwitches",
      "UnzipSwitches", "WindowFont", "PanelFont"};
  for (int i = 0; i < 20; ++i) expected.push_back("ExecList" + std::to_string(i));
  // The order of keys in the file does not matter, so both lists are sorted the same way before
  // they are compared; as text, "ExecList10" comes before "ExecList2".
  std::sort(expected.begin(), expected.end());
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, expected);
  struct Width {
    const char* key;
    size_t size;
  };
  // Widths are part of the stored format, since a load ignores a number of the wrong size. Texts
  // include their terminator: "E.EXE" takes 6 bytes and an empty ExecList7 takes 1.
  for (Width w : {Width{"Sort", 2}, {"Win1BkgdColor", 12}, {"Win2BkgdColor", 12}, {"ZipPosSize", 18},
                  {"DOS FS", 4}, {"Delay", 4}, {"Editor", 6}, {"ExecList7", 1}})
    EXPECT_EQ(Stored(h, "Corvalin", w.key)->size(), w.size) << w.key;
  // 3110 is 0x0C26, so the low byte 0x26 comes first.
  EXPECT_EQ(*Stored(h, "Corvalin", "Sort"), "\x26\x0c"s);  // 3110, little-endian
  PrfCloseProfile(h);
}

// What a stored profile makes of the record. Every case starts from a profile that is valid
// apart from the keys it sets.
TEST_F(SettingsProfileTest, StoredValuesAndTheirEdgeCases) {
  ULONG four = 4;
  PutValue("Window1View", ULONG{0x8});
  PutValue("Window2View", ULONG{0x1});
  PutValue("SelMode1", ULONG{2});
  PutValue("Sort", four);                         // 4 bytes for a 2-byte field: ignored
  PutValue("Delay", USHORT{9});                   // 2 bytes for a 4-byte field: ignored
  PutValue("Win1BkgdColor", RGBColor{1, 2, 3});
  Put("Win2BkgdColor", std::string(11, '\x7f'));  // one byte short: ignored
  PutValue("SaveExecute", ULONG{1});              // never read
  PutValue("DOS FS", ULONG{0});
  PutValue("Case", ULONG{0});
  ZipPlace place{0, 10, 20, 300, 400};
  PutValue("ZipPosSize", place);
  PutString("ZipSwitches", "12345678901234567890123456789012345678901234567890");
  PutString("Editor", "");  // stored empty: not the default
  // Key names must match exactly: "Filter5" fills slot 5, "Filter05" is a different key, and
  // "Filter20" lies beyond the last slot, 19.
  PutString("Filter5", "*.txt");
  PutString("Filter05", "*.no");
  PutString("Filter20", "*.no");
  PutString("ExecList19", "make all");
  // The load has to replace the whole list in the globals, so a slot whose key is absent ends up
  // empty instead of keeping this text.
  CopyText(globals_->filterList[0], "stale");

  ASSERT_TRUE(LoadSettings(*settings_, *globals_));
  const Settings& s = *settings_;
  EXPECT_EQ(s.window1View, 0x8u);
  EXPECT_EQ(s.window2View, 0x1u);
  EXPECT_EQ(s.selMode1, 2u);
  // The four-byte value is refused as a whole. Taking its low two bytes would have given 4 instead
  // of the default.
  EXPECT_EQ(s.sort, SORT_NAME);
  EXPECT_EQ(s.delay, 5u);
  EXPECT_EQ(s.window1Color.green, 2u);
  EXPECT_EQ(s.window2Color.blue, 192u);
  EXPECT_EQ(s.saveExecute, 0u);
  EXPECT_EQ(s.dosFullScreen, 0u);
  EXPECT_EQ(s.mixedCase, 0u);
  EXPECT_EQ(std::memcmp(&s.zipPlace, &place, sizeof place), 0);
  // Of the 50 characters stored, 39 are kept and the terminator takes the last place in the field.
  EXPECT_EQ(std::string(s.zipSwitches), "123456789012345678901234567890123456789");
  EXPECT_STREQ(s.editor, "");
  EXPECT_STREQ(s.viewer, "E.EXE");
  EXPECT_STREQ(s.filterList[5], "*.txt");
  EXPECT_STREQ(globals_->filterList[5], "*.txt");
  EXPECT_STREQ(globals_->filterList[0], "");
  EXPECT_STREQ(s.execList[19], "make all");
  // Keys the profile lacks keep their defaults rather than zero.
  EXPECT_EQ(s.confirmDelete, 1u);
  EXPECT_EQ(s.standardMenu, 1u);
}

// Zero in both views marks the numbers as never set, so all of them go back to their defaults,
// even those that were read correctly. Texts are not part of that reset, and the stored editor
// stays.
TEST_F(SettingsProfileTest, BothViewsZeroMeansUnset) {
  PutValue("Window1View", ULONG{0});
  PutValue("Window2View", ULONG{0});
  PutValue("SelMode1", ULONG{2});
  // Zero is a delay the slider can give, so it would normally be kept; here it turns into 5 only
  // because both views are zero.
  PutValue("Delay", ULONG{0});
  PutString("Editor", "vi");
  ASSERT_TRUE(LoadSettings(*settings_, *globals_));
  ExpectDefaults(*settings_);  // what was read is overridden
  EXPECT_STREQ(settings_->editor, "vi");
}

TEST_F(SettingsProfileTest, SaveWritesSaveExecuteAsZeroAndLeavesFiltersAlone) {
  PutString("Filter0", "*.c");
  ASSERT_TRUE(LoadSettings(*settings_, *globals_));
  settings_->saveExecute = 1;
  CopyText(settings_->filterList[0], "*.h");
  ASSERT_TRUE(SaveSettings(*settings_, *globals_));
  // The record holds 1 at this point, yet the key is written as four zero bytes.
  EXPECT_EQ(*StoredInIni("SaveExecute"), std::string(4, '\0'));
  // The s suffix makes a std::string that keeps the zero written in the literal, so the terminator
  // is compared too. The "*.h" placed in the record was not saved.
  EXPECT_EQ(*StoredInIni("Filter0"), "*.c\0"s);
  EXPECT_FALSE(StoredInIni("Filter1"));

  // The filter dialog's store is what changes them, with Sort.
  EXPECT_STREQ(globals_->filterList[0], "*.c");  // the load copied it
  CopyText(globals_->filterList[0], "*.cpp");
  CopyText(globals_->filterList[3], "*.zip");
  settings_->sort = SORT_SIZE;
  // StoreFilterList copies the globals' list into the record and then writes the filters and Sort.
  // An edit made only in the record's own list would be lost here.
  ASSERT_TRUE(StoreFilterList(*settings_, *globals_));
  EXPECT_STREQ(settings_->filterList[0], "*.cpp");  // globals' list is the one that counts
  EXPECT_STREQ(settings_->filterList[3], "*.zip");
  EXPECT_EQ(*StoredInIni("Filter0"), "*.cpp\0"s);
  EXPECT_EQ(*StoredInIni("Filter3"), "*.zip\0"s);
  // Unused slots are written too, each as a single terminator.
  EXPECT_EQ(*StoredInIni("Filter19"), "\0"s);
  // 3114 is 0x0C2A, again with the low byte first.
  EXPECT_EQ(*StoredInIni("Sort"), "\x2a\x0c"s);  // 3114
  EXPECT_EQ(*StoredInIni("Editor"), "E.EXE\0"s);  // the rest as the save left it
}

TEST_F(SettingsProfileTest, EveryFieldSurvivesSaveAndLoad) {
  Settings& s = *settings_;
  // cb is set to the same value in both records, because the comparison at the end covers the
  // entire structure.
  s.cb = sizeof(Settings);
  // Distinct bytes in every numeric field.
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&s);
  // This relies on the numeric fields lying between sort and editor. Multiplying by 7 makes
  // neighbouring bytes differ, with no repeat within 256 bytes, so a swapped or shortened field
  // shows. It also keeps the view fields from being zero, which would make the load fall back to
  // the defaults.
  for (size_t i = offsetof(Settings, sort); i < offsetof(Settings, editor); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
  // The pattern has just filled this field, but a save writes it as zero and a load does not read
  // it, so any other value would break the final comparison.
  s.saveExecute = 0;
  auto fill = [](char* field, size_t width, char seed) {
    // Characters run from 0x20 to 0x7e, which takes in the quote and the backslash, and each field
    // is filled up to its terminator. The seeds differ, so two fields exchanged with each other
    // would not compare equal.
    for (size_t i = 0; i + 1 < width; ++i) field[i] = static_cast<char>(0x20 + (seed + i) % 0x5f);
    field[width - 1] = '\0';
  };
  fill(s.editor, sizeof s.editor, 1);
  // Quotes, a backslash, bytes that are not valid UTF-8, a newline and a tab must all survive the
  // profile's line-based text form.
  CopyText(s.editSw, "-a \"quoted\" \\ \xff\xfe\n\t");
  fill(s.viewer, sizeof s.viewer, 2);
  CopyText(s.viewSw, "caf\xc3\xa9");
  fill(s.printer, sizeof s.printer, 3);
  fill(s.printSw, sizeof s.printSw, 4);
  fill(s.image, sizeof s.image, 5);
  fill(s.imageSw, sizeof s.imageSw, 6);
  fill(s.zipPath, sizeof s.zipPath, 7);
  fill(s.zipSwitches, sizeof s.zipSwitches, 8);
  fill(s.unzipSwitches, sizeof s.unzipSwitches, 9);
  fill(s.windowFont, sizeof s.windowFont, 10);
  fill(s.panelFont, sizeof s.panelFont, 11);
  for (int i = 0; i < 20; ++i) fill(s.execList[i], sizeof s.execList[i], static_cast<char>(20 + i));
  ASSERT_TRUE(SaveSettings(s, *globals_));

  auto loaded = std::make_unique<Settings>();
  loaded->cb = sizeof(Settings);
  ASSERT_TRUE(LoadSettings(*loaded, *globals_));
  EXPECT_EQ(std::memcmp(loaded.get(), &s, sizeof(Settings)), 0);
  // memcmp only says that the records differ; this loop finds the offset, which can be matched to
  // a field.
  for (size_t i = 0; i < sizeof(Settings); ++i)
    if (reinterpret_cast<unsigned char*>(loaded.get())[i] != bytes[i]) {
      ADD_FAILURE() << "first difference at offset " << i;
      break;
    }
}

TEST_F(SettingsProfileTest, DamagedProfileIsKeptAsideAndReplaced) {
  const std::string first = "[Corvalin]\nthis line is not a setting\n";
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // load starts.
  std::ofstream(ini_) << first;
  ASSERT_TRUE(LoadSettings(*settings_, *globals_));
  ExpectDefaults(*settings_);
  ExpectDefaultTexts(*settings_);
  SettingsLoadNote note = LastSettingsLoadNote();
  EXPECT_EQ(note.kind, SettingsLoadNote::DamagedKeptAside);
  EXPECT_EQ(note.keptName, ini_ + ".damaged");
  EXPECT_EQ(note.lostKeys, 1u);
  EXPECT_EQ(ReadFile(ini_ + ".damaged"), first);
  HINI h = PrfOpenProfile(0, ini_.c_str());  // the fresh profile is a valid one
  ASSERT_NE(h, nullptr);
  PrfCloseProfile(h);

  // A second damaged file never replaces the first kept one.
  const std::string second = "[Corvalin]\nEditor=\"unterminated\n";
  // This overwrites the fresh profile left by the first load, while the first kept copy is still
  // in the directory.
  std::ofstream(ini_) << second;
  ASSERT_TRUE(LoadSettings(*settings_, *globals_));
  // The plain name is taken, so the second copy gets a number after it.
  EXPECT_EQ(LastSettingsLoadNote().keptName, ini_ + ".damaged.1");
  EXPECT_EQ(ReadFile(ini_ + ".damaged"), first);
  EXPECT_EQ(ReadFile(ini_ + ".damaged.1"), second);

  // A clean load clears the note.
  ASSERT_TRUE(LoadSettings(*settings_, *globals_));
  EXPECT_EQ(LastSettingsLoadNote().kind, SettingsLoadNote::None);
}

// One bad line costs its own key only: every key that reads is kept, the rest take their defaults,
// and the note counts the lines lost.
TEST_F(SettingsProfileTest, DamagedProfileKeepsEveryKeyThatReads) {
  // In the file, texts stand in quotes and numbers are hex bytes in memory order, so hex:01000000
  // is a four-byte 1. The values differ from the defaults, which shows that they were really read.
  const std::string good =
      "[Corvalin]\nEditor=\"vi\"\nConfirmDelete=hex:00000000\nSaveConfig=hex:01000000\n"
      "Filter0=\"*.txt\"\nExecList0=\"make all\"\nViewer=\"less\"\n";
  struct Case {
    const char* name;
    std::string text;
    ULONG lost;
    bool editorKept, viewerKept;
  } cases[] = {
      {"a line that is no key", good + "garbage\n", 1, true, true},
      {"an unterminated text", "[Corvalin]\nEditor=\"vi\nConfirmDelete=hex:00000000\nSaveConfig=hex:01000000\n"
                               "Filter0=\"*.txt\"\nExecList0=\"make all\"\nViewer=\"less\"\n", 1, false, true},
      {"odd hex digits", good + "Case=hex:010\n", 1, true, true},
      {"a key before any section", "Orphan=\"x\"\n" + good, 1, true, true},
      // The keys below a section header that cannot be read belong to no known section.
      {"a broken header", good + "[Other\nViewer=\"more\"\nExecList1=\"x\"\n", 3, true, true},
  };
  // The lost count covers keys as well as bad lines: the broken header costs 3, the header itself
  // and the two keys below it. Those keys must not fall back to the section before it, so the
  // viewer stays "less" and does not become "more". An unterminated text ends with its line, and
  // the keys after it still load.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the copy kept by the previous case would push the new one to a numbered name,
    // and the check of the ".damaged" file would read the wrong text.
    std::filesystem::remove(ini_ + ".damaged");
    std::ofstream(ini_, std::ios::trunc) << c.text;
    ApplyDefaultSettings(*settings_);
    // The leftover text must be gone after the load, replaced either by the stored value or by the
    // default.
    CopyText(settings_->editor, "old");
    ASSERT_TRUE(LoadSettings(*settings_, *globals_));
    const SettingsLoadNote note = LastSettingsLoadNote();
    EXPECT_EQ(note.kind, SettingsLoadNote::DamagedKeptAside);
    EXPECT_EQ(note.lostKeys, c.lost);
    EXPECT_EQ(ReadFile(ini_ + ".damaged"), c.text);
    EXPECT_STREQ(settings_->editor, c.editorKept ? "vi" : "E.EXE");
    EXPECT_STREQ(settings_->viewer, c.viewerKept ? "less" : "E.EXE");
    EXPECT_EQ(settings_->confirmDelete, 0u);
    EXPECT_EQ(settings_->saveConfig, 1u);
    EXPECT_EQ(settings_->mixedCase, 1u) << "a key that does not read keeps its default";
    EXPECT_STREQ(settings_->filterList[0], "*.txt");
    EXPECT_STREQ(globals_->filterList[0], "*.txt");
    EXPECT_STREQ(settings_->execList[0], "make all");
    EXPECT_STREQ(settings_->execList[1], "");
    // The settings read are the ones saved over the fresh profile.
    ASSERT_TRUE(SaveSettings(*settings_, *globals_));
    // Reads the saved file directly, so the check does not depend on LoadSettings agreeing with
    // SaveSettings.
    HINI h = PrfOpenProfile(0, ini_.c_str());
    ASSERT_NE(h, nullptr);
    char editor[64] = "";
    PrfQueryProfileString(h, "Corvalin", "Editor", "", editor, sizeof editor);
    EXPECT_STREQ(editor, c.editorKept ? "vi" : "E.EXE");
    PrfCloseProfile(h);
  }
}

// A FIFO, a directory or a link loop under the profile's name: the load does not block, keeps
// the defaults and says so, and nothing is ever written over the entry.
TEST_F(SettingsProfileTest, AProfileThatIsNoFileGivesDefaultsAndStaysAsItIs) {
  for (testing_support::OddEntry kind : testing_support::AllOddEntries()) {
    SCOPED_TRACE(testing_support::OddEntryName(kind));
    ASSERT_TRUE(testing_support::MakeOddEntry(kind, ini_));
    // A refused load must still replace this with the default, instead of leaving the old text in
    // the record.
    CopyText(settings_->editor, "old");
    // Declared outside the inner scope so the answers can be checked once the guard against a
    // blocked FIFO is gone.
    bool loaded, saved;
    {
      testing_support::FifoRelease release({ini_});
      loaded = LoadSettings(*settings_, *globals_);
      saved = SaveSettings(*settings_, *globals_);
      EXPECT_FALSE(release.released()) << "the load waited for a writer";
    }
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(saved);
    EXPECT_EQ(LastSettingsLoadNote().kind, SettingsLoadNote::Unreadable);
    ExpectDefaults(*settings_);
    ExpectDefaultTexts(*settings_);
    struct stat st;
    // lstat looks at the entry itself; stat would follow the link loop and fail.
    ASSERT_EQ(lstat(ini_.c_str(), &st), 0);
    EXPECT_EQ(S_ISFIFO(st.st_mode), kind == testing_support::OddEntry::Fifo);
    EXPECT_EQ(S_ISDIR(st.st_mode), kind == testing_support::OddEntry::Directory);
    EXPECT_EQ(S_ISLNK(st.st_mode), kind == testing_support::OddEntry::LinkLoop);
    // The link loop accounts for two names in the directory, the other kinds for one. Anything
    // above that would be a file the load or save had added.
    EXPECT_EQ(testing_support::Names(dir_).size(), kind == testing_support::OddEntry::LinkLoop ? 2u : 1u)
        << "no kept copy, no temporary";
  }
}

TEST_F(SettingsProfileTest, DamagedProfileInReadOnlyDirectoryIsLeftAsItIs) {
  // Permission bits do not stop root from writing, so the directory is made read-only through a
  // mount, which itself needs root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a read-only bind mount";
  const std::string text = "garbage\n";
  std::ofstream(ini_) << text;
  if (mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "bind mount refused: " << strerror(errno);
  // The first bind mount does not take the read-only flag, so a second call has to remount it.
  if (mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    umount(dir_.c_str());
    GTEST_SKIP() << "read-only remount refused: " << strerror(errno);
  }
  bool loaded = LoadSettings(*settings_, *globals_);
  SettingsLoadNote note = LastSettingsLoadNote();
  // The damaged text could not be moved aside, so it is the only copy, and a save must refuse to
  // replace it.
  bool saved = SaveSettings(*settings_, *globals_);
  // The answers are collected first and checked only after the unmount. A check that left the test
  // early would keep the directory mounted read-only, and TearDown could not remove it.
  umount(dir_.c_str());
  EXPECT_FALSE(loaded);
  EXPECT_EQ(note.kind, SettingsLoadNote::DamagedNotKept);
  ExpectDefaults(*settings_);
  ExpectDefaultTexts(*settings_);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFile(ini_), text);
}

// Runs fn as an unprivileged user in a child; answers its exit status.
int AsNobody(const std::function<int()>& fn) {
  pid_t pid = fork();
  if (pid == 0) {
    // The group is changed first, because after setuid the process no longer has the right to do
    // it. A run that is not root already has no privileges and goes straight on.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    // _exit ends the child without returning into the test, so it does not run TearDown and delete
    // the directory the parent is still using.
    _exit(fn());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // 200 stands for a child that did not exit normally and 100 for a failed change of user, so fn
  // has to use other numbers for its own results.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST_F(SettingsProfileTest, UnreadableProfileGivesDefaultsAndIsNotWrittenOver) {
  const std::string text = "[Corvalin]\nEditor=\"mine\"\n";
  std::ofstream(ini_) << text;
  ASSERT_EQ(chmod(ini_.c_str(), 0), 0);
  // mkdtemp opens the directory to its owner only. Opening it to everyone lets the child reach the
  // profile and create files there, so finding no new entry later shows that the load and save
  // chose not to write.
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  // The child works on its own copy of the records and its test failures would not reach the
  // parent, so each check answers a different number, and 0 means that all of them held.
  int status = AsNobody([&]() -> int {
    if (access(ini_.c_str(), R_OK) == 0) return 50;  // still able to read it
    if (LoadSettings(*settings_, *globals_)) return 1;
    if (LastSettingsLoadNote().kind != SettingsLoadNote::Unreadable) return 2;
    if (settings_->window1View != 0x100011 || settings_->confirmDelete != 1) return 3;
    if (std::string(settings_->editor) != "E.EXE") return 4;
    if (SaveSettings(*settings_, *globals_)) return 5;
    return 0;
  });
  if (status == 50) GTEST_SKIP() << "the child could still read a mode-000 file";
  ASSERT_NE(status, 100) << "could not become an unprivileged user";
  EXPECT_EQ(status, 0);
  // The parent needs the read permission back to compare the text when it is not root.
  chmod(ini_.c_str(), 0644);
  EXPECT_EQ(ReadFile(ini_), text);
  std::vector<std::string> entries;  // nothing renamed, nothing created beside it
  for (const auto& e : std::filesystem::directory_iterator(dir_)) entries.push_back(e.path().filename());
  EXPECT_EQ(entries, std::vector<std::string>{"CORVALIN.INI"});
}

}  // namespace

#include "support/temp_drives.h"

namespace {

// The same load, keep-aside and save cycle with a program directory given as a drive path. Names
// that the settings code reports stay in drive form, while the files themselves are checked
// through their native paths.
TEST_F(SettingsProfileTest, DriveFormProgramDirectory) {
  testing_support::TempDrives drives("C");
  drives.MakeDir('C', "TOOLS");
  CopyText(globals_->programDirectory, "C:\\TOOLS");
  EXPECT_EQ(SettingsProfilePath(*globals_), "C:\\TOOLS\\CORVALIN.INI");
  drives.WriteFile('C', "TOOLS/CORVALIN.INI", "not a profile\n");
  ASSERT_TRUE(LoadSettings(*settings_, *globals_));
  EXPECT_EQ(LastSettingsLoadNote().kind, SettingsLoadNote::DamagedKeptAside);
  EXPECT_EQ(LastSettingsLoadNote().keptName, "C:\\TOOLS\\CORVALIN.INI.damaged");
  EXPECT_EQ(ReadFile(drives.Native('C', "TOOLS/CORVALIN.INI.damaged")), "not a profile\n");
  // The default is 5, so a 7 after the reload can only have come from the file.
  settings_->delay = 7;
  // The damaged file was moved aside, so unlike after a refused load, this save is allowed.
  ASSERT_TRUE(SaveSettings(*settings_, *globals_));
  auto reloaded = std::make_unique<Settings>();
  ASSERT_TRUE(LoadSettings(*reloaded, *globals_));
  EXPECT_EQ(reloaded->delay, 7u);
  EXPECT_EQ(LastSettingsLoadNote().kind, SettingsLoadNote::None);
}

}  // namespace
