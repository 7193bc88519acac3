// The tour's rows for a rig: the settings store and the service table a
// rig plug-in reads at load, one plug-in module loaded and unloaded, and
// what the rig publishes in theHelmdeck.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "NerevoCabinSim.h"

#include "TerravoxHost.h"
#include "Tour.h"
#include "TourParsing.h"
#include "Vcl/Thread.h"
#include "Windows/WinSvc.h"
#include "Windows/ZqDeviceLibrary.h"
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
    p_atStep = p_atStepEnd = 0;
    // A rig that sends from the host's timers sends as the clock moves,
    // before this step's end: what came after the step before counts.
    HookEvent<ZqEvent::TimeStep>(&p_host, this, [this](double) {
      p_atStep = p_atStepEnd;
      p_atStepEnd = p_cabin->GetReceivedCount();
    });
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
  // Datagrams received by the end of the step before the last, and of the
  // last; read and written on the main thread.
  int p_atStep = 0, p_atStepEnd = 0;
};

// A UDP socket on 127.0.0.1, closed with it.
class TLoopbackSocket {
 public:
  // port 0: a free one.
  explicit TLoopbackSocket(uint16_t port = 0) : p_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in at = Address(port);
    socklen_t size = sizeof at;
    if (p_fd < 0 || bind(p_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        getsockname(p_fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
      const std::string why = std::strerror(errno);
      if (p_fd >= 0) close(p_fd);
      throw EZqError("cannot open a UDP socket on 127.0.0.1: " + why);
    }
    p_port = ntohs(at.sin_port);
  }
  ~TLoopbackSocket() { close(p_fd); }
  TLoopbackSocket(const TLoopbackSocket&) = delete;
  TLoopbackSocket& operator=(const TLoopbackSocket&) = delete;
  uint16_t Port() const { return p_port; }

  void SendTo(uint16_t port, const std::string& bytes) {
    const sockaddr_in to = Address(port);
    if (sendto(p_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) !=
        static_cast<ssize_t>(bytes.size()))
      throw EZqError(std::string("cannot send to 127.0.0.1:") + std::to_string(port) + ": " + std::strerror(errno));
  }
  // A datagram that came within ms milliseconds.
  std::optional<std::string> Receive(int ms) {
    pollfd wait{p_fd, POLLIN, 0};
    if (poll(&wait, 1, ms) <= 0) return std::nullopt;
    std::string bytes(65536, '\0');
    const ssize_t got = recv(p_fd, bytes.data(), bytes.size(), MSG_DONTWAIT);
    if (got < 0) return std::nullopt;
    bytes.resize(static_cast<size_t>(got));
    return bytes;
  }

 private:
  static sockaddr_in Address(uint16_t port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return at;
  }
  int p_fd;
  uint16_t p_port = 0;
};

// The remote-control station on 127.0.0.1: it sends the rig its commands
// and takes the frames the rig reports; a frame counts once the clock moved.
class TRemoteRig {
 public:
  explicit TRemoteRig(TTerravoxHost& host) : p_host(host) {}
  ~TRemoteRig() {
    if (p_station) p_host.RemoveEventHandlers(this);
  }
  TRemoteRig(const TRemoteRig&) = delete;
  TRemoteRig& operator=(const TRemoteRig&) = delete;

  void Command(TArgs& a, std::ostream& out) {
    const size_t which = a.OneOf("rig remote command", {"start", "send", "show"});
    if (which == 0) {
      a.Done();
      Start(out);
      return;
    }
    if (!p_station) throw EZqError("rig remote: no station started (rig remote start)");
    if (which == 1) {
      const std::string text = a.Rest();
      if (text.empty()) throw EZqUsage("missing text");
      p_sender->SendTo(p_listeningPort, text);
      // A rig that reads on the main thread has the text once its read
      // reached that thread; bounded, and no error when none comes.
      if (theHelmdeck) WaitPumping(p_host, [](int ms) { return CheckSynchronize(ms); });
      out << "remote sent " << text.size() << " byte(s) to port " << p_listeningPort << "\n";
    } else {
      a.Done();
      Show(out);
    }
  }

 private:
  void Start(std::ostream& out) {
    if (p_station) throw EZqError("rig remote: the station is running already");
    auto station = std::make_unique<TLoopbackSocket>();
    auto sender = std::make_unique<TLoopbackSocket>();
    // A port free now, for the rig's listener.
    const uint16_t listening = TLoopbackSocket().Port();
    globalEnvironment->WriteIntegerTo("Helmdeck", "", "RemoteControlListeningPort", listening);
    globalEnvironment->WriteStringTo("Helmdeck", "", "RemoteControlHostIP", "127.0.0.1");
    globalEnvironment->WriteIntegerTo("Helmdeck", "", "RemoteHostPort", station->Port());
    globalEnvironment->WriteBoolTo("Helmdeck", "", "StartRemoteControl", true);
    p_station = std::move(station);
    p_sender = std::move(sender);
    p_listeningPort = listening;
    HookEvent<ZqEvent::TimeStep>(&p_host, this, [this](double) {
      // A rig sends its frame while the step runs, one datagram or a line
      // each: what came since the step before is this step's frame.
      p_frame = Drain();
    });
    out << "remote station started at 127.0.0.1\n";
  }

