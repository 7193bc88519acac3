// The baseline the draw benchmarks measure against: the same records in one
// vertex buffer, drawn whole in one call. Made, drawn and freed while a GL
// context is current.
#pragma once

#include <cstddef>
#include <vector>

#include "ZqGL/ZqGLEntry.h"
#include "stores/pclCustomPoints.h"

class TSingleBufferDraw {
 public:
  explicit TSingleBufferDraw(const std::vector<pclPointDataType>& aRecords)
      : p_Count(static_cast<GLsizei>(aRecords.size())) {
    glGenBuffers(1, &p_Buffer);
    glBindBuffer(GL_ARRAY_BUFFER, p_Buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(aRecords.size() * sizeof(pclPointDataType)),
                 aRecords.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  ~TSingleBufferDraw() { glDeleteBuffers(1, &p_Buffer); }
  TSingleBufferDraw(const TSingleBufferDraw&) = delete;
  TSingleBufferDraw& operator=(const TSingleBufferDraw&) = delete;

  // Every record as a point of its colour, in the current matrices.
  void Draw() const {
    glBindBuffer(GL_ARRAY_BUFFER, p_Buffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(pclPointDataType), nullptr);
    glColorPointer(3, GL_UNSIGNED_BYTE, sizeof(pclPointDataType),
                   reinterpret_cast<const void*>(offsetof(pclPointDataType, Color)));
    glDrawArrays(GL_POINTS, 0, p_Count);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }

 private:
  GLuint p_Buffer = 0;
  GLsizei p_Count;
};
