// An in-process stand-in host for tests: a fresh host with its own temporary
// folders, whose log is kept for assertions.
#pragma once

#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "TerravoxHost.h"

// A temporary folder removed with its contents when the object goes.
class TZqTour;

class TZqTempFolder {
 public:
  TZqTempFolder();
  ~TZqTempFolder();
  TZqTempFolder(const TZqTempFolder&) = delete;
  TZqTempFolder& operator=(const TZqTempFolder&) = delete;
  const std::filesystem::path& Path() const { return p_path; }
  std::string File(const std::string& name) const { return (p_path / name).string(); }

 private:
  std::filesystem::path p_path;
};

class TZqTestHost {
 public:
  TZqTestHost();
  ~TZqTestHost();

  TTerravoxHost& Host() { return *p_host; }
  TTerravoxHost* operator->() { return p_host.get(); }
  // What the host printed so far.
  std::string LogText() const { return p_log.str(); }
  const TZqTempFolder& Folder() const { return p_folder; }
  // Loads a built plug-in module by name ("Tilehaul" loads Tilehaul.so).
  bool LoadPlugin(const std::string& name);

 private:
  TZqTempFolder p_folder;
  std::ostringstream p_log;
  std::unique_ptr<TTerravoxHost> p_host;
};

// The pointer a test goes on with; a null one fails the test with the
// expression's text (and tells the optimiser that what follows has one).
template <class T>
T* ZqMust(T* pointer, const char* what = "pointer") {
  if (!pointer) throw std::logic_error(std::string("unexpected null ") + what);
  return pointer;
}

// The folder of the built plug-in modules.
std::string ZqPluginModuleFolder();

// What a tour line is refused with (the error's text), "accepted" when the
// line ran.
std::string ZqTourRefusal(TZqTour& tour, const std::string& line);

// A file's bytes; empty when it cannot be read.
std::string ZqReadFileBytes(const std::string& file);
