// Country information from the locale's date and time formats and number punctuation.
#include "platform/country.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <string>

#include "platform/dos_errors.h"

namespace platform {
namespace {

// Expands the composite conversions into their parts.
std::string ExpandFormat(std::string_view fmt) {
  std::string out;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%' || i + 1 >= fmt.size()) {
      out += fmt[i];
      continue;
    }
    std::size_t j = i + 1;
    while (j < fmt.size() && std::strchr("-_0^#EO", fmt[j])) ++j;  // flags and modifiers
    if (j >= fmt.size()) break;
    switch (fmt[j]) {
      case 'D': out += "%m/%d/%y"; break;
      case 'F': out += "%Y-%m-%d"; break;
      case 'T': out += "%H:%M:%S"; break;
      case 'R': out += "%H:%M"; break;
      case 'r': out += "%I:%M:%S %p"; break;
      // Flags and modifiers are dropped, so "%-d" and "%Od" both come out as "%d" and the parsers
      // need to look at one letter only.
      default: out += '%'; out += fmt[j]; break;
    }
    i = j;
  }
  return out;
}

}  // namespace

// Collects up to three date fields and takes the separator from the text after the first.
// "%d.%m.%Y" gives d, m, y, hence order 1 and '.'; "%D" expands to "%m/%d/%y", hence order 0 and
// '/'. With fewer than two fields both results stay untouched.
bool ParseDateFormat(std::string_view format, ULONG& order, char& separator) {
  std::string fmt = ExpandFormat(format);
  char kinds[3];
  int n = 0;
  char sep = 0;
  for (std::size_t i = 0; i < fmt.size() && n < 3; ++i) {
    if (fmt[i] == '%' && i + 1 < fmt.size()) {
      char c = fmt[++i];
      char kind = (c == 'd' || c == 'e') ? 'd' : (c == 'm' || c == 'b' || c == 'B' || c == 'h') ? 'm'
                  : (c == 'y' || c == 'Y' || c == 'G' || c == 'g') ? 'y' : 0;
      // Other conversions add no field, so a weekday in front, as in "%a %d", does not shift the
      // order.
      if (kind) kinds[n++] = kind;
    } else if (n == 1 && !sep) {
      sep = fmt[i];
    }
  }
  if (n < 2) return false;
  order = kinds[0] == 'd' ? 1 : kinds[0] == 'y' ? 2 : 0;
  separator = sep ? sep : '/';
  return true;
}

// The first hour conversion decides the clock, and the scan ends at the next conversion, so only
// text directly after the hour can be the separator. "%I:%M:%S %p" gives a 12-hour clock and ':'.
bool ParseTimeFormat(std::string_view format, bool& twentyFourHour, char& separator) {
  std::string fmt = ExpandFormat(format);
  bool haveHour = false;
  char sep = 0;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] == '%' && i + 1 < fmt.size()) {
      char c = fmt[++i];
      if (!haveHour && (c == 'H' || c == 'k' || c == 'I' || c == 'l')) {
        haveHour = true;
        twentyFourHour = c == 'H' || c == 'k';
      } else if (haveHour) {
        break;
      }
    } else if (haveHour && !sep) {
      sep = fmt[i];
    }
  }
  if (!haveHour) return false;
  separator = sep ? sep : ':';
  return true;
}

}  // namespace platform

namespace {

// One byte of a locale's punctuation; a character wider than the field falls back.
char PunctuationByte(const char* text, char fallback) {
  if (!text || !text[0]) return fallback;
  unsigned char c = static_cast<unsigned char>(text[0]);
  if (c >= 0x80 || text[1] != '\0') return c == 0xC2 || c == 0xE2 ? ' ' : fallback;  // no-break spaces
  return text[0];
}

}  // namespace

// Reads the process locale, so what setlocale has set by then decides the answer. The record is
// built locally and copied out last.
APIRET DosQueryCtryInfo(ULONG length, const COUNTRYCODE* code, COUNTRYINFO* info, ULONG* returned) {
  if (!info) return ERROR_INVALID_PARAMETER;
  COUNTRYINFO ci{};
  ci.country = code ? code->country : 0;
  ci.codepage = code ? code->codepage : 0;

  ULONG order = 0;
  char dateSep = '/';
  if (!platform::ParseDateFormat(nl_langinfo(D_FMT), order, dateSep)) order = 0, dateSep = '/';
  bool h24 = true;
  char timeSep = ':';
  if (!platform::ParseTimeFormat(nl_langinfo(T_FMT), h24, timeSep)) h24 = true, timeSep = ':';
  ci.fsDateFmt = order;
  ci.szDateSeparator[0] = dateSep;
  ci.szTimeSeparator[0] = timeSep;
  ci.fsTimeFmt = h24 ? 1 : 0;

  const struct lconv* lc = std::localeconv();
  // The decimal sign has to be settled first, because the fallback for thousands depends on it:
  // ',' leads to '.', anything else to ','.
  char decimal = PunctuationByte(lc ? lc->decimal_point : nullptr, '.');
  // The C locale groups nothing; figures still read best grouped.
  char thousands = PunctuationByte(lc ? lc->thousands_sep : nullptr, decimal == ',' ? '.' : ',');
  ci.szDecimal[0] = decimal;
  ci.szThousandsSeparator[0] = thousands;
  ci.szDataSeparator[0] = decimal == ',' ? ';' : ',';
  // At most four bytes are copied into the zeroed field, so the fifth stays the terminator.
  if (lc && lc->currency_symbol) std::strncpy(ci.szCurrency, lc->currency_symbol, sizeof ci.szCurrency - 1);
  // CHAR_MAX is the C library's mark for a value the locale does not specify.
  ci.cDecimalPlace = lc && lc->frac_digits != CHAR_MAX ? UCHAR(lc->frac_digits) : 2;

  // A short buffer is no error: a length of 12 delivers the first three fields and reports 12.
  ULONG n = length < sizeof ci ? length : ULONG(sizeof ci);
  std::memcpy(info, &ci, n);
  if (returned) *returned = n;
  return NO_ERROR;
}
