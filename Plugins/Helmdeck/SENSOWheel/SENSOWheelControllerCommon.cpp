/*
 * Converts between the wheel's eight-byte CAN messages and plain records, low byte first in both
 * directions. Decoding checks the length against the message id before it writes, so a rejected
 * message leaves the readings untouched. Encoding copies its fields as given: limits are the
 * caller's business.
 */
#include "SENSOWheelControllerCommon.h"

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutU16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

TSENSOReply DecodeSENSOReply(const TPCANMsg& message, TSENSOWheelReadings& readings) {
  const uint8_t* d = message.DATA;
  unsigned length = message.LEN;
  // A length beyond the eight data bytes is refused too, under the same result as one too short.
  if (length > 8) return TSENSOReply::TooShort;
  switch (message.ID) {
    case SENSO_STATUS_ID:
      if (length < 2) return TSENSOReply::TooShort;
      readings.status = U16(d);
      readings.statusSeen = true;
      return TSENSOReply::Status;
    case SENSO_POSITION_ID:
      if (length < 8) return TSENSOReply::TooShort;
      // Joined as unsigned and cast last, so the top bit becomes the sign: words FFFF and FFFF
      // give -1.
      readings.position = static_cast<int32_t>(static_cast<uint32_t>(U16(d)) | (static_cast<uint32_t>(U16(d + 2)) << 16));
      readings.steeringVelocity = static_cast<int16_t>(U16(d + 4));
      readings.actualTorque = static_cast<int16_t>(U16(d + 6));
      return TSENSOReply::Position;
    case SENSO_ENCODER_ID:
      if (length < 8) return TSENSOReply::TooShort;
      readings.encoderResolution = U16(d + 6);
      return TSENSOReply::Encoder;
    default:
      return TSENSOReply::OtherId;
  }
}

TPCANMsg EncodeSENSOSetup(const TSENSOSetup& setup) {
  TPCANMsg m;
  m.ID = SENSO_SETUP_ID;
  m.MSGTYPE = PCAN_MESSAGE_STANDARD;
  m.LEN = 8;
  m.DATA[0] = setup.controlModule;
  m.DATA[1] = 0;
  PutU16(m.DATA + 2, setup.endStopPositions);
  PutU16(m.DATA + 4, static_cast<uint16_t>(setup.positionOffset));
  m.DATA[6] = setup.continuousTorqueLimit;
  m.DATA[7] = setup.peakTorqueLimit;
  return m;
}

TPCANMsg EncodeSENSOTorque(const TSENSOTorque& torque) {
  TPCANMsg m;
  m.ID = SENSO_TORQUE_ID;
  m.MSGTYPE = PCAN_MESSAGE_STANDARD;
  m.LEN = 8;
  // Negative torque travels as two's complement: -14500 becomes 0xC75C, sent as 5C C7.
  PutU16(m.DATA, static_cast<uint16_t>(torque.desiredTorque & 0xFFFF));
  PutU16(m.DATA + 2, torque.friction);
  PutU16(m.DATA + 4, torque.damping);
  PutU16(m.DATA + 6, torque.springStiffness);
  return m;
}
