// The tour's rows for a rig: the settings store and the service table a
// rig plug-in reads at load, one plug-in module loaded and unloaded, and
// what the rig publishes in theHelmdeck.
#include <filesystem>

#include "TerravoxHost.h"
#include "Tour.h"
#include "TourParsing.h"
#include "Windows/WinSvc.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginCore/ZqHelmdeck.h"

namespace {

void Settings(TArgs& a, std::ostream& out) {
  a.OneOf("settings command", {"set"});
  const std::string section = a.Word("section");
  std::string sub = a.Word("subsection or -");
  const std::string key = a.Word("key");
  const std::string value = a.Rest();
  if (value.empty()) throw EZqUsage("missing value");
  if (sub == "-") sub.clear();
  globalEnvironment->WriteStringTo(section, sub, key, value);
  out << "setting " << section << "/" << (sub.empty() ? "" : sub + "/") << key << " = \"" << value << "\"\n";
}

// The machine's service table; none takes the service out.
void Services(TArgs& a, std::ostream& out) {
  a.OneOf("services command", {"set"});
  const std::string name = a.Word("service name");
  const size_t state = a.OneOf("service state", {"running", "stopped", "none"});
  a.Done();
  if (state == 2) {
    std::vector<TZqServiceEntry> services = ZqGetServices();
    std::erase_if(services, [&](const TZqServiceEntry& s) { return SameText(s.name, name); });
    ZqSetServices(std::move(services));
    out << "service " << name << " removed\n";
    return;
  }
  ZqSetService({name, state == 0, ""});
  out << "service " << name << (state == 0 ? " running" : " stopped") << "\n";
}

std::string Fixed3(float v) { return FormatFixed(v, 3); }

void Helmdeck(TArgs& a, std::ostream& out) {
  a.Done();
  IZqHelmdeck* rig = theHelmdeck;
  if (!rig) {
    out << "helmdeck: none\n";
    return;
  }
  out << "helmdeck: hardware wheel " << Fixed3(rig->GetWheelAngleHardwareValue()) << " throttle "
      << Fixed3(rig->GetThrottleHardwareValue()) << " brake " << Fixed3(rig->GetBrakeHardwareValue())
      << ", applied steering " << Fixed3(rig->GetAppliedSteeringValue()) << " throttle "
      << Fixed3(rig->GetAppliedThrottleValue()) << " brake " << Fixed3(rig->GetAppliedBrakeValue()) << ", lights "
      << static_cast<int>(rig->GetLightStatus()) << ", seat belt " << (rig->GetSeatBeltFasten() ? "fastened" : "open")
      << "\n";
}

// A module of the plug-in folder, by its file name alone: the tour names no
// other folder.
std::string ModuleFile(TArgs& a) {
  const std::string file = a.Word("module file");
  a.Done();
  if (std::filesystem::path(file).filename().string() != file || file == "." || file == "..")
    throw EZqError("load takes a file of the plug-in folder, not \"" + file + "\"");
  return file;
}

}  // namespace

void TZqTour::AddRigCommands() {
  Add("settings", "settings set SECTION SUB|- KEY VALUE", &Settings);
  Add("services", "services set NAME running|stopped|none", &Services);
  Add("helmdeck", "helmdeck", &Helmdeck);
  Add("load", "load FILE", [this](TArgs& a, std::ostream& out) {
    const std::string file = ModuleFile(a);
    if (p_host.PluginFolder().empty()) throw EZqError("load: no plug-in folder");
    for (const auto& p : p_host.Plugins())
      if (p->FileName() == file) throw EZqError("load: " + file + " is loaded already");
    const std::string path = (std::filesystem::path(p_host.PluginFolder()) / file).string();
    if (!p_host.LoadPluginModule(path)) throw EZqError("load: " + file + " did not load");
    out << "plug-in " << file << " loaded\n";
  });
}
