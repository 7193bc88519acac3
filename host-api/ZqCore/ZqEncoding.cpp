/*
 * Converts text between UTF-8 and UTF-16 or 8-bit code pages, one code point at a time. The code
 * page functions all meet in Convert, which handles four pages with its own mappings and hands the
 * others to iconv. Ill-formed UTF-8 is replaced on the way in by the shared decoder, so the
 * encoders work on whole code points. The only shared state is the process's ANSI code page, which
 * the ANSI functions read at each call.
 */
#include "ZqCore/ZqEncoding.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "Utf8Codec.h"

using zqcore_detail::AppendUtf8;
using zqcore_detail::DecodeUtf8;
using zqcore_detail::ForEachCodePoint;
using zqcore_detail::kReplacement;

namespace {

// Atomic, so that one thread may set the page while others convert; a conversion reads it once and
// keeps to that page.
std::atomic<int> g_AnsiCodePage{1252};

// Bytes 0x80 to 0x9F of Windows-1252; 0xA0 to 0xFF are U+00A0 to U+00FF.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t Cp1252CodePoint(unsigned char b) {
  return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b;
}

// Searches the table backwards: U+20AC is entry 0 and gives byte 0x80. The unassigned bytes map to
// themselves in the table, so they survive a round trip.
char Cp1252Byte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == cp) return static_cast<char>(0x80 + i);
  return '?';
}

// A code page of one byte a character, given by its mapping both ways.
template <class ToCodePoint>
std::string DecodeSingleByte(std::string_view bytes, ToCodePoint toCodePoint) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(out, toCodePoint(static_cast<unsigned char>(c)));
  return out;
}

template <class ToByte>
std::string EncodeSingleByte(std::string_view text, ToByte toByte) {
  std::string out;
  out.reserve(text.size());
  // The mapping runs once a code point, so a character of three UTF-8 bytes that has no byte in
  // the page becomes one '?', not three.
  ForEachCodePoint(text, [&](char32_t cp, size_t, size_t) { out += toByte(cp); });
  return out;
}

// Code pages whose bytes are the first code points: bytes above limit are
// not characters, and code points above it have no byte.
std::string DecodeLatin(std::string_view bytes, char32_t limit) {
  return DecodeSingleByte(bytes, [&](unsigned char b) { return b <= limit ? b : kReplacement; });
}

std::string EncodeLatin(std::string_view text, char32_t limit) {
  return EncodeSingleByte(text, [&](char32_t cp) { return cp <= limit ? static_cast<char>(cp) : '?'; });
}

// Null means that iconv is not used for the page. IsCodePageSupported relies on this too, so a
// page added here counts as supported at once.
const char* IconvName(int aCodePage) {
  switch (aCodePage) {
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 50220: return "ISO-2022-JP";
    default: return nullptr;
  }
}

// Must list the same pages as the switch in Convert; a page named only here would pass the check
// in SetAnsiCodePage and then be refused when converting.
bool BuiltIn(int aCodePage) {
  return aCodePage == 1252 || aCodePage == 65001 || aCodePage == 20127 || aCodePage == 28591;
}

[[noreturn]] void Unsupported(int aCodePage) {
  throw EZqError("Code page " + std::to_string(aCodePage) + " is not supported");
}

// Converts with iconv; an input unit that cannot be converted is skipped and
// aSubstitute written in its place: one byte when decoding, one whole UTF-8
// character when encoding.
std::string Iconv(const char* to, const char* from, std::string_view input,
                  std::string_view substitute, bool fromUtf8) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw EZqError(std::string("No converter for ") + to);
  // Closes the converter on each way out, also when growing the output throws.
  std::unique_ptr<void, int (*)(iconv_t)> closer(cd, &iconv_close);
  std::string out;
  // iconv wants a pointer to writable characters, so it works on a copy; it moves src and left
  // past what it has converted.
  std::string in(input);
  char* src = in.data();
  size_t left = in.size();
  char buffer[1024];
  // Writes the sequence that returns the output to its initial shift state
  // (ISO-2022-JP goes back to ASCII).
  auto reset = [&] {
    char* dst = buffer;
    size_t room = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buffer, static_cast<size_t>(dst - buffer));
  };
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    // A full buffer is no error: its contents are already appended, and the next round goes on
    // from src with an empty one.
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ, or EINVAL for a sequence cut short by the end of the input.
    size_t skip = 1;
    // When encoding, the whole character is skipped, so that it leaves one substitute; when
    // decoding, a single byte is skipped and the next one is tried as a fresh start.
    if (fromUtf8) {
      char32_t cp;
      skip = DecodeUtf8(std::string_view(src, left), 0, cp);
      // Without this, a '?' written while ISO-2022-JP is in a two-byte mode would be read as half
      // of a Japanese character.
      reset();  // the substitute is ASCII
    }
    skip = std::min(skip, left);
    src += skip;
    left -= skip;
    out += substitute;
  }
  // The text may end in a shifted state, and the converter may still hold output back; both are
  // settled here.
  reset();
  return out;
}

