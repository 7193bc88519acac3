// The events that report a load of point files to the caller's callback:
// one per loaded cloud and, at the end, one information message with the
// readers' messages. Other plug-ins read them as IZqPclEvent; the events
// count no references and live for the one callback call.
#pragma once

#include <functional>
#include <string>

#include "ZqPluginCore/ZqPointsCloud.h"

class pclPointCloudProxyClass;

class pclEventClass : public TObject, public virtual IZqPclEvent {
 public:
  explicit pclEventClass(pclEventType aEvent) : p_TypeOfEvent(aEvent) {}

  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  pclEventType GetTypeOfEvent() override { return p_TypeOfEvent; }

 private:
  pclEventType p_TypeOfEvent;
};

class pclLoadPointCloudEventClass : public pclEventClass, public virtual IZqPclLoadPointCloudEvent {
 public:
  // Completeness is that of the cloud's load as it stands now.
  pclLoadPointCloudEventClass(const std::string& aFilename, pclPointCloudProxyClass* aNode);

  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;

  std::string GetFilename() override { return p_Filename; }
  IZqPointsCloudNode* GetNode() override;
  const std::string& Filename() const { return p_Filename; }
  pclPointCloudProxyClass* Node() const { return p_Node; }
  // False when the cloud holds less than its file gave (its reader stopped
  // early or points were dropped): the reason is among its messages.
  bool Complete() const { return p_Complete; }

 private:
  std::string p_Filename;
  pclPointCloudProxyClass* p_Node;  // not owned
  bool p_Complete;
};

class pclInfoMessageEventClass : public pclEventClass {
 public:
  explicit pclInfoMessageEventClass(const std::string& aMsg)
      : pclEventClass(pclEventType::_etInfoMessage), p_MessageStr(aMsg) {}

  const std::string& MessageStr() const { return p_MessageStr; }

 private:
  std::string p_MessageStr;
};

// The plug-in's own callback for load events.
using pclLoadLoadPointCloudEventType = std::function<void(pclEventClass* aEvent)>;

// A plug-in callback handing each event on to another plug-in's callback as
// IZqPclEvent; an empty host callback gives an empty one.
pclLoadLoadPointCloudEventType pclForwardLoadEvents(pclInfLoadLoadPointCloudEventType aEventProc);
