/*
 * Defines the global service pointers and host callbacks, all null at start, and the plug-in
 * class's answer to interface queries.
 */
#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqServices.h"

IZqUnknown* ApplicationServices = nullptr;
IZqApplicationServices* theApplicationServices = nullptr;
TZqHandlerFailure ZqHandlerFailed = nullptr;
TZqEventRaised ZqEventRaised = nullptr;

int32_t TZqPluginClass::QueryInterface(const TGUID& iid, void** out) {
  // An id not answered here clears *out before E_NOINTERFACE, so out must point to writable
  // storage.
  if (AnswerInterface<IZqUnknown>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

#include "ZqPluginCore/ZqHelmdeck.h"
#include "ZqPluginCore/ZqSound.h"
#include "ZqPluginCore/ZqSwarmcast.h"

IZqHelmdeck* theHelmdeck = nullptr;
IZqSwarmcast* theMicroSimulationPlugin = nullptr;
IZqSoundServices* theSoundServices = nullptr;
