// Marker interfaces by which the host recognises shell plug-ins' objects.
#pragma once

#include "ZqPluginCore/ZqBase.h"

struct ZQ_API IZqTilehaul : virtual IZqUnknown {
  static constexpr TGUID IID = TGUID::Parse("{6ACB6E32-FC11-4A0D-B37D-EFAE88C143F3}");
};
