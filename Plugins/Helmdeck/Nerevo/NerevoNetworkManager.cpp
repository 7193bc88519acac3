/*
 * Keeps the UDP link to the cabin and its motion platform, together with the platform limits and
 * addresses it is set up from. Outgoing state lives in one block, p_mpOutput, under
 * p_outputCriticalSection: cabin setters change it and mark it for the timer, while handshakes and
 * motion values send it at once. Incoming datagrams replace p_mpInput under
 * p_inputCriticalSection, and handshakes poll that copy for the platform's answer. The limits must
 * be read before the manager is created, because its filters copy them. A failed send closes the
 * link.
 */
#include "NerevoNetworkManager.h"

#include <asio/ip/address.hpp>
#include <asio/ip/udp.hpp>
#include <asio/io_context.hpp>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "Windows/ZqDeviceLibrary.h"
#include "HelmdeckUtils.h"
#include "Indy/IdUDPClient.h"
#include "Indy/IdUDPServer.h"
#include "Vcl/Timers.h"
#include "ZqCore/ZqFilters.h"
#include "ZqCore/ZqStrings.h"
#include "ZqPluginControls/Environment.h"

int COMMUNICATION_PORT = 1234;
std::string SERVERIP = "127.0.0.1";
std::string LISTEN_IP = "0.0.0.0";
bool USE_PLATFORM_DEFAULT = true;
TPlatformLimits PLATFORM_DEFAULTS;
TPlatformLimits PLATFORM_LIMITS;
NerevoNetworkManagerClass* TheNerevoNetworkManager = nullptr;

// The names serve both as keys of the config file and as keys of the stored settings, so renaming
// one loses the values saved under it.
const TPlatformLimitField PLATFORM_LIMIT_FIELDS[12] = {
    {"Max_Heave_Acc", &TPlatformLimits::Max_Heave_Acc}, {"Max_Roll_Acc", &TPlatformLimits::Max_Roll_Acc},
    {"Max_Pitch_Acc", &TPlatformLimits::Max_Pitch_Acc}, {"Max_Heave_Vel", &TPlatformLimits::Max_Heave_Vel},
    {"Max_Roll_Vel", &TPlatformLimits::Max_Roll_Vel},   {"Max_Pitch_Vel", &TPlatformLimits::Max_Pitch_Vel},
    {"Max_Heave", &TPlatformLimits::Max_Heave},         {"Min_Heave", &TPlatformLimits::Min_Heave},
    {"Max_Roll", &TPlatformLimits::Max_Roll},           {"Min_Roll", &TPlatformLimits::Min_Roll},
    {"Max_Pitch", &TPlatformLimits::Max_Pitch},         {"Min_Pitch", &TPlatformLimits::Min_Pitch},
};

namespace {

constexpr const char* kSection = "Helmdeck";
constexpr uint8_t kCabinPowerOn = 8;  // DIGIT bit 3
constexpr int32_t kPlatformRunning = 3;

// The address datagrams from the cabin must come from; empty when the name
// does not resolve.
std::string ResolveAddress(const std::string& host) {
  // A numeric address is taken without a lookup; a name gives its first IPv4 result. The text form
  // matters, since it is compared with the peer address of each datagram.
  asio::error_code error;
  asio::ip::address address = asio::ip::make_address(host, error);
  if (!error) return address.to_string();
  asio::io_context context;
  asio::ip::udp::resolver resolver(context);
  auto results = resolver.resolve(asio::ip::udp::v4(), host, "", error);
  if (error || results.empty()) return {};
  return results.begin()->endpoint().address().to_string();
}

void ResetFilter(AccelerationFilterClass& filter) { filter.ResetValues(0, 0.01); }

}  // namespace

// ------------------------------------------------------------ settings

