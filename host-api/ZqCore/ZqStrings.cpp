/*
 * Formats and parses numbers, number lists and colours, escapes text for XML and compares names;
 * digits and the decimal point do not depend on the process locale. Formatting a double goes
 * through Decimal: std::to_chars supplies digits and an exponent, RoundSignificant rounds on those
 * digits where a precision is asked for, and General, Scientific or FixedFromDigits lays them out.
 * Parsing rests on the Try functions, which leave the output untouched when they return false. The
 * raising and defaulting readers wrap them, and the list readers call a raising one for each part.
 */
#include "ZqCore/ZqStrings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include <locale.h>

#include "Utf8Codec.h"

namespace {

// ---------------------------------------------------------------- decimal digits

// value = digits[0].digits[1..] x 10^exponent
struct Decimal {
  bool negative = false;
  std::string digits;
  // The power of ten of the first digit: 0.0125 is "125" with exponent -2.
  int exponent = 0;
};

// aPrecision 0: the shortest digits that read back; else that many
// significant digits (at most 800, beyond the exact expansion of any
// double), rounded to nearest with ties to even.
Decimal ToDecimal(double aValue, int aPrecision) {
  // Room for 800 digits, a sign, the point and the exponent.
  char buf[1024];
  std::to_chars_result r =
      aPrecision == 0
          ? std::to_chars(buf, buf + sizeof buf, aValue, std::chars_format::scientific)
          : std::to_chars(buf, buf + sizeof buf, aValue, std::chars_format::scientific,
                          std::min(aPrecision, 800) - 1);
  std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
  Decimal d;
  if (!text.empty() && text[0] == '-') {
    d.negative = true;
    text.remove_prefix(1);
  }
  size_t e = text.find('e');
  for (char c : text.substr(0, e))
    if (c != '.') d.digits += c;
  std::string_view exponent = text.substr(e + 1);
  // std::from_chars reads a minus sign but not a plus, so the plus of "e+02" is taken off first.
  if (!exponent.empty() && exponent[0] == '+') exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), d.exponent);
  return d;
}

// Keeps the sign of the value that vanished; the formatters decide whether it shows.
Decimal Zero(bool aNegative) { return {aNegative, "0", 0}; }

// aValue rounded to aCount significant digits (none or fewer when the value
// is below the last digit kept), halves away from zero as the host's
// formatting rounds them.
Decimal RoundSignificant(double aValue, int aCount) {
  // A negative count means the value is below half of the last place kept: 0.004 to one decimal
  // arrives as -3 + 1 + 1 = -1 and gives zero.
  if (aValue == 0 || aCount < 0) return Zero(std::signbit(aValue));
  constexpr int kGuard = 25;
  // Asking for aCount digits directly would settle ties to even, so guard digits are fetched and
  // the cut is made here.
  Decimal d = ToDecimal(aValue, aCount + kGuard);
  std::string_view rest = std::string_view(d.digits).substr(static_cast<size_t>(aCount));
  // Only a five followed by zeros may hide a tie, or a value just below
  // one rounded up into it; then the exact expansion decides.
  if (rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string_view::npos)
    d = ToDecimal(aValue, 800);
  bool up = d.digits[static_cast<size_t>(aCount)] >= '5';
  d.digits.resize(static_cast<size_t>(aCount));
  if (!up) return d.digits.empty() ? Zero(d.negative) : d;
  // The carry runs left: 9.96 to two digits keeps "99" with a 6 next. Both nines become 0, then
  // the else branch puts a 1 in front and drops the last digit, giving "10" with exponent 1.
  int i = aCount - 1;
  for (; i >= 0 && d.digits[static_cast<size_t>(i)] == '9'; --i) d.digits[static_cast<size_t>(i)] = '0';
  if (i >= 0) {
    ++d.digits[static_cast<size_t>(i)];
  } else {  // all nines, or nothing kept: one more digit in front
    d.digits.insert(d.digits.begin(), '1');
    d.digits.pop_back();
    // With nothing kept, rounding up creates the first digit: 0.06 to one decimal has count 0 and
    // exponent -2, and becomes "1" with exponent -1, which is 0.1.
    if (d.digits.empty()) d.digits = "1";
    ++d.exponent;
  }
  return d;
}

