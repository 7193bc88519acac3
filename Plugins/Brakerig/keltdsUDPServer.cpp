/*
 * Takes each datagram from the connection on the listener thread, checks its sender and form, and
 * keeps the parsed record under a lock for readers on other threads.
 */
#include "keltdsUDPServer.h"

#include "keltdsUDPConnection.h"

int32_t TkeltdsUDPServer::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IUDPServer>(this, aIID, aOut)) return S_OK;
  return TInterfacedObject::QueryInterface(aIID, aOut);
}

void TkeltdsUDPServer::SetOnAfterGetData(TNotifyEvent aEvent) { FOnAfterGetData = std::move(aEvent); }

TNotifyEvent TkeltdsUDPServer::GetOnAfterGetData() { return FOnAfterGetData; }

TUDPGetDataType TkeltdsUDPServer::GetCurrentData() {
  std::lock_guard lock(p_DataCS);
  return p_CurrentData;
}

void TkeltdsUDPServer::OnGetData(TObject* aSender) {
  auto* connection = dynamic_cast<TUdpConnection*>(aSender);
  if (!connection) return;
  TUdpReceived received = connection->GetReceived();
  TUDPGetDataType data;
  if (!connection->IsFromRemoteHost(received.peerIP)) return;
  if (!ParseUDPGetData(received.bytes, data)) return;
  {
    std::lock_guard lock(p_DataCS);
    p_CurrentData = data;
  }
  // Both callbacks run after the lock is released, since a handler may call GetCurrentData, which
  // takes it again.
  if (FOnAfterGetData) FOnAfterGetData(nullptr);
  if (FOnGetDataLogingProc) FOnGetDataLogingProc();
}
