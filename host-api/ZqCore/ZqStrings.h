// Number text, number lists and XML attribute text. Numbers are written and
// read with '.' as the decimal mark whatever the process locale.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ZqCore/ZqTypes.h"
#include "ZqPluginCore/ZqBase.h"

// The text without the blanks and control characters (codes up to 32) at
// either end.
ZQ_API std::string_view Trim(std::string_view aText);

// Whether two texts are equal but for the case of ASCII letters, as names,
// keys and file extensions compare.
ZQ_API bool SameText(std::string_view a, std::string_view b);
// The order of two texts but for the case of ASCII letters: negative when a
// comes first, 0 when SameText, positive otherwise.
ZQ_API int CompareText(std::string_view a, std::string_view b);
// The file name's extension with its dot ("" when it has none), ASCII
// letters in lower case: ".las" for "Scan.LAS".
ZQ_API std::string LowerExtension(std::string_view aFilename);

// ---------------------------------------------------------------- numbers

// The shortest text that reads back to the same double: "0", "12.5", "-3",
// "0.0001", "1E-5", "1E15", "1.5E-7"; fixed notation from 1E-4 up to below
// 1E15, no trailing zeros, no ".0" on integral values; "NAN", "INF", "-INF".
ZQ_API std::string FloatToStr(double aValue);

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed };

// The value rounded to aDecimals (0 to 22) decimals, halves to the even
// digit: a tie only where the double lies exactly half way (0.125 to 0.12,
// 2.5 to 2), so 0.135, stored a little above, goes to 0.14. Values too
// large to have such decimals, and non-finite ones, come back as they are.
// Other decimals raise EZqError.
ZQ_API double RoundHalfEven(double aValue, int aDecimals);

// Rounding, here and in FormatFixed and FormatFloat, takes exact halves away
// from zero, as the host's formatting does ("2.5" to "3"), and a value that
// rounds to zero is written without a sign.
//
// As the host's FloatToStrF, rounded to aPrecision significant digits (1 to 17):
// ffGeneral: like FloatToStr, scientific when the integral part has more than
//   aPrecision digits; aDigits is the least number of exponent digits (0 to 4).
// ffExponent: "-d.ddddE+dd" with aPrecision digits and at least aDigits
//   exponent digits.
// ffFixed: aDigits decimals (0 to 18); scientific as ffGeneral when the
//   integral part has more than aPrecision digits.
ZQ_API std::string FloatToStrF(double aValue, TFloatFormat aFormat, int aPrecision, int aDigits);

// The host's Format("%.*f"): aDecimals (0 to 18) digits after the point;
// non-finite values as FloatToStr writes them.
ZQ_API std::string FormatFixed(double aValue, int aDecimals);

// The host's FormatFloat for digit patterns such as "0", "0.00", "0.###" or
// "#.##": a zero is a digit always shown, a hash one shown only when it
// matters. A comma before the point groups the integral digits by three
// ("#,##0.00": "1,234.50"); texts in single or double quotes stand as they
// are before or after the number ("0.0' km'"). An empty pattern gives
// FloatToStr. Raises EZqError for a pattern with other characters
// (sections, exponents, unquoted text, an unclosed quote).
ZQ_API std::string FormatFloat(std::string_view aPattern, double aValue);

// Decimal numbers with an optional sign, fraction and exponent, blanks
// around them allowed (as Trim removes them); also "NAN", "INF" and "-INF" in any case. A value too
// small for a double reads as 0 (or the nearest subnormal); one too large is
// an error.
ZQ_API bool TryStrToFloat(std::string_view aText, double& aValue);
// Raises EZqError "'text' is not a valid floating point value".
ZQ_API double StrToFloat(std::string_view aText);
ZQ_API double StrToFloatDef(std::string_view aText, double aDefault);

ZQ_API std::string IntToStr(int64_t aValue);
// Decimal, or hexadecimal after "$" or "0x"; optional sign; blanks around
// allowed; the value must fit the type.
ZQ_API bool TryStrToInt(std::string_view aText, int32_t& aValue);
ZQ_API bool TryStrToInt64(std::string_view aText, int64_t& aValue);
// Raise EZqError "'text' is not a valid integer value".
ZQ_API int32_t StrToInt(std::string_view aText);
ZQ_API int64_t StrToInt64(std::string_view aText);
ZQ_API int32_t StrToIntDef(std::string_view aText, int32_t aDefault);
ZQ_API int64_t StrToInt64Def(std::string_view aText, int64_t aDefault);

// ---------------------------------------------------------------- number lists

// Numbers as FloatToStr writes them, one blank between.
ZQ_API std::string DoublesToStr(std::span<const double> aValues);
ZQ_API std::string DoublesToStr(std::initializer_list<double> aValues);
// Splits at aSeparator (runs of it count once; blanks around each number are
// allowed; with the blank as separator any white space separates) and reads
// every part. Raises EZqError naming the first part that is not a number; an
// empty or blank text gives no numbers.
ZQ_API std::vector<double> StrToDoubles(std::string_view aText, char aSeparator = ' ');

ZQ_API std::string IntegersToStr(std::span<const int32_t> aValues);
ZQ_API std::string IntegersToStr(std::initializer_list<int32_t> aValues);
ZQ_API std::vector<int32_t> StrToIntegers(std::string_view aText, char aSeparator = ' ');

// "r g b" in decimal; StrToColor3B reads it back and raises EZqError unless
// the text holds exactly three integers from 0 to 255.
ZQ_API std::string Color3BToStr(const TColor3B& aColor);
ZQ_API TColor3B StrToColor3B(std::string_view aText);

// ---------------------------------------------------------------- XML

// UTF-8 text made ready to stand between the quotes of an XML attribute:
// & < > " ' become entity references; tab, line feed and carriage return
// become character references (so attribute normalisation keeps them). A
// writer given this text must not escape it again. What XML 1.0 cannot carry
// at all (other control characters, U+FFFE, U+FFFF, bytes that are not
// UTF-8) becomes U+FFFD, so a document is never made unreadable.
ZQ_API std::string XMLString(std::string_view aText);
