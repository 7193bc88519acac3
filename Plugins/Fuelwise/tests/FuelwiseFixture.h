// What the Fuelwise tests share: a host with a project, a straight road
// and a driven car, a fixed local clock, and Fuelwise's object in it.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CO2Output.h"
#include "CO2Output2.h"
#include "FuelwiseMain.h"
#include "TestHost.h"
#include "Vcl/ScriptedDialogs.h"
#include "Vcl/Thread.h"
#include "ZqCore/ZqLocalTime.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginCore/ZqCars.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "panelForm.h"

// Tests usually write settings first, then call Load, Drive and Steps. Nothing of the plug-in
// exists until Load.
class FuelwiseRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder.Path() / "data");
    host.SetDataRootFolder((folder.Path() / "data").string());
    host.SetSettingsFolder((folder.Path() / "settings").string());
    host.SetHostFolder((folder.Path() / "host").string());
    // The clock is read through this fixture at each call, so a test can move time by changing the
    // member. TearDown must take the function out, or it would point at a destroyed fixture.
    ZqSetLocalTimeSource([this] { return clock; });
    host.NewProject("Eco");
    host.Scene().SetRoad(500, 0, 2, 3.5);
    ego = host.Scene().AddCar("Ego", 50, 0, 1);
  }
  void TearDown() override {
    // The plug-in object goes while the host is still alive; work it left queued is run next,
    // before the clock is released.
    plugin.reset();
    CheckSynchronize();
    ZqSetLocalTimeSource(nullptr);
  }
  // The object as the host would make it at load.
  TAPlugin& Load() {
    plugin = Create<TAPlugin>();
    return *plugin;
  }
  void Setting(const std::string& key, const std::string& value) {
    globalEnvironment->WriteStringTo(FUELWISE_SECTION, "", key, value);
  }
  void Drive() { host.Scene().SetDrivenCar(ego); }
  IZqMainDriver& Driver() { return *ZqMust(host.GetMainForm()->GetMainDriver()); }
  void Steps(int count, double dt = 0.05) {
    for (int i = 0; i < count; ++i) host.Step(dt);
  }
  std::filesystem::path LogFolder() const { return folder.Path() / "data" / "Log"; }
  std::vector<std::string> LogFiles() const {
    std::vector<std::string> names;
    std::error_code error;
    if (std::filesystem::exists(LogFolder(), error))
      for (const auto& entry : std::filesystem::directory_iterator(LogFolder()))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted to make comparisons stable. A
    // missing folder gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The file's lines without their CR LF ends.
  static std::vector<std::string> Lines(const std::filesystem::path& file) {
    const std::string bytes = ZqReadFileBytes(file.string());
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < bytes.size()) {
      size_t end = bytes.find("\r\n", from);
      if (end == std::string::npos) end = bytes.size();
      lines.push_back(bytes.substr(from, end - from));
      // A CR LF at the end adds no empty line, but blank lines inside are kept. Without a final CR
      // LF this steps past the size and ends the loop.
      from = end + 2;
    }
    return lines;
  }
  static std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    size_t from = 0;
    for (;;) {
      size_t comma = line.find(',', from);
      cells.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      // The text after the last comma is a cell too, so "a,,b" gives three cells and "a," two.
      if (comma == std::string::npos) return cells;
      from = comma + 1;
    }
  }

  // Members are destroyed in reverse order: the plug-in before the host, the host before the log
  // stream it refers to, and the folder last.
  TZqTempFolder folder;
  std::ostringstream hostLog;
  TTerravoxHost host{hostLog};
  TZqLocalTime clock{2026, 3, 4, 5, 6, 7, 0};
  TZqHostCar* ego = nullptr;
  Owned<TAPlugin> plugin;
};
