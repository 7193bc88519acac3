// The link to the steering and brake unit: opens and closes the socket
// pair from the UDP settings, parses what the unit sends, and while
// sending sends it one 100-byte datagram every 8 ms from the timer thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "keltdsThreadTimer.h"
#include "keltdsUDPClient.h"
#include "keltdsUDPConnection.h"
#include "keltdsUDPServer.h"
#include "keltdsUDPSettingData.h"

using TkeltdsOnSendDataLogingProc = std::function<void()>;
using TkeltdsOnDataRefreshProc = std::function<void()>;
// A send cycle failed (timer thread); the message is the error's.
using TkeltdsOnSendErrorProc = std::function<void(const std::string& aMessage)>;

class TkeltdsUDPManager : public TObject {
 public:
  static constexpr double SendInterval = 8;  // ms

  explicit TkeltdsUDPManager(IkeltdsTimerClock& aClock = keltdsSteadyClock());
  ~TkeltdsUDPManager() override;

  // Opens the link at the endpoints of the UDP settings; nothing when it is
  // open already. A socket error propagates and leaves the link closed.
  void StartConnect();
  // StopSend, then closes the link.
  void StopConnect();
  // Only while open: the count starts again, the first datagram leaves one
  // period later.
  void StartSend();
  // No datagram leaves after it returns: a send cycle under way (with its
  // refresh and logging callbacks) is waited for, so call it holding none
  // of the locks those callbacks take.
  void StopSend();

  bool IsConnected() const { return p_connection->initialized(); }
  bool IsSending() const { return p_Sending; }
  // The receive socket's port while open.
  uint16_t GetListeningPort() const { return p_connection->ListeningPort(); }

  IUDPServer* GetUDPServer() { return p_server.get(); }
  IUDPClient* GetUDPClient() { return p_client.get(); }
  // The record last sent, with its count (timer thread only).
  const TUDPSendDataType& SendData() const { return p_UDPSendData; }

  // Send cycles that failed since construction, and the first failure's
  // message.
  uint32_t GetSendErrorCount() const { return p_SendErrorCount; }
  std::string GetFirstSendError() const;

  void SetOnGetDataLogingProc(TkeltdsOnGetDataLogingProc aProc) { FOnGetDataLogingProc = std::move(aProc); }
  void SetOnSendDataLogingProc(TkeltdsOnSendDataLogingProc aProc) { FOnSendDataLogingProc = std::move(aProc); }
  void SetOnDataRefreshProc(TkeltdsOnDataRefreshProc aProc) { FOnDataRefreshProc = std::move(aProc); }
  // Told once per StartSend, at the first failed cycle; later failures are
  // only counted, and the next period sends again.
  void SetOnSendErrorProc(TkeltdsOnSendErrorProc aProc) { FOnSendErrorProc = std::move(aProc); }

 private:
  // The timer's event: one send cycle.
  void OnTimerCallback();
  void OnGetDataLoging();
  void SendCycle();
  void NoteSendError(const std::string& aMessage);

  Owned<TUdpConnection> p_connection;
  Owned<TkeltdsUDPServer> p_server;
  Owned<TkeltdsUDPClient> p_client;
  TkeltdsUDPSettingData* p_settings;
  Owned<keltdsThreadTimerClass> p_timer;
  std::atomic<uint32_t> p_Count{0};
  TUDPSendDataType p_UDPSendData;
  // Cycles send only between StartSend and StopSend, so an open link that
  // is not sending stays quiet.
  std::atomic<bool> p_Sending{false};
  std::mutex p_CycleCS;  // held for the length of a send cycle
  std::atomic<uint32_t> p_SendErrorCount{0};
  std::atomic<bool> p_SendErrorReported{false};
  mutable std::mutex p_SendErrorCS;
  std::string p_FirstSendError;
  TkeltdsOnGetDataLogingProc FOnGetDataLogingProc;
  TkeltdsOnSendDataLogingProc FOnSendDataLogingProc;
  TkeltdsOnDataRefreshProc FOnDataRefreshProc;
  TkeltdsOnSendErrorProc FOnSendErrorProc;
};
