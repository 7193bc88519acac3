// The HTML help viewer. The stand-in shows no help window: each request is
// told to the host as one line, "help: file NAME, command C, context D"
// (NAME without its folder).
#pragma once

#include <functional>
#include <string>

#include "Windows/WinTypes.h"

inline constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
inline constexpr UINT HH_HELP_CONTEXT = 0x000F;  // data: the context number
inline constexpr UINT HH_CLOSE_ALL = 0x0012;

// The help window's handle; nullptr when no file is named.
ZQ_API HWND HtmlHelp(HWND owner, const std::string& file, UINT command, DWORD_PTR data);

// The host's help file: the settings store's "Terravox", "", "HelpFile",
// else "Terravox.chm" in the settings folder.
ZQ_API std::string HtmlHelpFile();

// Where the lines go (the host's log); answers the sink it replaces. Without
// one they go to the standard error stream.
using THtmlHelpSink = std::function<void(const std::string& line)>;
ZQ_API THtmlHelpSink SetHtmlHelpSink(THtmlHelpSink sink);
