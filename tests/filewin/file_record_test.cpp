#include <gtest/gtest.h>

#include <cstring>

#include "filewin/file_record.h"
#include "settings/settings.h"

namespace {

FileRecord Named(const char* name) {
  FileRecord r{};
  r.name = name;
  r.nameLength = static_cast<USHORT>(std::strlen(name));
  return r;
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

TEST(FileRecordCompare, NamesAndExtensions) {
  struct Case {
    const char* left;
    const char* right;
    int byName;
    int byExtension;
  } cases[] = {
      {"readme.txt", "README.TXT", 0, 0},        // upper-cased before comparing
      {"abc", "abd", -1, 0},                     // both without a dot: blank against blank
      {"\xC3\xA9t\xC3\xA9.txt", "a.txt", -1, 0},  // "é" in UTF-8: bytes above 127 sort first
      {"MAKEFILE", "a.bat", 1, -1},              // no extension sorts before ".bat"
      {"x.tar.gz", "y.h", -1, -1},               // ".gz" (last dot) against ".h"
      {"x.tar.gz", "a.tar", 1, -1},              // ".GZ" before ".TAR"
      {"ab", "abc", -1, 0},                      // the shorter name first at the common end
      {"ab", "ab\xC3\xA9", 1, 0},                // ... but after a longer one with a high byte
      {"_a", "a", 1, 0},  // upper-cased, not lower-cased: '_' (0x5F) after 'A' (0x41)
  };
  for (const Case& c : cases) {
    FileRecord l = Named(c.left), r = Named(c.right);
    EXPECT_EQ(Sign(CompareByName(&l, &r)), c.byName) << c.left << " / " << c.right;
    EXPECT_EQ(Sign(CompareByName(&r, &l)), -c.byName) << c.left << " / " << c.right;
    EXPECT_EQ(Sign(CompareByExtension(&l, &r)), c.byExtension) << c.left << " / " << c.right;
  }
  // The value is the difference of the signed bytes.
  FileRecord e = Named("\xC3\xA9"), a = Named("a");
  EXPECT_EQ(CompareByName(&e, &a), static_cast<SHORT>(static_cast<signed char>('\xC3') - 'A'));
}

TEST(FileRecordCompare, SizesComparedAsValues) {
  const std::uint64_t GB = 1024ull * 1024 * 1024;
  struct Case {
    std::uint64_t left, right;
    SHORT expected;
  } cases[] = {
      {0, 0, 0},
      {1, 5 * GB, -1},  // a 32-bit difference would make this positive
      {5 * GB, 1, 1},
      {4 * GB, 0, 1},   // truncated to 32 bits the two would be equal
      {3 * GB, 1, 1},   // a signed 32-bit difference would be negative
      {7, 7, 0},
  };
  for (const Case& c : cases) {
    FileRecord l{}, r{};
    l.size = c.left;
    r.size = c.right;
    EXPECT_EQ(CompareBySize(&l, &r), c.expected) << c.left << " / " << c.right;
  }
}

TEST(FileRecordCompare, DatesIgnoreTheTimeOfDay) {
  auto at = [](USHORT year, UCHAR month, UCHAR day, UCHAR hours) {
    FileRecord r{};
    r.date = {day, month, year};
    r.time = {hours, 0, 0, 0};
    return r;
  };
  FileRecord morning = at(101, 6, 15, 8), evening = at(101, 6, 15, 20);
  EXPECT_EQ(CompareByDate(&morning, &evening), 0);
  EXPECT_EQ(CompareByDate(&evening, &morning), 0);
  struct Case {
    FileRecord left, right;
    int sign;
  } cases[] = {
      {at(100, 12, 31, 0), at(101, 1, 1, 0), -1},
      {at(101, 2, 1, 0), at(101, 1, 31, 0), 1},
      {at(101, 1, 2, 0), at(101, 1, 3, 0), -1},
      {at(125, 1, 1, 0), at(99, 12, 31, 0), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Sign(CompareByDate(&c.left, &c.right)), c.sign);
}

TEST(FileRecordCompare, SortKeysPickComparators) {
  EXPECT_EQ(ComparatorForKey(SORT_NAME), &CompareByName);
  EXPECT_EQ(ComparatorForKey(SORT_EXT), &CompareByExtension);
  EXPECT_EQ(ComparatorForKey(SORT_SIZE), &CompareBySize);
  EXPECT_EQ(ComparatorForKey(SORT_DATE), &CompareByDate);
  EXPECT_EQ(ComparatorForKey(SORT_NONE), nullptr);
  EXPECT_EQ(ComparatorForKey(0), nullptr);
  EXPECT_EQ(ComparatorForKey(3111), nullptr);
}

TEST(FileRecordText, AttributeText) {
  struct Case {
    ULONG attributes;
    const char* text;
  } cases[] = {
      {0, " - - - "},
      {FILE_ARCHIVED, " - - -a"},
      {FILE_READONLY, "r- - - "},
      {FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED, "r-h-s-a"},
      {FILE_HIDDEN | FILE_SYSTEM, " -h-s- "},
      {FILE_DIRECTORY, " - - - "},  // bits other than the four are not shown
  };
  for (const Case& c : cases) {
    char text[8];
    std::memset(text, 'X', sizeof text);
    AttributeText(c.attributes, text);
    EXPECT_STREQ(text, c.text) << c.attributes;
  }
}

TEST(FileRecordText, IsProgramPath) {
  struct Case {
    const char* path;
    bool program;
  } cases[] = {
      {"C:\\bin\\tool.exe", true},     {"C:\\bin\\TOOL.EXE", true}, {"C:\\x\\run.Cmd", true},
      {"C:\\x\\a.bat", true},          {"C:\\x\\a.com", true},      {"C:\\x.exe\\readme.txt", true},
      {"\"C:\\my dir\\a.exe\"", true}, {"C:\\x\\a.txt", false},     {"C:\\x\\exe", false},
      {"C:\\x\\a.ex", false},          {"C:\\x\\a.e.xe", false},    {"", false},
      {"C:\\x\\a.commit", true},  // a plain substring test
  };
  for (const Case& c : cases) EXPECT_EQ(IsProgramPath(c.path), c.program) << c.path;
}
