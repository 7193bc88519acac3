/*
 * Turns text into fields, lines and numbers and back, and moves whole files between memory and
 * disk. A reader of a tabbed file splits lines first, then tabs, and unescapes last, because
 * unescaping can bring back the very tabs and line ends that the splitting looks for. The split
 * functions return views into the caller's text, so that text must outlive them. Failures come
 * back as false or as an error text, and the number parsers leave the caller's value untouched
 * when they fail.
 */
#include "SettingsFile.h"
#include "ZqCore/ZqStreams.h"

#include "ZqCore/ZqFiles.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <system_error>

namespace zq_settings {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EscapeField(std::string_view text) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then compare as below 0x20 and
    // give a bad index into the digits. As unsigned it passes through unchanged, while a tab
    // (0x09) becomes "%09".
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '%') {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

bool UnescapeField(std::string_view field, std::string& out) {
  out.clear();
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    // A '%' needs two more characters: in "ab%4" the '%' is at 2 of 4, which leaves 2, so the
    // result is false. The output then still holds the "ab" decoded so far.
    if (field.size() - i < 3) return false;
    int hi = HexDigit(field[i + 1]);
    int lo = HexDigit(field[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // A final line end adds no empty line, but blank lines between are kept: "a\n\nb\n" gives "a",
    // "" and "b".
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    size_t tab = line.find('\t');
    // Without a tab the length is npos, which takes the rest. Two tabs give three fields, and an
    // empty line gives one empty field.
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  // Bytes outside A to Z stay as they are, so UTF-8 text is not damaged and the locale has no say.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string FormatDouble(double value) {
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room and its error code needs no test.
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}

namespace {

// The whole text, blanks around and a leading '+' allowed, as one number.
template <class T>
bool ParseWhole(std::string_view text, T& value) {
  text = Trim(text);
  // std::from_chars takes a minus sign but no plus sign.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  T v{};
  auto result = std::from_chars(text.data(), text.data() + text.size(), v);
  // Stopping early counts as failure, so "12px" is refused, as is "3000000000" for a 32-bit
  // integer.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  value = v;
  return true;
}

}  // namespace

bool ParseDouble(std::string_view text, double& value) { return ParseWhole(text, value); }

bool ParseInt32(std::string_view text, int32_t& value) { return ParseWhole(text, value); }

bool ParseBool(std::string_view text, bool& value) {
  std::string word = AsciiLower(Trim(text));
  if (word == "true" || word == "false") {
    value = word == "true";
    return true;
  }
  int32_t number = 0;
  // "-1" is true and "00" is false, while "1.5" or "yes" is no integer and fails.
  if (!ParseInt32(word, number)) return false;
  value = number != 0;
  return true;
}

std::string WriteFileAtomically(const std::filesystem::path& path, std::string_view content) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A bare file name has no parent, and creating a folder with an empty name would give an error.
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) return "cannot create folder " + path.parent_path().string() + ": " + ec.message();
  }
  try {
    ZqWriteFileAtomically(path, content);
  } catch (const EZqFileWriteError& error) {
    return error.what();
  }
  return {};
}

bool ReadFileIfExists(const std::filesystem::path& path, std::string& content, bool& exists,
                      std::string& error) {
  content.clear();
  std::error_code ec;
  exists = std::filesystem::exists(path, ec);
  if (!exists) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  content = ZqReadRest(in);
  // Reading up to the end may set the fail bit, so the test is for the bad bit, which tells of a
  // real read error.
  if (in.bad()) {
    error = "cannot read " + path.string();
    return false;
  }
  return true;
}

void NoteProblem(std::vector<std::string>& problems, std::string text) {
  constexpr size_t kMaxProblems = 100;
  if (problems.size() >= kMaxProblems) problems.erase(problems.begin());
  problems.push_back(std::move(text));
}

void KeepDamagedCopy(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path copy = path;
  // The += appends to the name itself, where /= would start a new path part: "a.txt" becomes
  // "a.txt.bad". A failed copy is ignored, as the error code is not looked at.
  copy += ".bad";
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, ec);
}

}  // namespace zq_settings
