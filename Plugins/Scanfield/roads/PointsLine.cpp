#include "roads/PointsLine.h"

#include <algorithm>
#include <cmath>

#include "core/PointCloudUtils.h"
#include "core/pclAttributeText.h"
#include "model/pclPointCloudProxy.h"
#include "planes/PointsPlane.h"
#include "project/WriteXMLObject.h"
#include "roads/PCLRoad.h"
#include "roads/PCLUserReferencePoint.h"
#include "roads/pclRoadPick.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqLinearTransform.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginControls/ZqPlanCanvas.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

const bool registered = [] {
  pclDBObjectClass::RegisterClass<PointsLineClass>();
  pclDBObjectClass::RegisterClass<CandidateLineItemClass>();
  pclDBObjectClass::RegisterClass<RepresentativeLineItemClass>();
  return true;
}();

constexpr double kPointSpacing = 10;  // metres between plan and profile points of a built road
constexpr double kLookBack = 20;      // metres
constexpr double kLookUp = DegToRad(10);

// A frame whose X runs across the plane and Y down the cloud's z.
Owned<ZqLinearTransformClass> AcrossFrame(const TPoint3D& aOrigin, const TPoint3D& aNormal) {
  auto frame = Create<ZqLinearTransformClass>();
  // X is perpendicular to both the normal and the downward axis: a normal of (0, 1, 0) gives X =
  // (-1, 0, 0).
  frame->SetTransformationWith(aOrigin, CrossProduct(aNormal, {0, 0, -1}), {0, 0, -1});
  return frame;
}

// Fills with the canvas's current brush, so callers set its colour beforehand.
void FillAround(IZqPlanCanvas* aPaintBox, TPoint c) {
  aPaintBox->GetCanvas()->FillRect(TRect{c.X - 1, c.Y - 1, c.X + 1, c.Y + 1});
}

}  // namespace

// ---------------------------------------------------------------- items

PointsLineClass* AbstractLineItemClass::GetPointsLine() const { return dynamic_cast<PointsLineClass*>(Parent()); }

TPoint3D AbstractLineItemClass::GetPoint() const {
  PointsLineClass* line = GetPointsLine();
  pclPointCloudProxyClass* cloud = line ? line->GetPointCloud() : nullptr;
  // The line's cloud comes first; the item's own plane serves only when the line is missing or has
  // none.
  if (!cloud && GetPlane()) cloud = pclCloudOf(GetPlane());
  if (!cloud) throw EZqError("The line item has no point cloud");
  return ToPoint3D(cloud->GetPoint(GetPointIndex()));
}

double AbstractLineItemClass::PositionX() const {
  // Positions are brought up to date on demand. While CheckPositions can't compute them, the
  // stored value is returned as it is.
  if (PointsLineClass* line = GetPointsLine()) line->CheckPositions();
  return p_PositionX;
}

void AbstractLineItemClass::CalculatePositionX() {
  PointsLineClass* line = GetPointsLine();
  ZQ_ASSERT(line != nullptr);
  const int position = line->Find(this);
  // The first item starts the chain at 0; an item the line does not hold gives -1 and ends here as
  // well.
  if (position <= 1) {
    p_PositionX = 0;
    return;
  }
  AbstractLineItemClass* previous = line->GetLineItem(position - 1);
  // Reads the neighbour's field, not PositionX(), which would re-enter CheckPositions while the
  // positions are still marked stale and recurse without end. The neighbour must therefore be
  // computed already. Gaps of 3 and 4 m give positions 0, 3 and 7.
  p_PositionX = previous->p_PositionX + Distance(previous->GetPoint(), GetPoint());
}

