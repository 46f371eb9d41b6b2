#include <gtest/gtest.h>

#include "tree/drives.h"

TEST(DriveSpaceText, BytesWhileTheyFitTheFieldThenMegabytesThenGigabytes) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, " 0"},
      {9'999'999'999ull, " 9,999,999,999"},
      {10'000'000'000ull, " 9,536 MB"},
      {188'002'177'024ull, " 179,292 MB"},  // whole MB, cut
      {10'485'760'000'000ull, " 9,765 GB"},  // 10,000,000 MB
  };
  for (const Case& c : cases) {
    char buffer[40];
    EXPECT_STREQ(FormatDriveBytes(c.bytes, buffer), c.text) << c.bytes;
  }
}

TEST(DriveSpaceText, KilobyteTotalsStayWithinTheField) {
  struct Case {
    std::uint64_t kilobytes;
    const char* text;
  } cases[] = {
      {0, " 0KB"},
      {9'999'999ull, " 9,999,999KB"},
      {390'470'888ull, " 381,319MB"},  // was " 390,470,888KB", wider than the field
      {20'000'000'000ull, " 19,073GB"},
  };
  for (const Case& c : cases) {
    char buffer[40];
    EXPECT_STREQ(FormatDriveKilobytes(c.kilobytes, buffer), c.text) << c.kilobytes;
  }
}
