/*
 * Splits text into lines and columns without copying it, finds line starts for cutting a file into
 * parts, and converts the numbers that pclPlainDecimal turns down. Take handles one line per call,
 * trying SplitShortLine when 64 bytes remain and otherwise using SplitLine; both must yield the
 * same columns. The columns point into the caller's bytes and are cleared by the next Take, so
 * threads reading different parts each need their own object.
 */
#include "io/pclTextLines.h"

#include <algorithm>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ZqCore/ZqStrings.h"

pclTextLinesClass::pclTextLinesClass(ZqSeparatorSetType aSeparators) {
  const std::pair<ZqSeparatorType, char> characters[] = {{ZqSeparatorType::_zsSpace, ' '},
                                                         {ZqSeparatorType::_zsComma, ','},
                                                         {ZqSeparatorType::_zsPeriod, '.'},
                                                         {ZqSeparatorType::_zsTab, '\t'},
                                                         {ZqSeparatorType::_zsSemicolon, ';'}};
  for (auto [kind, c] : characters)
    if (aSeparators.Contains(kind)) {
      // Recorded twice, in the byte table for SplitLine and in the short list for SplitShortLine;
      // the two must name the same characters.
      p_Kind[static_cast<uint8_t>(c)] = Separator;
      p_Separators[p_SeparatorCount++] = c;
    }
  p_Kind[static_cast<uint8_t>('\n')] = p_Kind[static_cast<uint8_t>('\r')] = LineEnd;
  p_Columns.reserve(16);
}

const char* pclTextLinesClass::Take(const char* aFrom, const char* aEnd, bool aFileStart) {
  p_Columns.clear();
  const char* begin = aFrom;
  if (aFileStart && aEnd - aFrom >= 3 && std::memcmp(aFrom, "\xEF\xBB\xBF", 3) == 0) begin += 3;
  // SplitShortLine loads all 64 bytes however short the line is, so closer to aEnd only SplitLine
  // may run.
  const char* lineEnd = aEnd - begin >= 64 ? SplitShortLine(begin) : nullptr;
  if (!lineEnd) lineEnd = SplitLine(begin, aEnd);
  const char* p = lineEnd;
  // Steps over one line end: CR LF counts as one, whereas LF CR leaves the CR to end an empty line
  // of its own.
  if (p < aEnd && *p++ == '\r' && p < aEnd && *p == '\n') ++p;
  p_Skip = p_Columns.empty();
  if (!p_Skip) {
    const char* first = begin;
    while (first < lineEnd && (*first == ' ' || *first == '\t')) ++first;
    // Only blanks and tabs were passed over, whatever the separators are: in a comma file "  #
    // note" is skipped, but ",# note" is not.
    p_Skip = first < lineEnd && (*first == '#' || (*first == '/' && first + 1 < lineEnd && first[1] == '/'));
  }
  return p;
}

const char* pclTextLinesClass::SplitLine(const char* aBegin, const char* aEnd) {
  auto kind = [this](const char* p) { return p_Kind[static_cast<uint8_t>(*p)]; };
  const char* p = aBegin;
  for (;;) {
    while (p < aEnd && kind(p) == Separator) ++p;
    if (p == aEnd || kind(p) == LineEnd) return p;
    const char* start = p;
    while (p < aEnd && kind(p) == Other) ++p;
    p_Columns.emplace_back(start, static_cast<size_t>(p - start));
  }
}

const char* pclTextLinesClass::SplitShortLine(const char* aBegin) {
#if defined(__SSE2__)
  // Which of the 64 bytes from aBegin end a line and which separate, a bit
  // each, sixteen bytes at a time; the columns are then the runs of other
  // bytes before the first line end.
  uint64_t separators = 0, ends = 0;
  for (int block = 0; block < 4; ++block) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aBegin + 16 * block));
    __m128i separator = _mm_setzero_si128();
    for (int k = 0; k < p_SeparatorCount; ++k)
      separator = _mm_or_si128(separator, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(p_Separators[k])));
    const __m128i end =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
    separators |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(separator))) << (16 * block);
    ends |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(end))) << (16 * block);
  }
  if (ends == 0) return nullptr;  // a longer line
  const int length = __builtin_ctzll(ends);
  // Keeps the bits below the line end; length is at most 63, so the shift is valid. For "12 7"
  // other is binary 1011, which gives starts at 0 and 3 and stops at 1 and 3: columns of length 2
  // and 1.
  const uint64_t other = ~separators & ((uint64_t{1} << length) - 1);
  uint64_t starts = other & ~(other << 1), stops = other & ~(other >> 1);
  for (; starts != 0; starts &= starts - 1, stops &= stops - 1) {
    const int start = __builtin_ctzll(starts);
    p_Columns.emplace_back(aBegin + start, static_cast<size_t>(__builtin_ctzll(stops) + 1 - start));
  }
  return aBegin + length;
#else
  (void)aBegin;
  return nullptr;
#endif
}

uint64_t pclTextLineStart(const uint8_t* aBytes, uint64_t aSize, uint64_t aAt) {
  if (aAt == 0 || aAt >= aSize) return std::min(aAt, aSize);
  // After an LF a line starts; after a CR too, unless the LF of the pair follows.
  if (aBytes[aAt - 1] == '\n') return aAt;
  if (aBytes[aAt - 1] == '\r') return aBytes[aAt] == '\n' ? aAt + 1 : aAt;
  // The position lies inside a line that belongs to the part before, so the search runs past its
  // end: in "ab", LF, "cd" a cut at 1 moves to 3.
  for (uint64_t i = aAt; i < aSize; ++i) {
    if (aBytes[i] == '\n') return i + 1;
    if (aBytes[i] == '\r') return i + 1 < aSize && aBytes[i + 1] == '\n' ? i + 2 : i + 1;
  }
  return aSize;
}

bool pclTryOtherTextNumber(std::string_view aText, char aMark, double& aValue) {
  if (aMark == '.') return TryStrToFloat(aText, aValue);
  // A period is not the file's mark: it makes the number invalid.
  if (aText.find('.') != std::string_view::npos) return false;
  // The mark is replaced in a copy, as aText views the caller's bytes: "1,5" is converted as
  // "1.5".
  std::string text(aText);
  std::replace(text.begin(), text.end(), aMark, '.');
  return TryStrToFloat(text, aValue);
}
