// terravox-host [--plugins DIR] [--devices DIR] [--project FILE] [--out DIR] [--language N] [TOUR]
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "TerravoxHost.h"
#include "Windows/ZqDeviceLibrary.h"
#include "ZqCore/ZqStrings.h"
#include "Tour.h"

namespace {

// Returns the exit status 2, so main can end with it directly.
int Usage() {
  std::cerr << "usage: terravox-host [--plugins DIR] [--devices DIR] [--project FILE] [--out DIR] [--language N] [TOUR]\n";
  return 2;
}

// Returns 2, so "return Fail(...)" both reports and ends main. Status 2 marks a command line that
// was refused, and 1 a run that began and then failed.
int Fail(const std::string& message) {
  std::cerr << "terravox-host: " << message << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A plug-in that ends the process must not take unprinted lines with it.
  std::cout.setf(std::ios::unitbuf);
  std::string pluginDir, deviceDir, projectFile, outDir = "out", tourFile;
  bool tourGiven = false;
  int language = 1;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool known = arg == "--plugins" || arg == "--devices" || arg == "--project" || arg == "--out" || arg == "--language";
    if (known) {
      if (i + 1 >= argc) return Fail("option " + arg + " needs a value");
      // Takes the next argument whatever it looks like: "--out --project" makes "--project" the
      // output folder.
      std::string value = argv[++i];
      if (arg == "--plugins") pluginDir = value;
      else if (arg == "--devices") deviceDir = value;
      else if (arg == "--project") projectFile = value;
      else if (arg == "--out") outDir = value;
      else if (!TryStrToInt(value, language)) return Fail("option --language needs a number, not '" + value + "'");
    } else if (!arg.empty() && arg[0] == '-') {
      // The result is dropped because Usage gives the same status.
      Fail("unknown option " + arg);
      return Usage();
    } else if (tourGiven) {
      // Tests the flag, not the name, so a second tour is noticed even when the first was an empty
      // string.
      return Fail("only one tour can run, not " + tourFile + " and " + arg);
    } else {
      tourFile = arg;
      tourGiven = true;
    }
  }
  // canonical resolves the link to the real executable: /a/bin/terravox-host gives /a/bin, then
  // /a, then /a/plugins.
  if (pluginDir.empty()) {
    // Beside the executable's build folder: bin/../plugins.
    pluginDir = (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "plugins").string();
  }
  // With an error code, is_directory answers false instead of throwing, so a missing folder
  // reaches the message below.
  std::error_code error;
  if (!std::filesystem::is_directory(pluginDir, error))
    return Fail("plug-in folder " + pluginDir + " is not a folder or does not exist");
  // An empty name is no tour to run, not a run without one.
  if (tourGiven && tourFile.empty()) return Fail("cannot open tour '': the name is empty");
  // Linux can open a folder for reading and fail only at the first read, so the open check further
  // down would not catch it.
  if (!tourFile.empty() && std::filesystem::is_directory(tourFile, error))
    return Fail("tour " + tourFile + " is a folder, not a script");
  // Before any plug-in loads: a rig's driver opens its library at load.
  if (!deviceDir.empty()) {
    SetDeviceFolder(deviceDir);
    std::cout << "device folder " << GetDeviceFolder() << "\n";
  }
  std::ifstream tour;
  if (!tourFile.empty()) {
    // Opened before the host exists, so a mistyped name ends the run before a plug-in loads or the
    // output folder is made.
    tour.open(tourFile);
    if (!tour) return Fail("cannot open tour " + tourFile + ": " + std::strerror(errno));
  }

  try {
    std::filesystem::create_directories(outDir);
    TTerravoxHost host(std::cout);
    // Language and output folder are set first, so they already hold while plug-ins load.
    host.SetLanguage(language);
    host.UseOutputFolder(outDir);
    int loaded = host.LoadPluginFolder(pluginDir);
    std::cout << loaded << " plug-in(s) loaded from " << pluginDir << "\n";
    // Comes after the plug-ins, so those loaded are in place when the project opens.
    if (!projectFile.empty()) host.OpenProject(projectFile);

    int failures = 0;
    if (!tourFile.empty()) {
      TZqTour runner(host, outDir);
      failures = runner.Run(tour, tourFile);
    }
    host.UnloadAllPlugins();
    // Without a tour failures stays 0, so loading and unloading alone counts as success.
    return failures == 0 ? 0 : 1;
  } catch (...) {
    std::cerr << "terravox-host: " << DescribeCurrentException() << "\n";
    return 1;
  }
}
