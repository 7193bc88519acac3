/*
 * Cuts a cloud's points, in index order, into runs that each lie near one plane, and fits a frame
 * to a run. PopulatePointsPlanes drives this: it asks the current plane for HasPlane and then
 * InPlane, and a refused point starts the next plane. A plane stores just its first and last
 * index, so coordinates are read from the parent cloud on each access. The frame is fitted on
 * first demand and then kept, so points appended later do not move it.
 */
#include "planes/PointsPlane.h"

#include <cmath>

#include "ZqGL/ZqGLHelpers.h"
#include "core/pclAttributeText.h"
#include "core/PointCloudSettings.h"
#include "core/PointCloudUtils.h"
#include "project/WriteXMLObject.h"
#include "ZqCore/ZqBoundingVolume.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "stores/pclCloudView.h"

double PointsPlaneClass::p_ToleranceForCoLinear = 0.5;
double PointsPlaneClass::p_ToleranceForInPlane = 0.02;
double PointsPlaneClass::p_ToleranceForPlateWidth = 1;
double PointsPlaneClass::p_ToleranceForDistance = 0.5;

namespace {

// Runs during static initialisation, because the project reader looks classes up by name and
// raises an error for one that is not registered.
const bool registered = [] {
  pclDBObjectClass::RegisterClass<PointsPlaneClass>();
  return true;
}();

constexpr double kPickRadius = 30;  // pixels

}  // namespace

void PointsPlaneClass::AfterConstruction() {
  pclDBObjectClass::AfterConstruction();
  // The frame object exists from the start, so saving and CoordinateSystem() can dereference it
  // before a fit; p_CoordinateSystemValid alone tells whether it was set.
  p_CoordinateSystem = Create<ZqLinearTransformClass>();
  p_CoordinateSystemValid = false;
}

void PointsPlaneClass::BeforeDestruction() {
  pclDBObjectClass::BeforeDestruction();
  p_CoordinateSystem.reset();
}

pclCloudViewClass* PointsPlaneClass::GetPointCloud() const {
  return dynamic_cast<pclCloudViewClass*>(Parent());
}

// ---------------------------------------------------------------- XML

void PointsPlaneClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("SerialNo", std::to_string(p_SerialNo));
  aWriter.SetAttribute("StartIndex", IntToStr(p_StartIndex));
  aWriter.SetAttribute("EndIndex", IntToStr(p_EndIndex));
  // Straight from the frame, fitted or not.
  const TPoint3D o = p_CoordinateSystem->GetBasisOrigin();
  const TPoint3D x = p_CoordinateSystem->GetUnitXVector();
  const TPoint3D y = p_CoordinateSystem->GetUnitYVector();
  // Origin, X axis, Y axis: RestoreAttribute reads the nine numbers back by position, so both
  // sides must keep this order.
  aWriter.SetAttribute("csParameter", DoublesToStr({o.x, o.y, o.z, x.x, x.y, x.z, y.x, y.y, y.z}));
}

void PointsPlaneClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "SerialNo") {
    p_SerialNo = static_cast<uint32_t>(pclAttributeInt64(aName, aValue, 0, UINT32_MAX));
  } else if (aName == "StartIndex") {
    p_StartIndex = pclAttributeInt(aName, aValue);
  } else if (aName == "EndIndex") {
    p_EndIndex = pclAttributeInt(aName, aValue);
  } else if (aName == "csParameter") {
    std::vector<double> v;
    try {
      v = StrToDoubles(aValue, ' ');
    } catch (const EZqError&) {
      pclBadAttribute(aName, aValue);
    }
    if (v.size() != 9) pclBadAttribute(aName, aValue);  // three axes of three numbers
    p_CoordinateSystem->SetTransformationWith({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]});
    // A restored frame counts as fitted, so CheckCoordinateSystem does not compute it again from
    // the points.
    p_CoordinateSystemValid = true;
  } else {
    pclDBObjectClass::RestoreAttribute(aName, aValue);
  }
}

// ---------------------------------------------------------------- indexes

void PointsPlaneClass::SetSerialNo(uint32_t aValue) {
  if (p_SerialNo != aValue) p_SerialNo = aValue;
}

int PointsPlaneClass::AppendPointIndex(int aIndex) {
  // -1 marks an empty run, and the first index then sets both ends. Appending 40, 41 and 42 leaves
  // 40 to 42 and answers 3. Nothing checks for gaps: 40 followed by 45 would count as 6 points.
  if (p_StartIndex == -1) p_StartIndex = aIndex;
  p_EndIndex = aIndex;
  return GetNumberOfPointIndicies();
}

