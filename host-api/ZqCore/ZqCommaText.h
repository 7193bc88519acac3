// Comma text and delimited text, as the host's string lists read and write
// them: items separated by the delimiter and, unless strict, by blanks
// (control bytes and spaces); an item in quotes may hold either, an inner
// quote being doubled. Shared by the string lists and the line protocols.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ZqPluginCore/ZqBase.h"

// The items of the text. A delimiter at the very end adds an empty item;
// an unterminated quote runs to the end of the text.
ZQ_API std::vector<std::string> ZqSplitDelimitedText(std::string_view text, char delimiter = ',',
                                                     char quote = '"', bool strict = false);
// The same with the comma and the double quote.
inline std::vector<std::string> ZqSplitCommaText(std::string_view text) {
  return ZqSplitDelimitedText(text, ',', '"', false);
}

// One item as the join writes it: quoted (inner quotes doubled) when it holds
// the quote, the delimiter or, unless strict, a blank; else as it is.
ZQ_API std::string ZqQuoteDelimitedItem(std::string_view item, char delimiter = ',', char quote = '"',
                                        bool strict = false);
// Items joined so that the split returns them whole; a single empty item is
// written as two quotes.
ZQ_API std::string ZqJoinDelimitedText(const std::vector<std::string>& items, char delimiter = ',',
                                       char quote = '"', bool strict = false);
