/*
 * Reads and writes the link's settings as named registry values. The names in the two methods must
 * stay paired, or a saved setting is not found again at the next load.
 */
#include "keltdsUDPSettingData.h"

void TkeltdsUDPSettingData::LoadFromRegistry() {
  p_SendIP = LoadString("SendIP", DefaultSendIP);
  p_SendPort = LoadInteger("SendPort", DefaultSendPort);
  p_RecvIP = LoadString("RecvIP", DefaultRecvIP);
  p_RecvPort = LoadInteger("RecvPort", DefaultRecvPort);
  // The four switches fall back to false, so nothing connects or logs by itself until it is
  // configured.
  p_UDPConnectEnable = LoadBoolean("ConnectEnable", false);
  p_UDPConnectOnlyOnDriving = LoadBoolean("ConnectOnlyOnDriving", false);
  p_UDPLogEnable = LoadBoolean("LogEnable", false);
  p_UDPLogOnlyOnDriving = LoadBoolean("LogOnlyOnDriving", false);
}

void TkeltdsUDPSettingData::SaveToRegistry() {
  SaveString("SendIP", p_SendIP);
  SaveInteger("SendPort", p_SendPort);
  SaveString("RecvIP", p_RecvIP);
  SaveInteger("RecvPort", p_RecvPort);
  SaveBoolean("ConnectEnable", p_UDPConnectEnable);
  SaveBoolean("ConnectOnlyOnDriving", p_UDPConnectOnlyOnDriving);
  SaveBoolean("LogEnable", p_UDPLogEnable);
  SaveBoolean("LogOnlyOnDriving", p_UDPLogOnlyOnDriving);
}
