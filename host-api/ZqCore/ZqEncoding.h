// Text encodings at the edges: UTF-16 where the host or a file wants it, and
// 8-bit code pages (the "ANSI" code page of files and device libraries).
// Inside, text is UTF-8 in std::string. No conversion ever fails: what cannot
// be decoded becomes U+FFFD, what a code page cannot hold becomes '?'.
#pragma once

#include <string>
#include <string_view>

#include "ZqPluginCore/ZqBase.h"

ZQ_API std::u16string Utf8ToUtf16(std::string_view aText);
// Unpaired surrogates become U+FFFD.
ZQ_API std::string Utf16ToUtf8(std::u16string_view aText);

// The text made valid UTF-8 (ill-formed sequences become U+FFFD).
ZQ_API std::string SanitizeUtf8(std::string_view aText);
ZQ_API bool IsValidUtf8(std::string_view aText);

// The process's ANSI code page, 1252 (Windows Latin 1) unless set; a host
// on a Japanese system sets 932.
ZQ_API int GetAnsiCodePage();
// Raises EZqError for a code page this package cannot convert.
ZQ_API void SetAnsiCodePage(int aCodePage);

ZQ_API std::string AnsiToUtf8(std::string_view aBytes);
ZQ_API std::string Utf8ToAnsi(std::string_view aText);

// Windows code page numbers: 1252 is built in, exactly as Windows maps it
// (the five unassigned bytes stand for U+0081, U+008D, U+008F, U+0090 and
// U+009D); 65001 is UTF-8, 20127 US-ASCII, 28591 ISO-8859-1; 874, 932, 936,
// 949, 950, 1250 to 1258 and 50220 (ISO-2022-JP) go through the C
// library's converters. Others raise EZqError.
ZQ_API bool IsCodePageSupported(int aCodePage);
ZQ_API std::string CodePageToUtf8(std::string_view aBytes, int aCodePage);
ZQ_API std::string Utf8ToCodePage(std::string_view aText, int aCodePage);
