// Opening folders in the shell's file explorer. The program is started
// with its arguments as a list, never through a command shell; the
// stand-in starts nothing and hands each request to the host, which keeps
// and logs it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Windows/WinTypes.h"

// Opens the folder in the file explorer: ("explorer.exe", FOLDER) to the
// host. False, and nothing asked, when the folder is no directory.
ZQ_API bool ZqOpenFolderInExplorer(const std::string& folder);

// Where the requests go (the program first, then its arguments); answers
// the sink it replaces. Without one they are dropped.
using TShellSink = std::function<void(const std::vector<std::string>& arguments)>;
ZQ_API TShellSink SetShellSink(TShellSink sink);
