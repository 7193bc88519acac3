/*
 * Turns each help request into one line of text for the installed sink, or for standard error
 * without one, and chooses the host's help file.
 */
#include "HtmlHelp.h"

#include <filesystem>
#include <iostream>
#include <mutex>

#include "ZqPluginControls/Environment.h"

namespace {

struct THelpViewer {
  std::mutex lock;
  THtmlHelpSink sink;
} theViewer;

// Stands for the help window; never dereferenced.
char theHelpWindow;

}  // namespace

HWND HtmlHelp(HWND, const std::string& file, UINT command, DWORD_PTR data) {
  if (file.empty()) return nullptr;
  const std::string line = "help: file " + std::filesystem::path(file).filename().string() + ", command " +
                           std::to_string(command) + ", context " + std::to_string(data);
  // The sink is called with this lock held, so it must not call HtmlHelp or SetHtmlHelpSink
  // itself.
  std::lock_guard guard(theViewer.lock);
  if (theViewer.sink)
    theViewer.sink(line);
  else
    std::cerr << line << "\n";
  return &theHelpWindow;
}

std::string HtmlHelpFile() {
  const std::string standard = (std::filesystem::path(ZqGetSettingsFolder()) / "Terravox.chm").string();
  // Without an environment there is no settings store to ask, so the standard file is the answer.
  if (!globalEnvironment) return standard;
  const std::string file = globalEnvironment->ReadStringFrom("Terravox", "", "HelpFile", "");
  return file.empty() ? standard : file;
}

THtmlHelpSink SetHtmlHelpSink(THtmlHelpSink sink) {
  std::lock_guard guard(theViewer.lock);
  // After the swap the parameter holds the former sink, which is returned.
  std::swap(theViewer.sink, sink);
  return sink;
}
