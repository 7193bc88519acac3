/*
 * Checks a folder and passes the request to open it to the installed sink, under the sink's lock.
 */
#include "ShellAPI.h"

#include <filesystem>
#include <mutex>

namespace {

struct TShell {
  std::mutex lock;
  TShellSink sink;
} theShell;

}  // namespace

bool ZqOpenFolderInExplorer(const std::string& folder) {
  std::error_code error;
  // With an error code given, a failed lookup answers false instead of throwing.
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return false;
  const std::vector<std::string> arguments{"explorer.exe", folder};
  std::lock_guard guard(theShell.lock);
  if (theShell.sink) theShell.sink(arguments);
  return true;
}

TShellSink SetShellSink(TShellSink sink) {
  std::lock_guard guard(theShell.lock);
  std::swap(theShell.sink, sink);
  return sink;
}
