// The address book "AddressBook.csv": ANSI text, one "name,address" line
// per entry ending CR LF, each field written so that comma text reads it
// back whole; names and addresses are kept to 100 ANSI bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* ADDRESS_BOOK_FILE = "AddressBook.csv";

struct TAddressEntry {
  std::string Name;
  std::string Address;
  friend bool operator==(const TAddressEntry&, const TAddressEntry&) = default;
};

// The entries of the file's text (ANSI bytes). A line with one item has an
// empty address; empty lines are skipped.
std::vector<TAddressEntry> ParseAddressBook(std::string_view bytes);
std::string FormatAddressBook(const std::vector<TAddressEntry>& entries);

// The folder that holds the book, for reading and writing alike so that
// what is added is found again: the data folder when it exists, else
// dataRoot + "Data/" when that exists, else dataRoot.
std::string AddressBookFolder(const std::string& dataFolder, const std::string& dataRoot);

class TAddressList {
 public:
  // Reads folder/AddressBook.csv, creating an empty one when there is none;
  // a folder that does not exist leaves the book empty.
  void Load(const std::string& folder);
  // Writes folder/AddressBook.csv. Raises EZqError naming the file.
  void Save(const std::string& folder) const;

  void Add(const std::string& name, const std::string& address);
  void Delete(int index);
  void Clear() { p_entries.clear(); }
  int Count() const { return static_cast<int>(p_entries.size()); }
  const TAddressEntry& Get(int index) const { return p_entries.at(static_cast<size_t>(index)); }
  const std::vector<TAddressEntry>& Entries() const { return p_entries; }

 private:
  std::vector<TAddressEntry> p_entries;
};
