// The UDP link with the computer of the Nerevo 3-DOF motion-platform cabin:
// cabin outputs and platform poses out, cabin inputs and platform state in,
// the command handshake, a 20 ms keep-alive, pose limits and filters, and
// the platform settings.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "NerevoPlatformPackets.h"
#include "ZqPluginCore/ZqBase.h"

class TIdUDPClient;
class TIdUDPServer;
class TIdUDPListenerThread;
class TIdSocketHandle;
class TTimer;
class AccelerationFilterClass;

// The twelve platform limits: accelerations (heave unit/s², degrees/s²),
// velocities (heave unit/s, degrees/s) and the ranges of the pose.
struct TPlatformLimits {
  double Max_Heave_Acc = 4900, Max_Roll_Acc = 300, Max_Pitch_Acc = 300;
  double Max_Heave_Vel = 200, Max_Roll_Vel = 60, Max_Pitch_Vel = 60;
  double Max_Heave = 30, Min_Heave = -30;
  double Max_Roll = 7, Min_Roll = -7;
  double Max_Pitch = 3, Min_Pitch = -3;
};

// The limits by name, in the order the settings and the file list them.
struct TPlatformLimitField {
  const char* name;
  double TPlatformLimits::*field;
};
extern const TPlatformLimitField PLATFORM_LIMIT_FIELDS[12];

// Unit state: the cabin's port and address, the local address the replies
// come to ("0.0.0.0": every interface), whether the limits are the
// platform's defaults, the defaults and the limits in use.
extern int COMMUNICATION_PORT;
extern std::string SERVERIP;
extern std::string LISTEN_IP;
extern bool USE_PLATFORM_DEFAULT;
extern TPlatformLimits PLATFORM_DEFAULTS;
extern TPlatformLimits PLATFORM_LIMITS;

inline constexpr const char* MOTION_PLATFORM_CONFIG_FILE = "MotionPlatform.cfg";

// Each line of the platform file holding "<limit> = <number>" sets that
// default; a line whose number does not read (or is not finite) keeps it.
// Answers how many lines set a default.
int ReadMotionPlatformConfig(std::string_view text, TPlatformLimits& defaults);

// Reads the settings and "MotionPlatform.cfg" of the host folder into the
// unit state (as at unit start).
void ReadPlatformProperties();
void WritePlatformProperties();

class NerevoNetworkManagerClass : public TObject {
 public:
  NerevoNetworkManagerClass();
  ~NerevoNetworkManagerClass() override;

  // (Re)starts the link; false (logged) when its sockets could not open.
  bool ConnectNetwork();
  void DisconnectNetwork(bool noNetwork);
  bool GetActive() const;

  CabinInputControlType GetCabinInput();
  MotionInputControlType GetMotionInput();
  bool InitializeCabin();
  void ReleaseCabin();
  // One handshake step: sends the command until the platform reports the
  // awaited state; true at once without a link.
  bool Make(uint8_t send_command, int32_t confirm_command);

  void SendSpeed(float speed);
  void SendRPM(uint32_t rpm);
  void SendVibration(float amp, float freq, int32_t aSwitch);
  void SendMotionValues(double heave, double roll_degrees, double pitch_degrees, bool ignoreSeatbelt);
  void ResetMotionControlValues();
  void ResetCabinControlValues();
  void UpdateFilters();

  bool TestConnection();
  bool IsCurrentConnectionOK();

  bool GetSeatBeltWarning() const { return p_seatBeltWarning; }
  double GetLastHeaveSend() const { return p_LastHeaveSend; }
  double GetLastPitchSend() const { return p_LastPitchSend; }
  double GetLastRollSend() const { return p_LastRollSend; }

  // The rig controller's choice to scale and filter the poses.
  void SetFilterMotionPlatformOutput(bool value) { p_filterMotionPlatformOutput = value; }
  // Datagrams dropped for their sender or the binding they came on.
  int GetForeignDatagrams() const { return p_foreignDatagrams; }
  // Counter time (p_frequency ticks a second) of the last datagram taken.
  int64_t GetLastUDPRead() const { return p_lastUDPRead; }
  int64_t GetFrequency() const { return p_frequency; }
  // The performance counter; a test may give a clock of its own.
  void SetCounter(std::function<int64_t()> counter);

 private:
  std::unique_ptr<TIdUDPClient> p_udpClient;
  std::unique_ptr<TIdUDPServer> p_udpServer;
  DataInputBlockType p_mpInput;
  DataOutputBlockType p_mpOutput;
  int64_t p_lastT = 0;
  std::atomic<int64_t> p_lastUDPRead{0};
  int64_t p_frequency;
  bool p_firstTime = true;
  std::unique_ptr<TTimer> p_timer;
  bool p_needSending = true;
  std::mutex p_inputCriticalSection, p_outputCriticalSection;
  Owned<AccelerationFilterClass> p_rollFilter, p_pitchFilter, p_heaveFilter;
  bool p_seatBeltWarning = false;
  double p_LastHeaveSend = 0, p_LastPitchSend = 0, p_LastRollSend = 0;
  bool p_filterMotionPlatformOutput = false;
  std::string p_serverAddress;  // SERVERIP resolved at connect
  uint16_t p_port = 0;          // COMMUNICATION_PORT at connect
  std::atomic<int> p_foreignDatagrams{0};
  std::function<int64_t()> p_counter;

  int64_t Now() const { return p_counter(); }
  double Seconds(int64_t ticks) const { return static_cast<double>(ticks) / static_cast<double>(p_frequency); }
  // Sends p_mpOutput; the caller holds the output lock. False on a send
  // error, after which the caller disconnects (outside the lock).
  bool SendLocked();
  void SendOrDisconnect();
  void SendQueuedCommands();
  void OnTimer();
  void UDPServerUDPRead(TIdUDPListenerThread* thread, const std::vector<uint8_t>& data, TIdSocketHandle* binding);
  void SetInput(const DataInputBlockType& block);
  double FilterValue(double dt, double value, AccelerationFilterClass& filter);
  bool TestCurrentConnection();
};

// The one link of the process, made by InitializeNerevoNetworkUnit (after
// the settings are read) and freed by FinalizeNerevoNetworkUnit.
extern NerevoNetworkManagerClass* TheNerevoNetworkManager;
void InitializeNerevoNetworkUnit();
void FinalizeNerevoNetworkUnit();
