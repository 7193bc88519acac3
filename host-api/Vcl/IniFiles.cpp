/*
 * Reads an ini file into memory as sections of lines, answers lookups from case-folded indexes,
 * and lays the text out again for writing. The constructor decodes the bytes and hands the text to
 * Parse; UpdateFile goes the other way through GetText and Encode. Comments and other lines
 * without a key keep their place, while blank lines and the spacing around keys and values do not
 * survive. TMemIniFile changes memory until UpdateFile is called; TIniFile's overrides call it
 * after each change.
 */
#include "Vcl/IniFiles.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "ZqCore/ZqStreams.h"
#include "Vcl/Strings.h"
#include "Vcl/VclText.h"
#include "ZqCore/ZqEncoding.h"
#include "ZqCore/ZqFiles.h"
#include "ZqCore/ZqStrings.h"

namespace {

std::string_view TrimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// One line of the file as read, and what it means.
struct Line {
  enum Kind { Other, Value } kind = Other;
  std::string text;  // the line as written (for Other)
  std::string key;   // for Value
  // Held without its outer quotes; GetText adds them again where NeedsQuotes says so.
  std::string value;
};

// Names compare without case (ASCII), as Windows compares them.
std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = VclText::Lower(c);
  return folded;
}

// The entries in keys are positions in lines, so code that removes or reorders lines must call
// Reindex afterwards. When a key occurs twice the first line wins, because emplace does not
// replace an entry.
struct Section {
  std::string name;
  std::vector<Line> lines;
  // Folded key -> index of its first line, so a lookup costs no scan.
  std::unordered_map<std::string, size_t> keys;

  void Add(Line line) {
    // The size before push_back is the index the new line will get, so the key has to be entered
    // first.
    if (line.kind == Line::Value) keys.emplace(FoldCase(line.key), lines.size());
    lines.push_back(std::move(line));
  }
  Line* FindKey(const std::string& key) {
    auto it = keys.find(FoldCase(key));
    // Points into the vector, so it is good only until lines are added or removed.
    return it == keys.end() ? nullptr : &lines[it->second];
  }
  void Reindex() {
    keys.clear();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].kind == Line::Value) keys.emplace(FoldCase(lines[i].key), i);
  }
};

// Strips one matching pair only: "a" in double quotes gives a, while a lone quote character, or a
// pair that does not match, stays as it is.
std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return std::string(value.substr(1, value.size() - 2));
  return std::string(value);
}

// True for values that Parse would otherwise change: outer blanks would be trimmed, and a value
// already wrapped in quotes would lose them. Such a value gets a second pair on writing, and
// Unquote takes off just that one. An empty value reads back as empty without quotes.
bool NeedsQuotes(const std::string& value) {
  if (value.empty()) return false;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  if (blank(value.front()) || blank(value.back())) return true;
  return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Turns the file's bytes into UTF-8. A byte order mark decides the encoding and overwrites what
// the caller passed in; without one, the caller's encoding is used and left unchanged, and hadMark
// comes back false.
std::string Decode(const std::string& bytes, TIniFileEncoding& encoding, bool& hadMark) {
  hadMark = true;
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    encoding = ieUtf8;
    return SanitizeUtf8(std::string_view(bytes).substr(3));
  }
  if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
    bool little = bytes[0] == '\xFF';
    encoding = little ? ieUtf16LE : ieUtf16BE;
    std::u16string units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      // Picks the low and high byte by order: 'A' is 41 00 in little endian and 00 41 in big
      // endian, and both give 0x0041.
      auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
      auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
      units += static_cast<char16_t>(lo | (hi << 8));
    }
    // An odd last byte is half a character: it reads as a replacement.
    std::string text = Utf16ToUtf8(units);
    if (bytes.size() % 2 != 0) text += "\xEF\xBF\xBD";
    return text;
  }
  hadMark = false;
  switch (encoding) {
    case ieUtf8: return SanitizeUtf8(bytes);
    case ieUtf16LE:
    case ieUtf16BE: {
      // Without a mark, UTF-16 is taken in the order the caller named.
      std::string marked = encoding == ieUtf16LE ? "\xFF\xFE" : "\xFE\xFF";
      // The nested call takes the branch for marked text and so recurses just once. It gets its
      // own variables so that the caller still sees hadMark as false.
      TIniFileEncoding e = encoding;
      bool m;
      return Decode(marked + bytes, e, m);
    }
    case ieAnsi: break;
  }
  return AnsiToUtf8(bytes);
}

