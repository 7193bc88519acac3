/*
 * Formats a local date as zero-padded year-month-day text, so 5 March 2024 gives "2024-03-05".
 */
#include "Vcl/DateUtils.h"

#include <cstdio>

std::string DateToStr(const TZqLocalTime& aDate) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", aDate.Year, aDate.Month, aDate.Day);
  return text;
}

std::string DateToStr() { return DateToStr(ZqLocalTimeNow()); }
