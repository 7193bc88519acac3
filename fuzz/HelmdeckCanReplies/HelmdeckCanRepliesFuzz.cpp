/*
 * Turns the input into a run of CAN messages, decodes them into one shared set of readings, and
 * checks that the kind of reply returned matches what changed in those readings.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "SENSOWheelControllerCommon.h"

// Bytes 0-1: identifier (little-endian), byte 2: LEN, then up to 8 data
// bytes; longer inputs are several messages in a row.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TSENSOWheelReadings readings;
  while (size >= 3) {
    TPCANMsg message;
    message.ID = static_cast<uint32_t>(data[0] | (data[1] << 8));
    // LEN is passed on as claimed, up to 255, though at most 8 data bytes are copied.
    message.LEN = data[2];
    size_t take = std::min<size_t>(size - 3, 8);
    std::memcpy(message.DATA, data + 3, take);
    // The copy shows whether a reply reported as foreign or too short touched the readings.
    TSENSOWheelReadings before = readings;
    TSENSOReply reply = DecodeSENSOReply(message, readings);
    bool changed = before.status != readings.status || before.statusSeen != readings.statusSeen ||
                   before.position != readings.position || before.steeringVelocity != readings.steeringVelocity ||
                   before.actualTorque != readings.actualTorque ||
                   before.encoderResolution != readings.encoderResolution;
    if ((reply == TSENSOReply::OtherId || reply == TSENSOReply::TooShort) && changed) std::abort();
    if (reply == TSENSOReply::Status && !readings.statusSeen) std::abort();
    // Fourteen bytes make two messages: one of 3 + 8 bytes, then one of 3 with no data.
    data += 3 + take;
    size -= 3 + take;
  }
  return 0;
}