// The Unicode encodings are written with a mark, so the next Decode recognises them whatever
// encoding it is given. ANSI has none and relies on being the default or on the caller naming it.
std::string Encode(const std::string& text, TIniFileEncoding encoding) {
  switch (encoding) {
    case ieUtf8: return "\xEF\xBB\xBF" + text;
    case ieUtf16LE:
    case ieUtf16BE: {
      bool little = encoding == ieUtf16LE;
      std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
      for (char16_t u : Utf8ToUtf16(text)) {
        char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += little ? lo : hi;
        out += little ? hi : lo;
      }
      return out;
    }
    case ieAnsi: break;
  }
  return Utf8ToAnsi(text);
}

}  // namespace

// Accepts a number with a point first, then one with the decimal mark of the current C locale.
// Where that mark is a comma, "1,5" is retried as "1.5". Text that also contains a point, or has
// the mark twice, is refused because the mark could be a thousands separator: "1.234,5" and
// "1,234,5" both fail.
bool TryStrToFloatAnyMark(std::string_view text, double& value) {
  if (TryStrToFloat(text, value)) return true;
  const char* mark = std::localeconv()->decimal_point;
  if (!mark || !*mark || std::strcmp(mark, ".") == 0) return false;
  const std::string_view markText(mark);
  size_t at = text.find(markText);
  if (at == std::string_view::npos || text.find('.') != std::string_view::npos) return false;
  if (text.find(markText, at + 1) != std::string_view::npos) return false;
  std::string dotted(text.substr(0, at));
  dotted += '.';
  dotted += text.substr(at + markText.size());
  return TryStrToFloat(dotted, value);
}

// ------------------------------------------------------------ TMemIniFile

struct TMemIniFile::Impl {
  std::vector<std::string> preamble;  // lines before the first section
  std::vector<Section> sections;
  // Folded section name -> index of the first section of that name.
  std::unordered_map<std::string, size_t> index;

  Section* Find(const std::string& name) {
    auto it = index.find(FoldCase(name));
    return it == index.end() ? nullptr : &sections[it->second];
  }
  const Section* Find(const std::string& name) const { return const_cast<Impl*>(this)->Find(name); }

  // The reference, like the pointers from Find, is good only until the next section is added,
  // since the vector may move its elements. For a repeated name the index keeps pointing at the
  // first section.
  Section& AddSection(std::string name) {
    index.emplace(FoldCase(name), sections.size());
    sections.push_back({std::move(name), {}, {}});
    return sections.back();
  }
  void Reindex() {
    index.clear();
    for (size_t i = 0; i < sections.size(); ++i) index.emplace(FoldCase(sections[i].name), i);
  }

  static Line* FindKey(Section& s, const std::string& key) { return s.FindKey(key); }