int ReadMotionPlatformConfig(std::string_view text, TPlatformLimits& defaults) {
  // Counts accepted values, not distinct fields: a key given twice counts 2 and the later value
  // stays.
  int set = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    for (const TPlatformLimitField& f : PLATFORM_LIMIT_FIELDS) {
      // The " = " in the key keeps similar names apart: "Max_Heave = " is not found in a line that
      // sets Max_Heave_Acc.
      std::string key = std::string(f.name) + " = ";
      if (line.find(key) == std::string_view::npos) continue;
      double value;
      std::string_view number = line.substr(line.find(" = ") + 3);
      // Text that is no number, or an infinite or NaN value, leaves the field as it was.
      if (TryStrToFloat(number, value) && std::isfinite(value)) {
        defaults.*f.field = value;
        ++set;
      }
      break;
    }
  }
  return set;
}

void ReadPlatformProperties() {
  GlobalEnvironmentClass* env = globalEnvironment;
  USE_PLATFORM_DEFAULT = env->ReadBoolFrom(kSection, kSection, "UsePlatformDefaults", true);
  int port = env->ReadIntegerFrom(kSection, "", "COMMUNICATION_PORT", 1234);
  // The port is later cast to 16 bits, so a value outside 1 to 65535 would silently become another
  // port.
  if (port < 1 || port > 65535) {
    LogDeviceProblem("COMMUNICATION_PORT " + std::to_string(port) + " is no port; 1234 is used");
    port = 1234;
  }
  COMMUNICATION_PORT = port;
  SERVERIP = env->ReadStringFrom(kSection, "", "SERVERIP", "127.0.0.1");
  LISTEN_IP = env->ReadStringFrom(kSection, "", "LISTEN_IP", "0.0.0.0");

  std::ifstream file(HostFolderFile(MOTION_PLATFORM_CONFIG_FILE), std::ios::binary);
  if (file) {
    std::ostringstream text;
    text << file.rdbuf();
    ReadMotionPlatformConfig(text.str(), PLATFORM_DEFAULTS);
  }
  // With the defaults in use the stored limits are not read at all, so the config file has to be
  // read before this point.
  if (USE_PLATFORM_DEFAULT) {
    PLATFORM_LIMITS = PLATFORM_DEFAULTS;
    return;
  }
  for (const TPlatformLimitField& f : PLATFORM_LIMIT_FIELDS) {
    // Limits are stored as whole ten-thousandths: 5.5 is kept as 55000 and read back as 5.5.
    // Digits beyond the fourth decimal are rounded away. A limit without a stored value falls back
    // to the default.
    auto stored = static_cast<int32_t>(std::lround(PLATFORM_DEFAULTS.*f.field * 10000));
    PLATFORM_LIMITS.*f.field = env->ReadIntegerFrom(kSection, kSection, f.name, stored) / 10000.0;
  }
}

void WritePlatformProperties() {
  GlobalEnvironmentClass* env = globalEnvironment;
  env->WriteBoolTo(kSection, kSection, "UsePlatformDefaults", USE_PLATFORM_DEFAULT);
  for (const TPlatformLimitField& f : PLATFORM_LIMIT_FIELDS)
    env->WriteIntegerTo(kSection, kSection, f.name,
                        static_cast<int32_t>(std::lround(PLATFORM_LIMITS.*f.field * 10000)));
  env->WriteIntegerTo(kSection, "", "COMMUNICATION_PORT", COMMUNICATION_PORT);
  env->WriteStringTo(kSection, "", "SERVERIP", SERVERIP);
}

void InitializeNerevoNetworkUnit() {
  // A second call keeps the existing manager and does not read the settings again.
  if (TheNerevoNetworkManager) return;
  ReadPlatformProperties();
  TheNerevoNetworkManager = Create<NerevoNetworkManagerClass>().release();
}

void FinalizeNerevoNetworkUnit() {
  // Takes ownership and clears the global first, so that nothing reaches the manager through it
  // while its destructor closes the link at the end of this scope.
  Owned<NerevoNetworkManagerClass> manager(TheNerevoNetworkManager);
  TheNerevoNetworkManager = nullptr;
}

// ------------------------------------------------------------ the link

