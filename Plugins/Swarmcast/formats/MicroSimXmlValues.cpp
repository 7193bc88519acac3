/*
 * Converts between the text in simulation XML and the numbers, units and points of the model.
 * Reading is lenient: text that does not fit yields a default instead of an error, so one bad
 * attribute does not stop a load. Unit words go through tables indexed by the enum values, and
 * point texts are built from the single-number functions. The functions share no changing state
 * and can be called in any order.
 */
#include "formats/MicroSimXmlValues.h"

#include <array>
#include <charconv>

#include "ZqCore/ZqStrings.h"

namespace {

// The position in each of these tables is the enum value, cast in both directions below, so the
// words must stay in the order of their enums.
constexpr std::array<const char*, 9> kTimeWords = {
    "Nanosecond", "Microsecond", "Millisecond", "Second", "Minute", "Hour", "Day", "Month", "Year"};
constexpr std::array<const char*, 5> kLengthWords = {"Nanometer", "Micrometer", "Millimeter",
                                                     "Meter", "Kilometer"};
constexpr std::array<const char*, 2> kAngleWords = {"Degree", "Radian"};

bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded, by adding 32 ('A' 65 becomes 'a' 97), so the result does not depend
    // on the locale. Other bytes must match exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

template <size_t N>
int FindWord(const std::array<const char*, N>& aWords, std::string_view aWord, int aDefault) {
  for (size_t i = 0; i < N; ++i)
    if (SameAscii(aWords[i], aWord)) return static_cast<int>(i);
  return aDefault;
}

}  // namespace

std::string XmlNumber(double aValue) { return FloatToStrF(aValue, TFloatFormat::ffGeneral, 15, 0); }

double XmlToNumber(std::string_view aText, double aDefault) { return ReturnNumber(aText, aDefault); }

int64_t XmlToID(std::string_view aText) {
  std::string_view t = Trim(aText);
  // One sign is allowed, and a sign alone or an empty text gives -1. Checking the digits here
  // keeps out any other notation that the conversion might accept: "12a" gives -1, while "-5" is
  // read as -5.
  size_t digits = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  if (digits == t.size()) return -1;
  for (size_t i = digits; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return -1;
  int64_t value = -1;
  // Digits too many for 64 bits fail here and give -1 as well.
  return TryStrToInt64(t, value) ? value : -1;
}

std::string TimeUnitWord(TimeUnitType aUnit) { return kTimeWords[static_cast<size_t>(aUnit)]; }
std::string LengthUnitWord(LengthUnitType aUnit) { return kLengthWords[static_cast<size_t>(aUnit)]; }
std::string AngularUnitWord(AngularUnitType aUnit) { return kAngleWords[static_cast<size_t>(aUnit)]; }

TimeUnitType WordToTimeUnit(std::string_view aWord) {
  return static_cast<TimeUnitType>(FindWord(kTimeWords, aWord, _second));
}
LengthUnitType WordToLengthUnit(std::string_view aWord) {
  return static_cast<LengthUnitType>(FindWord(kLengthWords, aWord, _Meter));
}
AngularUnitType WordToAngularUnit(std::string_view aWord) {
  return static_cast<AngularUnitType>(FindWord(kAngleWords, aWord, _Radian));
}

GLPointType PointFromText(std::string_view aText, bool aSwap) {
  std::array<float, 3> values{};
  size_t found = 0, i = 0;
  auto blank = [](char c) {
    // Through unsigned char, bytes from 128 up stay part of a word; as negative chars they would
    // count as blanks.
    unsigned char u = static_cast<unsigned char>(c);
    return u <= 32 || u == 127;
  };
  while (found < values.size() && i < aText.size()) {
    while (i < aText.size() && blank(aText[i])) ++i;
    size_t start = i;
    while (i < aText.size() && !blank(aText[i])) ++i;
    // Trailing blanks leave an empty piece, which is not counted. A bad word still uses its place,
    // so "1 x 3" gives 1, 0, 3.
    if (i > start)
      values[found++] = static_cast<float>(XmlToNumber(aText.substr(start, i - start), 0));
  }
  GLPointType p{values[0], values[1], values[2], 0};
  if (aSwap) std::swap(p.y, p.z);
  return p;
}

std::string XmlSingle(float aValue) {
  // The shortest digits that read back to the same single, so 0.1f is "0.1".
  char digits[32];
  auto result = std::to_chars(digits, digits + sizeof digits, aValue);
  // Widening 0.1f directly would print 0.100000001490116 at 15 digits. Reading the short digits
  // back as a double gives 0.1.
  double value = 0;
  if (!TryStrToFloat(std::string_view(digits, static_cast<size_t>(result.ptr - digits)), value))
    value = aValue;
  return XmlNumber(value);
}

std::string PointToText(const GLPointType& aPoint, bool aSwap) {
  // Swaps as PointFromText does, so the same aSwap restores the text order.
  float second = aSwap ? aPoint.z : aPoint.y;
  float third = aSwap ? aPoint.y : aPoint.z;
  return XmlSingle(aPoint.x) + " " + XmlSingle(second) + " " + XmlSingle(third);
}

double LegionTimeOfDay(std::string_view aText) {
  double total = 0;
  for (;;) {
    size_t colon = aText.find(':');
    // Each colon multiplies the sum so far by 60: "1:02:03" runs 1, 62, 3723. Two parts, as in
    // "02:30", therefore count as minutes and seconds and give 150.
    total = total * 60 + XmlToNumber(aText.substr(0, colon), 0);
    if (colon == std::string_view::npos) break;
    aText.remove_prefix(colon + 1);
  }
  return total;
}
