/*
 * Converts the address book between ANSI file bytes and UTF-8 entries, and holds the entries in
 * memory between the two. Load and Save take the folder from the caller, which AddressBookFolder
 * can choose, and pass the text through ParseAddressBook and FormatAddressBook. Add and Delete
 * change memory only, so nothing reaches the disk until Save runs.
 */
#include "AddressBook.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ChatProtocol.h"
#include "ZqCore/ZqCommaText.h"
#include "ZqCore/ZqEncoding.h"
#include "ZqPluginCore/ZqBase.h"
#include "ZqCore/ZqStreams.h"

namespace fs = std::filesystem;

std::vector<TAddressEntry> ParseAddressBook(std::string_view bytes) {
  std::vector<TAddressEntry> entries;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    // CR LF counts as one break, a lone CR or LF also as one: in "a\r\nb" end is 1 and start
    // becomes 3. After a last line without a break, start passes the size and ends the loop.
    start = end + ((end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n') ? 2 : 1);
    if (line.empty()) continue;
    std::vector<std::string> items = ZqSplitCommaText(AnsiToUtf8(line));
    if (items.empty()) continue;
    entries.push_back({CutToAnsiBytes(items[0], CHAT_MAX_NAME_BYTES),
                       CutToAnsiBytes(items.size() > 1 ? items[1] : std::string(), CHAT_MAX_NAME_BYTES)});
  }
  return entries;
}

std::string FormatAddressBook(const std::vector<TAddressEntry>& entries) {
  std::string bytes;
  for (const TAddressEntry& e : entries)
    bytes += Utf8ToAnsi(ZqQuoteDelimitedItem(e.Name) + "," + ZqQuoteDelimitedItem(e.Address)) + "\r\n";
  return bytes;
}

std::string AddressBookFolder(const std::string& dataFolder, const std::string& dataRoot) {
  std::error_code error;
  // The error_code overload makes a folder that cannot be queried count as missing instead of
  // throwing.
  if (!dataFolder.empty() && fs::is_directory(dataFolder, error)) return dataFolder;
  fs::path data = fs::path(dataRoot) / "Data";
  return fs::is_directory(data, error) ? data.string() : dataRoot;
}

void TAddressList::Load(const std::string& folder) {
  p_entries.clear();
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) return;
  fs::path file = fs::path(folder) / ADDRESS_BOOK_FILE;
  if (!fs::exists(file, error)) {
    std::ofstream create(file, std::ios::binary);
    return;
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes = ZqReadRest(in);
  p_entries = ParseAddressBook(bytes);
}

void TAddressList::Save(const std::string& folder) const {
  fs::path file = fs::path(folder) / ADDRESS_BOOK_FILE;
  std::ofstream out(file, std::ios::binary);
  out << FormatAddressBook(p_entries);
  // Closing flushes the buffer, so a write that fails only then still shows in the stream state
  // tested next.
  out.close();
  if (!out) throw EZqError("Cannot write the address book \"" + file.string() + "\"");
}

void TAddressList::Add(const std::string& name, const std::string& address) {
  // Cut to the same limit as in ParseAddressBook, so the entry in memory matches what a reload
  // gives.
  p_entries.push_back({CutToAnsiBytes(name, CHAT_MAX_NAME_BYTES), CutToAnsiBytes(address, CHAT_MAX_NAME_BYTES)});
}

void TAddressList::Delete(int index) {
  if (index >= 0 && index < Count()) p_entries.erase(p_entries.begin() + index);
}