void AbstractLineItemClass::LookAt(TZqOpenGL* aOpenGL) {
  PointsPlaneClass* plane = GetPlane();
  PointsLineClass* line = GetPointsLine();
  pclPointCloudProxyClass* cloud = line ? line->GetPointCloud() : nullptr;
  if (!aOpenGL || !plane || !cloud) return;
  const TPoint3D point = GetPoint();
  Owned<ZqLinearTransformClass> frame = AcrossFrame(point, plane->GetNormal());
  // The eye stands 20 m from the point: about 3.47 m along the frame's Y and 19.70 m along its
  // third axis. The offset is laid out in cloud coordinates and only then taken to the scene, like
  // the target.
  const TPoint3D eye =
      cloud->Trunsform(frame->Transform({0, kLookBack * std::sin(kLookUp), kLookBack * std::cos(kLookUp)}));
  const TPoint3D target = cloud->Trunsform(point);
  GLCameraClass* camera = aOpenGL->GetCamera();
  const double e[3] = {eye.x, eye.y, eye.z}, t[3] = {target.x, target.y, target.z};
  for (int k = 0; k < 3; ++k) {
    // The camera's vectors count their components from 1, the arrays from 0.
    camera->GetEyePoint()->SetIt(k + 1, static_cast<float>(e[k]));
    camera->GetViewPoint()->SetIt(k + 1, static_cast<float>(t[k]));
  }
}

void CandidateLineItemClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  AbstractLineItemClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("PointIndex", IntToStr(p_PointIndex));
}

void CandidateLineItemClass::SaveXMLReference(WriteXMLObjectClass& aWriter) {
  AbstractLineItemClass::SaveXMLReference(aWriter);
  if (p_Plane) aWriter.SetReference("Plane", p_Plane);
}

void CandidateLineItemClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "PointIndex")
    p_PointIndex = pclAttributeInt(aName, aValue);
  else if (aName != "Plane")  // a plane given as an attribute is ignored
    AbstractLineItemClass::RestoreAttribute(aName, aValue);
}

void CandidateLineItemClass::RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) {
  if (aPropertyName == "Plane")
    p_Plane = ReferenceAs<PointsPlaneClass>(this, aPropertyName, aObject);
  else
    AbstractLineItemClass::RestoreReference(aPropertyName, aObject);
}

void RepresentativeLineItemClass::SaveXMLReference(WriteXMLObjectClass& aWriter) {
  AbstractLineItemClass::SaveXMLReference(aWriter);
  // Only the reference is saved, not a plane or index: both are read from the reference point, so
  // the item follows any change made to it.
  if (p_URPoint) aWriter.SetReference("URPoint", p_URPoint);
}

void RepresentativeLineItemClass::RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) {
  if (aPropertyName == "URPoint")
    p_URPoint = ReferenceAs<PCLUserReferencePointClass>(this, aPropertyName, aObject);
  else
    AbstractLineItemClass::RestoreReference(aPropertyName, aObject);
}

PointsPlaneClass* RepresentativeLineItemClass::GetPlane() const { return p_URPoint ? p_URPoint->Plane() : nullptr; }

// The -1 of an unset reference makes CheckPositions hold off, as it does for indexes beyond the
// loaded cloud.
int32_t RepresentativeLineItemClass::GetPointIndex() const { return p_URPoint ? p_URPoint->PointIndex() : -1; }

// ---------------------------------------------------------------- line: XML

void PointsLineClass::RegisterXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::RegisterXMLObjects(aWriter);
  for (const auto& item : p_LineItems) item->RegisterToWriter(aWriter);
}

void PointsLineClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLAttributes(aWriter);
  // A line whose cloud is not loaded (its file missing, say) keeps the length
  // it was read with, so its project still saves.
  pclPointCloudProxyClass* cloud = GetPointCloud();
  // Fewer than two items have length 0 without reading a point. Otherwise GetLength may have to
  // read points, which needs the cloud's instance.
  const bool pointsAtHand = p_LineItems.size() < 2 || (cloud && cloud->GetHasInstance());
  aWriter.SetAttribute("Length", FloatToStr(pointsAtHand ? GetLength() : p_Length));
  aWriter.SetAttribute("FirstURPointIndex", IntToStr(p_FirstURPointIndex));
  aWriter.SetAttribute("LastURPointIndex", IntToStr(p_LastURPointIndex));
}

