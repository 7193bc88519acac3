/*
 * Lets another program drive the rig by text datagrams and sends the rig's values back the same
 * way. Incoming data passes the port and sender checks, becomes a TRemoteCommand and ends as a
 * call on the IZqHelmdeck interface. Outgoing status goes through a separate client socket to the
 * configured host. The two sockets are opened and closed together, and changing an address or port
 * closes both. A bit mask remembers which overrides came from remote commands, so that they can be
 * withdrawn when the link goes down.
 */
#include "HelmdeckRemoteControl.h"

#include <cmath>
#include <cstring>

#include "HelmdeckMessages.h"
#include "HelmdeckResIDs.h"
#include "Indy/IdUDPClient.h"
#include "Indy/IdUDPServer.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/Environment.h"
#include "ZqPluginCore/ZqHelmdeck.h"

namespace {

constexpr const char* SECTION = "Helmdeck";
constexpr TIdPort DEFAULT_PORT = 3100;

// Not a finite number, or too large for a single: 0.
float RemoteNumber(std::string_view text) {
  double value = 0;
  // The bound lies just under the largest float, so the cast below stays in range.
  if (!TryStrToFloat(text, value) || !std::isfinite(value) || std::abs(value) > 3.4e38) return 0;
  return static_cast<float>(value);
}

bool RemoteFlag(std::string_view text) {
  // Either the word, in whatever case, or a non-zero number switches on: "TRUE" and "2" do, "0"
  // and "on" do not.
  if (SameText(text, "true")) return true;
  double value = 0;
  return TryStrToFloat(text, value) && value != 0;
}

// The word is a prefix. Those that end in '=' are followed by a value; the Stop words take none,
// and text after them is ignored.
struct TCommandWord {
  std::string_view word;
  TRemoteCommandKind kind;
};
// Tested in this order; the first match wins.
constexpr TCommandWord COMMANDS[] = {
    {"SetDirectTorqueControl=", TRemoteCommandKind::SetDirectTorqueControl},
    {"SetHardwareSteeringWheelAngle=", TRemoteCommandKind::SetHardwareSteeringWheelAngle},
    {"OverrideAppliedSteering=", TRemoteCommandKind::OverrideAppliedSteering},
    {"StopAppliedSteeringOverride", TRemoteCommandKind::StopAppliedSteeringOverride},
    {"OverrideAppliedThrottle=", TRemoteCommandKind::OverrideAppliedThrottle},
    {"StopAppliedThrottleOverride", TRemoteCommandKind::StopAppliedThrottleOverride},
    {"OverrideAppliedBrake=", TRemoteCommandKind::OverrideAppliedBrake},
    {"StopAppliedBrakeOverride", TRemoteCommandKind::StopAppliedBrakeOverride}};

}  // namespace

TRemoteCommand ParseRemoteCommand(const uint8_t* data, size_t size) {
  // Text ends at the first zero byte, so a sender may include a C string's terminator. An empty
  // datagram skips memchr, as its data pointer may be null.
  const void* zero = size ? std::memchr(data, 0, size) : nullptr;
  if (zero) size = static_cast<size_t>(static_cast<const uint8_t*>(zero) - data);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TRemoteCommand command;
  for (const TCommandWord& c : COMMANDS) {
    if (!text.starts_with(c.word)) continue;
    const std::string_view rest = text.substr(c.word.size());
    switch (c.kind) {
      case TRemoteCommandKind::SetDirectTorqueControl: command.flag = RemoteFlag(rest); break;
      case TRemoteCommandKind::SetHardwareSteeringWheelAngle: {
        const size_t comma = rest.find(',');
        if (comma == std::string_view::npos) return command;  // no torque: nothing happens
        // "90,3" gives angle 90 and torque 3. A part that is no number counts as 0 and the command
        // still runs, unlike a missing comma.
        command.value = RemoteNumber(rest.substr(0, comma));
        command.torque = RemoteNumber(rest.substr(comma + 1));
        break;
      }
      case TRemoteCommandKind::OverrideAppliedSteering:
      case TRemoteCommandKind::OverrideAppliedThrottle:
      case TRemoteCommandKind::OverrideAppliedBrake: command.value = RemoteNumber(rest); break;
      default: break;
    }
    // Set last, so that the early return above leaves the default kind.
    command.kind = c.kind;
    return command;
  }
  return command;
}

