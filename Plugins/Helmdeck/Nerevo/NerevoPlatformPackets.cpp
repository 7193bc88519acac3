/*
 * Turns the link's two blocks into datagram bytes and back, field by field, so that neither struct
 * padding nor the byte order of the host reaches the wire. A small writer and reader step through
 * the bytes, and the order of the calls is the packet layout. Packing writes the body first and
 * the header last, because the header carries the checksum of the body.
 */
#include "NerevoPlatformPackets.h"

#include <bit>
#include <cstring>

#include "ZqCore/ZqCrc.h"

namespace {

class TWriter {
 public:
  explicit TWriter(uint8_t* p) : p_(p) {}
  void U8(uint8_t v) { *p_++ = v; }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }

 private:
  uint8_t* p_;
};

class TReader {
 public:
  explicit TReader(const uint8_t* p) : p_(p) {}
  uint8_t U8() { return *p_++; }
  uint16_t U16() {
    // Read in a statement of its own: the operands of | have no fixed order, and the low byte must
    // come off first.
    uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() { return std::bit_cast<float>(U32()); }

 private:
  const uint8_t* p_;
};

}  // namespace

TOutputDatagram PackOutputBlock(DataOutputBlockType& block) {
  TOutputDatagram bytes{};
  TWriter w(bytes.data() + PACKET_HEADER_SIZE);
  const CabinOutputControlType& c = block.cabin;
  w.U8(c.vibrationONOFF);
  w.F32(c.VibFreq);
  w.F32(c.VibAmpl);
  w.U32(c.RPMGage);
  w.F32(c.SpeedGage);
  w.F32(c.SteerTorque);
  w.U8(c.DIGIT);
  w.U8(c.D8055DeviceOut);
  const MotionControlType& m = block.motion;
  w.U8(m.command);
  w.F32(m.heave);
  w.F32(m.roll);
  w.F32(m.pitch);
  // Covers the 36 bytes just written, so it has to follow the last body field and precede the
  // header.
  block.header.CRC =
      CRC_FromBytes(bytes.data() + PACKET_HEADER_SIZE, OUTPUT_BLOCK_SIZE - PACKET_HEADER_SIZE, 0);
  TWriter h(bytes.data());
  h.U16(block.header.PacketSize);
  h.U16(block.header.MaskID);
  h.U32(block.header.PacketNumber);
  h.U32(block.header.CRC);
  return bytes;
}

TCabinDatagram ReadCabinDatagram(std::span<const uint8_t> data) {
  TCabinDatagram result;
  // The reader does no bounds check of its own; the exact length keeps its 42 bytes in range.
  if (data.size() != INPUT_BLOCK_SIZE) return result;
  TReader r(data.data());
  HeaderType& h = result.block.header;
  h.PacketSize = r.U16();
  h.MaskID = r.U16();
  h.PacketNumber = r.U32();
  h.CRC = r.U32();
  if (h.MaskID != INPUT_MASK_ID) return result;
  // Set before the checksum is judged, so the caller can tell a damaged cabin datagram from a
  // foreign one.
  result.taken = true;
  CabinInputControlType& c = result.block.cabin;
  c.status = r.U8();
  c.connectionStatus = r.U8();
  c.steerAngle = r.F32();
  c.DAQSteerAngle = r.U32();
  c.AccelInput = r.U32();
  c.BrakeInput = r.U32();
  c.GearInput = r.U8();
  c.DigitalInput = r.U16();
  c.ButtonInput = r.U8();
  MotionInputControlType& m = result.block.motion;
  m.EmergencySwitch = r.I32();
  m.PlatformStatus = r.I32();
  result.checksumOK =
      CRC_FromBytes(data.data() + PACKET_HEADER_SIZE, INPUT_BLOCK_SIZE - PACKET_HEADER_SIZE, 0) == h.CRC;
  return result;
}