NerevoNetworkManagerClass::NerevoNetworkManagerClass()
    : p_frequency(PerformanceFrequency()),
      p_counter(PerformanceCounter) {
  // The filters copy the limits here; a later change of PLATFORM_LIMITS reaches them only through
  // UpdateFilters.
  const TPlatformLimits& l = PLATFORM_LIMITS;
  p_rollFilter = Create<AccelerationFilterClass>(l.Max_Roll_Acc, l.Max_Roll_Vel, l.Min_Roll, l.Max_Roll);
  p_pitchFilter = Create<AccelerationFilterClass>(l.Max_Pitch_Acc, l.Max_Pitch_Vel, l.Min_Pitch, l.Max_Pitch);
  p_heaveFilter = Create<AccelerationFilterClass>(l.Max_Heave_Acc, l.Max_Heave_Vel, l.Min_Heave, l.Max_Heave);
  ResetFilter(*p_rollFilter);
  ResetFilter(*p_pitchFilter);
  ResetFilter(*p_heaveFilter);
  p_mpInput.cabin = {};
  ResetMotionControlValues();
  ResetCabinControlValues();
  p_timer = std::make_unique<TTimer>(nullptr);
  p_timer->SetEnabled(false);
  p_timer->SetInterval(20);
  p_udpServer = std::make_unique<TIdUDPServer>();
  // OnUDPRead runs on the listener's thread, not the main one, which is why the input block has
  // its own lock.
  p_udpServer->SetThreadedEvent(true);
  p_udpServer->OnUDPRead = [this](TIdUDPListenerThread* thread, const TIdBytes& data, TIdSocketHandle* binding) {
    UDPServerUDPRead(thread, data, binding);
  };
  p_udpClient = std::make_unique<TIdUDPClient>();
}

NerevoNetworkManagerClass::~NerevoNetworkManagerClass() { DisconnectNetwork(false); }

void NerevoNetworkManagerClass::SetCounter(std::function<int64_t()> counter) {
  p_counter = counter ? std::move(counter) : std::function<int64_t()>(PerformanceCounter);
}

bool NerevoNetworkManagerClass::GetActive() const {
  return p_udpClient->GetActive() && p_udpServer->GetActive();
}

bool NerevoNetworkManagerClass::ConnectNetwork() {
  // Both sockets are closed first, even if just one is open, so a reconnect picks up changed
  // addresses and port.
  if (p_udpClient->GetActive() || p_udpServer->GetActive()) DisconnectNetwork(false);
  p_timer->OnTimer = [this](TObject*) { OnTimer(); };
  p_timer->SetEnabled(true);
  p_port = static_cast<uint16_t>(COMMUNICATION_PORT);
  p_serverAddress = ResolveAddress(SERVERIP);
  // Opening goes on regardless, but with an empty p_serverAddress no sender matches and replies
  // are counted as foreign.
  if (p_serverAddress.empty()) LogDeviceProblem("The cabin address " + SERVERIP + " does not resolve");
  p_udpClient->SetPort(p_port);
  p_udpClient->SetHost(SERVERIP);
  bool wildcard = LISTEN_IP.empty() || LISTEN_IP == "0.0.0.0";
  // Replies come to the sender's address: send from the listening one.
  p_udpClient->SetBoundIP(wildcard ? "" : LISTEN_IP);
  TIdSocketHandles& bindings = p_udpServer->GetBindings();
  bindings.Clear();
  TIdSocketHandle* binding = bindings.Add();
  binding->SetIP(wildcard ? "0.0.0.0" : LISTEN_IP);
  binding->SetPort(p_port);
  try {
    p_udpClient->SetActive(true);
    p_udpServer->SetActive(true);
  } catch (const std::exception& error) {
    LogDeviceProblem(std::string("The platform link did not open: ") + error.what());
    // Also turns off the timer enabled above and closes the client if only the server failed to
    // open.
    DisconnectNetwork(true);
    return false;
  }
  return true;
}

void NerevoNetworkManagerClass::DisconnectNetwork(bool noNetwork) {
  // Pending cabin values get one last send unless the caller reports the network as failed. That
  // flag also ends the recursion: a failed send in here calls back with true, which sends nothing.
  if (!noNetwork && p_needSending && p_udpClient->GetActive()) SendQueuedCommands();
  p_timer->SetEnabled(false);
  p_timer->OnTimer = nullptr;
  p_udpClient->SetActive(false);
  p_udpServer->SetActive(false);
}

