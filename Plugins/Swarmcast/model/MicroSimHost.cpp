#include "model/MicroSimHost.h"

#include "ZqPluginCore/ZqServices.h"

void HostLogMessage(int aKind, int aLevel, const std::string& aText) {
  if (auto* log = Supports<IZqApplicationLog>(ApplicationServices))
    log->LogMessage(aKind, aLevel, aText);
}
