/*
 * Implements a half-space bounded by the local x-y plane. The point test looks at z and Negative
 * alone, so the shape sizes affect nothing but the picture. Drawing picks a rectangle with a grid
 * or a circle, each with a stippled fill, and then adds an arrow on the side the region covers.
 */
#include "regions/pclPlaneRegion.h"

#include <cmath>

#include "project/WriteXMLObject.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqGL/ZqGLHelpers.h"
#include "core/pclTypes.h"

namespace {
const bool registered = [] {
  pclDBObjectClass::RegisterClass<pclPlaneRegionClass>();
  return true;
}();

constexpr int kHalfTone = 8;  // stipple pattern at byte offset 1024
}  // namespace

void pclPlaneRegionClass::AfterConstruction() {
  pclCustomRegionClass::AfterConstruction();
  // The sizes make a new plane visible at once; they do not bound the region.
  FSaveData.Negative = false;
  FSaveData.DrawingShape = pclPlaneDrawingShapeType::_pdsRectangle;
  FSaveData.Width = 15;
  FSaveData.Height = 10;
  FSaveData.R = 10;
}

void pclPlaneRegionClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclCustomRegionClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("Negative", pclBoolToStr(FSaveData.Negative));
  aWriter.SetAttribute("DrawingShape", pclPlaneDrawingShapeToStr(FSaveData.DrawingShape));
  aWriter.SetAttribute("Width", FloatToStr(FSaveData.Width));
  aWriter.SetAttribute("Height", FloatToStr(FSaveData.Height));
  aWriter.SetAttribute("R", FloatToStr(FSaveData.R));
}

void pclPlaneRegionClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "Negative") {
    SetNegative(pclAttributeBool(aName, aValue));
  } else if (aName == "DrawingShape") {
    // A shape this program does not know draws no outline.
    const auto shape = pclStrToPlaneDrawingShape(aValue);
    // The field is written directly with a value that matches no case in DoRenderOpenGL, so the
    // file still loads.
    FSaveData.DrawingShape = shape ? *shape : static_cast<pclPlaneDrawingShapeType>(0xFF);
  } else if (aName == "Width") {
    SetWidth(pclAttributeFloat(aName, aValue));
  } else if (aName == "Height") {
    SetHeight(pclAttributeFloat(aName, aValue));
  } else if (aName == "R") {
    SetR(pclAttributeFloat(aName, aValue));
  } else {
    pclCustomRegionClass::RestoreAttribute(aName, aValue);
  }
}

int32_t pclPlaneRegionClass::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IZqPclPlaneRegion>(this, aIID, aOut)) return S_OK;
  return pclCustomRegionClass::QueryInterface(aIID, aOut);
}

bool pclPlaneRegionClass::DoIsInside(const TPoint3D& p, double t) {
  // A sphere of radius t passes if it reaches the chosen side: z = -1 with t = 2 passes the
  // positive test. Points with z = 0 belong to both sides.
  return FSaveData.Negative ? p.z <= t : p.z >= -t;
}

void pclPlaneRegionClass::DoRenderOpenGL(pclRenderOptionClass*) {
  glColor3f(0, 1, 1);
  // Compared as a number so that values outside the known shapes reach the default branch.
  switch (static_cast<int>(FSaveData.DrawingShape)) {
    case 0:
      RenderRactangle();
      break;
    case 1:
      RenderCircle();
      break;
    default:
      break;
  }
  // Drawn for unknown shapes too, so the plane still shows its direction.
  RenderNormalVector();
}

void pclPlaneRegionClass::RenderRactangle() {
  const double px = -FSaveData.Width / 2, py = FSaveData.Height / 2;
  const double qx = FSaveData.Width / 2, qy = -FSaveData.Height / 2;
  // One corner order serves both the outline and the filled quad.
  auto corners = [&](GLenum aMode) {
    glBegin(aMode);
    glVertex3d(px, py, 0);
    glVertex3d(px, qy, 0);
    glVertex3d(qx, qy, 0);
    glVertex3d(qx, py, 0);
    glEnd();
  };
  corners(GL_LINE_LOOP);

  // A one-metre grid.
  const int nx = static_cast<int>(std::floor(FSaveData.Width / 2));
  // Half sizes are rounded down so that no grid line leaves the rectangle. Width 15 gives x from
  // -7 to 7; height 10 gives y from -5 to 5, the outer two lying on the edges.
  const int ny = static_cast<int>(std::floor(FSaveData.Height / 2));
  glBegin(GL_LINES);
  for (int i = -nx; i <= nx; ++i) {
    glVertex3d(i, py, 0);
    glVertex3d(i, qy, 0);
  }
  for (int j = -ny; j <= ny; ++j) {
    glVertex3d(px, j, 0);
    glVertex3d(qx, j, 0);
  }
  glEnd();

  glEnable(GL_POLYGON_STIPPLE);
  glPolygonStipple(ZqStippleMask[kHalfTone].data());
  corners(GL_QUADS);
  glDisable(GL_POLYGON_STIPPLE);
}

void pclPlaneRegionClass::RenderCircle() {
  const double r = FSaveData.R;
  double ring[36][2];
  // Steps of 10 degrees, starting on +y because the sine goes into x.
  for (int k = 0; k < 36; ++k) {
    double s = 0, c = 0;
    pclRoundedSinCos(k * 10, s, c);
    ring[k][0] = r * s;
    ring[k][1] = r * c;
  }
  glBegin(GL_LINE_LOOP);
  for (const auto& q : ring) glVertex3d(q[0], q[1], 0);
  glEnd();

  glEnable(GL_POLYGON_STIPPLE);
  glPolygonStipple(ZqStippleMask[kHalfTone].data());
  glBegin(GL_TRIANGLE_FAN);
  glVertex3d(0, 0, 0);
  for (const auto& q : ring) glVertex3d(q[0], q[1], 0);
  // Repeating the first ring point closes the last wedge of the fan, from 350 to 360 degrees.
  glVertex3d(ring[0][0], ring[0][1], 0);
  glEnd();
  glDisable(GL_POLYGON_STIPPLE);
}

void pclPlaneRegionClass::RenderNormalVector() {
  // The arrow runs along +x; turned onto +z (or -z behind a negative plane).
  const double turn = FSaveData.Negative ? 90 : -90;
  const float colour[4] = {0, 0.75f, 0.75f, 1};
  glEnable(GL_LIGHTING);
  glTranslated(0, 0, 2.5);
  glRotated(turn, 0, 1, 0);
  ZqGLDrawArrowLine(0.25f, 2.5f, colour, colour, false, false);
  // The matrix is not pushed, so the turn and the shift are undone here in reverse order;
  // otherwise later drawing would be displaced.
  glRotated(-turn, 0, 1, 0);
  glTranslated(0, 0, -2.5);
  glDisable(GL_LIGHTING);
}
