// Helpers shared by the Swarmcast tests: recorded windows, the stand-in
// host's log, models and instances, and files in a temporary folder.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestHost.h"
#include "World.h"
#include "WorldObjects.h"
#include "Vcl/Graphics.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/MicroSimHost.h"
#include "model/MicroSimSimulationList.h"
#include "model/MicroSimWindows.h"
#include "ZqCore/ZqStreams.h"

// Records every message box; in force while it lives.
class RecordingWindows : public TMicroSimWindows {
 public:
  RecordingWindows() : p_Previous(SetMicroSimWindows(this)) {}
  ~RecordingWindows() override { SetMicroSimWindows(p_Previous); }
  void ShowMessage(const std::string& aText, TMicroSimMessage aKind) override {
    messages.push_back(aText);
    kinds.push_back(aKind);
  }
  std::vector<std::string> messages;
  std::vector<TMicroSimMessage> kinds;

 private:
  TMicroSimWindows* p_Previous;
};

// The stand-in host the tests share, with a project open: its log, its
// models with their textures and their instances. Made on first use, it
// lives as long as the test program (past the end of main) unless released.
inline TZqTestHost*& SharedTestHost() {
  static TZqTestHost* host = nullptr;
  return host;
}
inline TZqTestHost& TestHost() {
  TZqTestHost*& host = SharedTestHost();
  if (!host) {
    host = new TZqTestHost;
    (*host)->NewProject("swarmcast");
  }
  return *host;
}
// Lets the shared host go, for a test that makes a host of its own (only
// one exists at a time); the next TestHost() makes it anew.
inline void ReleaseTestHost() {
  delete SharedTestHost();
  SharedTestHost() = nullptr;
}

inline TZqHostWorld& TestWorld() { return *TestHost()->World(); }

// A placed model of its own resource, named aName.
inline TZqHostModelInstance* TestModelInstance(const std::string& aName = "model") {
  TZqHostModelInstance* instance = TestWorld().AddModelInstance(TestWorld().AddModel(aName, ZqModelKind::Scenery), {});
  instance->SetName(aName);
  return instance;
}

// The host's message-log lines ("kind level text") from its making on.
class RecordingLog {
 public:
  RecordingLog() : p_Start(TestHost().LogText().size()) {}
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream text(TestHost().LogText().substr(p_Start));
    for (std::string line; std::getline(text, line);) {
      int kind = 0, level = 0;
      char colon = 0;
      std::istringstream fields(line);
      std::string word;
      if (!(fields >> word) || word != "log" || !(fields >> kind >> level >> colon) || colon != ':') continue;
      std::string rest;
      std::getline(fields >> std::ws, rest);
      lines.push_back(std::to_string(kind) + " " + std::to_string(level) + " " + rest);
    }
    return lines;
  }
  bool Mentions(const std::string& aText) const {
    for (const auto& line : Lines())
      if (line.find(aText) != std::string::npos) return true;
    return false;
  }

 private:
  size_t p_Start;
};

inline std::string WriteText(const TZqTempFolder& aFolder, const std::string& aName,
                             const std::string& aText) {
  std::string path = aFolder.File(aName);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << aText;
  return path;
}

inline std::string ReadText(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return ZqReadRest(in);
}

// A native file holding the given simulations' inner XML.
inline std::string NativeFile(const std::string& aSimulations) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Simulations>" + aSimulations +
         "</Simulations>\n";
}