  void Parse(std::string_view text) {
    Section* current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find_first_of("\r\n", pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view raw = text.substr(pos, end - pos);
      pos = end;
      // CR LF, LF or CR ends a line.
      if (pos < text.size() && text[pos] == '\r') ++pos;
      if (pos < text.size() && text[pos] == '\n') ++pos;
      std::string_view line = TrimBlanks(raw);
      if (line.empty()) continue;  // blank lines are laid out anew when writing
      if (line.front() == '[') {
        size_t close = line.find(']');
        // Text after the closing bracket is ignored, and a missing bracket makes the rest of the
        // line the name: "[ Main ] x" and "[Main" both give Main.
        std::string name(TrimBlanks(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
        // Set anew with each section added, so it never points at an element the vector has moved.
        current = &AddSection(std::move(name));
        continue;
      }
      Line l;
      l.text = std::string(line);
      size_t eq = line.find('=');
      // Splits at the first equals sign, so "a=b=c" has key a and value b=c. Comments, lines
      // without the sign and lines that start with it stay as written.
      if (line.front() != ';' && eq != std::string_view::npos && eq > 0) {
        l.kind = Line::Value;
        l.key = std::string(TrimBlanks(line.substr(0, eq)));
        l.value = Unquote(TrimBlanks(line.substr(eq + 1)));
        if (l.key.empty()) l.kind = Line::Other;
      }
      if (current)
        current->Add(std::move(l));
      else
        preamble.push_back(l.text);
    }
  }
};

TMemIniFile::TMemIniFile(std::string fileName, std::optional<TIniFileEncoding> encoding)
    : p_impl(std::make_unique<Impl>()), p_fileName(std::move(fileName)) {
  p_encoding = encoding.value_or(ieAnsi);
  std::error_code ec;
  if (!std::filesystem::exists(p_fileName, ec)) return;
  if (std::filesystem::is_directory(p_fileName, ec))
    throw EFOpenError("Cannot open file \"" + p_fileName + "\". It is a folder");
  std::ifstream in(p_fileName, std::ios::binary);
  if (!in) throw EFOpenError("Cannot open file \"" + p_fileName + "\". " + std::strerror(errno));
  std::string bytes = ZqReadRest(in);
  if (in.bad()) throw EFOpenError("Cannot read file \"" + p_fileName + "\"");
  p_fileExisted = true;
  TIniFileEncoding found = p_encoding;
  bool hadMark = false;
  std::string text = Decode(bytes, found, hadMark);
  // An encoding named by the caller stays the one for writing, even when a mark made Decode read
  // the file differently. Otherwise the file is written back in the encoding it was found in.
  if (!encoding) p_encoding = found;
  p_impl->Parse(text);
}

TMemIniFile::~TMemIniFile() = default;

std::string TMemIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& defaultValue) const {
  const Section* s = p_impl->Find(section);
  if (!s) return defaultValue;
  // The cast only reaches the non-const FindKey; the lookup changes nothing.
  const Line* l = Impl::FindKey(const_cast<Section&>(*s), ident);
  return l ? l->value : defaultValue;
}

int32_t TMemIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                 int32_t defaultValue) const {
  int32_t value;
  if (!ValueExists(section, ident)) return defaultValue;
  return TryStrToInt(ReadString(section, ident, ""), value) ? value : defaultValue;
}

bool TMemIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

double TMemIniFile::ReadFloat(const std::string& section, const std::string& ident, double defaultValue) const {
  double value;
  if (!ValueExists(section, ident)) return defaultValue;
  // Infinities and NaN count as unreadable, so callers get a finite number or their own default.
  if (!TryStrToFloatAnyMark(ReadString(section, ident, ""), value) || !std::isfinite(value)) return defaultValue;
  return value;
}

void TMemIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  std::string sectionName(TrimBlanks(section)), key(TrimBlanks(ident));
  // Names and keys are refused when Parse would read them back differently: a ']' would end the
  // section name early, an '=' would split the key, and a leading ';' or '[' would turn the line
  // into a comment or a section. All checks come before the first change, so a refused call leaves
  // the data as it was.
  if (sectionName.empty() || HasLineBreak(sectionName) || sectionName.find(']') != std::string::npos)
    throw EZqError("An ini file cannot hold the section name \"" + section + "\"");
  if (key.empty() || HasLineBreak(key) || key.find('=') != std::string::npos || key.front() == ';' ||
      key.front() == '[')
    throw EZqError("An ini file cannot hold the key \"" + ident + "\"");
  if (HasLineBreak(value))
    throw EZqError("An ini file cannot hold a value with line breaks (key \"" + ident + "\")");
  Section* s = p_impl->Find(sectionName);
  if (!s) s = &p_impl->AddSection(sectionName);
  if (Line* l = Impl::FindKey(*s, key)) {
    // The line keeps its place and the key its existing spelling; a new key goes to the end of the
    // section.
    l->value = value;
    return;
  }
  Line l;
  l.kind = Line::Value;
  l.key = key;
  l.value = value;
  s->Add(std::move(l));
}

void TMemIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value) {
  WriteString(section, ident, IntToStr(value));
}

void TMemIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TMemIniFile::WriteFloat(const std::string& section, const std::string& ident, double value) {
  WriteString(section, ident, FloatToStr(value));
}

bool TMemIniFile::SectionExists(const std::string& section) const { return p_impl->Find(section) != nullptr; }

bool TMemIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  const Section* s = p_impl->Find(section);
  return s && Impl::FindKey(const_cast<Section&>(*s), ident) != nullptr;
}

std::vector<std::string> TMemIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const Section& s : p_impl->sections) names.push_back(s.name);
  return names;
}

std::vector<std::string> TMemIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  if (const Section* s = p_impl->Find(section))
    for (const Line& l : s->lines)
      if (l.kind == Line::Value) keys.push_back(l.key);
  return keys;
}

void TMemIniFile::EraseSection(const std::string& section) {
  // Removes every section of that name. If only the first went, Reindex would bring a later
  // duplicate into view.
  std::erase_if(p_impl->sections, [&](const Section& s) { return VclText::SameText(s.name, section); });
  p_impl->Reindex();
}

void TMemIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  if (Section* s = p_impl->Find(section)) {
    // Duplicates of the key go too, for the same reason, and the positions behind them shift,
    // hence the Reindex.
    std::erase_if(s->lines, [&](const Line& l) { return l.kind == Line::Value && VclText::SameText(l.key, ident); });
    s->Reindex();
  }
}

void TMemIniFile::Clear() {
  p_impl->preamble.clear();
  p_impl->sections.clear();
  p_impl->index.clear();
}

std::string TMemIniFile::GetText() const {
  std::string out;
  for (const std::string& l : p_impl->preamble) out += l + "\r\n";
  // One blank line separates the leading lines from the first section and each section from the
  // next. Section A with x=1 followed by an empty section B gives "[A]", "x=1", a blank line and
  // "[B]", each line ended by CR LF.
  if (!p_impl->preamble.empty() && !p_impl->sections.empty()) out += "\r\n";
  bool first = true;
  for (const Section& s : p_impl->sections) {
    if (!first) out += "\r\n";
    first = false;
    out += "[" + s.name + "]\r\n";
    for (const Line& l : s.lines) {
      if (l.kind == Line::Other)
        out += l.text;
      else
        out += l.key + "=" + (NeedsQuotes(l.value) ? "\"" + l.value + "\"" : l.value);
      out += "\r\n";
    }
  }
  return out;
}

void TMemIniFile::UpdateFile() {
  try {
    ZqWriteFileAtomically(p_fileName, Encode(GetText(), p_encoding));
  } catch (const EZqFileWriteError& error) {
    // Callers get the file-creation error type; p_fileExisted is then not set, as the line below
    // runs only after a successful write.
    throw EFCreateError(error.what());
  }
  p_fileExisted = true;
}

// ------------------------------------------------------------ TIniFile

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  // Memory changes first because UpdateFile writes what GetText finds there. If the write raises,
  // the change remains in memory and goes out with the next successful write. EraseSection and
  // DeleteKey work in the same order.
  TMemIniFile::WriteString(section, ident, value);
  UpdateFile();
}

void TIniFile::EraseSection(const std::string& section) {
  TMemIniFile::EraseSection(section);
  UpdateFile();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  TMemIniFile::DeleteKey(section, ident);
  UpdateFile();
}
