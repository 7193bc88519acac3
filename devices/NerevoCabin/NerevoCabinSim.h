// A simulated cabin computer of the Nerevo 3-DOF platform, on its own asio
// thread. It checks every datagram it gets (48 bytes, PacketSize 48, mask
// 0xEFEF, number 0, checksum) and counts the bad ones; it answers each good
// one with its state (42 bytes, mask 0xFEFE) and, once it knows its peer,
// sends the state every 10 ms, always to the sender's address on its own
// port. The platform follows the commands 5 -> 1, 2 -> 4, 4 -> 3; the cabin
// reports state 4 (power down), and 3 while DIGIT bit 3 is set.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TCabinSimInputs {
  float steerAngle = 0;
  uint32_t accel = 0, brake = 0;
  uint8_t gear = 0;
  uint16_t digital = 0;
  uint8_t buttons = 0;
  int32_t emergency = 0;
};

struct TCabinSimFaults {
  bool silent = false;          // answers nothing
  bool badChecksum = false;     // its state goes out with a wrong checksum
  bool ignoreCommands = false;  // the platform never changes state
};

class TNerevoCabinSim {
 public:
  // Binds ip:port (port 0: a free one); raises std::system_error when the
  // address cannot be bound.
  explicit TNerevoCabinSim(const std::string& ip = "127.0.0.2", uint16_t port = 0);
  ~TNerevoCabinSim();
  TNerevoCabinSim(const TNerevoCabinSim&) = delete;
  TNerevoCabinSim& operator=(const TNerevoCabinSim&) = delete;

  uint16_t GetPort() const;
  const std::string& GetIP() const;

  void SetInputs(const TCabinSimInputs& inputs);
  void SetFaults(const TCabinSimFaults& faults);
  void SetPlatformStatus(int32_t status);

  int32_t GetPlatformStatus() const;
  uint8_t GetConnectionStatus() const;
  // Datagrams that came, good and bad.
  int GetReceivedCount() const;
  int GetBadCount() const;
  // The good datagrams as they came (the last 4096).
  std::vector<std::array<uint8_t, 48>> GetReceived() const;
  // The commands of the good datagrams in order, repeats folded.
  std::vector<uint8_t> GetCommands() const;

  // Waits (at most timeoutMs) until that many datagrams came in all.
  bool WaitForReceived(int count, int timeoutMs) const;
  // States sent so far (answers and the 10 ms ones); whether it knows a peer.
  int GetSentCount() const;
  bool HasPeer() const;
  // Waits (at most timeoutMs) until that many states went out in all.
  bool WaitForSent(int count, int timeoutMs) const;

  // Its state as it would send it now.
  std::vector<uint8_t> StateDatagram() const;
  // Sends raw bytes to the peer's address on its port (the last sender).
  void SendRaw(const std::vector<uint8_t>& bytes);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> p_impl;
};
