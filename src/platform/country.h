#pragma once
// Country information from the locale: date order, separators, clock, thousands separator.
#include <string_view>

#include "platform/os2types.h"

struct COUNTRYCODE {
  ULONG country;   // 0 = the current country
  ULONG codepage;
};

struct COUNTRYINFO {
  ULONG country;
  ULONG codepage;
  ULONG fsDateFmt;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  char szCurrency[5];
  char szThousandsSeparator[2];
  char szDecimal[2];
  char szDateSeparator[2];
  char szTimeSeparator[2];
  UCHAR fsCurrencyFmt;
  UCHAR cDecimalPlace;
  UCHAR fsTimeFmt;  // bit 0 set = 24-hour clock
  USHORT abReserved1[2];
  char szDataSeparator[2];
  USHORT abReserved2[5];
};
static_assert(sizeof(COUNTRYINFO) == 44);

APIRET DosQueryCtryInfo(ULONG length, const COUNTRYCODE* code, COUNTRYINFO* info, ULONG* returned);

namespace platform {
// The parts of the locale formats the country information is made from: the order of day,
// month and year (0 month-day-year, 1 day-month-year, 2 year-month-day) with the separator after
// the first field, and the clock with the separator after the hour. False when the format holds
// too little to tell.
bool ParseDateFormat(std::string_view format, ULONG& order, char& separator);
bool ParseTimeFormat(std::string_view format, bool& twentyFourHour, char& separator);
}  // namespace platform
