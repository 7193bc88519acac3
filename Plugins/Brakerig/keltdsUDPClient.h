// The send buffer: the 100-byte datagram as last written, and the record
// it was written from (what the send log records).
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "Utils/keltdsUtils.h"
#include "keltdsInterfacedObject.h"

class TUdpConnection;

// Has no interface id: it is only handed out by the manager.
struct IUDPClient : virtual IZqUnknown {
  virtual void UDPSendData(const TUDPSendDataType& aData) = 0;
  // A copy of the buffer; empty before the first record was written.
  virtual std::vector<uint8_t> GetSendData() = 0;
};

class TkeltdsUDPClient : public TInterfacedObject, public IUDPClient {
 public:
  // Writes the record's fields into the buffer (not the count).
  void UDPSendData(const TUDPSendDataType& aData) override;
  // Writes the count at its offset, and into the record kept for the log.
  void UDPSendCountData(uint32_t aCount);
  // Sends the buffer through the connection once it has been written.
  void UDPSend(TUdpConnection& aSender);
  std::vector<uint8_t> GetSendData() override;

  std::vector<uint8_t> SendData() { return GetSendData(); }
  TUDPSendDataType SendDataLog();

 private:
  // Gives the buffer its 100 bytes (a new one all zero) and calls aWrite
  // on it, with the buffer marked not ready meanwhile.
  template <class Write>
  void Rewrite(Write aWrite);

  std::vector<uint8_t> p_SendData;
  std::mutex p_DataCS;
  std::atomic<bool> p_IsReadyToSend{false};
  TUDPSendDataType p_UDPSendDataLog;
};
