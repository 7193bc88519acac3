/*
 * Implements a sphere about the local origin: its default radius, its saving, its inside test and
 * a wire drawing. The base class moves scene points and the GL matrix into the local frame, so the
 * radius is the only value the shape needs.
 */
#include "regions/pclSphereRegion.h"

#include <cmath>

#include "project/WriteXMLObject.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"

namespace {
const bool registered = [] {
  pclDBObjectClass::RegisterClass<pclSphereRegionClass>();
  return true;
}();

}  // namespace

void pclSphereRegionClass::AfterConstruction() {
  pclCustomRegionClass::AfterConstruction();
  // Without this the radius would stay 0. A saved "R" attribute read later replaces it.
  FSaveData.R = 10;
}

void pclSphereRegionClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclCustomRegionClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("R", FloatToStr(FSaveData.R));
}

void pclSphereRegionClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "R")
    SetR(pclAttributeFloat(aName, aValue));
  else
    pclCustomRegionClass::RestoreAttribute(aName, aValue);
}

int32_t pclSphereRegionClass::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IZqPclSphereRegion>(this, aIID, aOut)) return S_OK;
  return pclCustomRegionClass::QueryInterface(aIID, aOut);
}

bool pclSphereRegionClass::DoIsInside(const TPoint3D& p, double t) {
  // The surface counts as inside: with R = 10 and tolerance 0.5, a distance of 10.5 still passes.
  return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - t <= FSaveData.R;
}

void pclSphereRegionClass::DoRenderOpenGL(pclRenderOptionClass*) {
  const double r = FSaveData.R;
  // Great circles in the x-y, y-z and z-x planes, each starting on its first
  // axis and turning towards the second, then a line along the first axis.
  for (int plane = 0; plane < 3; ++plane) {
    // The pairs (a, b) are (0, 1), (1, 2) and (2, 0).
    const int a = plane, b = (plane + 1) % 3;
    glBegin(GL_LINE_LOOP);
    // 24 steps of 15 degrees make the full turn, and the line loop joins the last point to the
    // first.
    for (int k = 0; k < 24; ++k) {
      double s = 0, c = 0, v[3] = {0, 0, 0};
      pclRoundedSinCos(k * 15, s, c);
      v[a] = r * c;
      v[b] = r * s;
      glVertex3dv(v);
    }
    glEnd();
    double from[3] = {0, 0, 0}, to[3] = {0, 0, 0};
    from[a] = r;
    to[a] = -r;
    glBegin(GL_LINES);
    glVertex3dv(from);
    glVertex3dv(to);
    glEnd();
  }
}
