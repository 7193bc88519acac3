// The tour's rows for a rig: the settings store and the service table a
// rig plug-in reads at load, one plug-in module loaded and unloaded, and
// what the rig publishes in theHelmdeck.
#include <bit>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>

#include "NerevoCabinSim.h"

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

// Every wait on a peer is bounded, and the main thread is served meanwhile,
// so a plug-in that answers through it can.
constexpr auto kPeerWait = std::chrono::seconds(2);

template <class Ready>
bool WaitPumping(TTerravoxHost& host, Ready ready) {
  const auto until = std::chrono::steady_clock::now() + kPeerWait;
  while (!ready(10)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    host.PumpMainThread();
  }
  return true;
}

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
float GetFloat(const uint8_t* p) { return std::bit_cast<float>(Get32(p)); }

// The simulated cabin on 127.0.0.2, its inputs as the tour set them, and how
// many datagrams it had when the clock last moved.
class TCabinRig {
 public:
  explicit TCabinRig(TTerravoxHost& host) : p_host(host) {}
  ~TCabinRig() { Stop(); }
  TCabinRig(const TCabinRig&) = delete;
  TCabinRig& operator=(const TCabinRig&) = delete;

  void Command(TArgs& a, std::ostream& out) {
    const size_t which = a.OneOf("rig cabin command", {"start", "set", "press", "show"});
    if (which == 0) {
      a.Done();
      Start(out);
      return;
    }
    if (!p_cabin) throw EZqError("rig cabin: no cabin started (rig cabin start)");
    if (which == 1) {
      const size_t input =
          a.OneOf("cabin input", {"steering", "accelerator", "brake", "gear", "digital", "buttons"});
      const double v = a.Number("input value");
      a.Done();
      Set(input, v, out);
    } else if (which == 2) {
      const size_t button = a.OneOf("cabin button", {"UP", "DOWN", "OK", "BACK", "ESC"});
      a.Done();
      Press(button, out);
    } else {
      a.Done();
      Show(out);
    }
  }

 private:
  void Start(std::ostream& out) {
    if (p_cabin) throw EZqError("rig cabin: the cabin is running already");
    p_cabin = std::make_unique<TNerevoCabinSim>("127.0.0.2", 0);
    globalEnvironment->WriteStringTo("Helmdeck", "", "SERVERIP", "127.0.0.2");
    globalEnvironment->WriteIntegerTo("Helmdeck", "", "COMMUNICATION_PORT", p_cabin->GetPort());
    globalEnvironment->WriteStringTo("Helmdeck", "", "LISTEN_IP", "127.0.0.1");
    p_atStep = 0;
    HookEvent<ZqEvent::TimeStep>(&p_host, this, [this](double) { p_atStep = p_cabin->GetReceivedCount(); });
    out << "cabin started at 127.0.0.2\n";
  }
  void Stop() {
    if (!p_cabin) return;
    p_host.RemoveEventHandlers(this);
    p_cabin.reset();
  }

  void Set(size_t input, double v, std::ostream& out) {
    const auto whole = [&](double most) {
      if (v < 0 || v > most || v != std::floor(v))
        throw EZqError("rig cabin set: a whole number from 0 to " + FormatFixed(most, 0) + ", not " + FloatToStr(v));
      return static_cast<uint32_t>(v);
    };
    switch (input) {
      case 0: p_inputs.steerAngle = static_cast<float>(v); break;
      case 1: p_inputs.accel = whole(4294967295.0); break;
      case 2: p_inputs.brake = whole(4294967295.0); break;
      case 3: p_inputs.gear = static_cast<uint8_t>(whole(255)); break;
      case 4: p_inputs.digital = static_cast<uint16_t>(whole(65535)); break;
      default: p_inputs.buttons = static_cast<uint8_t>(whole(255)); break;
    }
    Apply("rig cabin set");
    static const char* const names[] = {"steering", "accelerator", "brake", "gear", "digital", "buttons"};
    out << "cabin " << names[input] << " " << FloatToStr(v) << "\n";
  }

  // The inputs go out in the cabin's next states: two of them, so the peer
  // has one sent wholly after the change.
  void Apply(const std::string& what) {
    p_cabin->SetInputs(p_inputs);
    if (!p_cabin->HasPeer()) return;
    const int due = p_cabin->GetSentCount() + 2;
    if (!WaitPumping(p_host, [&](int ms) { return p_cabin->WaitForSent(due, ms); }))
      throw EZqError(what + ": the cabin sent no state within 2 s (its peer is silent)");
  }

  void Press(size_t button, std::ostream& out) {
    static const char* const names[] = {"UP", "DOWN", "OK", "BACK", "ESC"};
    const uint8_t bit = static_cast<uint8_t>(1u << button);
    p_inputs.buttons = static_cast<uint8_t>(p_inputs.buttons | bit);
    Apply("rig cabin press");
    // Held for 20 ms of the host's clock.
    p_host.Step(0.01);
    p_host.Step(0.01);
    p_inputs.buttons = static_cast<uint8_t>(p_inputs.buttons & ~bit);
    Apply("rig cabin press");
    out << "cabin " << names[button] << " pressed\n";
  }

  void Show(std::ostream& out) {
    const int due = p_atStep + 1;
    if (!WaitPumping(p_host, [&](int ms) { return p_cabin->WaitForReceived(due, ms); }))
      throw EZqError("rig cabin show: the cabin's peer sent nothing within 2 s");
    const std::vector<std::array<uint8_t, 48>> good = p_cabin->GetReceived();
    if (good.empty()) throw EZqError("rig cabin show: the cabin's peer sent no good datagram");
    const uint8_t* d = good.back().data();
    out << "cabin: power " << ((d[33] & 0x08) ? "on" : "off") << ", platform " << p_cabin->GetPlatformStatus()
        << ", speed " << FormatFixed(GetFloat(d + 25), 3) << ", rpm " << Get32(d + 21) << ", heave "
        << FormatFixed(GetFloat(d + 36), 3) << " roll " << FormatFixed(GetFloat(d + 40), 3) << " pitch "
        << FormatFixed(GetFloat(d + 44), 3) << "\n";
  }

  TTerravoxHost& p_host;
  std::unique_ptr<TNerevoCabinSim> p_cabin;
  TCabinSimInputs p_inputs;
  int p_atStep = 0;  // read and written on the main thread
};

}  // namespace

void TZqTour::AddRigCommands() {
  auto cabin = std::make_shared<TCabinRig>(p_host);
  Add("rig", "rig cabin start | cabin set steering|accelerator|brake|gear|digital|buttons V | cabin press "
             "UP|DOWN|OK|BACK|ESC | cabin show",
      [cabin](TArgs& a, std::ostream& out) {
        a.OneOf("rig", {"cabin"});
        cabin->Command(a, out);
      });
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