// The caller must hold p_outputCriticalSection. False means that a send failed and the caller has
// to disconnect; an inactive client counts as success.
bool NerevoNetworkManagerClass::SendLocked() {
  p_needSending = false;
  if (!p_udpClient->GetActive()) return true;  // disconnected: nothing goes out
  TOutputDatagram bytes = PackOutputBlock(p_mpOutput);
  try {
    p_udpClient->SendBuffer(TIdBytes(bytes.begin(), bytes.end()));
  } catch (const std::exception& error) {
    LogDeviceProblem(std::string("The platform link failed: ") + error.what());
    return false;
  }
  return true;
}

// Sends the block as it stands, motion command included; SendQueuedCommands blanks the command.
void NerevoNetworkManagerClass::SendOrDisconnect() {
  bool sent;
  {
    std::lock_guard lock(p_outputCriticalSection);
    sent = SendLocked();
  }
  if (!sent) DisconnectNetwork(true);
}

void NerevoNetworkManagerClass::SendQueuedCommands() {
  bool sent;
  {
    std::lock_guard lock(p_outputCriticalSection);
    uint8_t command = p_mpOutput.motion.command;
    // The command is 0 for this datagram only, so that a cabin update or a poll does not repeat
    // the last handshake command. Blanking and restoring happen in one hold of the lock, so no
    // other sender sees the 0.
    p_mpOutput.motion.command = 0;
    sent = SendLocked();
    p_mpOutput.motion.command = command;
  }
  if (!sent) DisconnectNetwork(true);
}

void NerevoNetworkManagerClass::OnTimer() {
  // Besides pending changes, a silence of over 30 ms triggers a send. With nothing pending, a tick
  // 20 ms after the last datagram sends nothing and one at 40 ms does.
  if (p_needSending || Seconds(Now() - p_lastUDPRead) > 0.03) SendQueuedCommands();
}

void NerevoNetworkManagerClass::UDPServerUDPRead(TIdUDPListenerThread*, const std::vector<uint8_t>& data,
                                                 TIdSocketHandle* binding) {
  // Only datagrams from the configured cabin on the current port are read; others are just
  // counted.
  if (binding->GetPort() != p_port || binding->GetPeerIP() != p_serverAddress) {
    ++p_foreignDatagrams;
    return;
  }
  TCabinDatagram datagram = ReadCabinDatagram(data);
  if (!datagram.taken) return;
  // The time is noted before the checksum is looked at: a damaged datagram still shows that the
  // cabin answers, though its values are dropped.
  p_lastUDPRead = Now();
  if (datagram.checksumOK) SetInput(datagram.block);
}

void NerevoNetworkManagerClass::SetInput(const DataInputBlockType& block) {
  std::lock_guard lock(p_inputCriticalSection);
  p_mpInput = block;
}

CabinInputControlType NerevoNetworkManagerClass::GetCabinInput() {
  std::lock_guard lock(p_inputCriticalSection);
  return p_mpInput.cabin;
}

MotionInputControlType NerevoNetworkManagerClass::GetMotionInput() {
  std::lock_guard lock(p_inputCriticalSection);
  return p_mpInput.motion;
}

// Like the other cabin setters, only marks the block; the next timer tick sends it, so several
// changes in between share one datagram.
void NerevoNetworkManagerClass::SendSpeed(float speed) {
  std::lock_guard lock(p_outputCriticalSection);
  p_mpOutput.cabin.SpeedGage = speed;
  p_needSending = true;
}

void NerevoNetworkManagerClass::SendRPM(uint32_t rpm) {
  std::lock_guard lock(p_outputCriticalSection);
  p_mpOutput.cabin.RPMGage = rpm;
  p_needSending = true;
}

void NerevoNetworkManagerClass::SendVibration(float amp, float freq, int32_t aSwitch) {
  std::lock_guard lock(p_outputCriticalSection);
  // Only the low byte is kept: 257 goes out as 1 and 256 as 0.
  p_mpOutput.cabin.vibrationONOFF = static_cast<uint8_t>(aSwitch & 0xFF);
  p_mpOutput.cabin.VibFreq = freq;
  p_mpOutput.cabin.VibAmpl = amp;
  p_needSending = true;
}

