/*
 * Turns GL error flags into exceptions and fits draw-buffer names to the framebuffer bound for
 * drawing. Both draw-buffer setters send each name through the mapping function, which asks GL for
 * the current binding on every call, so the target framebuffer must be bound first. Nothing is
 * cached between calls; the state lives in the current GL context.
 */
#include "ZqGL/ZqGLEntry.h"

#include <GL/osmesa.h>

#include <vector>

std::string ZqGLErrorName(GLenum error) {
  switch (error) {
    case GL_NO_ERROR: return "GL_NO_ERROR";
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default: return "GL error " + std::to_string(error);
  }
}

void ZqGLCheckError(const char* where) {
  GLenum first = glGetError();
  // Only this first flag is reported. The limit of 16 reads below keeps the loop finite even if
  // glGetError goes on returning an error.
  if (first == GL_NO_ERROR) return;
  // Drain the remaining flags so the next check starts clean.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  throw EZqError(std::string(where) + ": " + ZqGLErrorName(first));
}

bool ZqGLHasContext() { return OSMesaGetCurrentContext() != nullptr; }

GLenum ZqGLMapDrawBuffer(GLenum buffer) {
  GLint framebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  // Binding 0 is the window's own framebuffer; colour attachments exist only on framebuffer
  // objects.
  if (framebuffer != 0) {
    switch (buffer) {
      case GL_BACK_LEFT: case GL_BACK: return GL_COLOR_ATTACHMENT0;
      case GL_AUX0: return GL_COLOR_ATTACHMENT1;
      case GL_AUX1: return GL_COLOR_ATTACHMENT2;
      case GL_AUX2: return GL_COLOR_ATTACHMENT3;
      default: return buffer;
    }
  }
  GLboolean doubleBuffered = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
  switch (buffer) {
    case GL_BACK_LEFT: return doubleBuffered ? GL_BACK_LEFT : GL_FRONT_LEFT;
    case GL_BACK: return doubleBuffered ? GL_BACK : GL_FRONT;
    case GL_AUX0: case GL_AUX1: case GL_AUX2: case GL_AUX3: return GL_NONE;
    default: return buffer;
  }
}

void ZqGLDrawBuffers(GLsizei count, const GLenum* buffers) {
  std::vector<GLenum> mapped;
  // A null list counts as empty whatever count says, so it ends up as a single GL_NONE.
  for (GLsizei i = 0; buffers && i < count; ++i) mapped.push_back(ZqGLMapDrawBuffer(buffers[i]));
  // No list selects no buffer at all.
  if (mapped.empty()) mapped.push_back(GL_NONE);
  glDrawBuffers(static_cast<GLsizei>(mapped.size()), mapped.data());
}

void ZqGLDrawBuffer(GLenum buffer) { glDrawBuffer(ZqGLMapDrawBuffer(buffer)); }