// aValue rounded to aDecimals digits after the point.
Decimal RoundDecimals(double aValue, int aDecimals) {
  int exponent = ToDecimal(aValue, 25).exponent;  // 25 digits never carry into a new one
  // There are exponent + 1 digits before the point, so 123.456 to two decimals keeps 2 + 1 + 2 = 5
  // digits, "12346".
  return RoundSignificant(aValue, exponent + 1 + aDecimals);
}

// The exponent belongs to the first digit, so zeros dropped at the end do not change the value.
// One digit stays, even for zero.
void StripTrailingZeros(Decimal& d) {
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
}

bool IsZero(const Decimal& d) {
  return std::all_of(d.digits.begin(), d.digits.end(), [](char c) { return c == '0'; });
}

// Fixed notation with exactly aDecimals fraction digits, padding with zeros;
// the digits must not reach beyond aDecimals.
std::string FixedFromDigits(const Decimal& d, int aDecimals) {
  int count = static_cast<int>(d.digits.size());
  // Digit i stands for 10^(exponent - i).
  std::string integral;
  if (d.exponent < 0) {
    integral = "0";
  } else {
    // Places past the last digit held are zeros: "12" with exponent 3 gives 1200.
    for (int i = 0; i <= d.exponent; ++i) integral += i < count ? d.digits[i] : '0';
  }
  std::string fraction;
  for (int k = 1; k <= aDecimals; ++k) {
    int i = d.exponent + k;  // the digit of 10^-k
    // A negative index is a place between the point and the first digit: "125" with exponent -2
    // starts at i = -1 and gives 0.0125.
    fraction += (i >= 0 && i < count) ? d.digits[i] : '0';
  }
  // A value rounded to nothing loses its minus: -0.001 to two decimals is "0.00".
  std::string out = (d.negative && !IsZero(d)) ? "-" : "";
  out += integral;
  if (aDecimals > 0) out += "." + fraction;
  return out;
}

// The sign does not count towards aMinDigits: 5 with two digits and a forced sign gives "E+05". A
// longer exponent is not cut.
std::string ExponentText(int aExponent, int aMinDigits, bool aAlwaysSign) {
  std::string digits = std::to_string(std::abs(aExponent));
  if (static_cast<int>(digits.size()) < aMinDigits)
    digits.insert(0, static_cast<size_t>(aMinDigits) - digits.size(), '0');
  std::string sign = aExponent < 0 ? "-" : (aAlwaysSign ? "+" : "");
  return "E" + sign + digits;
}

// Needs at least one digit. The minus is written even for zero, so callers deal with zero first.
std::string Scientific(const Decimal& d, int aExponentDigits, bool aAlwaysSign) {
  std::string out = d.negative ? "-" : "";
  out += d.digits[0];
  if (d.digits.size() > 1) out += "." + d.digits.substr(1);
  return out + ExponentText(d.exponent, aExponentDigits, aAlwaysSign);
}

// The general format: fixed unless the integral part has more than
// aIntegralLimit digits or the value is below 1E-4.
std::string General(Decimal d, int aIntegralLimit, int aExponentDigits) {
  StripTrailingZeros(d);
  if (IsZero(d)) return "0";
  // With a limit of 15, 1E15 has exponent 15 and goes scientific, while 0.0001 with exponent -4 is
  // still written out.
  if (d.exponent >= aIntegralLimit || d.exponent < -4)
    return Scientific(d, aExponentDigits, false);
  // "125" with exponent -2 needs 3 - 1 + 2 = 4 decimals; 1200, held as "12" with exponent 3, comes
  // out negative and is raised to 0.
  int decimals = std::max(0, static_cast<int>(d.digits.size()) - 1 - d.exponent);
  return FixedFromDigits(d, decimals);
}

