/*
 * Runs the link: StartConnect copies the endpoints from the settings and opens the sockets,
 * StartSend lets the timer thread run one cycle per period, and incoming datagrams go from the
 * connection to the parser. A cycle has the owner refresh the record, stamps the count, sends,
 * then logs.
 */
#include "keltdsUDPManager.h"

#include <exception>

#include "keltdsRegistrySettings.h"

TkeltdsUDPManager::TkeltdsUDPManager(IkeltdsTimerClock& aClock)
    : p_connection(Create<TUdpConnection>()),
      p_server(Create<TkeltdsUDPServer>()),
      p_client(Create<TkeltdsUDPClient>()),
      p_settings(keltdsRegistrySettingsClass::GetRegistry<TkeltdsUDPSettingData>()),
      p_timer(Create<keltdsThreadTimerClass>(aClock)) {
  p_server->SetOnGetDataLogingProc([this] { OnGetDataLoging(); });
  p_timer->SetInterval(0);
  p_timer->SetOnTimerEvent([this] { OnTimerCallback(); });
  p_connection->OnReadFinish = [this](TObject* aSender) { p_server->OnGetData(aSender); };
}

TkeltdsUDPManager::~TkeltdsUDPManager() {
  StopConnect();
  p_Count = 0;
  // The timer goes before the client and the connection, which its cycle uses.
  p_timer.reset();  // ends and joins the timer thread
  p_client.reset();
  p_server.reset();
  p_connection.reset();
}

void TkeltdsUDPManager::StartConnect() {
  if (p_connection->initialized()) return;
  p_connection->SetRemoteHost(p_settings->SendIP());
  p_connection->SetRemotePort(p_settings->SendPort());
  p_connection->SetLocalHost(p_settings->RecvIP());
  p_connection->SetLocalPort(p_settings->RecvPort());
  p_connection->Init();
}

void TkeltdsUDPManager::StopConnect() {
  StopSend();
  p_connection->DeInit();
}

void TkeltdsUDPManager::StartSend() {
  if (!p_connection->initialized()) return;
  p_Count = 0;
  p_SendErrorReported = false;
  p_timer->SetInterval(SendInterval);
  // Set last: a timer pass that comes earlier returns at once, so the first cycle finds the count
  // and the error flag already reset.
  p_Sending = true;
}

void TkeltdsUDPManager::StopSend() {
  // Cleared before the wait below, so a pass blocked on p_CycleCS sees it in its second check and
  // sends nothing.
  p_Sending = false;
  p_timer->SetInterval(0);
  // A callback inside a cycle may call this on the timer thread, which already holds p_CycleCS and
  // would wait for itself.
  if (!p_timer->IsTimerThread()) {
    std::lock_guard waitForCycle(p_CycleCS);  // a cycle under way ends first
  }
  p_Count = 0;
}

std::string TkeltdsUDPManager::GetFirstSendError() const {
  std::lock_guard lock(p_SendErrorCS);
  return p_FirstSendError;
}

void TkeltdsUDPManager::OnTimerCallback() {
  if (!p_connection->initialized() || !p_Sending) return;
  std::lock_guard cycle(p_CycleCS);
  if (!p_Sending) return;  // stopped while this pass began
  // A failed cycle must not end the timer thread: the next period tries again.
  try {
    SendCycle();
  } catch (const std::exception& e) {
    NoteSendError(e.what());
  } catch (...) {
    NoteSendError("unknown error");
  }
}

void TkeltdsUDPManager::SendCycle() {
  if (FOnDataRefreshProc) FOnDataRefreshProc();
  const uint32_t count = ++p_Count;
  p_client->UDPSendCountData(count);
  p_client->UDPSend(*p_connection);
  // Skipped with the logging call when the send throws: a failed cycle uses up its count but adds
  // no log line.
  p_UDPSendData = p_client->SendDataLog();
  if (FOnSendDataLogingProc) FOnSendDataLogingProc();
}

void TkeltdsUDPManager::NoteSendError(const std::string& aMessage) {
  ++p_SendErrorCount;
  {
    std::lock_guard lock(p_SendErrorCS);
    if (p_FirstSendError.empty()) p_FirstSendError = aMessage;
  }
  // exchange returns the old flag, so only the first failure after StartSend gets through.
  if (!p_SendErrorReported.exchange(true) && FOnSendErrorProc) FOnSendErrorProc(aMessage);
}

void TkeltdsUDPManager::OnGetDataLoging() {
  if (FOnGetDataLogingProc) FOnGetDataLogingProc();
}
