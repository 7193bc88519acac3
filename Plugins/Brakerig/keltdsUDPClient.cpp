/*
 * Keeps the latest datagram bytes and the record for the log in step under one lock. Both writers
 * go through Rewrite, and readers get copies, so the lock is not held while sending.
 */
#include "keltdsUDPClient.h"

#include <span>

#include "keltdsUDPConnection.h"

template <class Write>
void TkeltdsUDPClient::Rewrite(Write aWrite) {
  // A UDPSend that arrives during the rewrite returns without sending.
  p_IsReadyToSend = false;
  {
    std::lock_guard lock(p_DataCS);
    // Later calls keep the existing bytes, so writing a count leaves the record's fields in place.
    p_SendData.resize(UDP_SEND_DATA_SIZE, 0);
    aWrite(std::span<uint8_t, UDP_SEND_DATA_SIZE>(p_SendData.data(), UDP_SEND_DATA_SIZE));
  }
  p_IsReadyToSend = true;
}

void TkeltdsUDPClient::UDPSendData(const TUDPSendDataType& aData) {
  Rewrite([&](std::span<uint8_t, UDP_SEND_DATA_SIZE> aBuffer) {
    PutUDPSendData(aBuffer, aData);
    p_UDPSendDataLog = aData;
  });
}

void TkeltdsUDPClient::UDPSendCountData(uint32_t aCount) {
  Rewrite([&](std::span<uint8_t, UDP_SEND_DATA_SIZE> aBuffer) {
    PutUDPSendCount(aBuffer, aCount);
    p_UDPSendDataLog.sendCount = aCount;
  });
}

void TkeltdsUDPClient::UDPSend(TUdpConnection& aSender) {
  if (!p_IsReadyToSend) return;
  aSender.SetInputAndSend(GetSendData());
}

std::vector<uint8_t> TkeltdsUDPClient::GetSendData() {
  std::lock_guard lock(p_DataCS);
  return p_SendData;
}

TUDPSendDataType TkeltdsUDPClient::SendDataLog() {
  std::lock_guard lock(p_DataCS);
  return p_UDPSendDataLog;
}