// Decodes aText from aCodePage into UTF-8, or encodes UTF-8 into it.
std::string Convert(std::string_view aText, int aCodePage, bool aDecode) {
  switch (aCodePage) {
    case 1252:
      return aDecode ? DecodeSingleByte(aText, &Cp1252CodePoint) : EncodeSingleByte(aText, &Cp1252Byte);
    // Both directions are UTF-8 to UTF-8, so only the ill-formed sequences change.
    case 65001: return SanitizeUtf8(aText);
    case 20127: return aDecode ? DecodeLatin(aText, 0x7F) : EncodeLatin(aText, 0x7F);
    case 28591: return aDecode ? DecodeLatin(aText, 0xFF) : EncodeLatin(aText, 0xFF);
  }
  const char* name = IconvName(aCodePage);
  if (!name) Unsupported(aCodePage);
  // When encoding, the text is sanitized first, so iconv meets only well-formed characters and the
  // skip in Iconv covers exactly one of them.
  return aDecode ? Iconv("UTF-8", name, aText, "\xEF\xBF\xBD", false)
                 : Iconv(name, "UTF-8", SanitizeUtf8(aText), "?", true);
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view aText) {
  std::u16string out;
  out.reserve(aText.size());
  ForEachCodePoint(aText, [&](char32_t cp, size_t, size_t) {
    // Above U+FFFF a surrogate pair is needed. U+1F600 less 0x10000 is 0xF600; its upper ten bits,
    // 0x3D, give D83D and its lower ten, 0x200, give DE00.
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  });
  return out;
}

std::string Utf16ToUtf8(std::u16string_view aText) {
  std::string out;
  out.reserve(aText.size());
  for (size_t i = 0; i < aText.size(); ++i) {
    char32_t u = aText[i];
    // A high surrogate counts only with a low one right after it, and the pair uses up two units.
    // Otherwise it is replaced alone, and the unit after it is still read for itself.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < aText.size() && aText[i + 1] >= 0xDC00 &&
        aText[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (aText[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = kReplacement;
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::string SanitizeUtf8(std::string_view aText) {
  std::string out;
  out.reserve(aText.size());
  ForEachCodePoint(aText, [&](char32_t cp, size_t, size_t) { AppendUtf8(out, cp); });
  return out;
}

// Valid text is encoded back to the same bytes, even where it really contains U+FFFD, so any
// difference comes from an ill-formed sequence.
bool IsValidUtf8(std::string_view aText) { return SanitizeUtf8(aText) == aText; }

int GetAnsiCodePage() { return g_AnsiCodePage.load(); }

// Checks before storing, so a refused page leaves the former one in force.
void SetAnsiCodePage(int aCodePage) {
  if (!IsCodePageSupported(aCodePage)) Unsupported(aCodePage);
  g_AnsiCodePage.store(aCodePage);
}

std::string AnsiToUtf8(std::string_view aBytes) { return CodePageToUtf8(aBytes, GetAnsiCodePage()); }

std::string Utf8ToAnsi(std::string_view aText) { return Utf8ToCodePage(aText, GetAnsiCodePage()); }

bool IsCodePageSupported(int aCodePage) {
  return BuiltIn(aCodePage) || IconvName(aCodePage) != nullptr;
}

std::string CodePageToUtf8(std::string_view aBytes, int aCodePage) {
  return Convert(aBytes, aCodePage, true);
}

std::string Utf8ToCodePage(std::string_view aText, int aCodePage) {
  return Convert(aText, aCodePage, false);
}
