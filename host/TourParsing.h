// Words and numbers as the tour reads them, shared by its command files.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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

// The parts of "A; B; C", without the blanks around each; a text without
// ";" is one part (an empty text one empty part).
inline std::vector<std::string> SplitSteps(std::string_view text) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find(';', start), text.size());
    parts.emplace_back(Trim(text.substr(start, end - start)));
    start = end + 1;
  }
  return parts;
}

// An argument the command cannot take; the tour adds the command's usage.
class EZqUsage : public EZqError {
 public:
  using EZqError::EZqError;
};

// The words of a command line after the command, taken in order; what is
// missing, malformed or left over is an EZqUsage, which the tour quotes with
// the command's usage.
class TArgs {
 public:
  explicit TArgs(std::istringstream& in) {
    const std::streampos at = in.tellg();
    p_line = at < 0 ? std::string() : in.str().substr(static_cast<size_t>(at));
    for (size_t i = 0; i < p_line.size();) {
      if (std::isspace(static_cast<unsigned char>(p_line[i]))) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < p_line.size() && !std::isspace(static_cast<unsigned char>(p_line[end]))) ++end;
      p_starts.push_back(i);
      p_words.push_back(p_line.substr(i, end - i));
      i = end;
    }
  }
  bool More() const { return p_at < p_words.size(); }
  const std::string& Peek() const {
    static const std::string none;
    return More() ? p_words[p_at] : none;
  }
  const std::string& Word(const char* what) {
    if (!More()) throw EZqUsage(std::string("missing ") + what);
    return p_words[p_at++];
  }
  // The next word, or "" when there is none (for commands whose own
  // message names what is missing).
  std::string Take() { return More() ? p_words[p_at++] : std::string(); }
  // The rest of the line as written, blanks inside kept: a name or a text.
  std::string Rest() {
    if (!More()) return {};
    const size_t from = p_starts[p_at];
    p_at = p_words.size();
    return p_line.substr(from);
  }
  // The line after the command, as written.
  const std::string& Line() const { return p_line; }
  double Number(const char* what) { return Parsed(what, ParseDouble); }
  int Int(const char* what) { return Parsed(what, ParseInt); }
  // One of the words listed; its index.
  size_t OneOf(const char* what, std::initializer_list<const char*> choices) {
    const std::string& w = Word(what);
    size_t i = 0;
    for (const char* c : choices) {
      if (w == c) return i;
      ++i;
    }
    throw EZqUsage("bad " + std::string(what) + " \"" + w + "\"");
  }
  void Done() const {
    if (More()) throw EZqUsage("unexpected \"" + p_words[p_at] + "\"");
  }

 private:
  template <class T>
  T Parsed(const char* what, T (*parse)(const std::string&, const char*)) {
    const std::string& w = Word(what);
    try {
      return parse(w, what);
    } catch (const EZqError& e) {
      throw EZqUsage(e.what());
    }
  }

  std::string p_line;
  std::vector<std::string> p_words;
  std::vector<size_t> p_starts;  // where each word starts in p_line
  size_t p_at = 0;
};

// Bytes as lower-case hexadecimal digits, two a byte.
inline std::string HexText(const void* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) text += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
  return text;
}

// Bytes written as hexadecimal digits, two a byte; anything else is an
// EZqUsage naming `what`.
inline std::string HexBytes(const std::string& text, const char* what) {
  if (text.size() % 2 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw EZqUsage("bad " + std::string(what) + " \"" + text + "\"");
  std::string bytes;
  for (size_t i = 0; i < text.size(); i += 2) bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  return bytes;
}
