// Text helpers shared by the settings store, the registry files and the text
// tables: field escaping, locale-independent numbers, lines and atomic writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ZqCore/ZqStrings.h"

namespace zq_settings {

// '%', tab, CR, LF and the other control bytes become %XX, so that any value
// fits on one line between tabs.
std::string EscapeField(std::string_view text);
// False when a '%' is not followed by two hex digits.
bool UnescapeField(std::string_view field, std::string& out);

// The lines of a text, without a leading UTF-8 byte-order mark and without
// their CR LF or LF endings.
std::vector<std::string_view> SplitLines(std::string_view text);
std::vector<std::string_view> SplitTabs(std::string_view line);

using ::Trim;
std::string AsciiLower(std::string_view text);

// Shortest text that reads back to the same double; '.' as decimal mark.
std::string FormatDouble(double value);
// Whole text (blanks around allowed) or nothing.
bool ParseDouble(std::string_view text, double& value);
bool ParseInt32(std::string_view text, int32_t& value);
// "0" is false, any other integer true; "true" and "false" in any case.
bool ParseBool(std::string_view text, bool& value);

// Writes a temporary file beside the target and renames it over the target,
// creating the folder when needed.  Returns an error text, empty on success.
std::string WriteFileAtomically(const std::filesystem::path& path, std::string_view content);
// False with an error text when the file exists but cannot be read; a missing
// file reads as empty.
bool ReadFileIfExists(const std::filesystem::path& path, std::string& content, bool& exists,
                      std::string& error);
// Keeps a copy of a file that could not be read in full before it is
// overwritten, as "<name>.bad".
void KeepDamagedCopy(const std::filesystem::path& path);

// Adds to a list of problems, keeping the latest hundred.
void NoteProblem(std::vector<std::string>& problems, std::string text);

// Drops what the registry holds in memory (defined with the registry).
void ReloadRegistry();

}  // namespace zq_settings
