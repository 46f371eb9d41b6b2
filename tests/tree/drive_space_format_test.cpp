#include <gtest/gtest.h>

#include "tree/drives.h"

// Bytes while they fit the field, then megabytes, then gigabytes; kilobyte totals the same way.
TEST(DriveSpaceText, ValuesStayWithinTheField) {
  struct Case {
    char* (*format)(std::uint64_t, char*);
    std::uint64_t value;
    const char* text;
  } cases[] = {
      {FormatDriveBytes, 0, " 0"},
      {FormatDriveBytes, 9'999'999'999ull, " 9,999,999,999"},
      {FormatDriveBytes, 10'000'000'000ull, " 9,536 MB"},
      {FormatDriveBytes, 188'002'177'024ull, " 179,292 MB"},  // whole MB, cut
      {FormatDriveBytes, 10'485'760'000'000ull, " 9,765 GB"},  // 10,000,000 MB
      {FormatDriveKilobytes, 0, " 0KB"},
      {FormatDriveKilobytes, 9'999'999ull, " 9,999,999KB"},
      {FormatDriveKilobytes, 390'470'888ull, " 381,319MB"},  // was " 390,470,888KB", wider than the field
      {FormatDriveKilobytes, 20'000'000'000ull, " 19,073GB"},
  };
  for (const Case& c : cases) {
    char buffer[40];
    EXPECT_STREQ(c.format(c.value, buffer), c.text) << c.value;
  }
}
