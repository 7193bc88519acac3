// What the SENSO-Wheel thread uses of the PCAN-Basic library: the message
// records, the USB channels, the baud code, result codes, and the wheel's
// CAN messages.
#pragma once

#include <cstdint>

struct TPCANMsg {
  uint32_t ID = 0;
  uint8_t MSGTYPE = 0;
  uint8_t LEN = 0;
  uint8_t DATA[8] = {};
};

struct TPCANTimestamp {
  uint32_t millis = 0;
  uint16_t millis_overflow = 0;
  uint16_t micros = 0;
};

using TPCANHandle = uint16_t;
using TPCANStatus = uint32_t;

inline constexpr TPCANHandle PCAN_USBBUS1 = 0x51;
inline constexpr TPCANHandle PCAN_USBBUS8 = 0x58;
inline constexpr uint16_t PCAN_BAUD_1M = 0x14;
inline constexpr uint8_t PCAN_MESSAGE_STANDARD = 0;

inline constexpr TPCANStatus PCAN_ERROR_OK = 0;
inline constexpr TPCANStatus PCAN_ERROR_QRCVEMPTY = 0x20;
// Local results: nothing was exchanged; the channel is not open; no reply
// came within the wait.
inline constexpr TPCANStatus SENSO_NOTHING_EXCHANGED = 0x10000;
inline constexpr TPCANStatus SENSO_NO_REPLY = 0x20000;
inline constexpr TPCANStatus SENSO_NOT_OPEN = 0x40000;

// The library's entry points.
using TCAN_Initialize = TPCANStatus(TPCANHandle channel, uint16_t baud, uint8_t hwType, uint32_t ioPort,
                                    uint16_t interrupt);
using TCAN_Write = TPCANStatus(TPCANHandle channel, TPCANMsg* message);
using TCAN_Read = TPCANStatus(TPCANHandle channel, TPCANMsg* message, TPCANTimestamp* timestamp);
using TCAN_Uninitialize = TPCANStatus(TPCANHandle channel);

// The wheel's messages.
inline constexpr uint32_t SENSO_SETUP_ID = 0x200;
inline constexpr uint32_t SENSO_TORQUE_ID = 0x201;
inline constexpr uint32_t SENSO_REQUEST_ID = 0x20F;
inline constexpr uint32_t SENSO_STATUS_ID = 0x210;
inline constexpr uint32_t SENSO_POSITION_ID = 0x211;
inline constexpr uint32_t SENSO_ENCODER_ID = 0x21F;

// Control-module values (byte 0 of the setup message).
inline constexpr uint8_t SENSO_CM_IDLE = 16;
inline constexpr uint8_t SENSO_CM_ENABLE = 18;
inline constexpr uint8_t SENSO_CM_RUN = 20;
inline constexpr uint8_t SENSO_CM_CLEAR = 31;
inline constexpr uint8_t SENSO_CM_REFERENCE_START = 66;
inline constexpr uint8_t SENSO_CM_REFERENCE_RUN = 68;
inline constexpr uint8_t SENSO_CM_REFERENCE_CLEAR = 79;

// What the wheel's replies carry.
struct TSENSOWheelReadings {
  uint16_t status = 0;
  bool statusSeen = false;
  int32_t position = 0;
  int16_t steeringVelocity = 0;
  int16_t actualTorque = 0;
  uint16_t encoderResolution = 40000;
};

enum class TSENSOReply { Status, Position, Encoder, OtherId, TooShort };

// Takes one received message into the readings; a message too short for
// its id, or of another id, changes nothing.
TSENSOReply DecodeSENSOReply(const TPCANMsg& message, TSENSOWheelReadings& readings);

// The setup message (0x200) and the torque message (0x201), little-endian.
struct TSENSOSetup {
  uint8_t controlModule = SENSO_CM_IDLE;
  uint16_t endStopPositions = 1440;
  int16_t positionOffset = 0;
  uint8_t continuousTorqueLimit = 0;
  uint8_t peakTorqueLimit = 0;
};
struct TSENSOTorque {
  int32_t desiredTorque = 0;  // its low 16 bits go out
  uint16_t friction = 0;
  uint16_t damping = 0;
  uint16_t springStiffness = 0;
};
TPCANMsg EncodeSENSOSetup(const TSENSOSetup& setup);
TPCANMsg EncodeSENSOTorque(const TSENSOTorque& torque);
