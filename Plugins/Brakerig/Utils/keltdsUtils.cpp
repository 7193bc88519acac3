/*
 * Converts the two datagram records to and from their wire bytes, field by field at fixed offsets.
 * Parsing and building a received datagram walk the same float table, so one table entry serves
 * both directions, while the header and gear position have offsets of their own. A send buffer is
 * filled in two steps, the fields by PutUDPSendData and the running count by PutUDPSendCount.
 * Nothing is kept between calls.
 */
#include "Utils/keltdsUtils.h"

#include "ZqPluginBase/ZqLittleEndian.h"

#include <bit>

namespace {

// Wire offsets of the send datagram.
constexpr size_t SEND_MSG_ID = 0, SEND_EQ_ID = 2, SEND_APP_ID = 3, SEND_STATE = 4, SEND_EMER = 6,
                 SEND_CMDACK = 7, SEND_SIM_COUNT = 8, SEND_COUNT = 12, SEND_DATA_LEN = 16,
                 SEND_VELX = 24, SEND_ENG_RPM = 28;
// Wire offsets of the received datagram's header and gear position.
constexpr size_t GET_MSG_ID = 0, GET_APP_ID = 3, GET_SEND_COUNT = 12, GET_DATA_LEN = 16,
                 GET_SHIFT_POS = 104;

}  // namespace

// The array size must equal the number of rows: a missing row would leave a null member pointer,
// which the loops in ParseUDPGetData and BuildUDPGetData would then use. Offsets rise by 4, the
// size of a float, up to 20 + 20 * 4 = 100, and the gear position follows at 104.
const std::array<TUDPGetFloatField, 21> UDP_GET_FLOAT_FIELDS{{
    {"strgAng", 20, &TUDPGetDataType::strgAng},
    {"strgAngVel", 24, &TUDPGetDataType::strgAngVel},
    {"strgCarTrq", 28, &TUDPGetDataType::strgCarTrq},
    {"strgCmdTrq", 32, &TUDPGetDataType::strgCmdTrq},
    {"strgAmpTrq", 36, &TUDPGetDataType::strgAmpTrq},
    {"strgSnsTrq", 40, &TUDPGetDataType::strgSnsTrq},
    {"strgAngAcc", 44, &TUDPGetDataType::strgAngAcc},
    {"brkStrk", 48, &TUDPGetDataType::brkStrk},
    {"brkStrkVel", 52, &TUDPGetDataType::brkStrkVel},
    {"brkCarFce", 56, &TUDPGetDataType::brkCarFce},
    {"brkCmdFce", 60, &TUDPGetDataType::brkCmdFce},
    {"brkAmpFce", 64, &TUDPGetDataType::brkAmpFce},
    {"brkSnsFce", 68, &TUDPGetDataType::brkSnsFce},
    {"brkStrkAcc", 72, &TUDPGetDataType::brkStrkAcc},
    {"accStrk", 76, &TUDPGetDataType::accStrk},
    {"accStrkVel", 80, &TUDPGetDataType::accStrkVel},
    {"accCarFce", 84, &TUDPGetDataType::accCarFce},
    {"accCmdFce", 88, &TUDPGetDataType::accCmdFce},
    {"accAmpFce", 92, &TUDPGetDataType::accAmpFce},
    {"accSnsFce", 96, &TUDPGetDataType::accSnsFce},
    {"accStrkAcc", 100, &TUDPGetDataType::accStrkAcc},
}};

// The template argument sets how many bytes are read from the offset on; the span's length is not
// consulted.
uint16_t GetLE16(std::span<const uint8_t> aBytes, size_t aOffset) { return ZqGetLE<uint16_t>(&aBytes[aOffset]); }
uint32_t GetLE32(std::span<const uint8_t> aBytes, size_t aOffset) { return ZqGetLE<uint32_t>(&aBytes[aOffset]); }
float GetLEFloat(std::span<const uint8_t> aBytes, size_t aOffset) { return ZqGetLE<float>(&aBytes[aOffset]); }
// Here the type of aValue sets the number of bytes written, so changing a parameter type changes
// the wire layout.
void PutLE16(std::span<uint8_t> aBytes, size_t aOffset, uint16_t aValue) { ZqPutLE(&aBytes[aOffset], aValue); }
void PutLE32(std::span<uint8_t> aBytes, size_t aOffset, uint32_t aValue) { ZqPutLE(&aBytes[aOffset], aValue); }
void PutLEFloat(std::span<uint8_t> aBytes, size_t aOffset, float aValue) { ZqPutLE(&aBytes[aOffset], aValue); }

bool ParseUDPGetData(std::span<const uint8_t> aBytes, TUDPGetDataType& aData) {
  // This one check covers every read below, the last of which takes bytes 104 to 107.
  if (aBytes.size() != UDP_GET_DATA_SIZE) return false;
  TUDPGetDataType d;
  d.msgID = GetLE16(aBytes, GET_MSG_ID);
  d.appID = aBytes[GET_APP_ID];
  d.sendCount = GetLE32(aBytes, GET_SEND_COUNT);
  d.dataLen = GetLE32(aBytes, GET_DATA_LEN);
  for (const TUDPGetFloatField& f : UDP_GET_FLOAT_FIELDS) d.*f.field = GetLEFloat(aBytes, f.offset);
  // The cast keeps the bits, so FF FF FF FF is read as -1.
  d.ShiftPos = static_cast<int32_t>(GetLE32(aBytes, GET_SHIFT_POS));
  aData = d;
  return true;
}

std::vector<uint8_t> BuildUDPGetData(const TUDPGetDataType& aData) {
  // The zero fill supplies the bytes that no field covers.
  std::vector<uint8_t> bytes(UDP_GET_DATA_SIZE, 0);
  PutLE16(bytes, GET_MSG_ID, aData.msgID);
  bytes[GET_APP_ID] = aData.appID;
  PutLE32(bytes, GET_SEND_COUNT, aData.sendCount);
  PutLE32(bytes, GET_DATA_LEN, aData.dataLen);
  for (const TUDPGetFloatField& f : UDP_GET_FLOAT_FIELDS) PutLEFloat(bytes, f.offset, aData.*f.field);
  PutLE32(bytes, GET_SHIFT_POS, static_cast<uint32_t>(aData.ShiftPos));
  return bytes;
}

// The buffer is not cleared first, so one buffer can be reused from send to send.
void PutUDPSendData(std::span<uint8_t, UDP_SEND_DATA_SIZE> aBuffer, const TUDPSendDataType& aData) {
  PutLE16(aBuffer, SEND_MSG_ID, aData.msgID);
  aBuffer[SEND_EQ_ID] = aData.eqID;
  aBuffer[SEND_APP_ID] = aData.appID;
  PutLE16(aBuffer, SEND_STATE, aData.state);
  aBuffer[SEND_EMER] = aData.emer;
  aBuffer[SEND_CMDACK] = aData.cmdack;
  PutLE32(aBuffer, SEND_SIM_COUNT, aData.simCount);
  PutLE32(aBuffer, SEND_DATA_LEN, aData.dataLen);
  PutLEFloat(aBuffer, SEND_VELX, aData.velx);
  PutLEFloat(aBuffer, SEND_ENG_RPM, aData.engRPM);
}

// Changes only bytes 12 to 15, so the count can advance without rewriting the other fields: 258
// becomes 02 01 00 00.
void PutUDPSendCount(std::span<uint8_t, UDP_SEND_DATA_SIZE> aBuffer, uint32_t aCount) {
  PutLE32(aBuffer, SEND_COUNT, aCount);
}
