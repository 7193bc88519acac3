// Dates as the user sees them, in the stand-in's short date format: the
// four-digit year, month and day, "yyyy-mm-dd".
#pragma once

#include <string>

#include "ZqCore/ZqLocalTime.h"

ZQ_API std::string DateToStr(const TZqLocalTime& aDate);
// Today (ZqLocalTimeNow).
ZQ_API std::string DateToStr();
