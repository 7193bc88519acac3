/*
 * Turns a stored outline into triangles by handing it to GLU's tessellator as one contour of one
 * polygon. GLU answers through static callbacks, which get the tessellator object as their data
 * pointer and write straight into its lists: corners gather in p_Pending until three make a
 * triangle, and crossing points go to p_Created. A run first drops the results of the previous one
 * but keeps the outline, so it can be repeated or extended with more points.
 */
#include "ZqGL/ZqGLTesselator.h"

#include <cmath>
#include <string>

#include "ZqGL/ZqGLEntry.h"

struct ZqGLTessCallbacks {
  static void GLAPIENTRY Begin(GLenum, void*) {}
  // Asking for edge flags makes GLU deliver separate triangles only.
  static void GLAPIENTRY EdgeFlag(GLboolean, void*) {}
  static void GLAPIENTRY Vertex(void* vertex, void* data) {
    auto* self = static_cast<ZqGLTesselatorClass*>(data);
    self->p_Pending.push_back(static_cast<const ZqGLTessVertex*>(vertex));
    if (self->p_Pending.size() == 3) {
      ZqGLTessTriangle t;
      // Copied by value, so finished triangles do not depend on the outline or on p_Created
      // afterwards.
      for (int i = 0; i < 3; ++i) t.P[i] = *self->p_Pending[i];
      self->p_Triangles.push_back(t);
      self->p_Pending.clear();
    }
  }
  static void GLAPIENTRY End(void*) {}
  static void GLAPIENTRY Combine(GLdouble coords[3], void* neighbours[4], GLfloat weights[4], void** out,
                                 void* data) {
    auto* self = static_cast<ZqGLTesselatorClass*>(data);
    ZqGLTessVertex v{coords[0], coords[1], coords[2], 0};
    // GLU may leave some neighbours null. W is blended by GLU's weights: two edges crossing at
    // their midpoints, with W 0, 0 and 4, 4 at their ends, weigh 0.25 each and give W = 2.
    for (int i = 0; i < 4; ++i)
      if (neighbours[i]) v.W += weights[i] * static_cast<const ZqGLTessVertex*>(neighbours[i])->W;
    self->p_Created.push_back(v);
    *out = &self->p_Created.back();
  }
  static void GLAPIENTRY Error(GLenum, void* data) { static_cast<ZqGLTesselatorClass*>(data)->p_Failed = true; }
};

void ZqGLTesselatorClass::AddVertex(const ZqGLTessVertex& vertex) { p_Outline.push_back(vertex); }

void ZqGLTesselatorClass::Clear() {
  p_Outline.clear();
  p_Triangles.clear();
  p_Created.clear();
  p_Pending.clear();
}

bool ZqGLTesselatorClass::Tesselate() {
  p_Triangles.clear();
  p_Created.clear();
  p_Pending.clear();
  p_Failed = false;
  if (p_Outline.size() < 3) return false;
  // GLU's sweep crashes on coordinates that are no numbers or out of its
  // range; such an outline fails like any other it cannot tessellate.
  for (const ZqGLTessVertex& v : p_Outline)
    for (double c : {v.X, v.Y, v.Z})
      if (!(std::abs(c) <= GLU_TESS_MAX_COORD)) {
        // The negated comparison catches NaN too, since comparing NaN with <= is false.
        p_Failed = true;
        return false;
      }

  GLUtesselator* tess = gluNewTess();
  if (!tess) return false;
  using Fn = _GLUfuncptr;
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Fn>(&ZqGLTessCallbacks::Begin));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Fn>(&ZqGLTessCallbacks::EdgeFlag));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Fn>(&ZqGLTessCallbacks::Vertex));
  gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Fn>(&ZqGLTessCallbacks::End));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Fn>(&ZqGLTessCallbacks::Combine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Fn>(&ZqGLTessCallbacks::Error));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);

  // GLU wants writable coordinates that live through the whole pass.
  std::vector<GLdouble> coords;
  coords.reserve(p_Outline.size() * 3);
  for (const ZqGLTessVertex& v : p_Outline) coords.insert(coords.end(), {v.X, v.Y, v.Z});

  gluTessBeginPolygon(tess, this);
  gluTessBeginContour(tess);
  // GLU holds both pointers until the polygon ends, so neither vector may grow from here on. The
  // second pointer is what comes back in Vertex and Combine.
  for (size_t i = 0; i < p_Outline.size(); ++i)
    gluTessVertex(tess, &coords[i * 3], &p_Outline[i]);
  gluTessEndContour(tess);
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);

  // An error can arrive after some triangles have, so a partial result is dropped.
  if (p_Failed) p_Triangles.clear();
  p_Pending.clear();
  return !p_Failed;
}

const ZqGLTessTriangle& ZqGLTesselatorClass::GetTesselateTriangle(int index) const {
  if (index < 0 || index >= GetTesselateTriangleCount())
    throw EZqError("Tessellated triangle " + std::to_string(index) + " out of range (" +
                   std::to_string(GetTesselateTriangleCount()) + " triangles)");
  return p_Triangles[static_cast<size_t>(index)];
}
