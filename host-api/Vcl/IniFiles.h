// Ini files: sections of "key=value" lines, read the way Windows reads them.
//
// Reading rules:
// - the encoding comes from the byte-order mark (UTF-8, UTF-16 LE or BE);
//   without one the file is in the encoding given to the constructor, the
//   ANSI code page by default;
// - lines are trimmed; "[name]" opens a section; lines starting with ';'
//   are comments; "key=value" lines give values, key and value trimmed, and
//   a value enclosed in a pair of double or single quotes loses them;
// - lines before the first section and lines without '=' give no values;
// - section names and keys compare without regard to ASCII case; when a
//   section or a key is there twice, the first one is read and written.
//
// Everything the file held that the program does not change stays when it is
// written again: comments, other sections and keys, their order. Lines end
// in CR LF; a blank line stands between sections.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

enum TIniFileEncoding { ieAnsi, ieUtf8, ieUtf16LE, ieUtf16BE };

// Reads a number written with '.' as decimal mark, as the ini files write
// them, and also one written with the decimal mark of the process locale
// when that differs and the text is unambiguous: no '.' and exactly one of
// the locale's mark ("2,5" in a locale with ','). Blanks around are allowed.
ZQ_API bool TryStrToFloatAnyMark(std::string_view text, double& value);

// An ini file held in memory: read at construction, written by UpdateFile.
class ZQ_API TMemIniFile : public TObject {
 public:
  // A missing file reads as empty. A file that exists but cannot be read
  // raises EFOpenError naming it. Without an encoding the file is written
  // back in the one it was read in (ANSI for a new file); with one, in that
  // encoding, UTF-8 and UTF-16 with their byte-order mark.
  explicit TMemIniFile(std::string fileName, std::optional<TIniFileEncoding> encoding = {});
  ~TMemIniFile() override;

  const std::string& GetFileName() const { return p_fileName; }
  TIniFileEncoding GetEncoding() const { return p_encoding; }
  // The file existed when it was read.
  bool GetFileExisted() const { return p_fileExisted; }

  // The default when the key is absent.
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) const;
  // Decimal, or hexadecimal after "$" or "0x"; the default when absent or
  // not an integer of that size.
  int32_t ReadInteger(const std::string& section, const std::string& ident,
                      int32_t defaultValue) const;
  // An integer, non-zero is true.
  bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;
  // As TryStrToFloatAnyMark reads it; the default when absent or not a
  // finite number.
  double ReadFloat(const std::string& section, const std::string& ident, double defaultValue) const;

  // Raise EZqError for a section or key that the file could not hold (line
  // breaks, ']' in a section name, '=' in a key, empty names) and for a
  // value with line breaks. A value that reading would change (blanks or
  // quotes at its ends) is written in double quotes so it reads back as it
  // was given.
  virtual void WriteString(const std::string& section, const std::string& ident,
                           const std::string& value);
  void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
  void WriteBool(const std::string& section, const std::string& ident, bool value);  // 1 or 0
  // The shortest text that reads back to the same double, '.' as mark.
  void WriteFloat(const std::string& section, const std::string& ident, double value);

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  // Section names in file order.
  std::vector<std::string> ReadSections() const;
  // Keys of a section in file order.
  std::vector<std::string> ReadSection(const std::string& section) const;
  // Removes every section of that name with its keys and comments.
  virtual void EraseSection(const std::string& section);
  virtual void DeleteKey(const std::string& section, const std::string& ident);
  // Forgets everything (UpdateFile then writes an empty file).
  void Clear();

  // The file's text as it would be written (UTF-8, before encoding).
  std::string GetText() const;
  // Writes the file: a temporary file beside it renamed over it, so a
  // failed write leaves the old file whole. Raises EFCreateError naming the
  // file when it cannot be written (its folder must exist).
  void UpdateFile();

 private:
  struct Impl;
  std::unique_ptr<Impl> p_impl;
  std::string p_fileName;
  TIniFileEncoding p_encoding = ieAnsi;
  bool p_fileExisted = false;
};

// An ini file whose writes reach the disk at once, as each call of the
// Windows profile functions does.
class ZQ_API TIniFile : public TMemIniFile {
 public:
  using TMemIniFile::TMemIniFile;
  void WriteString(const std::string& section, const std::string& ident,
                   const std::string& value) override;
  void EraseSection(const std::string& section) override;
  void DeleteKey(const std::string& section, const std::string& ident) override;
};