// Sends nothing and marks nothing; the cleared values, DIGIT among them, travel with the next
// datagram.
void NerevoNetworkManagerClass::ResetCabinControlValues() {
  std::lock_guard lock(p_outputCriticalSection);
  p_mpOutput.header.PacketSize = OUTPUT_BLOCK_SIZE;
  p_mpOutput.header.MaskID = OUTPUT_MASK_ID;
  p_mpOutput.cabin = {};
}

void NerevoNetworkManagerClass::ResetMotionControlValues() {
  ResetFilter(*p_rollFilter);
  ResetFilter(*p_pitchFilter);
  ResetFilter(*p_heaveFilter);
  // Makes the next SendMotionValues use a step of 0 rather than the time since the last motion.
  p_firstTime = true;
  std::lock_guard lock(p_outputCriticalSection);
  p_mpOutput.header.PacketSize = OUTPUT_BLOCK_SIZE;
  p_mpOutput.header.MaskID = OUTPUT_MASK_ID;
  p_mpOutput.motion = {};
}

void NerevoNetworkManagerClass::UpdateFilters() {
  const TPlatformLimits& l = PLATFORM_LIMITS;
  // Takes the maximum before the minimum, the reverse of the order in which the constructor passes
  // them.
  auto load = [](AccelerationFilterClass& f, double acc, double vel, double max, double min) {
    f.SetAcceleration(acc);
    f.SetVelocity(vel);
    f.SetMaximum(max);
    f.SetMinimum(min);
    ResetFilter(f);
  };
  load(*p_heaveFilter, l.Max_Heave_Acc, l.Max_Heave_Vel, l.Max_Heave, l.Min_Heave);
  load(*p_rollFilter, l.Max_Roll_Acc, l.Max_Roll_Vel, l.Max_Roll, l.Min_Roll);
  load(*p_pitchFilter, l.Max_Pitch_Acc, l.Max_Pitch_Vel, l.Max_Pitch, l.Min_Pitch);
}

// True means that the power-on bit was handed to the link, not that the cabin has confirmed it.
// Any state other than 0 or 4 is refused.
bool NerevoNetworkManagerClass::InitializeCabin() {
  if (!GetActive()) return false;
  uint8_t state = GetCabinInput().connectionStatus;
  if (state != 0 && state != 4) return false;
  {
    std::lock_guard lock(p_outputCriticalSection);
    p_mpOutput.cabin.DIGIT = kCabinPowerOn;
  }
  SendOrDisconnect();
  return true;
}

void NerevoNetworkManagerClass::ReleaseCabin() {
  if (!GetActive() || !IsCurrentConnectionOK()) return;
  {
    std::lock_guard lock(p_outputCriticalSection);
    p_mpOutput.cabin.DIGIT = 0;
  }
  SendOrDisconnect();
  // Blocks the caller for up to 100 waits of 10 ms, about a second, until the cabin reports 4 or
  // 0; polling goes on with the command blanked.
  for (int i = 0; i < 100; ++i) {
    uint8_t state = GetCabinInput().connectionStatus;
    if (state == 4 || state == 0) break;
    SendQueuedCommands();
    SleepMs(10);
  }
}

bool NerevoNetworkManagerClass::Make(uint8_t send_command, int32_t confirm_command) {
  // Without a working link there is nothing to confirm, so callers may carry on as if the step had
  // succeeded.
  if (!GetActive() || !IsCurrentConnectionOK()) return true;
  // At 10 ms a round, status 4 gets at least 10 seconds and any other status half a second.
  int attempts = confirm_command == 4 ? 1000 : 50;
  for (int i = 0; i < attempts; ++i) {
    {
      std::lock_guard lock(p_outputCriticalSection);
      // Set anew each round, since a reset from elsewhere may clear it. It stays in the block
      // after the confirmation, so later motion datagrams carry it too.
      p_mpOutput.motion.command = send_command;
    }
    SendOrDisconnect();
    if (!GetActive()) return false;  // the send failed: no confirmation can come
    SleepMs(10);
    if (GetMotionInput().PlatformStatus == confirm_command) return true;
  }
  return false;
}

