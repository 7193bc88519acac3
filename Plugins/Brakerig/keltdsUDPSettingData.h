// Settings of the link to the steering and brake unit: where datagrams go
// (SendIP, SendPort), where they are received (RecvIP, RecvPort), and when
// the link and its logs run.
#pragma once

#include "keltdsCustomRegistry.h"

// The setters change memory only; SaveToRegistry stores the values. An open link keeps its old
// endpoints, because the link manager reads them in StartConnect and only while the link is
// closed.
class TkeltdsUDPSettingData : public TkeltdsCustomRegistry {
 public:
  // Loopback on both sides, with different ports for the two directions, so an unconfigured link
  // stays on this computer.
  static constexpr const char* DefaultSendIP = "127.0.0.1";
  static constexpr int32_t DefaultSendPort = 40000;
  static constexpr const char* DefaultRecvIP = "127.0.0.1";
  static constexpr int32_t DefaultRecvPort = 40001;

  using TkeltdsCustomRegistry::TkeltdsCustomRegistry;

  std::string GetRepositoryName() const override { return "keltdsUDPSettings"; }
  void LoadFromRegistry() override;
  void SaveToRegistry() override;

  const std::string& SendIP() const { return p_SendIP; }
  void SetSendIP(const std::string& aValue) { p_SendIP = aValue; }
  int32_t SendPort() const { return p_SendPort; }
  // Any number is accepted here. The range is checked when the link opens: 70000 is stored, then
  // refused by TUdpConnection::Init.
  void SetSendPort(int32_t aValue) { p_SendPort = aValue; }
  const std::string& RecvIP() const { return p_RecvIP; }
  void SetRecvIP(const std::string& aValue) { p_RecvIP = aValue; }
  int32_t RecvPort() const { return p_RecvPort; }
  void SetRecvPort(int32_t aValue) { p_RecvPort = aValue; }
  bool ConnectEnable() const { return p_UDPConnectEnable; }
  void SetConnectEnable(bool aValue) { p_UDPConnectEnable = aValue; }
  // When set, the controller opens the link at the start of driving and closes it at the stop.
  bool ConnectOnlyOnDriving() const { return p_UDPConnectOnlyOnDriving; }
  void SetConnectOnlyOnDriving(bool aValue) { p_UDPConnectOnlyOnDriving = aValue; }
  bool LogEnable() const { return p_UDPLogEnable; }
  void SetLogEnable(bool aValue) { p_UDPLogEnable = aValue; }
  bool LogOnlyOnDriving() const { return p_UDPLogOnlyOnDriving; }
  void SetLogOnlyOnDriving(bool aValue) { p_UDPLogOnlyOnDriving = aValue; }

 private:
  // The same defaults that LoadFromRegistry passes, so an object not yet loaded behaves like one
  // with no stored values.
  std::string p_SendIP = DefaultSendIP;
  int32_t p_SendPort = DefaultSendPort;
  std::string p_RecvIP = DefaultRecvIP;
  int32_t p_RecvPort = DefaultRecvPort;
  bool p_UDPConnectEnable = false;
  bool p_UDPConnectOnlyOnDriving = false;
  bool p_UDPLogEnable = false;
  bool p_UDPLogOnlyOnDriving = false;
};
