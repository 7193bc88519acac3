// UTF-8 decoding and encoding shared by the text units of this package.
// Internal: not part of the package's interface.
#pragma once

#include <string>
#include <string_view>

namespace zqcore_detail {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at s[pos] into cp and returns the bytes it takes.
// An ill-formed sequence gives U+FFFD and takes its longest well-formed
// prefix (at least one byte), as Unicode recommends, so decoding never
// stalls and never swallows a following valid character.
inline size_t DecodeUtf8(std::string_view s, size_t pos, char32_t& cp) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    cp = kReplacement;
    return 1;
  }
  for (size_t i = 1; i <= need; ++i) {
    if (pos + i >= s.size()) {
      cp = kReplacement;
      return i;
    }
    unsigned char b = byte(pos + i);
    if (b < lo || b > hi) {
      cp = kReplacement;
      return i;
    }
    lo = 0x80, hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  return need + 1;
}

// Calls aVisit(codePoint, position, length) for each character of s.
template <class Visit>
void ForEachCodePoint(std::string_view s, Visit aVisit) {
  for (size_t pos = 0; pos < s.size();) {
    char32_t cp;
    size_t length = DecodeUtf8(s, pos, cp);
    aVisit(cp, pos, length);
    pos += length;
  }
}

inline void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace zqcore_detail
