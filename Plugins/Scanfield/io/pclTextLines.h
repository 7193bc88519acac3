// Delimited text read in place (a file mapped whole, or bytes in memory),
// split into lines and columns exactly as the host's text reader
// (ZqFileMappingCsvTextIOClass) splits it: lines end in CR LF, LF or CR, a
// UTF-8 byte-order mark at the start of the file is passed over, runs of
// separators split once, and lines without columns or whose first
// non-blank characters are "#" or "//" are skipped. A file can so be cut
// into parts at line starts and the parts read on several threads. Also
// the numbers of the columns, read with the file's decimal mark.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "ZqPluginBase/ZqFileMapping.h"

class pclTextLinesClass {
 public:
  explicit pclTextLinesClass(ZqSeparatorSetType aSeparators);

  // Takes the line that starts at aFrom (before aEnd) and answers where the
  // next one starts; aFileStart says aFrom is the first byte of the file.
  const char* Take(const char* aFrom, const char* aEnd, bool aFileStart);
  bool Skip() const { return p_Skip; }
  int NumberOfColumns() const { return static_cast<int>(p_Columns.size()); }
  bool HasColumns(int aCount) const { return NumberOfColumns() >= aCount; }
  // Column i (1-based) of the line taken last, valid while its bytes are;
  // outside 1..NumberOfColumns it raises as the host's reader does.
  std::string_view Column(int i) const {
    if (i < 1 || i > NumberOfColumns()) ZqFileMappingCsvTextIOClass::RaiseColumnOutOfRange(i, NumberOfColumns());
    const auto [start, length] = p_Columns[static_cast<size_t>(i - 1)];
    return {start, length};
  }

 private:
  // The columns of the line from aBegin, up to its end or aEnd; answers
  // where it ends. SplitShortLine needs 64 bytes from aBegin and answers
  // nullptr, having split nothing, when no line end is among them (or the
  // machine has no vector instructions for it).
  const char* SplitLine(const char* aBegin, const char* aEnd);
  const char* SplitShortLine(const char* aBegin);

  enum : uint8_t { Other, Separator, LineEnd };
  uint8_t p_Kind[256] = {};
  char p_Separators[5] = {};
  int p_SeparatorCount = 0;
  std::vector<std::pair<const char*, size_t>> p_Columns;
  bool p_Skip = true;
};

// Where the first line that starts at or after aAt begins among the aSize
// bytes of a file: aAt itself when a line starts there, otherwise just past
// the next line end; aSize when no line starts after aAt.
uint64_t pclTextLineStart(const uint8_t* aBytes, uint64_t aSize, uint64_t aAt);

// A plain decimal ([-]digits[mark digits]) of at most 19 digits whose
// digits, read as one integer, need at most 53 bits, with at most 22 after
// the mark: the integer and the power of ten are then both exact doubles,
// and their quotient is the nearest double to the number, as the host's
// conversion gives it. False, aValue untouched, for any other text.
inline bool pclPlainDecimal(std::string_view aText, char aMark, double& aValue) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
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

// Any other text as the host converts it (TryStrToFloat), with aMark put
// in the period's place; a period in a number written with a comma makes
// it none.
bool pclTryOtherTextNumber(std::string_view aText, char aMark, double& aValue);

// The number a column holds, written with aMark as its decimal mark (a
// period or a comma, never the running system's separator); false when the
// text is no number. Both ways of reading give the nearest double.
inline bool pclTryTextNumber(std::string_view aText, char aMark, double& aValue) {
  return pclPlainDecimal(aText, aMark, aValue) || pclTryOtherTextNumber(aText, aMark, aValue);
}