// Fifteen significant digits show a widened float's rounding: 0.1f is sent as 0.100000001490116.
std::string RemoteNumberText(double value) { return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0); }

std::vector<std::string> RemoteStatusLines(IZqHelmdeck& h) {
  return {"WheelAngleHardwareValue=" + RemoteNumberText(h.GetWheelAngleHardwareValue()),
          "AppliedSteeringValue=" + RemoteNumberText(h.GetAppliedSteeringValue()),
          "ThrottleHardwareValue=" + RemoteNumberText(h.GetThrottleHardwareValue()),
          "AppliedThrottleValue=" + RemoteNumberText(h.GetAppliedThrottleValue()),
          "BrakeHardwareValue=" + RemoteNumberText(h.GetBrakeHardwareValue()),
          "AppliedBrakeValue=" + RemoteNumberText(h.GetAppliedBrakeValue())};
}

// ------------------------------------------------------------ the link

THelmdeckRemoteControl::THelmdeckRemoteControl(IZqHelmdeck& helmdeck)
    : p_helmdeck(helmdeck), IdUDPServer1(Create<TIdUDPServer>()), IdUDPClient1(Create<TIdUDPClient>()) {
  // This one binding must exist from the start, because the listening port's getter and setter use
  // item 0.
  TIdSocketHandle* binding = IdUDPServer1->GetBindings().Add();
  binding->SetIP("0.0.0.0");
  binding->SetPort(DEFAULT_PORT);
  // Indy then raises OnUDPRead in the main thread, so commands do not run alongside the main
  // thread's own work.
  IdUDPServer1->SetThreadedEvent(false);
  IdUDPServer1->OnUDPRead = [this](TIdUDPListenerThread*, const TIdBytes& data, TIdSocketHandle* from) {
    if (from) IdUDPServer1UDPRead(data, *from);
  };
  IdUDPClient1->SetHost(p_hostIP);
  IdUDPClient1->SetPort(p_hostPort);
}

THelmdeckRemoteControl::~THelmdeckRemoteControl() {
  // The end of the plug-in ends what the remote program set.
  OnActivateRemoteControl = nullptr;
  // The server closes before the overrides are ended, so no late command can set a new one.
  IdUDPServer1->SetActive(false);
  IdUDPClient1->SetActive(false);
  // This calls into p_helmdeck, which must therefore outlive this object.
  EndRemoteOverrides();
}

void THelmdeckRemoteControl::ReadSettings() {
  GlobalEnvironmentClass* env = globalEnvironment;
  if (!env) return;
  auto port = [&](const char* key) {
    // Read as 32 bits and checked before narrowing; otherwise 70000 would silently become port
    // 4464.
    const int32_t value = env->ReadIntegerFrom(SECTION, "", key, DEFAULT_PORT);
    return static_cast<TIdPort>(value >= 0 && value <= 65535 ? value : DEFAULT_PORT);
  };
  SetRemoteControlListeningPort(port("RemoteControlListeningPort"));
  SetRemoteControlHostIP(env->ReadStringFrom(SECTION, "", "RemoteControlHostIP", "127.0.0.1"));
  SetRemoteControlHostPort(port("RemoteHostPort"));
  p_startRemoteControl = env->ReadBoolFrom(SECTION, "", "StartRemoteControl", false);
  // Has to come last, since each setter above closes an active link. Reading the settings again
  // therefore restarts a running link, or leaves it closed if StartRemoteControl is false.
  SetActivateRemoteControl(p_startRemoteControl);
}

bool THelmdeckRemoteControl::GetActivateRemoteControl() const {
  return IdUDPServer1->GetActive() && IdUDPClient1->GetActive();
}

void THelmdeckRemoteControl::SetActivateRemoteControl(bool active) {
  try {
    IdUDPServer1->SetActive(active);
    IdUDPClient1->SetActive(active);
  } catch (const std::exception& e) {
    HelmdeckMessage(THelmdeckMessage::Plain, HelmdeckText(148) + "\n\r" + e.what());
    // The server may already be open when the client fails, so both are closed. Clearing active
    // makes the steps below treat this as a switch-off.
    IdUDPServer1->SetActive(false);
    IdUDPClient1->SetActive(false);
    active = false;
  }
  if (!active) EndRemoteOverrides();
  // Reports the outcome, not the request: false after a failed start.
  if (OnActivateRemoteControl) OnActivateRemoteControl(active);
}

