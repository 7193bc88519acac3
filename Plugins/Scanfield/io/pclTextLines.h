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
  enum : uint8_t { Other, Separator, LineEnd };
  uint8_t p_Kind[256] = {};
  std::vector<std::pair<const char*, size_t>> p_Columns;
  bool p_Skip = true;
};

// Where the first line that starts at or after aAt begins among the aSize
// bytes of a file: aAt itself when a line starts there, otherwise just past
// the next line end; aSize when no line starts after aAt.
uint64_t pclTextLineStart(const uint8_t* aBytes, uint64_t aSize, uint64_t aAt);

// The number a column holds, written with aMark as its decimal mark (a
// period or a comma, never the running system's separator); false when the
// text is no number. A period in a number written with a comma makes it
// none. Plain decimals are read here directly, everything else as the host
// converts text (TryStrToFloat): both give the nearest double.
bool pclTryTextNumber(std::string_view aText, char aMark, double& aValue);
