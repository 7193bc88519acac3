// The two datagrams of the steering and brake unit: the 100-byte datagram
// sent to it and the 108-byte datagram it sends. Every multi-byte field is
// little-endian on the wire (the unit speaks the x86 byte order) and floats
// are IEEE 754 single precision; fields are copied one by one, never by
// casting a buffer to a record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

constexpr size_t UDP_SEND_DATA_SIZE = 100;
constexpr size_t UDP_GET_DATA_SIZE = 108;

// What is sent; sendCount is the running count of the send cycle.
struct TUDPSendDataType {
  uint16_t msgID = 0;
  uint8_t eqID = 0;
  uint8_t appID = 0;
  uint16_t state = 0;
  uint8_t emer = 0;
  uint8_t cmdack = 0;
  uint32_t simCount = 0;
  uint32_t sendCount = 0;
  uint32_t dataLen = 0;
  float velx = 0;    // km/h
  float engRPM = 0;  // revolutions per minute
  friend bool operator==(const TUDPSendDataType&, const TUDPSendDataType&) = default;
};

// What the unit sends. Wire bytes 2 and 4 to 11 are not kept.
struct TUDPGetDataType {
  uint16_t msgID = 0;
  uint8_t appID = 0;
  uint32_t sendCount = 0;
  uint32_t dataLen = 0;
  float strgAng = 0;  // radians
  float strgAngVel = 0;
  float strgCarTrq = 0;
  float strgCmdTrq = 0;
  float strgAmpTrq = 0;
  float strgSnsTrq = 0;
  float strgAngAcc = 0;
  float brkStrk = 0;  // metres
  float brkStrkVel = 0;
  float brkCarFce = 0;
  float brkCmdFce = 0;
  float brkAmpFce = 0;
  float brkSnsFce = 0;
  float brkStrkAcc = 0;
  float accStrk = 0;
  float accStrkVel = 0;
  float accCarFce = 0;
  float accCmdFce = 0;
  float accAmpFce = 0;
  float accSnsFce = 0;
  float accStrkAcc = 0;
  int32_t ShiftPos = 0;
  friend bool operator==(const TUDPGetDataType&, const TUDPGetDataType&) = default;
};

// One float of the received datagram: its name (as the receive log heads
// it), its wire offset and its field.
struct TUDPGetFloatField {
  const char* name;
  size_t offset;
  float TUDPGetDataType::*field;
};
// The 21 floats in wire order, strgAng at 20 to accStrkAcc at 100.
extern const std::array<TUDPGetFloatField, 21> UDP_GET_FLOAT_FIELDS;

// Little-endian fields of a byte buffer; the caller keeps offset + size
// inside the buffer.
uint16_t GetLE16(std::span<const uint8_t> aBytes, size_t aOffset);
uint32_t GetLE32(std::span<const uint8_t> aBytes, size_t aOffset);
float GetLEFloat(std::span<const uint8_t> aBytes, size_t aOffset);
void PutLE16(std::span<uint8_t> aBytes, size_t aOffset, uint16_t aValue);
void PutLE32(std::span<uint8_t> aBytes, size_t aOffset, uint32_t aValue);
void PutLEFloat(std::span<uint8_t> aBytes, size_t aOffset, float aValue);

// The fields of a received datagram; false (aData untouched) unless it is
// exactly 108 bytes long. The header is not checked.
bool ParseUDPGetData(std::span<const uint8_t> aBytes, TUDPGetDataType& aData);
// The 108 bytes that ParseUDPGetData reads back as aData (unkept bytes 0).
std::vector<uint8_t> BuildUDPGetData(const TUDPGetDataType& aData);

// Writes the record's fields at their offsets of a 100-byte send buffer:
// all but sendCount, whose offset 12 to 15 is left as it is, like the
// reserved bytes 20 to 23 and 32 to 99.
void PutUDPSendData(std::span<uint8_t, UDP_SEND_DATA_SIZE> aBuffer, const TUDPSendDataType& aData);
// Writes the count at offset 12.
void PutUDPSendCount(std::span<uint8_t, UDP_SEND_DATA_SIZE> aBuffer, uint32_t aCount);
