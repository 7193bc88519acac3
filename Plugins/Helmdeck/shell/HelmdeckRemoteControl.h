// The UDP text remote control: an outside program on the configured host
// gets the steering, throttle and brake values every driving frame and sends
// text commands that override them or drive the active steering wheel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Indy/IdGlobal.h"
#include "ZqPluginCore/ZqBase.h"

class TIdUDPClient;
class TIdUDPServer;
class TIdSocketHandle;
struct IZqHelmdeck;

enum class TRemoteCommandKind {
  None,
  SetDirectTorqueControl,
  SetHardwareSteeringWheelAngle,
  OverrideAppliedSteering,
  StopAppliedSteeringOverride,
  OverrideAppliedThrottle,
  StopAppliedThrottleOverride,
  OverrideAppliedBrake,
  StopAppliedBrakeOverride
};

struct TRemoteCommand {
  TRemoteCommandKind kind = TRemoteCommandKind::None;
  float value = 0;   // the override's value, or the wheel angle
  float torque = 0;  // the wheel's torque
  bool flag = false;
};

// One datagram's command: the text up to its first zero byte, the command
// word at its very start. Numbers use "." whatever the locale; text that is
// no finite number gives 0.
TRemoteCommand ParseRemoteCommand(const uint8_t* data, size_t size);
// A number as the lines carry it: up to 15 significant digits, ".".
std::string RemoteNumberText(double value);
// The six status lines of one driving frame, in their order.
std::vector<std::string> RemoteStatusLines(IZqHelmdeck& helmdeck);

class THelmdeckRemoteControl {
 public:
  // Which overrides the remote program holds.
  enum TOverride : uint8_t { Steering = 1, Throttle = 2, Brake = 4 };

  explicit THelmdeckRemoteControl(IZqHelmdeck& helmdeck);
  ~THelmdeckRemoteControl();

  // The settings of section "Helmdeck", applied through the setters; then
  // switched as "StartRemoteControl" asks.
  void ReadSettings();

  bool GetActivateRemoteControl() const;
  // On failure the error is shown and both ends stay off.
  void SetActivateRemoteControl(bool active);
  TIdPort GetRemoteControlListeningPort() const;
  void SetRemoteControlListeningPort(TIdPort port);
  const std::string& GetRemoteControlHostIP() const { return p_hostIP; }
  void SetRemoteControlHostIP(const std::string& address);
  TIdPort GetRemoteControlHostPort() const { return p_hostPort; }
  void SetRemoteControlHostPort(TIdPort port);
  bool GetStartRemoteControl() const { return p_startRemoteControl; }
  void SetStartRemoteControl(bool start) { p_startRemoteControl = start; }
  std::function<void(bool)> OnActivateRemoteControl;
  // A line for the host's log (dropped commands).
  std::function<void(const std::string&)> OnLog;

  // One received datagram (main thread).
  void IdUDPServer1UDPRead(const TIdBytes& data, const TIdSocketHandle& binding);
  // The six status lines, while the sender is active.
  void SendStatusLines();
  // An override set in-process is no longer the remote program's.
  void ForgetOverride(TOverride which) { p_remoteOverrides &= static_cast<uint8_t>(~which); }
  uint8_t GetRemoteOverrides() const { return p_remoteOverrides; }
  // Commands dropped because they came from another host.
  int GetForeignCount() const { return p_foreignCount; }
  // Datagrams handed to the read handler.
  int GetReadCount() const { return p_readCount; }
  TIdUDPServer& Server() { return *IdUDPServer1; }

 private:
  void Run(const TRemoteCommand& command);
  void EndRemoteOverrides();
  IZqHelmdeck& p_helmdeck;
  Owned<TIdUDPServer> IdUDPServer1;
  Owned<TIdUDPClient> IdUDPClient1;
  std::string p_hostIP = "127.0.0.1";
  TIdPort p_hostPort = 3100;
  bool p_startRemoteControl = false;
  uint8_t p_remoteOverrides = 0;
  int p_foreignCount = 0;
  int p_readCount = 0;
};
