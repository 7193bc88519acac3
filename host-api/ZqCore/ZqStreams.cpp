/*
 * Reads the rest of an input stream into a string, and carries strings through a TStream as a
 * count followed by UTF-16 units. The writer builds the whole record in memory and hands it over
 * in one Write. The reader checks the count against what is left before it allocates, then
 * converts the units back to UTF-8.
 */
#include "ZqCore/ZqStreams.h"

#include <sstream>
#include <vector>

#include "Vcl/Classes.h"
#include "ZqCore/ZqEncoding.h"

// Only TStream's virtual operations are used here: this layer sits below
// the one that defines the streams.

std::string ZqReadRest(std::istream& aStream) {
  // Through the stream buffer as a whole: GCC 12 takes the character
  // iterators over it for a possible null dereference.
  std::ostringstream bytes;
  // Inserting a buffer that yields no characters would set failbit on bytes, so an empty rest is
  // skipped.
  if (aStream.peek() != std::istream::traits_type::eof()) bytes << aStream.rdbuf();
  return std::move(bytes).str();
}

void ZqWriteStringToStream(TStream& aStream, const std::string& aText) {
  const std::u16string units = Utf8ToUtf16(aText);
  if (units.size() > 0xFFFF)
    throw EZqError("A string of " + std::to_string(units.size()) + " UTF-16 units is too long to stream (at most 65535)");
  std::vector<uint8_t> bytes;
  bytes.reserve(2 + 2 * units.size());
  auto put = [&](uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  };
  put(static_cast<uint16_t>(units.size()));
  for (char16_t u : units) put(static_cast<uint16_t>(u));
  const auto size = static_cast<int64_t>(bytes.size());
  if (aStream.Write(bytes.data(), size) != size) throw EZqError("The stream took only part of a string");
}

std::string ZqReadStringFromStream(TStream& aStream) {
  const int64_t start = aStream.GetPosition();
  const int64_t left = aStream.GetSize() - start;
  uint8_t count[2];
  if (left < 2) throw EZqError("No string count at stream position " + std::to_string(start) + ": the stream ends");
  aStream.Read(count, 2);
  // Low byte first: the bytes 02 01 give 2 + 256 = 258 units.
  const int64_t units = count[0] | count[1] << 8;
  // The count has used two of the bytes left: 5 units need 10 bytes, so with left at 10 just 8
  // remain and the count is refused.
  if (2 * units > left - 2) {
    aStream.Seek(start, soBeginning);
    throw EZqError("A string of " + std::to_string(units) + " UTF-16 units at stream position " +
                   std::to_string(start) + " runs past the stream's end (" + std::to_string(left - 2) +
                   " bytes left)");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(2 * units));
  if (aStream.Read(bytes.data(), 2 * units) != 2 * units) {
    // A short read also puts the position back at the count, not somewhere inside the string.
    aStream.Seek(start, soBeginning);
    throw EZqError("The stream gave only part of a string at position " + std::to_string(start));
  }
  std::u16string text(static_cast<size_t>(units), u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return Utf16ToUtf8(text);
}