  void Show(std::ostream& out) {
    // What came after the step is newer than its frame.
    std::vector<std::string> later = Drain();
    if (!later.empty()) p_frame = std::move(later);
    if (p_frame.empty()) {
      std::optional<std::string> first;
      if (!WaitPumping(p_host, [&](int ms) { return (first = p_station->Receive(ms)).has_value(); }))
        throw EZqError("rig remote show: the rig sent the station nothing within 2 s");
      p_frame.push_back(std::move(*first));
      for (std::string& rest : Drain()) p_frame.push_back(std::move(rest));
    }
    std::string joined;
    for (const std::string& datagram : p_frame)
      for (const std::string& line : SplitLines(datagram))
        if (!Trim(line).empty()) joined += (joined.empty() ? "" : " | ") + line;
    out << "remote: " << joined << "\n";
  }

  std::vector<std::string> Drain() {
    std::vector<std::string> datagrams;
    while (std::optional<std::string> datagram = p_station->Receive(0)) datagrams.push_back(std::move(*datagram));
    return datagrams;
  }

  static std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
      if (c == '\n' || c == '\r') lines.emplace_back();
      else lines.back() += c;
    }
    return lines;
  }

  TTerravoxHost& p_host;
  std::unique_ptr<TLoopbackSocket> p_station, p_sender;
  uint16_t p_listeningPort = 0;
  std::vector<std::string> p_frame;  // the datagrams of the last step, or those since
};

// The SENSO-Wheel's CAN bus: the device folder's PCANBasic stand-in, its
// encoder set to a wheel angle.
void TurnWheel(TTerravoxHost& host, TArgs& a, std::ostream& out) {
  const double degrees = a.Number("wheel angle in degrees");
  a.Done();
  // 0.009 degrees a count.
  const double counts = std::round(degrees / 0.009);
  if (std::abs(counts) > 2147483647.0) throw EZqError("rig wheel turn: " + FloatToStr(degrees) + " degrees is too far");
  HMODULE bus = LoadDeviceLibrary("PCANBasic");
  if (!bus) throw EZqError("rig wheel turn: no PCANBasic in the device folder " + GetDeviceFolder());
  void (*setPosition)(int32_t, int16_t) = nullptr;
  uint16_t (*openChannel)() = nullptr;
  int32_t (*frameCount)() = nullptr;
  int32_t (*frame)(int32_t, uint8_t*) = nullptr;
  const bool complete = GetDeviceProc(bus, "PCANSim_SetPosition", setPosition) &&
                        GetDeviceProc(bus, "PCANSim_OpenChannel", openChannel) &&
                        GetDeviceProc(bus, "PCANSim_FrameCount", frameCount) &&
                        GetDeviceProc(bus, "PCANSim_Frame", frame);
  if (!complete) {
    FreeDeviceLibrary(bus);
    throw EZqError("rig wheel turn: the PCANBasic of the device folder is no stand-in");
  }
  const int32_t n = static_cast<int32_t>(counts);
  const int32_t from = frameCount();
  setPosition(n, 0);
  // Torque messages (0x201) written since, each answered with the position.
  int32_t seen = from, torques = 0;
  const bool answered = openChannel() == 0 || WaitPumping(host, [&](int) {
    for (uint8_t bytes[14]; seen < frameCount() && frame(seen, bytes); ++seen)
      if (Get32(bytes) == 0x201) ++torques;
    if (torques < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the bus has no signal
    return torques >= 2;
  });
  FreeDeviceLibrary(bus);
  if (!answered) throw EZqError("rig wheel turn: the wheel's driver sent no torque within 2 s");
  out << "wheel at " << FloatToStr(degrees) << " degrees (" << n << " counts)\n";
}

// The vehicle-dynamics solver stand-in of the device folder: its runs and
// steps so far and its vehicle's place and speed.
void ShowSolver(TArgs& a, std::ostream& out) {
  a.OneOf("rig solver command", {"show"});
  a.Done();
  HMODULE solver = LoadDeviceLibrary("CarSimSolver");
  if (!solver) throw EZqError("rig solver show: no CarSimSolver in the device folder " + GetDeviceFolder());
  int32_t (*runs)() = nullptr;
  int32_t (*steps)() = nullptr;
  double* (*variable)(const char*) = nullptr;
  const bool complete = GetDeviceProc(solver, "CarSimSim_Runs", runs) &&
                        GetDeviceProc(solver, "CarSimSim_Steps", steps) &&
                        GetDeviceProc(solver, "CarSimSim_Variable", variable);
  if (!complete) {
    FreeDeviceLibrary(solver);
    throw EZqError("rig solver show: the CarSimSolver of the device folder is no stand-in");
  }
  out << "solver: runs " << runs() << ", steps " << steps() << ", XO " << FormatFixed(*variable("XO"), 2) << ", VX "
      << FormatFixed(*variable("VX"), 2) << "\n";
  FreeDeviceLibrary(solver);
}

}  // namespace

void TZqTour::AddRigCommands() {
  auto cabin = std::make_shared<TCabinRig>(p_host);
  auto remote = std::make_shared<TRemoteRig>(p_host);
  Add("rig", "rig cabin start | cabin set steering|accelerator|brake|gear|digital|buttons V | cabin press "
             "UP|DOWN|OK|BACK|ESC | cabin show | remote start | remote send TEXT | remote show | wheel turn DEGREES | solver show",
      [this, cabin, remote](TArgs& a, std::ostream& out) {
        const size_t rig = a.OneOf("rig", {"cabin", "remote", "wheel", "solver"});
        if (rig == 0) {
          cabin->Command(a, out);
        } else if (rig == 1) {
          remote->Command(a, out);
        } else if (rig == 3) {
          ShowSolver(a, out);
        } else {
          a.OneOf("rig wheel command", {"turn"});
          TurnWheel(p_host, a, out);
        }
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