bool NonFinite(double aValue, std::string& aText) {
  if (std::isnan(aValue)) {
    aText = "NAN";
    return true;
  }
  if (std::isinf(aValue)) {
    aText = aValue > 0 ? "INF" : "-INF";
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- reading

locale_t CLocale() {
  // Made on first use and kept, so that strtod_l takes a full stop as the decimal point whatever
  // setlocale has chosen.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Reads an optional sign, then decimal digits, or hexadecimal ones after $ or 0x, into an unsigned
// magnitude checked against the range of Int. Hexadecimal is a magnitude too, not a bit pattern:
// for int32_t "$FFFFFFFF" is out of range and "-$80000000" is the lowest value.
template <class Int>
bool TryParseInteger(std::string_view aText, Int& aValue) {
  std::string_view s = Trim(aText);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // Refuses a bare sign or prefix, and a second sign as in "--5" or "$-5".
  if (s.empty() || s[0] == '+' || s[0] == '-') return false;
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  using Limits = std::numeric_limits<Int>;
  uint64_t limit = negative ? static_cast<uint64_t>(Limits::max()) + 1
                            : static_cast<uint64_t>(Limits::max());
  if (magnitude > limit) return false;
  // Taking one off before negating keeps the lowest int64_t from overflowing. For "-0" the
  // subtraction wraps round to -1 and the result is still 0.
  aValue = negative ? static_cast<Int>(-static_cast<int64_t>(magnitude - 1) - 1)
                    : static_cast<Int>(magnitude);
  return true;
}

[[noreturn]] void NotAnInteger(std::string_view aText) {
  throw EZqError("'" + std::string(aText) + "' is not a valid integer value");
}

// Calls aVisit for every part of aText between separators, trimmed, skipping
// empty parts.
template <class Visit>
void ForEachPart(std::string_view aText, char aSeparator, Visit aVisit) {
  // A space as separator also stands for tabs and line ends, so such a list may run over several
  // lines.
  auto isSeparator = [&](char c) {
    return c == aSeparator || (aSeparator == ' ' && (c == '\t' || c == '\r' || c == '\n'));
  };
  size_t pos = 0;
  while (pos <= aText.size()) {
    size_t end = pos;
    while (end < aText.size() && !isSeparator(aText[end])) ++end;
    std::string_view part = Trim(aText.substr(pos, end - pos));
    if (!part.empty()) aVisit(part);
    pos = end + 1;
  }
}

// An exception from aParse ends the whole read, so a partial list is never returned.
template <class T>
std::vector<T> ParseNumbers(std::string_view aText, char aSeparator, T (*aParse)(std::string_view)) {
  std::vector<T> values;
  ForEachPart(aText, aSeparator, [&](std::string_view part) { values.push_back(aParse(part)); });
  return values;
}

template <class T>
std::string JoinNumbers(std::span<const T> aValues, std::string (*aFormat)(T)) {
  std::string out;
  for (size_t i = 0; i < aValues.size(); ++i) {
    if (i) out += ' ';
    out += aFormat(aValues[i]);
  }
  return out;
}

// JoinNumbers wants a function taking exactly int32_t, which IntToStr with its int64_t does not
// match.
std::string IntegerText(int32_t aValue) { return IntToStr(aValue); }

}  // namespace

// Control characters count as blanks too. Without the cast, UTF-8 bytes from 0x80 up would be
// negative where char is signed and would be trimmed. The result is a view into aText and must not
// outlive its characters.
std::string_view Trim(std::string_view aText) {
  size_t first = 0, last = aText.size();
  while (first < last && static_cast<unsigned char>(aText[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(aText[last - 1]) <= ' ') --last;
  return aText.substr(first, last - first);
}

// ---------------------------------------------------------------- numbers

std::string FloatToStr(double aValue) {
  std::string text;
  if (NonFinite(aValue, text)) return text;
  return General(ToDecimal(aValue, 0), 15, 0);
}

// aDigits is the number of decimals for ffFixed and the least number of exponent digits for the
// other two. Rounding comes first because it can raise the exponent that decides the notation:
// 9.99 to two digits is 10, with exponent 1.
std::string FloatToStrF(double aValue, TFloatFormat aFormat, int aPrecision, int aDigits) {
  std::string text;
  if (NonFinite(aValue, text)) return text;
  int precision = std::clamp(aPrecision, 1, 17);
  Decimal d = RoundSignificant(aValue, precision);
  switch (aFormat) {
    case TFloatFormat::ffGeneral:
      return General(d, precision, std::clamp(aDigits, 0, 4));
    case TFloatFormat::ffExponent:
      // Otherwise Scientific would print the minus of -0.0.
      if (IsZero(d)) d.negative = false;
      d.digits.resize(static_cast<size_t>(precision), '0');
      return Scientific(d, std::clamp(aDigits, 0, 4), true);
    case TFloatFormat::ffFixed: {
      int decimals = std::clamp(aDigits, 0, 18);
      // More integral digits than the precision can fill turn into scientific notation: 123456
      // with precision 5 gives "1.2346E5".
      if (d.exponent >= precision) return General(d, precision, 0);
      // Digits beyond the precision are shown as zeros.
      Decimal fixed = RoundDecimals(aValue, decimals);
      // 1234.5678 with precision 5 and two decimals rounds to "123457", six digits, so the five of
      // d are used and the result is "1234.60".
      return FixedFromDigits(fixed.digits.size() > static_cast<size_t>(precision) ? d : fixed,
                             decimals);
    }
  }
  return text;
}

std::string FormatFixed(double aValue, int aDecimals) {
  std::string text;
  if (NonFinite(aValue, text)) return text;
  int decimals = std::clamp(aDecimals, 0, 18);
  return FixedFromDigits(RoundDecimals(aValue, decimals), decimals);
}

std::string FormatFloat(std::string_view aPattern, double aValue) {
  if (aPattern.empty()) return FloatToStr(aValue);
  // Quoted literals stand before or after the number as written; the
  // digit run between them holds the placeholders, the point and commas.
  std::string prefix, suffix, digits;
  bool inDigits = false, afterDigits = false;
  for (size_t i = 0; i < aPattern.size(); ++i) {
    char c = aPattern[i];
    if (c == '\'' || c == '"') {
      size_t close = aPattern.find(c, i + 1);
      if (close == std::string_view::npos)
        throw EZqError("Unsupported number format \"" + std::string(aPattern) + "\"");
      (inDigits || afterDigits ? suffix : prefix).append(aPattern.substr(i + 1, close - i - 1));
      // A literal closes the run; a placeholder after it falls to the error below.
      if (inDigits) afterDigits = true, inDigits = false;
      i = close;
    } else if ((c == '0' || c == '#' || c == '.' || c == ',') && !afterDigits) {
      inDigits = true;
      digits.push_back(c);
    } else {
      throw EZqError("Unsupported number format \"" + std::string(aPattern) + "\"");
    }
  }
  size_t point = digits.find('.');
  std::string integral = digits.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
  // A comma anywhere before the point groups the integral digits by three.
  bool grouping = integral.find(',') != std::string::npos;
  std::erase(integral, ',');
  // A second point, or a comma after the point, is caught here.
  if (fraction.find_first_not_of("0#") != std::string::npos)
    throw EZqError("Unsupported number format \"" + std::string(aPattern) + "\"");
  std::string text;
  // Tested after the pattern, so a bad pattern raises even for NaN. The literals are left out of
  // this result.
  if (NonFinite(aValue, text)) return text;

  int minIntegral = static_cast<int>(std::count(integral.begin(), integral.end(), '0'));
  int maxFraction = static_cast<int>(fraction.size());
  size_t lastZero = fraction.find_last_of('0');
  // Decimals up to the last 0 stay even when they are zero: "0.0#" shows 2 as "2.0" and 1.234 as
  // "1.23".
  int minFraction = lastZero == std::string::npos ? 0 : static_cast<int>(lastZero) + 1;

  Decimal d = RoundDecimals(aValue, maxFraction);
  bool negative = d.negative;
  d.negative = false;
  text = FixedFromDigits(d, maxFraction);
  size_t dot = text.find('.');
  std::string whole = text.substr(0, dot);
  std::string part = dot == std::string::npos ? "" : text.substr(dot + 1);
  while (static_cast<int>(part.size()) > minFraction && part.back() == '0') part.pop_back();
  if (whole == "0" && minIntegral == 0) whole.clear();
  if (static_cast<int>(whole.size()) < minIntegral)
    whole.insert(0, static_cast<size_t>(minIntegral) - whole.size(), '0');
  // Must be settled before the commas go in: a comma would count as something other than zero and
  // let a minus stand before a zero.
  bool zero = (whole + part).find_first_not_of('0') == std::string::npos;
  // Works from the right, so the positions still to come do not shift: 1234567 becomes 1234,567
  // and then 1,234,567.
  if (grouping)
    for (size_t at = whole.size(); at > 3; at -= 3) whole.insert(at - 3, 1, ',');
  std::string out = (negative && !zero) ? "-" : "";
  out += whole;
  if (!part.empty()) out += "." + part;
  // Zero under "#.##" has lost both its parts by now and still shows one digit.
  if (out.empty()) out.push_back('0');
  return prefix + out + suffix;
}

bool TryStrToFloat(std::string_view aText, double& aValue) {
  std::string_view s = Trim(aText);
  // std::from_chars refuses a plus, so it is taken off here; without the second test "+-1" would
  // pass as -1.
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) return false;
  }
  if (s.empty()) return false;
  double value = 0;
  const char* end = s.data() + s.size();
  auto [stop, ec] = std::from_chars(s.data(), end, value, std::chars_format::general);
  // The whole text must be used up, so "1,5" and "12abc" are refused.
  if (stop != end) return false;
  if (ec == std::errc::result_out_of_range) {
    // Either too large (an error) or too small (reads as 0 or a subnormal).
    std::string copy(s);
    // std::from_chars does not store a value when out of range. strtod_l tells the cases apart:
    // 1E400 gives infinity and is refused, 1E-400 gives 0 and is accepted.
    value = strtod_l(copy.c_str(), nullptr, CLocale());
    if (std::isinf(value)) return false;
  } else if (ec != std::errc()) {
    return false;
  }
  aValue = value;
  return true;
}

double StrToFloat(std::string_view aText) {
  double value;
  if (!TryStrToFloat(aText, value))
    throw EZqError("'" + std::string(aText) + "' is not a valid floating point value");
  return value;
}

double StrToFloatDef(std::string_view aText, double aDefault) {
  double value;
  return TryStrToFloat(aText, value) ? value : aDefault;
}

std::string IntToStr(int64_t aValue) {
  // The longest int64_t text has 20 characters, sign included.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, aValue);
  return std::string(buf, r.ptr);
}

bool TryStrToInt(std::string_view aText, int32_t& aValue) { return TryParseInteger(aText, aValue); }

bool TryStrToInt64(std::string_view aText, int64_t& aValue) {
  return TryParseInteger(aText, aValue);
}

int32_t StrToInt(std::string_view aText) {
  int32_t value;
  if (!TryStrToInt(aText, value)) NotAnInteger(aText);
  return value;
}

int64_t StrToInt64(std::string_view aText) {
  int64_t value;
  if (!TryStrToInt64(aText, value)) NotAnInteger(aText);
  return value;
}

// The default also answers for a number outside the range of int32_t.
int32_t StrToIntDef(std::string_view aText, int32_t aDefault) {
  int32_t value;
  return TryStrToInt(aText, value) ? value : aDefault;
}

int64_t StrToInt64Def(std::string_view aText, int64_t aDefault) {
  int64_t value;
  return TryStrToInt64(aText, value) ? value : aDefault;
}

// ---------------------------------------------------------------- number lists

std::string DoublesToStr(std::span<const double> aValues) {
  return JoinNumbers<double>(aValues, &FloatToStr);
}

std::string DoublesToStr(std::initializer_list<double> aValues) {
  return DoublesToStr(std::span<const double>(aValues.begin(), aValues.size()));
}

std::vector<double> StrToDoubles(std::string_view aText, char aSeparator) {
  return ParseNumbers<double>(aText, aSeparator, &StrToFloat);
}

std::string IntegersToStr(std::span<const int32_t> aValues) {
  return JoinNumbers<int32_t>(aValues, &IntegerText);
}

std::string IntegersToStr(std::initializer_list<int32_t> aValues) {
  return IntegersToStr(std::span<const int32_t>(aValues.begin(), aValues.size()));
}

std::vector<int32_t> StrToIntegers(std::string_view aText, char aSeparator) {
  return ParseNumbers<int32_t>(aText, aSeparator, &StrToInt);
}

std::string Color3BToStr(const TColor3B& aColor) {
  return IntegersToStr({aColor.r, aColor.g, aColor.b});
}

TColor3B StrToColor3B(std::string_view aText) {
  std::vector<int32_t> values;
  try {
    values = StrToIntegers(aText);
  } catch (const EZqError&) {
    // An empty list fails the count below, so an unreadable part raises the colour message with
    // the full text, not the integer one.
    values.clear();
  }
  bool ok = values.size() == 3 && std::all_of(values.begin(), values.end(),
                                              [](int32_t v) { return v >= 0 && v <= 255; });
  if (!ok) throw EZqError("'" + std::string(aText) + "' is not a valid colour");
  return {static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]),
          static_cast<uint8_t>(values[2])};
}

