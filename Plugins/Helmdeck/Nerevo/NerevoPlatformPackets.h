// The two datagrams of the 3-DOF platform link, little-endian and packed:
// 48 bytes to the cabin, 42 bytes from it. The checksum covers everything
// after the 12-byte header.
#pragma once

#include <array>
#include <cstdint>
#include <span>

struct HeaderType {
  uint16_t PacketSize = 0;
  uint16_t MaskID = 0;
  uint32_t PacketNumber = 0;
  uint32_t CRC = 0;
};

// Offsets 12 to 34 of the sent datagram.
struct CabinOutputControlType {
  uint8_t vibrationONOFF = 0;
  float VibFreq = 0;
  float VibAmpl = 0;
  uint32_t RPMGage = 0;
  float SpeedGage = 0;
  float SteerTorque = 0;
  uint8_t DIGIT = 0;  // bit 3: cabin power on
  uint8_t D8055DeviceOut = 0;
};

// Offsets 35 to 47 of the sent datagram.
struct MotionControlType {
  uint8_t command = 0;
  float heave = 0;
  float roll = 0;
  float pitch = 0;
};

struct DataOutputBlockType {
  HeaderType header;
  CabinOutputControlType cabin;
  MotionControlType motion;
};

// Offsets 12 to 33 of the received datagram.
struct CabinInputControlType {
  uint8_t status = 0;
  uint8_t connectionStatus = 0;
  float steerAngle = 0;
  uint32_t DAQSteerAngle = 0;
  uint32_t AccelInput = 0;
  uint32_t BrakeInput = 0;
  uint8_t GearInput = 0;
  uint16_t DigitalInput = 0;
  uint8_t ButtonInput = 0;
};

// Offsets 34 to 41 of the received datagram.
struct MotionInputControlType {
  int32_t EmergencySwitch = 0;
  int32_t PlatformStatus = 0;
};

struct DataInputBlockType {
  HeaderType header;
  CabinInputControlType cabin;
  MotionInputControlType motion;
};

inline constexpr size_t OUTPUT_BLOCK_SIZE = 48;
inline constexpr size_t INPUT_BLOCK_SIZE = 42;
inline constexpr size_t PACKET_HEADER_SIZE = 12;
inline constexpr uint16_t OUTPUT_MASK_ID = 0xEFEF;
inline constexpr uint16_t INPUT_MASK_ID = 0xFEFE;
inline constexpr uint16_t SEAT_BELT_BIT = 1u << 6;

using TOutputDatagram = std::array<uint8_t, OUTPUT_BLOCK_SIZE>;

// The block as sent, with the checksum of its bytes 12 to 47 put into the
// header (and into block.header.CRC).
TOutputDatagram PackOutputBlock(DataOutputBlockType& block);

// A datagram as the link judges it: taken when it is 42 bytes long with
// the cabin's mask; its contents count only when the checksum holds too.
struct TCabinDatagram {
  bool taken = false;
  bool checksumOK = false;
  DataInputBlockType block;
};
TCabinDatagram ReadCabinDatagram(std::span<const uint8_t> data);