TIdPort THelmdeckRemoteControl::GetRemoteControlListeningPort() const {
  return IdUDPServer1->GetBindings().GetItem(0)->GetPort();
}

void THelmdeckRemoteControl::SetRemoteControlListeningPort(TIdPort port) {
  // The link stays closed after the change; the caller has to activate it again.
  if (GetActivateRemoteControl()) SetActivateRemoteControl(false);
  IdUDPServer1->GetBindings().GetItem(0)->SetPort(port);
}

void THelmdeckRemoteControl::SetRemoteControlHostIP(const std::string& address) {
  if (GetActivateRemoteControl()) SetActivateRemoteControl(false);
  // Serves twice: as the target of the status lines and as the only sender whose commands are
  // accepted.
  p_hostIP = address;
  IdUDPClient1->SetHost(address);
}

void THelmdeckRemoteControl::SetRemoteControlHostPort(TIdPort port) {
  if (GetActivateRemoteControl()) SetActivateRemoteControl(false);
  p_hostPort = port;
  IdUDPClient1->SetPort(port);
}

void THelmdeckRemoteControl::IdUDPServer1UDPRead(const TIdBytes& data, const TIdSocketHandle& binding) {
  // Counts each datagram handed over, including those dropped below.
  ++p_readCount;
  if (binding.GetPort() != GetRemoteControlListeningPort()) return;
  // Only the configured remote program steers the car.
  if (binding.GetPeerIP() != p_hostIP) {
    ++p_foreignCount;
    if (OnLog) OnLog("remote command from " + binding.GetPeerIP() + " dropped");
    return;
  }
  Run(ParseRemoteCommand(data.data(), data.size()));
}

// Only the three overrides are recorded in the mask. A Stop command is passed on even if the
// override was set by someone else.
void THelmdeckRemoteControl::Run(const TRemoteCommand& c) {
  IZqHelmdeck& h = p_helmdeck;
  switch (c.kind) {
    case TRemoteCommandKind::None: return;
    case TRemoteCommandKind::SetDirectTorqueControl: h.SetDirectTorqueControl(c.flag); return;
    case TRemoteCommandKind::SetHardwareSteeringWheelAngle: h.SetHardwareSteeringWheelAngle(c.value, c.torque); return;
    case TRemoteCommandKind::OverrideAppliedSteering:
      h.OverrideAppliedSteering(c.value);
      p_remoteOverrides |= Steering;
      return;
    case TRemoteCommandKind::StopAppliedSteeringOverride:
      h.StopAppliedSteeringOverride();
      ForgetOverride(Steering);
      return;
    case TRemoteCommandKind::OverrideAppliedThrottle:
      h.OverrideAppliedThrottle(c.value);
      p_remoteOverrides |= Throttle;
      return;
    case TRemoteCommandKind::StopAppliedThrottleOverride:
      h.StopAppliedThrottleOverride();
      ForgetOverride(Throttle);
      return;
    case TRemoteCommandKind::OverrideAppliedBrake:
      h.OverrideAppliedBrake(c.value);
      p_remoteOverrides |= Brake;
      return;
    case TRemoteCommandKind::StopAppliedBrakeOverride:
      h.StopAppliedBrakeOverride();
      ForgetOverride(Brake);
      return;
  }
}

void THelmdeckRemoteControl::EndRemoteOverrides() {
  // The mask is cleared before the calls, so a repeated call does nothing. Only held bits are
  // stopped: with Steering and Brake held, the throttle override is left as it is.
  const uint8_t held = p_remoteOverrides;
  p_remoteOverrides = 0;
  if (held & Steering) p_helmdeck.StopAppliedSteeringOverride();
  if (held & Throttle) p_helmdeck.StopAppliedThrottleOverride();
  if (held & Brake) p_helmdeck.StopAppliedBrakeOverride();
}

void THelmdeckRemoteControl::SendStatusLines() {
  if (!IdUDPClient1->GetActive()) return;
  // All six lines are built before the first is sent, and each goes out as its own datagram. A
  // socket error drops the rest of this round.
  for (const std::string& line : RemoteStatusLines(p_helmdeck)) {
    try {
      IdUDPClient1->SendBuffer(TIdBytes(line.begin(), line.end()));
    } catch (const EIdSocketError&) {
      return;  // nobody listening yet: the next frame tries again
    }
  }
}