void PointsLineClass::SaveXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLObjects(aWriter);
  for (const auto& item : p_LineItems) item->SaveToXML(aWriter);
}

void PointsLineClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "Length") {
    p_Length = pclAttributeFloat(aName, aValue);
    // Marked valid so that GetLength returns the saved length without touching points;
    // RestoreObject leaves this mark alone while the items arrive.
    p_LengthValid = true;
  } else if (aName == "FirstURPointIndex") {
    p_FirstURPointIndex = pclAttributeInt(aName, aValue);
  } else if (aName == "LastURPointIndex") {
    p_LastURPointIndex = pclAttributeInt(aName, aValue);
  } else {
    pclDBObjectClass::RestoreAttribute(aName, aValue);
  }
}

void PointsLineClass::RestoreObject(Owned<pclDBObjectClass>& aChild) {
  if (auto* item = dynamic_cast<AbstractLineItemClass*>(aChild.get())) {
    // Ownership passes from aChild to the vector. The item is appended where it arrives, not
    // sorted in, so the saved order has to be the ascending one the searches need.
    aChild.release();
    item->ChangeParent(this);
    p_LineItems.emplace_back(item);
    p_PositionsValid = false;
    return;
  }
  pclDBObjectClass::RestoreObject(aChild);
}

// ---------------------------------------------------------------- line: items

PCLRoadClass* PointsLineClass::GetRoad() const { return dynamic_cast<PCLRoadClass*>(Parent()); }

pclPointCloudProxyClass* PointsLineClass::GetPointCloud() const {
  // The road's cloud decides; without one, the first item that has a plane supplies it.
  if (PCLRoadClass* road = GetRoad(); road && road->PointCloud()) return road->PointCloud();
  for (const auto& item : p_LineItems)
    if (PointsPlaneClass* plane = item->GetPlane()) return pclCloudOf(plane);
  return nullptr;
}

size_t PointsLineClass::LowerBound(int32_t aIndex) const {
  // Items ascend by cloud index. With indexes 10, 25, 40, a search for 25 gives 1, 30 gives 2 and
  // 50 gives 3, the end.
  auto at = std::lower_bound(p_LineItems.begin(), p_LineItems.end(), aIndex,
                             [](const Owned<AbstractLineItemClass>& item, int32_t i) { return item->GetPointIndex() < i; });
  return static_cast<size_t>(at - p_LineItems.begin());
}

// Keeps at most one item per cloud index, and throws before anything changes. Only the length is
// marked stale here, so after a run of inserts UpdateAllPointX has to run before positions are
// read.
int PointsLineClass::Insert(Owned<AbstractLineItemClass> aItem) {
  const size_t at = LowerBound(aItem->GetPointIndex());
  if (at < p_LineItems.size() && p_LineItems[at]->GetPointIndex() == aItem->GetPointIndex())
    throw EZqError("Already added item.");
  p_LineItems.insert(p_LineItems.begin() + static_cast<std::ptrdiff_t>(at), std::move(aItem));
  p_LengthValid = false;
  return static_cast<int>(at) + 1;
}

int PointsLineClass::Add(PointsPlaneClass* aPlane, int32_t aPointIndex) {
  auto item = Create<CandidateLineItemClass>(this);
  item->Set(aPlane, aPointIndex);
  return Insert(std::move(item));
}

int PointsLineClass::Add(PCLUserReferencePointClass* aPoint) {
  ZQ_ASSERT(aPoint != nullptr);
  auto item = Create<RepresentativeLineItemClass>(this);
  item->SetURPoint(aPoint);
  const int position = Insert(std::move(item));
  // The two marks count from 0 while the returned position counts from 1: an item at position 4 is
  // compared as 3.
  const int32_t at = position - 1;
  if (p_FirstURPointIndex <= 0 || at < p_FirstURPointIndex) p_FirstURPointIndex = at;
  if (at > p_LastURPointIndex) p_LastURPointIndex = at;
  return position;
}

