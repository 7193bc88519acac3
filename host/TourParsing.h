// Numbers as the tour reads them, shared by its command files.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "ZqCore/ZqStrings.h"
#include "ZqPluginCore/ZqBase.h"

inline int ParseInt(const std::string& text, const char* what) {
  try {
    size_t used = 0;
    int v = std::stoi(text, &used);
    if (used == text.size()) return v;
  } catch (const std::exception&) {
  }
  throw EZqError(std::string("bad ") + what + " \"" + text + "\"");
}

// A finite number: what would put NaN or infinity into the scene is refused
// here, before anything moved.
inline double ParseDouble(const std::string& text, const char* what) {
  double v = 0;
  if (!TryStrToFloat(text, v) || Trim(text).size() != text.size())
    throw EZqError(std::string("bad ") + what + " \"" + text + "\"");
  if (!std::isfinite(v)) throw EZqError(std::string(what) + " must be a finite number, not \"" + text + "\"");
  return v;
}


// Bytes as lower-case hexadecimal digits, two a byte.
inline std::string HexText(const void* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) text += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
  return text;
}
