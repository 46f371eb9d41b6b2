/*
 * Checks how date and time formats in strftime notation become country settings. The two parsers
 * are tried on single formats first, then DosQueryCtryInfo is asked for the whole record in the C
 * locale. The order is 0 for month first, 1 for day first and 2 for year first.
 */
#include <gtest/gtest.h>

#include "platform/country.h"
#include "platform/dos_errors.h"

namespace {

TEST(CountryFormats, ReadsDateOrderAndSeparator) {
  struct Case {
    const char* format;
    ULONG order;
    char separator;
  };
  // %D is short for %m/%d/%y and %F for %Y-%m-%d. In "%Y. %m. %d." only the dot counts, not the
  // blank after it.
  const Case cases[] = {
      {"%m/%d/%y", 0, '/'}, {"%d.%m.%Y", 1, '.'}, {"%Y-%m-%d", 2, '-'}, {"%D", 0, '/'},
      {"%F", 2, '-'},       {"%d/%m/%Y", 1, '/'}, {"%e-%b-%Y", 1, '-'}, {"%Ey/%Om/%Od", 2, '/'},
      {"%Y. %m. %d.", 2, '.'},
  };
  for (const auto& c : cases) {
    // No case expects 99, so a parser that left the order unwritten would fail.
    ULONG order = 99;
    char sep = 0;
    ASSERT_TRUE(platform::ParseDateFormat(c.format, order, sep)) << c.format;
    EXPECT_EQ(order, c.order) << c.format;
    EXPECT_EQ(sep, c.separator) << c.format;
  }
  ULONG order;
  char sep;
  EXPECT_FALSE(platform::ParseDateFormat("%A", order, sep));
}

TEST(CountryFormats, ReadsClockAndTimeSeparator) {
  struct Case {
    const char* format;
    bool h24;
    char separator;
  };
  const Case cases[] = {{"%H:%M:%S", true, ':'}, {"%T", true, ':'}, {"%I:%M:%S %p", false, ':'},
                        {"%r", false, ':'},      {"%H.%M.%S", true, '.'}, {"%k h %M", true, ' '}};
  for (const auto& c : cases) {
    // Starts from the opposite answer, so that the parser has to write it.
    bool h24 = !c.h24;
    char sep = 0;
    ASSERT_TRUE(platform::ParseTimeFormat(c.format, h24, sep)) << c.format;
    EXPECT_EQ(h24, c.h24) << c.format;
    EXPECT_EQ(sep, c.separator) << c.format;
  }
  bool h24;
  char sep;
  EXPECT_FALSE(platform::ParseTimeFormat("%p", h24, sep));
}

TEST(CountryInfo, DescribesTheCLocale) {
  COUNTRYCODE code{0, 0};
  COUNTRYINFO info{};
  ULONG returned = 0;
  ASSERT_EQ(DosQueryCtryInfo(sizeof info, &code, &info, &returned), NO_ERROR);
  EXPECT_EQ(returned, sizeof info);
  // The tests run in the C locale: month-day-year with '/', a 24-hour clock with ':'.
  EXPECT_EQ(info.fsDateFmt, 0u);
  EXPECT_STREQ(info.szDateSeparator, "/");
  EXPECT_STREQ(info.szTimeSeparator, ":");
  EXPECT_EQ(info.fsTimeFmt & 1, 1);
  EXPECT_STREQ(info.szDecimal, ".");
  EXPECT_STREQ(info.szThousandsSeparator, ",");

  COUNTRYINFO part{};
  ASSERT_EQ(DosQueryCtryInfo(12, &code, &part, &returned), NO_ERROR);
  // The count returned is the number of bytes written, not the full size of the record.
  EXPECT_EQ(returned, 12u);
  EXPECT_EQ(part.szDecimal[0], '\0') << "only the asked-for bytes are written";
}

}  // namespace