// The plane plays no part, since a cloud index alone identifies an item.
int PointsLineClass::Find(PointsPlaneClass*, int32_t aPointIndex) const {
  const size_t at = LowerBound(aPointIndex);
  return at < p_LineItems.size() && p_LineItems[at]->GetPointIndex() == aPointIndex ? static_cast<int>(at) + 1 : -1;
}

int PointsLineClass::Find(const PCLUserReferencePointClass* aPoint) const {
  return aPoint ? Find(aPoint->Plane(), aPoint->PointIndex()) : -1;
}

int PointsLineClass::Find(const AbstractLineItemClass* aItem) const {
  if (!aItem) return -1;
  const size_t at = LowerBound(aItem->GetPointIndex());
  // Looks for this very object. Restored items can share an index, such as -1 while their
  // reference points are unset, so the whole run of equal indexes is searched.
  for (size_t i = at; i < p_LineItems.size() && p_LineItems[i]->GetPointIndex() == aItem->GetPointIndex(); ++i)
    if (p_LineItems[i].get() == aItem) return static_cast<int>(i) + 1;
  return -1;
}

void PointsLineClass::Clear() {
  p_LineItems.clear();
  p_FirstURPointIndex = -1;
  p_LastURPointIndex = -1;
  p_LengthValid = false;
  // With no items there is nothing to compute, so positions count as valid.
  p_PositionsValid = true;
}

AbstractLineItemClass* PointsLineClass::GetLineItem(int aPosition) const {
  if (aPosition < 1 || aPosition > GetNumberOfLineItems()) throw pclListIndexError("List Index error");
  return p_LineItems[static_cast<size_t>(aPosition - 1)].get();
}

double PointsLineClass::GetLength() {
  if (!p_LengthValid) {
    double length = 0;
    // Sums straight 3D distances between neighbours, starting at the second item, so an empty line
    // or a single item gives 0.
    for (size_t i = 1; i < p_LineItems.size(); ++i)
      length += Distance(p_LineItems[i - 1]->GetPoint(), p_LineItems[i]->GetPoint());
    p_Length = length;
    p_LengthValid = true;
  }
  return p_Length;
}

void PointsLineClass::UpdateAllPointX() {
  // Must go in list order, because each position builds on the one before it.
  for (const auto& item : p_LineItems) item->CalculatePositionX();
  p_PositionsValid = true;
}

void PointsLineClass::CheckPositions() {
  if (p_PositionsValid) return;
  pclPointCloudProxyClass* cloud = GetPointCloud();
  // This return and the one in the loop below leave the flag false, so the next call tries again
  // once the cloud has its points. Without them GetPoint would be asked for points the cloud does
  // not hold.
  if (!cloud) return;
  const int n = cloud->GetNumberOfPoints();
  for (const auto& item : p_LineItems)
    if (item->GetPointIndex() < 0 || item->GetPointIndex() >= n) return;  // not loaded yet
  UpdateAllPointX();
}

// Gives the item nearest to aX, and the later one on a tie. With positions 0, 10, 20, the search
// for 14 first lands on 20, then steps back to 10 as 4 is less than 6; 15 stays at 20. Values
// below 0 or beyond the length find nothing.
bool PointsLineClass::FindLineItemOn(double aX, AbstractLineItemClass*& aItem) {
  aItem = nullptr;
  if (p_LineItems.empty() || aX < 0 || aX > GetLength()) return false;
  CheckPositions();
  auto at = std::lower_bound(p_LineItems.begin(), p_LineItems.end(), aX,
                             [](const Owned<AbstractLineItemClass>& item, double x) { return item->p_PositionX < x; });
  size_t i = static_cast<size_t>(at - p_LineItems.begin());
  // The length may exceed the last position slightly, through being a saved value for instance, so
  // an aX between the two takes the last item.
  if (i >= p_LineItems.size()) {
    i = p_LineItems.size() - 1;
  } else if (p_LineItems[i]->p_PositionX != aX && i > 0 &&
             aX - p_LineItems[i - 1]->p_PositionX < p_LineItems[i]->p_PositionX - aX) {
    --i;
  }
  aItem = p_LineItems[i].get();
  return true;
}

