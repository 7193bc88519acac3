/*
 * Parses the input as an address book and traps unless formatting and parsing the entries again
 * gives equal entries.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "AddressBook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<TAddressEntry> entries = ParseAddressBook(bytes);
  if (ParseAddressBook(FormatAddressBook(entries)) != entries) __builtin_trap();
  return 0;
}
