/*
 * Implements a box centred on its local origin: saving and restoring its attributes, testing
 * points and drawing its wire frame. Lengths are stored in full and halved where a test needs
 * them. The drawing scales a fixed table of unit points, and its loops depend on the order of that
 * table.
 */
#include "regions/pclBoxRegion.h"

#include <cmath>

#include "project/WriteXMLObject.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"

namespace {
// The variable exists for its initialiser, which registers the class before any box is asked for
// by type.
const bool registered = [] {
  pclDBObjectClass::RegisterClass<pclBoxRegionClass>();
  return true;
}();

// Eight corners, then the ends of the three axis lines, of a unit box.
constexpr float kUnitPoints[14][3] = {
    {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
    {-0.5f, 0.5f, 0.5f},  {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},
    {-0.5f, 0, 0},        {0.5f, 0, 0},          {0, -0.5f, 0},        {0, 0.5f, 0},
    {0, 0, -0.5f},        {0, 0, 0.5f}};
}  // namespace

void pclBoxRegionClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclCustomRegionClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("XSize", FloatToStr(FSaveData.XSize));
  // These strings belong to the file format: RestoreAttribute compares against the same spelling,
  // so both must change together.
  aWriter.SetAttribute("YSixe", FloatToStr(FSaveData.YSize));
  aWriter.SetAttribute("ZSixe", FloatToStr(FSaveData.ZSize));
  aWriter.SetAttribute("Negative", pclBoolToStr(FSaveData.Negative));
}

void pclBoxRegionClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "XSize")
    SetXSize(pclAttributeFloat(aName, aValue));
  else if (aName == "YSixe")
    SetYSize(pclAttributeFloat(aName, aValue));
  else if (aName == "ZSixe")
    SetZSize(pclAttributeFloat(aName, aValue));
  else if (aName == "Negative")
    SetNegative(pclAttributeBool(aName, aValue));
  else
    pclCustomRegionClass::RestoreAttribute(aName, aValue);
}

int32_t pclBoxRegionClass::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IZqPclBoxRegion>(this, aIID, aOut)) return S_OK;
  return pclCustomRegionClass::QueryInterface(aIID, aOut);
}

bool pclBoxRegionClass::DoIsInside(const TPoint3D& p, double t) {
  // With XSize 4, hx is 2. A sphere at x = 2.5 with t = 1 passes since 1.5 <= 2, but the bare
  // point with t = 0 does not.
  const double hx = FSaveData.XSize / 2, hy = FSaveData.YSize / 2, hz = FSaveData.ZSize / 2;
  // Outside needs one axis beyond the box, inside needs all three within. A point on the surface
  // counts as inside.
  if (FSaveData.Negative)
    return std::fabs(p.x) + t > hx || std::fabs(p.y) + t > hy || std::fabs(p.z) + t > hz;
  return std::fabs(p.x) - t <= hx && std::fabs(p.y) - t <= hy && std::fabs(p.z) - t <= hz;
}

void pclBoxRegionClass::DoRenderOpenGL(pclRenderOptionClass*) {
  glColor3f(0, 1, 1);
  const float size[3] = {static_cast<float>(FSaveData.XSize), static_cast<float>(FSaveData.YSize),
                         static_cast<float>(FSaveData.ZSize)};
  float p[14][3];
  for (int i = 0; i < 14; ++i)
    for (int k = 0; k < 3; ++k) p[i][k] = kUnitPoints[i][k] * size[k];

  // Points 0 to 3 form the face at low z, 4 to 7 the one at high z.
  for (int first : {0, 4}) {
    glBegin(GL_LINE_LOOP);
    for (int i = first; i < first + 4; ++i) glVertex3fv(p[i]);
    glEnd();
  }
  glBegin(GL_LINES);
  for (int i = 0; i < 4; ++i) {
    // Corners i and i + 4 differ in z alone, so each pair is an edge along z.
    glVertex3fv(p[i]);
    glVertex3fv(p[i + 4]);
  }
  for (int i = 8; i < 14; ++i) glVertex3fv(p[i]);
  glEnd();
}