bool PointsLineClass::FindLineItemOn(const PointsPlaneClass* aPlane, AbstractLineItemClass*& aItem) const {
  aItem = nullptr;
  if (!aPlane) return false;
  const uint32_t serial = aPlane->SerialNo();
  auto serialOf = [](const AbstractLineItemClass& item) { return item.GetPlane() ? item.GetPlane()->SerialNo() : 0u; };
  // Works only while plane serials rise along with cloud indexes, as the vector is sorted by the
  // latter. Items without a plane count as serial 0, and the first of several items on one plane
  // is returned.
  auto at = std::lower_bound(p_LineItems.begin(), p_LineItems.end(), serial,
                             [&](const Owned<AbstractLineItemClass>& item, uint32_t s) { return serialOf(*item) < s; });
  if (at == p_LineItems.end() || serialOf(**at) != serial) return false;
  aItem = at->get();
  return true;
}

// ---------------------------------------------------------------- line: views

void PointsLineClass::Draw(TZqOpenGL*) {
  // Vertices are in cloud coordinates, unlike the 2D views, which transform them; colour, point
  // size and matrices are whatever the caller has set in OpenGL.
  glBegin(GL_POINTS);
  for (const auto& item : p_LineItems) {
    const TPoint3D p = item->GetPoint();
    glVertex3d(p.x, p.y, p.z);
  }
  glEnd();
}

bool PointsLineClass::PickPoint(int X, int Y, TObject*& aObject, int& aIndex, double& aDistance) {
  pclPointCloudProxyClass* cloud = GetPointCloud();
  if (!cloud) return false;
  double model[16], projection[16];
  int32_t viewport[4];
  cloud->GetPickMatrix(model, projection, viewport);
  std::vector<pclPickPointType> points;
  points.reserve(p_LineItems.size());
  // One entry per item, in the same order, because the winner's place in this array is used below
  // as the item's place in the line.
  for (const auto& item : p_LineItems) points.push_back({item->GetPoint(), item->GetPointIndex()});
  const int winner = pclPickNearest(points, model, projection, viewport, X, Y, aIndex, aDistance);
  if (winner < 0) return false;
  aObject = p_LineItems[static_cast<size_t>(winner)].get();
  return true;
}

void PointsLineClass::DrawPlan2D(IZqPlanCanvas* aPaintBox, uint32_t aColour) {
  pclPointCloudProxyClass* cloud = GetPointCloud();
  if (!aPaintBox || !cloud) return;
  aPaintBox->GetCanvas()->GetBrush().Color = static_cast<TColor>(aColour);
  const double d = GetTerrainNSDistance();
  for (const auto& item : p_LineItems) {
    const TPoint3D p = cloud->Trunsform(item->GetPoint());
    // North-south is mirrored for the plan: with a distance of 1000, a scene z of 300 is drawn at
    // 700.
    FillAround(aPaintBox, aPaintBox->WorldToCanvas(p.x, d - p.z));
  }
}

