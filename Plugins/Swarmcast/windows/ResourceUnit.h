// The timeline's pictures, kept as "RGBA" resources of the module.
#pragma once

#include <string>

#include "Graphics32/GR32.h"
#include "ZqPluginControls/ZqResources.h"

// A new blending bitmap from the named resource (case ignored): width and
// height (32 bits each, little-endian), then width × height pixels, each
// alpha, red, green, blue. A missing resource, or one too short for its
// size, raises EZqError.
Owned<TBitmap32> CreateBitmapFromRGBAResource(const ZqResourceModule& aModule, const std::string& aName);
