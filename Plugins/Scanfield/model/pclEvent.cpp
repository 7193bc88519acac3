/*
 * Answers interface queries for the load events, the derived event's own interface before the
 * base's, and wraps a host callback so that the loader can call it.
 */
#include "model/pclEvent.h"

#include "model/pclPointCloudProxy.h"

int32_t pclEventClass::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IZqUnknown, IZqPclEvent>(this, aIID, aOut)) return S_OK;
  *aOut = nullptr;
  return E_NOINTERFACE;
}

// Completeness is read once, here; an event without a cloud counts as incomplete.
pclLoadPointCloudEventClass::pclLoadPointCloudEventClass(const std::string& aFilename,
                                                         pclPointCloudProxyClass* aNode)
    : pclEventClass(pclEventType::_etLoadPointCloud),
      p_Filename(aFilename),
      p_Node(aNode),
      p_Complete(aNode && aNode->IsLoadComplete()) {}

int32_t pclLoadPointCloudEventClass::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IZqPclLoadPointCloudEvent>(this, aIID, aOut)) return S_OK;
  return pclEventClass::QueryInterface(aIID, aOut);
}

IZqPointsCloudNode* pclLoadPointCloudEventClass::GetNode() { return p_Node; }

pclLoadLoadPointCloudEventType pclForwardLoadEvents(pclInfLoadLoadPointCloudEventType aEventProc) {
  // Returning an empty function keeps a caller's test for a callback meaningful; a wrapper would
  // look set and throw when called.
  if (!aEventProc) return {};
  return [proc = std::move(aEventProc)](pclEventClass* aEvent) { proc(aEvent); };
}
