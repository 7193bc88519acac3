// New GUIDs, as the platform's CreateGUID makes them.
#pragma once

#include "ZqPluginCore/ZqBase.h"

// A random (version 4) GUID.
ZQ_API TGUID CreateGUID();