int PointsPlaneClass::GetNumberOfPointIndicies() const {
  if (p_StartIndex == -1) return 0;
  return p_EndIndex - p_StartIndex + 1;
}

int PointsPlaneClass::GetPointIndex(int i) const {
  // An empty plane has a count of 0, so it refuses every i.
  if (i < 1 || i > GetNumberOfPointIndicies()) throw pclListIndexError("List Index error");
  return i + p_StartIndex - 1;
}

TPoint3D PointsPlaneClass::GetPoint(int i) const {
  const int index = GetPointIndex(i);
  pclCloudViewClass* cloud = GetPointCloud();
  ZQ_ASSERT(cloud != nullptr);
  return ToPoint3D(cloud->GetPoint(index));
}

bool PointsPlaneClass::isContainPointIndex(int aIndex) const {
  const int n = GetNumberOfPointIndicies();
  // The count is tested first because GetPointIndex(1) throws on an empty plane.
  return n > 0 && GetPointIndex(1) <= aIndex && aIndex <= GetPointIndex(n);
}

// ---------------------------------------------------------------- frame

void PointsPlaneClass::CheckCoordinateSystem() {
  // A failed fit leaves the flag false, so each later call tries again with the points appended
  // since.
  if (!p_CoordinateSystemValid && GetNumberOfPointIndicies() > 2)
    p_CoordinateSystemValid = MakeCoordinateSystem();
}

bool PointsPlaneClass::MakeCoordinateSystem() {
  const int n = GetNumberOfPointIndicies();
  // First, middle and last point stand for the whole run: n = 3 takes points 1, 2 and 3, n = 10
  // takes 1, 5 and 10.
  const TPoint3D p1 = GetPoint(1), pm = GetPoint((n + 1) / 2), pn = GetPoint(n);

  const TPoint3D d1 = Normalise(p1 - pm, 0.001), d2 = Normalise(pm - pn, 0.001);
  // For unit vectors this length is the sine of the angle between the two legs, so a tolerance of
  // 0.5 asks for an angle from 30 to 150 degrees. A straighter run does not determine a plane.
  if (VectorLength(CrossProduct(d1, d2)) < p_ToleranceForCoLinear) return false;

  const TPoint3D u1 = Normalise(pm - p1, 1e-20), u2 = Normalise(pn - p1, 1e-20);
  TPoint3D normal = CrossProduct(u1, u2);
  // The sign of the cross product depends on the direction in which the points run. Turning the
  // normal to y >= 0 gives both directions the same one: (0.2, -0.1, 0.9) becomes (-0.2, 0.1,
  // -0.9).
  if (normal.y < 0) normal = -normal;
  const TPoint3D up{0, 1, 0};
  // up is the second direction that fixes the frame. If it is parallel to the normal, the in-plane
  // axes are undetermined, so no frame is made.
  if (Parallel(normal, up, 1e-6)) return false;

  p_CoordinateSystem->SetTransformationWith(CoordinateSystemSpecType{normal, p1, p1, p1 + up});
  return true;
}

// Not const, since asking may fit the frame; the getters below inherit this, as they all ask here
// first.
bool PointsPlaneClass::HasPlane() {
  CheckCoordinateSystem();
  return p_CoordinateSystemValid;
}

TPoint3D PointsPlaneClass::GetOrigin() {
  return HasPlane() ? p_CoordinateSystem->GetBasisOrigin() : ZERO_VECTOR;
}

TPoint3D PointsPlaneClass::GetNormal() {
  return HasPlane() ? p_CoordinateSystem->GetUnitZVector() : ZERO_VECTOR;
}

TPoint3D PointsPlaneClass::GetUnitXVector() {
  return HasPlane() ? p_CoordinateSystem->GetUnitXVector() : ZERO_VECTOR;
}

TPoint3D PointsPlaneClass::GetUnitYVector() {
  return HasPlane() ? p_CoordinateSystem->GetUnitYVector() : ZERO_VECTOR;
}

TPoint3D PointsPlaneClass::Transform(const TPoint3D& aPoint) {
  // The getters answer the zero vector without a frame, but here that would pass for a real point,
  // so this throws.
  if (!HasPlane()) throw EZqError("Doesn't have CoordinateSystem");
  return p_CoordinateSystem->Transform(aPoint);
}