// ---------------------------------------------------------------- XML

std::string XMLString(std::string_view aText) {
  using namespace zqcore_detail;
  std::string out;
  out.reserve(aText.size());
  ForEachCodePoint(aText, [&](char32_t cp, size_t pos, size_t length) {
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // Tabs and line ends are written as references because an XML parser turns raw ones in
      // attribute values into spaces.
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      // XML 1.0 does not allow the remaining control characters even as references, so they become
      // the replacement character. Other text is copied byte for byte.
      default:
        // kReplacement also stands for bytes that were not UTF-8.
        if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF || cp == kReplacement)
          AppendUtf8(out, kReplacement);
        else
          out.append(aText.substr(pos, length));
    }
  });
  return out;
}

// ---------------------------------------------------------------- names

namespace {

// Bytes of multi-byte UTF-8 characters pass through unchanged, so accented letters that differ in
// case stay different in the comparisons below.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Bytes are compared unsigned, so non-ASCII text sorts after ASCII. When one text begins with the
// other, the shorter comes first.
int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(LowerAscii(a[i])), cb = static_cast<unsigned char>(LowerAscii(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The dot stays and the last extension counts: "Part.STL" gives ".stl" and "a.tar.gz" gives ".gz".
std::string LowerExtension(std::string_view aFilename) {
  std::string ext = std::filesystem::path(aFilename).extension().string();
  for (char& c : ext) c = LowerAscii(c);
  return ext;
}

// Halves go to the even digit: 0.125 to two decimals is 0.12 and 0.375 is 0.38, whereas
// FormatFixed shows the first as 0.13.
double RoundHalfEven(double aValue, int aDecimals) {
  if (aDecimals < 0 || aDecimals > 22) throw EZqError("Cannot round to " + std::to_string(aDecimals) + " decimals");
  double scale = 1;
  for (int i = 0; i < aDecimals; ++i) scale *= 10;  // exact up to 1e22
  const double scaled = aValue * scale;
  // From 2^52 on a scaled double has no fraction left to round.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return aValue;
  // The product's rounding error, exactly: it tells on which side of a
  // half the true product lies when the rounded one is a half.
  const double error = std::fma(aValue, scale, -scaled);
  // floor goes down for negative values too, so the fraction is never negative: -2.5 gives -3 and
  // 0.5, and as -3 is odd the result is -2.
  const double below = std::floor(scaled);
  const double fraction = scaled - below;
  double whole = below;
  // 2.675 times 100 rounds to 267.5 although the true product is slightly less; error is then
  // negative and the result is 2.67.
  if (fraction > 0.5 || (fraction == 0.5 && (error > 0 || (error == 0 && std::fmod(below, 2) != 0)))) whole += 1;
  return whole / scale;
}
