// Stand-in for PEAK's PCAN-Basic with a SENSO-Wheel on the bus. The wheel
// answers each message it is sent: the setup message (0x200) with its
// status (0x210), the torque message (0x201) with position, velocity and
// torque (0x211), the request (0x20F) with the encoder resolution (0x21F).
// Its status word follows the control module of the setup messages:
//   16 idle: 0x10 (a fault stays);  18 enable: 0x10|0x2;  20 run (once enabled): 0x10|0x4;
//   31 clears a fault (0x8);  66, 79 referencing: 0x40|0x2;
//   68 referencing runs, done after three: 0x2000|0x40|0x4.
// Every frame written is kept as bytes. Faults: a silent wheel, one that
// falls silent after some frames, one that reports no status, write
// errors, no channel that opens.
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TMsg {
  uint32_t ID;
  uint8_t MSGTYPE;
  uint8_t LEN;
  uint8_t DATA[8];
};
struct TTimestamp {
  uint32_t millis;
  uint16_t millis_overflow;
  uint16_t micros;
};

constexpr uint32_t kOK = 0, kQueueEmpty = 0x20, kIllegalHandle = 0x1C00, kInitialize = 0x4000000;
constexpr uint16_t kBaud1M = 0x14;

struct TBus {
  std::mutex lock;
  uint16_t acceptingChannel = 0x51;
  uint16_t openChannel = 0;
  bool silent = false, noChannel = false, statusless = false;
  int32_t answersLeft = -1;  // frames still answered; -1 without end
  uint32_t writeError = 0;
  uint16_t status = 0x10;
  bool forced = false;
  uint16_t forcedStatus = 0;
  int referencingSteps = 0;
  int32_t position = 0;
  int16_t velocity = 0;
  uint16_t encoderResolution = 40000;
  int16_t torque = 0;
  std::deque<TMsg> replies;
  std::vector<TMsg> written;
  int initCalls = 0, uninitCalls = 0;

  void Control(uint8_t module) {
    switch (module) {
      case 16: status = static_cast<uint16_t>(0x10 | (status & 0x8)); break;
      case 18: if (!(status & 0x8)) status = 0x10 | 0x2; break;
      case 20: if (status & (0x2 | 0x4)) status = 0x10 | 0x4; break;
      case 31: status = static_cast<uint16_t>(status & ~0x8); break;
      case 66: case 79: status = 0x40 | 0x2; referencingSteps = 0; break;
      case 68: status = ++referencingSteps >= 3 ? 0x2000 | 0x40 | 0x4 : 0x40 | 0x2; break;
      default: break;
    }
  }
  static void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
  void Reply(uint32_t id) {
    TMsg m{};
    m.ID = id;
    m.LEN = 8;
    if (id == 0x210) {
      Put16(m.DATA, forced ? forcedStatus : status);
    } else if (id == 0x211) {
      auto p = static_cast<uint32_t>(position);
      Put16(m.DATA, static_cast<uint16_t>(p));
      Put16(m.DATA + 2, static_cast<uint16_t>(p >> 16));
      Put16(m.DATA + 4, static_cast<uint16_t>(velocity));
      Put16(m.DATA + 6, static_cast<uint16_t>(torque));
    } else {
      Put16(m.DATA + 6, encoderResolution);
    }
    replies.push_back(m);
  }
};

TBus bus;

}  // namespace

EXPORT uint32_t CAN_Initialize(uint16_t channel, uint16_t baud, uint8_t, uint32_t, uint16_t) {
  std::lock_guard guard(bus.lock);
  ++bus.initCalls;
  if (bus.noChannel || channel != bus.acceptingChannel || baud != kBaud1M) return kInitialize;
  bus.openChannel = channel;
  bus.replies.clear();
  return kOK;
}

EXPORT uint32_t CAN_Uninitialize(uint16_t channel) {
  std::lock_guard guard(bus.lock);
  ++bus.uninitCalls;
  if (channel == 0 || channel != bus.openChannel) return kIllegalHandle;
  bus.openChannel = 0;
  return kOK;
}

EXPORT uint32_t CAN_Write(uint16_t channel, TMsg* message) {
  std::lock_guard guard(bus.lock);
  if (channel == 0 || channel != bus.openChannel) return kIllegalHandle;
  if (bus.writeError) return bus.writeError;
  bus.written.push_back(*message);
  if (bus.silent || bus.answersLeft == 0) return kOK;
  if (bus.answersLeft > 0) --bus.answersLeft;
  switch (message->ID) {
    case 0x200:
      if (message->LEN >= 1) bus.Control(message->DATA[0]);
      bus.Reply(bus.statusless ? 0x21F : 0x210);
      break;
    case 0x201:
      bus.torque = static_cast<int16_t>(message->DATA[0] | (message->DATA[1] << 8));
      bus.Reply(0x211);
      break;
    case 0x20F:
      bus.Reply(0x21F);
      break;
    default:
      break;
  }
  return kOK;
}