TPoint3D PointsPlaneClass::UnTransform(const TPoint3D& aPoint) {
  if (!HasPlane()) throw EZqError("Doesn't have CoordinateSystem");
  return p_CoordinateSystem->UnTransform(aPoint);
}

bool PointsPlaneClass::InPlane(const TPoint3D& aPoint) {
  const int n = GetNumberOfPointIndicies();
  // An empty plane gives distance 0 and so accepts any point as its first.
  const double distance = n > 0 ? Distance(aPoint, GetPoint(n)) : 0.0;
  // Tested before the frame, so a short step from the last point needs no fit and cannot raise the
  // error below. A point 0.4 away is accepted even when it is 0.3 off the plane; one 3 away must
  // lie within 0.02 of it.
  if (distance < p_ToleranceForPlateWidth) return true;
  if (!HasPlane()) throw EZqError("Not ready a coordinate system");
  // In plane-local coordinates z is the signed distance from the plane.
  return std::fabs(UnTransform(aPoint).z) < p_ToleranceForInPlane;
}

// ---------------------------------------------------------------- searches

int PointsPlaneClass::SearchNearestPointIndex(const TPoint3D& aPoint) {
  const int n = GetNumberOfPointIndicies();
  int best = -1;
  // Starting from the tolerance makes it the search radius: a point at exactly 0.5 is not found.
  // Of equally near points the lowest index wins, because the comparison is strict.
  double bestDistance = p_ToleranceForDistance;
  for (int i = 1; i <= n; ++i) {
    const double d = Distance(aPoint, GetPoint(i));
    if (d < bestDistance) {
      bestDistance = d;
      best = GetPointIndex(i);
    }
  }
  return best;
}

int PointsPlaneClass::CalculateReferencePointIndex(PointsPlaneClass* aPrevPlane, const TPoint3D& aPoint,
                                                   TPoint3D& aCarried) {
  if (!aPrevPlane) return -1;
  TPoint3D meeting;
  if (!IntersectPlaneAndLine(GetOrigin(), GetNormal(), aPoint, aPoint + aPrevPlane->GetNormal(), meeting))
    return -1;
  // Set before the search, so aCarried can hold a meeting point even when the result is -1. The
  // two earlier returns leave it as the caller passed it.
  aCarried = meeting;
  return SearchNearestPointIndex(meeting);
}

// ---------------------------------------------------------------- view

void PointsPlaneClass::LookAt(TZqOpenGL* aOpenGL) {
  if (!aOpenGL || !HasPlane()) return;
  pclCloudViewClass* cloud = GetPointCloud();
  ZQ_ASSERT(cloud != nullptr);
  auto box = Create<ZqBoundingVolumeCalculatorClass>();
  const int n = GetNumberOfPointIndicies();
  for (int i = 1; i <= n; ++i) box->AddPoint(GetPoint(i));
  const TPoint3D centre = box->GetCentroid();
  const double diagonal = Distance(box->GetLower(), box->GetUpper());
  // The eye stands off along the unit normal: a box diagonal of 5 puts it 10 from the centre. The
  // offset is made in the cloud's coordinates, and both points go through Trunsform afterwards.
  const TPoint3D eye = cloud->Trunsform(centre + GetNormal() * (2 * diagonal));
  const TPoint3D target = cloud->Trunsform(centre);
  GLCameraClass* camera = aOpenGL->GetCamera();
  const double e[3] = {eye.x, eye.y, eye.z}, t[3] = {target.x, target.y, target.z};
  for (int k = 0; k < 3; ++k) {
    // SetIt counts components from 1, the local arrays from 0.
    camera->GetEyePoint()->SetIt(k + 1, static_cast<float>(e[k]));
    camera->GetViewPoint()->SetIt(k + 1, static_cast<float>(t[k]));
  }
}

