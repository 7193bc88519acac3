/*
 * Implements a cylinder centred on its local origin, with y as its axis: default sizes, saving and
 * restoring, the point test and the wire drawing. R is a radius but YSize the full height, so both
 * the test and the drawing halve YSize alone.
 */
#include "regions/pclCylinderRegion.h"

#include <cmath>

#include "ZqGL/ZqGLHelpers.h"
#include "project/WriteXMLObject.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"

namespace {
const bool registered = [] {
  pclDBObjectClass::RegisterClass<pclCylinderRegionClass>();
  return true;
}();
}  // namespace

void pclCylinderRegionClass::AfterConstruction() {
  pclCustomRegionClass::AfterConstruction();
  // Set after the base class has finished; the defaults give a cylinder as high as it is wide, 5
  // by 5.
  FSaveData.R = 2.5;
  FSaveData.YSize = 5;
}

void pclCylinderRegionClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclCustomRegionClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("R", FloatToStr(FSaveData.R));
  aWriter.SetAttribute("YSize", FloatToStr(FSaveData.YSize));
}

void pclCylinderRegionClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "R")
    SetR(pclAttributeFloat(aName, aValue));
  else if (aName == "YSize")
    SetYSize(pclAttributeFloat(aName, aValue));
  else
    pclCustomRegionClass::RestoreAttribute(aName, aValue);
}

int32_t pclCylinderRegionClass::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IZqPclCylinderRegion>(this, aIID, aOut)) return S_OK;
  return pclCustomRegionClass::QueryInterface(aIID, aOut);
}

bool pclCylinderRegionClass::DoIsInside(const TPoint3D& p, double t) {
  // The comparisons are strict, so a point on the surface is outside at t = 0. With R 2.5, a
  // sphere at x = 3 with t = 1 passes, as 2 < 2.5.
  return std::fabs(p.y) - FSaveData.YSize / 2 < t && std::sqrt(p.x * p.x + p.z * p.z) - t < FSaveData.R;
}

void pclCylinderRegionClass::DoRenderOpenGL(pclRenderOptionClass*) {
  double ring[60][2];
  // Sixty steps of 6 degrees make the full circle.
  for (int k = 0; k < 60; ++k) {
    pclRoundedSinCos(k * 6, ring[k][0], ring[k][1]);
  }
  {
    TZqGLMatrixScope matrix;
    // The points below describe a cylinder of radius 1 from y = -1 to 1, two units high, hence
    // half of YSize.
    glScaled(FSaveData.R, FSaveData.YSize / 2, FSaveData.R);
    for (double y : {1.0, -1.0}) {
      glBegin(GL_LINE_LOOP);
      for (const auto& q : ring) glVertex3d(q[0], y, q[1]);
      glEnd();
    }
    glBegin(GL_LINES);
    // Every fifth ring point gives 12 side lines, 30 degrees apart.
    for (int k = 0; k < 60; k += 5) {
      glVertex3d(ring[k][0], 1, ring[k][1]);
      glVertex3d(ring[k][0], -1, ring[k][1]);
    }
    glEnd();
  }
}
