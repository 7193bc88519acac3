// The OpenGL and extension entry points, and the GLU, as the host's GL
// library offers them. Everything that draws includes this header rather
// than the GL headers, so the extension prototypes are always declared.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <string>

#include "ZqPluginCore/ZqBase.h"

// The name of a GL error code ("GL_INVALID_OPERATION", ...).
ZQ_API std::string ZqGLErrorName(GLenum error);

// Raises EZqError naming where when GL has recorded an error; clears all
// recorded errors in any case.
ZQ_API void ZqGLCheckError(const char* where);

// True when a GL context is current in this thread.
ZQ_API bool ZqGLHasContext();