void PointsLineClass::DrawVirtual2D(IZqPlanCanvas* aPaintBox, uint32_t aColour) {
  pclPointCloudProxyClass* cloud = GetPointCloud();
  PCLRoadClass* road = GetRoad();
  if (!aPaintBox || !cloud || !road) return;
  aPaintBox->GetCanvas()->GetBrush().Color = static_cast<TColor>(aColour);
  CheckPositions();
  for (const auto& item : p_LineItems) {
    const TPoint3D p = cloud->Trunsform(item->GetPoint());
    // Shown against the host road: across is the chain position mapped to road distance, up is the
    // scene's y. The position field is read directly, hence the CheckPositions call before the
    // loop.
    FillAround(aPaintBox, aPaintBox->WorldToCanvas(road->GetRoadPosition(item->p_PositionX), p.y));
  }
}

IZqRoad* PointsLineClass::BuildRoad() {
  IZqProjectForRoad* project = ZqOpenProject();
  pclPointCloudProxyClass* cloud = GetPointCloud();
  if (!project || !cloud || p_LineItems.empty()) return nullptr;
  // The profile pass below reads p_PositionX directly, so positions have to be current before it.
  CheckPositions();
  IZqRoad* road = nullptr;
  project->AddNewRoad(road);
  if (!road) return nullptr;
  const double d = GetTerrainNSDistance();
  Owned<ZqLinearTransformClass> terrain = GetTerrainCoordinateSystem();
  const size_t n = p_LineItems.size();
  // Scene points are kept from the plan pass because the profile takes its heights from their y.
  std::vector<TPoint3D> scene(n);
  double sum = 0;
  TPoint3D previous{};
  for (size_t i = 0; i < n; ++i) {
    scene[i] = cloud->Trunsform(p_LineItems[i]->GetPoint());
    TPoint3D t = terrain->UnTransform(scene[i]);
    t.y = d - t.y;
    // Both ends get a plan point whatever the spacing, so the road spans the whole chain.
    if (i == 0 || i + 1 == n) {
      road->AddPlanPoint(t.x, t.y, false);
      sum = 0;
    } else {
      sum += Distance(previous, t);
      // Items 4 m apart add up to 4, 8, 12, so the third one after the start gets a point and the
      // count restarts from 0, dropping the extra 2 m.
      if (sum >= kPointSpacing) {
        IZqRoadPlanPoint* plan = road->AddPlanPoint(t.x, t.y, false);
        plan->SetCurveLength(0);
        plan->SetCurveRadius(0);
        sum = 0;
      }
    }
    // Moves on for skipped items too, so the sum follows the chain's path and not the straight
    // line from the last plan point.
    previous = t;
  }
  road->Update();
  // The plan is committed before the profile is touched; points 1 and 2 of the profile are then
  // set as the road's start and end.
  road->CommitPlan(true);
  IZqRoadProfile* profile = road->GetProfile();
  auto zeroCurve = [](ZqRoadProfilePointType& p) { p.Values[3] = p.Values[8] = p.Values[9] = 0; };
  if (ZqRoadProfilePointType* first = profile->GetPoint(1)) {
    first->Station() = 0;
    first->Height() = scene.front().y;
    zeroCurve(*first);
  }
  if (ZqRoadProfilePointType* second = profile->GetPoint(2)) {
    // Puts the end at the chain's 3D length, the same measure as the item positions used as
    // stations below.
    second->Station() = GetLength();
    second->Height() = scene.back().y;
    zeroCurve(*second);
  }
  // The last item stands at point 2's station already.
  double last = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    const double x = p_LineItems[i]->p_PositionX;
    // Starting from 0, this also skips the first item, which point 1 covers. Positions 0, 4, 8, 12
    // insert a point at 12, and the next one needs at least 22.
    if (x - last < kPointSpacing) continue;
    ZqRoadProfilePointType p;
    p.Station() = x;
    p.Height() = scene[i].y;
    const int at = profile->InsertPoint(p);
    // The point is fetched again at the position InsertPoint returned, so that the values are
    // cleared in the profile's own entry and not in the local p.
    if (ZqRoadProfilePointType* inserted = profile->GetPoint(at)) zeroCurve(*inserted);
    last = x;
  }
  profile->Update();
  project->SetModified(true);
  return road;
}
