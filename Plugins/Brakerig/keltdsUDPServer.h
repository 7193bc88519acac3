// The parser of the unit's datagrams: keeps the last one accepted.
#pragma once

#include <functional>
#include <mutex>

#include "Utils/keltdsUtils.h"
#include "Vcl/Classes.h"
#include "keltdsInterfacedObject.h"

using TkeltdsOnGetDataLogingProc = std::function<void()>;

struct IUDPServer : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{596FB085-953B-4828-9D93-9D845AB54944}");
  virtual void SetOnAfterGetData(TNotifyEvent aEvent) = 0;
  // The last datagram accepted; all zero before the first.
  virtual TUDPGetDataType GetCurrentData() = 0;
  virtual TNotifyEvent GetOnAfterGetData() = 0;
};

class TkeltdsUDPServer : public TInterfacedObject, public IUDPServer {
 public:
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;

  void SetOnAfterGetData(TNotifyEvent aEvent) override;
  TUDPGetDataType GetCurrentData() override;
  TNotifyEvent GetOnAfterGetData() override;
  void SetOnGetDataLogingProc(TkeltdsOnGetDataLogingProc aProc) { FOnGetDataLogingProc = std::move(aProc); }

  // The connection's read event (listener thread): accepts a datagram of
  // exactly 108 bytes from the unit's address; drops any other silently.
  void OnGetData(TObject* aSender);

 private:
  std::mutex p_DataCS;
  TUDPGetDataType p_CurrentData;
  TNotifyEvent FOnAfterGetData;
  TkeltdsOnGetDataLogingProc FOnGetDataLogingProc;
};