EXPORT uint32_t CAN_Read(uint16_t channel, TMsg* message, TTimestamp* timestamp) {
  std::lock_guard guard(bus.lock);
  if (channel == 0 || channel != bus.openChannel) return kIllegalHandle;
  if (bus.replies.empty()) return kQueueEmpty;
  *message = bus.replies.front();
  bus.replies.pop_front();
  if (timestamp) *timestamp = TTimestamp{};
  return kOK;
}

// ------------------------------------------------------------ control

EXPORT void PCANSim_Reset() {
  std::lock_guard guard(bus.lock);
  bus.acceptingChannel = 0x51;
  bus.openChannel = 0;
  bus.silent = bus.noChannel = bus.forced = bus.statusless = false;
  bus.answersLeft = -1;
  bus.writeError = 0;
  bus.status = 0x10;
  bus.referencingSteps = 0;
  bus.position = 0;
  bus.velocity = bus.torque = 0;
  bus.encoderResolution = 40000;
  bus.replies.clear();
  bus.written.clear();
  bus.initCalls = bus.uninitCalls = 0;
}
EXPORT void PCANSim_SetAcceptingChannel(uint16_t channel) {
  std::lock_guard guard(bus.lock);
  bus.acceptingChannel = channel;
}
EXPORT void PCANSim_SetSilent(int32_t on) {
  std::lock_guard guard(bus.lock);
  bus.silent = on != 0;
}
// The wheel answers that many more frames, then nothing (-1: no end).
EXPORT void PCANSim_SetSilentAfter(int32_t frames) {
  std::lock_guard guard(bus.lock);
  bus.answersLeft = frames < 0 ? -1 : frames;
}
// The wheel answers the setup message with its encoder message: it never
// reports a status.
EXPORT void PCANSim_SetStatusless(int32_t on) {
  std::lock_guard guard(bus.lock);
  bus.statusless = on != 0;
}
EXPORT void PCANSim_SetNoChannel(int32_t on) {
  std::lock_guard guard(bus.lock);
  bus.noChannel = on != 0;
}
// 0: writes succeed; else what every write answers.
EXPORT void PCANSim_SetWriteError(uint32_t code) {
  std::lock_guard guard(bus.lock);
  bus.writeError = code;
}
// The status replies carry this word while forced.
EXPORT void PCANSim_ForceStatus(int32_t forced, uint16_t status) {
  std::lock_guard guard(bus.lock);
  bus.forced = forced != 0;
  bus.forcedStatus = status;
}
EXPORT void PCANSim_SetFault() {
  std::lock_guard guard(bus.lock);
  bus.status |= 0x8;
}
EXPORT void PCANSim_SetPosition(int32_t counts, int16_t velocity) {
  std::lock_guard guard(bus.lock);
  bus.position = counts;
  bus.velocity = velocity;
}
EXPORT void PCANSim_SetEncoderResolution(uint16_t resolution) {
  std::lock_guard guard(bus.lock);
  bus.encoderResolution = resolution;
}
EXPORT uint16_t PCANSim_OpenChannel() {
  std::lock_guard guard(bus.lock);
  return bus.openChannel;
}
EXPORT int32_t PCANSim_FrameCount() {
  std::lock_guard guard(bus.lock);
  return static_cast<int32_t>(bus.written.size());
}
// Frame i as 14 bytes: ID (4, little-endian), MSGTYPE, LEN, DATA (8).
EXPORT int32_t PCANSim_Frame(int32_t i, uint8_t* bytes) {
  std::lock_guard guard(bus.lock);
  if (i < 0 || i >= static_cast<int32_t>(bus.written.size())) return 0;
  const TMsg& m = bus.written[static_cast<size_t>(i)];
  for (int b = 0; b < 4; ++b) bytes[b] = static_cast<uint8_t>(m.ID >> (8 * b));
  bytes[4] = m.MSGTYPE;
  bytes[5] = m.LEN;
  std::memcpy(bytes + 6, m.DATA, 8);
  return 1;
}
EXPORT void PCANSim_ClearFrames() {
  std::lock_guard guard(bus.lock);
  bus.written.clear();
}
