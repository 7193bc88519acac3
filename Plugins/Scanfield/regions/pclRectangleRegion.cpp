/*
 * Implements the rectangle region's saving, inside test and drawing on top of
 * pclCustomRegionClass. Only the local x and z extents are kept, so both the test and the drawing
 * work from half extents about the local origin. The base class brings a scene point into local
 * coordinates before DoIsInside and sets the matrix before DoRenderOpenGL.
 */
#include "regions/pclRectangleRegion.h"

#include <algorithm>
#include <cmath>

#include "project/WriteXMLObject.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqGL/ZqGLHelpers.h"
#include "core/pclRenderOption.h"

namespace {
const bool registered = [] {
  pclDBObjectClass::RegisterClass<pclRectangleRegionClass>();
  return true;
}();
}  // namespace

void pclRectangleRegionClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclCustomRegionClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("XSize", FloatToStr(FSaveData.XSize));
  aWriter.SetAttribute("YSixe", FloatToStr(FSaveData.ZSize));  // the z extent, under this name
}

void pclRectangleRegionClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "XSize")
    SetXSize(pclAttributeFloat(aName, aValue));
  else if (aName == "YSixe")
    SetZSize(pclAttributeFloat(aName, aValue));
  else
    pclCustomRegionClass::RestoreAttribute(aName, aValue);
}

int32_t pclRectangleRegionClass::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IZqPclRectangleRegion>(this, aIID, aOut)) return S_OK;
  return pclCustomRegionClass::QueryInterface(aIID, aOut);
}

bool pclRectangleRegionClass::DoIsInside(const TPoint3D& p, double t) {
  // Height plays no part. The comparison is strict: with XSize 10 and tolerance 0, x = 4.9 passes
  // and x = 5 does not; with tolerance 0.5, x = 5.4 passes.
  return std::fabs(p.x) - FSaveData.XSize / 2 < t && std::fabs(p.z) - FSaveData.ZSize / 2 < t;
}

void pclRectangleRegionClass::DoRenderOpenGL(pclRenderOptionClass* aOption) {
  glColor3f(0, 1, 1);
  // The prism reaches from the top to the bottom of what is drawn.
  const TDoubleVolume v = aOption->Volume();
  const TPoint3D upper{std::max(v.x1, v.x2), std::max(v.y1, v.y2), std::max(v.z1, v.z2)};
  const TPoint3D lower{std::min(v.x1, v.x2), std::min(v.y1, v.y2), std::min(v.z1, v.z2)};
  // Only the local heights of the two scene corners are used, c for the upper end and d for the
  // lower.
  const double c = UnTransform(upper).y, d = UnTransform(lower).y;
  const double h = FSaveData.XSize / 2, k = FSaveData.ZSize / 2;
  const double corners[4][2] = {{-h, -k}, {h, -k}, {h, k}, {-h, k}};

  for (double y : {c, d}) {
    glBegin(GL_LINE_LOOP);
    for (const auto& q : corners) glVertex3d(q[0], y, q[1]);
    glEnd();
  }
  glBegin(GL_LINES);
  for (const auto& q : corners) {
    glVertex3d(q[0], c, q[1]);
    glVertex3d(q[0], d, q[1]);
  }
  glEnd();

  glEnable(GL_POLYGON_STIPPLE);
  glPolygonStipple(ZqStippleMask[4].data());  // byte offset 512
  glBegin(GL_QUAD_STRIP);
  // Five steps for four corners: i = 4 wraps to corner 0, which closes the fourth wall.
  for (int i = 0; i <= 4; ++i) {
    const auto& q = corners[i % 4];
    glVertex3d(q[0], c, q[1]);
    glVertex3d(q[0], d, q[1]);
  }
  glEnd();
  glDisable(GL_POLYGON_STIPPLE);
}
