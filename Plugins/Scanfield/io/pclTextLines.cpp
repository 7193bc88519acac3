#include "io/pclTextLines.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ZqCore/ZqStrings.h"

pclTextLinesClass::pclTextLinesClass(ZqSeparatorSetType aSeparators) {
  const std::pair<ZqSeparatorType, char> characters[] = {
      {ZqSeparatorType::_zsSpace, ' '},  {ZqSeparatorType::_zsComma, ','}, {ZqSeparatorType::_zsPeriod, '.'},
      {ZqSeparatorType::_zsTab, '\t'},   {ZqSeparatorType::_zsSemicolon, ';'}};
  for (auto [kind, c] : characters)
    if (aSeparators.Contains(kind)) p_Kind[static_cast<uint8_t>(c)] = Separator;
  p_Kind[static_cast<uint8_t>('\n')] = p_Kind[static_cast<uint8_t>('\r')] = LineEnd;
  p_Columns.reserve(16);
}

const char* pclTextLinesClass::Take(const char* aFrom, const char* aEnd, bool aFileStart) {
  p_Columns.clear();
  const char* begin = aFrom;
  if (aFileStart && aEnd - aFrom >= 3 && std::memcmp(aFrom, "\xEF\xBB\xBF", 3) == 0) begin += 3;
  auto kind = [this](const char* p) { return p_Kind[static_cast<uint8_t>(*p)]; };
  const char* p = begin;
  for (;;) {
    while (p < aEnd && kind(p) == Separator) ++p;
    if (p == aEnd || kind(p) == LineEnd) break;
    const char* start = p;
    while (p < aEnd && kind(p) == Other) ++p;
    p_Columns.emplace_back(start, static_cast<size_t>(p - start));
  }
  const char* lineEnd = p;
  if (p < aEnd && *p++ == '\r' && p < aEnd && *p == '\n') ++p;
  p_Skip = p_Columns.empty();
  if (!p_Skip) {
    const char* first = begin;
    while (first < lineEnd && (*first == ' ' || *first == '\t')) ++first;
    p_Skip = first < lineEnd && (*first == '#' || (*first == '/' && first + 1 < lineEnd && first[1] == '/'));
  }
  return p;
}

uint64_t pclTextLineStart(const uint8_t* aBytes, uint64_t aSize, uint64_t aAt) {
  if (aAt == 0 || aAt >= aSize) return std::min(aAt, aSize);
  // After an LF a line starts; after a CR too, unless the LF of the pair follows.
  if (aBytes[aAt - 1] == '\n') return aAt;
  if (aBytes[aAt - 1] == '\r') return aBytes[aAt] == '\n' ? aAt + 1 : aAt;
  for (uint64_t i = aAt; i < aSize; ++i) {
    if (aBytes[i] == '\n') return i + 1;
    if (aBytes[i] == '\r') return i + 1 < aSize && aBytes[i + 1] == '\n' ? i + 2 : i + 1;
  }
  return aSize;
}

namespace {

// A plain decimal ([-]digits[mark digits]) of at most 19 digits whose
// digits, read as one integer, need at most 53 bits, with at most 22 after
// the mark: the integer and the power of ten are then both exact doubles,
// and their quotient is the nearest double to the number, as the host's
// conversion gives it.
bool PlainDecimal(std::string_view aText, char aMark, double& aValue) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = aText.data();
  const char* const end = p + aText.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  uint64_t digits = 0;
  int count = 0, fraction = 0;
  auto isDigit = [](char c) { return static_cast<unsigned>(c - '0') < 10; };
  const char* first = p;
  for (; p < end && isDigit(*p); ++p, ++count) digits = digits * 10 + static_cast<unsigned>(*p - '0');
  if (p == first || count > 19) return false;
  if (p < end && *p == aMark) {
    first = ++p;
    for (; p < end && isDigit(*p) && count <= 19; ++p, ++count) digits = digits * 10 + static_cast<unsigned>(*p - '0');
    fraction = static_cast<int>(p - first);
    if (fraction == 0 || count > 19) return false;
  }
  if (p != end || digits > (uint64_t{1} << 53) || fraction > 22) return false;
  double value = static_cast<double>(digits);
  if (fraction > 0) value /= kPowersOfTen[fraction];
  aValue = negative ? -value : value;
  return true;
}

}  // namespace

bool pclTryTextNumber(std::string_view aText, char aMark, double& aValue) {
  if (PlainDecimal(aText, aMark, aValue)) return true;
  if (aMark == '.') return TryStrToFloat(aText, aValue);
  // A period is not the file's mark: it makes the number invalid.
  if (aText.find('.') != std::string_view::npos) return false;
  std::string text(aText);
  std::replace(text.begin(), text.end(), aMark, '.');
  return TryStrToFloat(text, aValue);
}