double NerevoNetworkManagerClass::FilterValue(double dt, double value, AccelerationFilterClass& filter) {
  // The status is read afresh, as it may have changed since SendMotionValues took its copy.
  // Resetting keeps old filter state from leaking into the next run.
  if (GetMotionInput().PlatformStatus != kPlatformRunning) {
    ResetFilter(filter);
    return 0;
  }
  return filter.FilterOrderInput(dt, value);
}

void NerevoNetworkManagerClass::SendMotionValues(double heave, double roll_degrees, double pitch_degrees,
                                                 bool ignoreSeatbelt) {
  // One copy of the whole block, so that the platform status and the belt bit come from the same
  // datagram.
  DataInputBlockType input;
  {
    std::lock_guard lock(p_inputCriticalSection);
    input = p_mpInput;
  }
  if (input.motion.PlatformStatus != kPlatformRunning) return;
  p_seatBeltWarning = false;
  if (!ignoreSeatbelt && (input.cabin.DigitalInput & SEAT_BELT_BIT)) {
    p_seatBeltWarning = true;
    return;
  }
  // Must come before the filters, whose state a NaN or infinite value could spoil for later steps.
  if (!std::isfinite(heave) || !std::isfinite(roll_degrees) || !std::isfinite(pitch_degrees)) return;

  int64_t now = Now();
  double dt = 0;
  if (p_firstTime) {
    p_firstTime = false;
  } else {
    // The cap limits the step after a pause, for instance while the seat belt held motion back: a
    // gap of 2 s counts as 0.1.
    dt = std::min(Seconds(now - p_lastT), 0.1);
  }
  p_lastT = now;

  if (p_filterMotionPlatformOutput) {
    const TPlatformLimits& l = PLATFORM_LIMITS;
    // Maps the input's full range onto the platform's limits, each side by its own limit. With
    // full 35, Max_Heave 20 and Min_Heave -20, an input of 17.5 gives 10 and -17.5 gives -10.
    auto scale = [](double v, double max, double min, double full) {
      return v > 0 ? v * max / full : v < 0 ? v * min / -full : v;
    };
    heave = FilterValue(dt, scale(heave, l.Max_Heave, l.Min_Heave, 35), *p_heaveFilter);
    roll_degrees = FilterValue(dt, scale(roll_degrees, l.Max_Roll, l.Min_Roll, 5.5), *p_rollFilter);
    pitch_degrees = FilterValue(dt, scale(pitch_degrees, l.Max_Pitch, l.Min_Pitch, 3.5), *p_pitchFilter);
  }

  bool sent;
  {
    std::lock_guard lock(p_outputCriticalSection);
    p_mpOutput.motion.heave = static_cast<float>(heave);
    p_mpOutput.motion.roll = static_cast<float>(roll_degrees);
    p_mpOutput.motion.pitch = static_cast<float>(pitch_degrees);
    p_LastHeaveSend = heave;
    p_LastRollSend = roll_degrees;
    p_LastPitchSend = pitch_degrees;
    // Sent at once instead of on the timer; pending cabin changes go along, and SendLocked clears
    // their mark.
    sent = SendLocked();
  }
  if (!sent) DisconnectNetwork(true);
}

bool NerevoNetworkManagerClass::IsCurrentConnectionOK() {
  if (!GetActive()) return false;
  // A datagram within the last 10 seconds is proof enough; otherwise the test below may block for
  // about 3 seconds.
  if (Seconds(Now() - p_lastUDPRead) < 10) return true;
  return TestCurrentConnection();
}

bool NerevoNetworkManagerClass::TestCurrentConnection() {
  int64_t t0 = Now();
  // Set to the start time so that any datagram arriving from now on shows as a later value.
  p_lastUDPRead = t0;
  for (int i = 0; i < 100; ++i) {
    SendQueuedCommands();
    if (p_lastUDPRead > t0) return true;
    SleepMs(30);
  }
  // No answer in 100 rounds of 30 ms closes the link, so GetActive is false afterwards.
  DisconnectNetwork(false);
  return false;
}

// The link stays open after a successful test; if it cannot be opened, no test is run.
bool NerevoNetworkManagerClass::TestConnection() { return ConnectNetwork() && TestCurrentConnection(); }
