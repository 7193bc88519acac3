/*
 * Splits delimited text in one pass over a single position and writes items back with quotes
 * wherever the split would otherwise cut them or lose characters.
 */
#include "ZqCore/ZqCommaText.h"

#include <algorithm>

namespace {

// The cast keeps bytes of 0x80 and above, as in UTF-8 text, from counting as blanks where char is
// signed. A NUL is kept as part of an item.
bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::vector<std::string> ZqSplitDelimitedText(std::string_view text, char delimiter, char quote, bool strict) {
  std::vector<std::string> items;
  size_t p = 0;
  const size_t n = text.size();
  auto skipBlanks = [&] {
    if (!strict)
      while (p < n && IsBlank(text[p])) ++p;
  };
  skipBlanks();
  while (p < n) {
    std::string item;
    if (text[p] == quote) {
      ++p;
      while (p < n) {
        if (text[p] == quote) {
          // A doubled quote stands for one quote inside the item; a single one ends it.
          if (p + 1 < n && text[p + 1] == quote) {
            item += quote;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      size_t start = p;
      while (p < n && text[p] != delimiter && (strict || !IsBlank(text[p]))) ++p;
      item = std::string(text.substr(start, p - start));
    }
    items.push_back(std::move(item));
    skipBlanks();
    if (p < n && text[p] == delimiter) {
      // The loop ends with the text, so the item after a last delimiter is added here: "a," gives
      // "a" and an empty item.
      if (p + 1 == n) items.emplace_back();
      ++p;
      skipBlanks();
    }
  }
  return items;
}

std::string ZqQuoteDelimitedItem(std::string_view item, char delimiter, char quote, bool strict) {
  bool needsQuotes = std::any_of(item.begin(), item.end(), [&](char c) {
    return c == quote || c == delimiter || (!strict && static_cast<unsigned char>(c) <= ' ');
  });
  if (!needsQuotes) return std::string(item);
  std::string text(1, quote);
  for (char c : item) {
    if (c == quote) text += quote;
    text += c;
  }
  text += quote;
  return text;
}

std::string ZqJoinDelimitedText(const std::vector<std::string>& items, char delimiter, char quote, bool strict) {
  // Written plainly, it would be an empty text, which splits into no items at all.
  if (items.size() == 1 && items[0].empty()) return std::string(2, quote);
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += delimiter;
    text += ZqQuoteDelimitedItem(items[i], delimiter, quote, strict);
  }
  return text;
}
