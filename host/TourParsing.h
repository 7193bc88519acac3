// Numbers as the tour reads them, shared by its command files.
#pragma once

#include <cmath>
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

