#include "keltdsAUCommonUtils.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ZqCore/ZqEncoding.h"

namespace {

// The text without its last UTF-8 character.
void DropLastCharacter(std::string& aText) {
  if (aText.empty()) return;
  size_t end = aText.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(aText[end]) & 0xC0) == 0x80) --end;
  aText.erase(end);
}

// Every character takes at least one byte in any code page, so a text of
// more than 256 characters can lose the excess before converting.
std::string FirstCharacters(const std::string& aText, size_t aCount) {
  size_t characters = 0;
  for (size_t i = 0; i < aText.size(); ++i) {
    if ((static_cast<unsigned char>(aText[i]) & 0xC0) != 0x80 && characters++ == aCount)
      return aText.substr(0, i);
  }
  return aText;
}

}  // namespace

std::array<char, 256> StringToAnsiChars(const std::string& aText) {
  std::array<char, 256> buffer{};
  std::string text = FirstCharacters(SanitizeUtf8(aText), buffer.size());
  std::string ansi = Utf8ToAnsi(text);
  while (ansi.size() >= buffer.size()) {
    DropLastCharacter(text);
    ansi = Utf8ToAnsi(text);
  }
  std::memcpy(buffer.data(), ansi.data(), ansi.size());
  return buffer;
}

std::string AnsiCharsToString(std::span<const char> aBuffer) {
  auto end = std::find(aBuffer.begin(), aBuffer.end(), '\0');
  return AnsiToUtf8(std::string_view(aBuffer.data(), static_cast<size_t>(end - aBuffer.begin())));
}
