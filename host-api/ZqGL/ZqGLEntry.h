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

// Draw-buffer selection that also works where the window has no back or
// auxiliary buffers: while a framebuffer object is bound for drawing,
// GL_BACK_LEFT and GL_BACK name colour attachment 0 and GL_AUX0 to GL_AUX2
// attachments 1 to 3; on the window's own framebuffer the back buffers
// name the one it has, the auxiliary ones none. Other names pass unchanged.
ZQ_API GLenum ZqGLMapDrawBuffer(GLenum buffer);
ZQ_API void ZqGLDrawBuffers(GLsizei count, const GLenum* buffers);
ZQ_API void ZqGLDrawBuffer(GLenum buffer);