void PointsPlaneClass::Draw(TZqOpenGL*, const PointCloudViewSettingClass& aViewSetting) {
  pclCloudViewClass* cloud = GetPointCloud();
  ZQ_ASSERT(cloud != nullptr);
  const int n = GetNumberOfPointIndicies();
  {
    TZqGLMatrixScope matrix;
    cloud->TransformOpenGL();
    // With lighting on, OpenGL would normally take vertex colours from the material and not from
    // glColor. It is switched on again at the end, whatever its state was before.
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 0);
    glBegin(GL_LINE_STRIP);
    for (int i = 1; i <= n; ++i) {
      const TPoint3D p = GetPoint(i);
      glVertex3d(p.x, p.y, p.z);
    }
    glEnd();
    // Has to stand between the two glBegin blocks, since OpenGL does not accept glPointSize inside
    // one.
    glPointSize(static_cast<float>(aViewSetting.PointSize() + 5));
    glBegin(GL_POINTS);
    for (int i = 1; i <= n; ++i) {
      const auto c = cloud->GetPixel(GetPointIndex(i));
      glColor3ub(c.r, c.g, c.b);
      const TPoint3D p = GetPoint(i);
      glVertex3d(p.x, p.y, p.z);
    }
    glEnd();
    glEnable(GL_LIGHTING);
  }
}

bool PointsPlaneClass::PickPoint(int X, int Y, TObject*& aObject, int& aIndex, double& aDistance) {
  pclCloudViewClass* cloud = GetPointCloud();
  ZQ_ASSERT(cloud != nullptr);
  double model[16], projection[16];
  int32_t viewport[4];
  cloud->GetPickMatrix(model, projection, viewport);
  // The search starts from the caller's best pick, so planes can be asked one after another with
  // the same variables.
  int bestIndex = aIndex;
  double bestDistance = aDistance;
  bool mine = false;
  const int n = GetNumberOfPointIndicies();
  for (int i = 1; i <= n; ++i) {
    const TPoint3D p = GetPoint(i);
    double wx = 0, wy = 0, wz = 0;
    if (gluProject(p.x, p.y, p.z, model, projection, viewport, &wx, &wy, &wz) != GL_TRUE) continue;
    // gluProject measures y from the bottom of the viewport and Y counts from the top: with a
    // height of 600, 450 becomes 150.
    wy = viewport[3] - wy;
    const double d = std::hypot(wx - X, wy - Y);
    // With no pick so far, the first projected point is taken at whatever distance; the radius is
    // applied after the loop.
    if (bestIndex == -1 || d < bestDistance) {
      bestIndex = GetPointIndex(i);
      bestDistance = d;
      mine = true;
    }
  }
  // The caller's variables are written only past this test, so a miss leaves the earlier pick
  // intact. An incoming distance of 12 is replaced by 9, but not by another 12.
  if (!mine || bestDistance > kPickRadius) return false;
  aObject = this;
  aIndex = bestIndex;
  aDistance = bestDistance;
  return true;
}

void PointsPlaneClass::DrawSection2D(IZqPlanCanvas*, const TPoint3D&) {}

// ---------------------------------------------------------------- list

PointsPlaneClass* PointsPlaneListClass::Items(int i) const {
  // Counts from 0, unlike the point numbers of a plane, which count from 1.
  if (i < 0 || i >= Count()) throw pclListIndexError("List Index error");
  return p_Items[static_cast<size_t>(i)].get();
}

PointsPlaneClass* PointsPlaneListClass::Add(Owned<PointsPlaneClass> aPlane) {
  p_Items.push_back(std::move(aPlane));
  // The list owns the plane; the pointer survives later additions, which move the owners and not
  // the planes, but not Clear().
  return p_Items.back().get();
}

PointsPlaneClass* AppendNewPointsPlane(pclCloudViewClass& aCloud, PointsPlaneListClass& aList) {
  auto plane = Create<PointsPlaneClass>(dynamic_cast<pclDBObjectClass*>(&aCloud));
  // The count is read before the plane is added, so the first one gets number 1.
  plane->SetSerialNo(static_cast<uint32_t>(aList.Count() + 1));
  return aList.Add(std::move(plane));
}

void PopulatePointsPlanes(pclCloudViewClass& aCloud, PointsPlaneListClass& aList) {
  aList.Clear();
  // Made before any point is seen, so a cloud without points still ends up with one empty plane.
  PointsPlaneClass* plane = AppendNewPointsPlane(aCloud, aList);
  const int n = aCloud.GetNumberOfPoints();
  for (int i = 0; i < n; ++i) {
    const TPoint3D p = ToPoint3D(aCloud.GetPoint(i));
    // HasPlane comes first because InPlane throws for a far point when there is no frame; until a
    // fit succeeds, the plane takes every point. If point 100 is refused, the old plane ends at 99
    // and the new one starts at 100.
    if (plane->HasPlane() && !plane->InPlane(p)) plane = AppendNewPointsPlane(aCloud, aList);
    plane->AppendPointIndex(i);
  }
}
