// terravox-host [--plugins DIR] [--project FILE] [--out DIR] [--language N] [TOUR]
#include <filesystem>
#include <fstream>
#include <iostream>

#include "TerravoxHost.h"
#include "Tour.h"

namespace {

int Usage() {
  std::cerr << "usage: terravox-host [--plugins DIR] [--project FILE] [--out DIR] [--language N] [TOUR]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string pluginDir, projectFile, outDir = "out", tourFile;
  int language = 1;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (arg == "--plugins") pluginDir = value();
    else if (arg == "--project") projectFile = value();
    else if (arg == "--out") outDir = value();
    else if (arg == "--language") language = std::atoi(value().c_str());
    else if (!arg.empty() && arg[0] == '-') return Usage();
    else tourFile = arg;
  }
  if (pluginDir.empty()) {
    // Beside the executable's build folder: bin/../plugins.
    pluginDir = (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "plugins").string();
  }

  try {
    std::filesystem::create_directories(outDir);
    TTerravoxHost host(std::cout);
    host.SetLanguage(language);
    host.SetDataRootFolder((std::filesystem::absolute(outDir) / "data").string());
    host.SetSettingsFolder((std::filesystem::absolute(outDir) / "settings").string());
    int loaded = host.LoadPluginFolder(pluginDir);
    std::cout << loaded << " plug-in(s) loaded from " << pluginDir << "\n";
    if (!projectFile.empty()) host.OpenProject(projectFile);

    int failures = 0;
    if (!tourFile.empty()) {
      std::ifstream tour(tourFile);
      if (!tour) {
        std::cerr << "cannot open tour " << tourFile << "\n";
        return 1;
      }
      TZqTour runner(host, outDir);
      failures = runner.Run(tour, tourFile);
    }
    host.UnloadAllPlugins();
    return failures == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "terravox-host: " << e.what() << "\n";
    return 1;
  }
}
