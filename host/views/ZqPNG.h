// PNG files of view pixels (RGBA, top row first).
#pragma once

#include <string>

#include "ZqPluginControls/ZqOpenGL.h"

// Raises EZqError naming the file when it cannot be written.
void ZqWritePNG(const std::string& path, const TZqGLPixels& pixels);
// Any PNG, converted to 8-bit RGBA; raises EZqError naming the file and
// what is wrong for a missing, truncated or corrupt file.
TZqGLPixels ZqReadPNG(const std::string& path);
