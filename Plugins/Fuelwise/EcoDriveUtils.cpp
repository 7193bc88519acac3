/*
 * Converts GUIDs to and from a fixed 16-byte layout, by shifts and not by copying memory, so the
 * stored bytes don't depend on the machine's byte order. The list functions lay such blocks end to
 * end and check the size before reading.
 */
#include "EcoDriveUtils.h"

void GUIDToBytes(const TGUID& guid, uint8_t* bytes) {
  // Low byte first: D1 = 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(guid.D1 >> (8 * i));
  for (int i = 0; i < 2; ++i) bytes[4 + i] = static_cast<uint8_t>(guid.D2 >> (8 * i));
  for (int i = 0; i < 2; ++i) bytes[6 + i] = static_cast<uint8_t>(guid.D3 >> (8 * i));
  for (int i = 0; i < 8; ++i) bytes[8 + i] = guid.D4[i];
}

TGUID GUIDFromBytes(const uint8_t* bytes) {
  TGUID guid;
  for (int i = 0; i < 4; ++i) guid.D1 |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  guid.D2 = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
  guid.D3 = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
  for (int i = 0; i < 8; ++i) guid.D4[i] = bytes[8 + i];
  return guid;
}

std::vector<uint8_t> GUIDArrayToBytes(const GUIDArray& list) {
  std::vector<uint8_t> bytes(list.size() * GUID_SIZE);
  for (size_t i = 0; i < list.size(); ++i) GUIDToBytes(list[i], bytes.data() + i * GUID_SIZE);
  return bytes;
}

GUIDArray GUIDArrayFromProcedure(const void* data, int size) {
  GUIDArray list{};
  if (!data || size != BORDER_MODEL_COUNT * GUID_SIZE) return list;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < list.size(); ++i) list[i] = GUIDFromBytes(bytes + i * GUID_SIZE);
  return list;
}

std::vector<TGUID> GUIDListFromProcedure(const void* data, int size) {
  if (size <= 0) return {};
  // Sized before the checks below, so a size of 40 gives two zero entries and a size of 15 gives
  // an empty list.
  std::vector<TGUID> list(static_cast<size_t>(size / GUID_SIZE));
  if (!data || size % GUID_SIZE != 0) return list;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < list.size(); ++i) list[i] = GUIDFromBytes(bytes + i * GUID_SIZE);
  return list;
}
