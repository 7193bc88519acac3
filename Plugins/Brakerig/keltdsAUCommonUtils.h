// Text handed to and from the analog I/O library: 8-bit text in the
// process's ANSI code page, in fixed buffers.
#pragma once

#include <array>
#include <span>
#include <string>

// A zero-filled 256-byte buffer holding the name in ANSI, cut at a
// character boundary to at most 255 bytes, so a zero byte always ends it.
std::array<char, 256> StringToAnsiChars(const std::string& aText);
// The buffer's text up to its first zero byte (or its end), from ANSI.
std::string AnsiCharsToString(std::span<const char> aBuffer);
