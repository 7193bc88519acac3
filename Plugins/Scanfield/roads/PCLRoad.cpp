/*
 * Traces a road's centre line through the planes of a point cloud and places the road's section
 * things on a host road. MakeCenterLine starts from the user reference points, in list order, and
 * the searches carry a point from plane to plane between and beyond them. For the host,
 * GetRoadPosition turns a thing's position into one along the road, and AddHostThing tags the host
 * thing with its list position and this road's GUID. ClearRoadThingSections later recognises its
 * own things by those tags. Positions in the lists count from 1, with 0 for absent.
 */
#include "roads/PCLRoad.h"

#include <cmath>

#include "ZqCore/ZqScopeExit.h"
#include "ZqGL/ZqGLHelpers.h"
#include "core/CPPPluginResIDs.h"
#include "core/PointCloudSettings.h"
#include "core/PointCloudUtils.h"
#include "core/pclAttributeText.h"
#include "core/pclTypes.h"
#include "model/pclPointCloudProxy.h"
#include "planes/PointsPlane.h"
#include "project/WriteXMLObject.h"
#include "roads/pclRoadModel.h"
#include "roads/pclRoadPick.h"
#include "roads/pclSection.h"
#include "roads/pclSectionRoadThing.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

const bool registered = [] {
  pclDBObjectClass::RegisterClass<PCLRoadClass>();
  return true;
}();

// A point without a plane gives 0, which lies below the first plane's serial number of 1.
uint32_t SerialOf(const PCLUserReferencePointClass& aPoint) {
  return aPoint.Plane() ? aPoint.Plane()->SerialNo() : 0;
}

// Planes are compared by serial number, not by pointer. Two items that both lack a plane do not
// count as being on the same one.
bool OnSamePlane(const AbstractLineItemClass& a, const AbstractLineItemClass& b) {
  return a.GetPlane() && b.GetPlane() && a.GetPlane()->SerialNo() == b.GetPlane()->SerialNo();
}

}  // namespace

// ---------------------------------------------------------------- life

void PCLRoadClass::AfterConstruction() {
  pclDBObjectClass::AfterConstruction();
  p_URPointList = Create<PCLUserReferencePointListClass>();
  p_ThingList = Create<pclRoadThingListClass>();
  p_CenterLine = Create<PointsLineClass>(this);
  // 65280 is 0x00FF00. Draw reads red from the lowest byte, so this is red 0, green 255, blue 0.
  p_Colour = 65280;
}

void PCLRoadClass::BeforeDestruction() {
  pclDBObjectClass::BeforeDestruction();
  // The parts are released in the reverse of the order in which AfterConstruction made them.
  p_CenterLine.reset();
  p_ThingList.reset();
  p_URPointList.reset();
  p_RoadInstance = nullptr;
}

pclRoadModelClass* PCLRoadClass::GetModel() const { return dynamic_cast<pclRoadModelClass*>(Parent()); }

void PCLRoadClass::ModifiedWithRoad() {
  if (pclRoadModelClass* model = GetModel()) model->ModifiedWithRoad(this);
}

// ---------------------------------------------------------------- XML

void PCLRoadClass::RegisterXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::RegisterXMLObjects(aWriter);
  for (int i = 1; i <= GetNumberOfURPoints(); ++i) GetURPoint(i)->RegisterToWriter(aWriter);
  for (const auto& thing : *p_ThingList) thing->RegisterToWriter(aWriter);
  p_CenterLine->RegisterToWriter(aWriter);
}

void PCLRoadClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("Name", p_Name);
  // An unbound road writes no RoadGUID and so is restored unbound.
  if (p_RoadInstance) aWriter.SetAttribute("RoadGUID", p_RoadInstance->GetGUID().ToString());
  aWriter.SetAttribute("Offset", FloatToStr(p_Offset));
  aWriter.SetAttribute("Reverse", pclBoolToStr(p_Reverse));
  aWriter.SetAttribute("Color", std::to_string(p_Colour));
}

void PCLRoadClass::SaveXMLReference(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLReference(aWriter);
  if (p_PointCloud) aWriter.SetReference("PointCloud", p_PointCloud);
}

void PCLRoadClass::SaveXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLObjects(aWriter);
  for (int i = 1; i <= GetNumberOfURPoints(); ++i) GetURPoint(i)->SaveToXML(aWriter);
  for (const auto& thing : *p_ThingList) thing->SaveToXML(aWriter);
  p_CenterLine->SaveToXML(aWriter);
}

void PCLRoadClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "Name") {
    p_Name = aValue;
  } else if (aName == "RoadGUID") {
    // Bound directly, without re-applying the things.
    const TGUID guid = pclStrToGUID(aValue);
    // The road stays unbound when no project is open or when none of the project's roads has this
    // GUID.
    p_RoadInstance = nullptr;
    IZqProjectForRoad* project = ZqOpenProject();
    if (!project) return;
    for (int i = 1; i <= project->GetNumberOfRoads(); ++i)
      if (IZqRoad* road = project->GetRoad(i); road && road->GetGUID() == guid) {
        p_RoadInstance = road;
        return;
      }
  } else if (aName == "Offset") {
    p_Offset = pclAttributeFloat(aName, aValue);
  } else if (aName == "Reverse") {
    p_Reverse = pclAttributeBool(aName, aValue);
  } else if (aName == "Color") {
    // The limits keep the value within 32 bits, so the cast cannot cut anything off.
    p_Colour = static_cast<uint32_t>(pclAttributeInt64(aName, aValue, 0, UINT32_MAX));
  } else {
    pclDBObjectClass::RestoreAttribute(aName, aValue);
  }
}

void PCLRoadClass::RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) {
  if (aPropertyName == "PointCloud")
    p_PointCloud = ReferenceAs<pclPointCloudProxyClass>(this, aPropertyName, aObject);
  else
    pclDBObjectClass::RestoreReference(aPropertyName, aObject);
}

void PCLRoadClass::RestoreObject(Owned<pclDBObjectClass>& aChild) {
  pclDBObjectClass* child = aChild.get();
  if (auto* point = dynamic_cast<PCLUserReferencePointClass*>(child)) {
    aChild.release();
    // The road becomes the parent of a restored child, as it is of the points and things it
    // creates itself.
    point->ChangeParent(this);
    p_URPointList->AddImmdiate(Owned<PCLUserReferencePointClass>(point));
  } else if (auto* thing = dynamic_cast<pclRoadThingClass*>(child)) {
    aChild.release();
    thing->ChangeParent(this);
    p_ThingList->Add(Owned<pclRoadThingClass>(thing));
  } else if (auto* line = dynamic_cast<PointsLineClass*>(child)) {
    aChild.release();
    line->ChangeParent(this);
    // The line from the file replaces the empty one made by AfterConstruction.
    p_CenterLine.reset(line);
  } else {
    pclDBObjectClass::RestoreObject(aChild);
  }
}

void PCLRoadClass::FixupProperties() {
  pclDBObjectClass::FixupProperties();
  // MakeCenterLine traces from each point to its neighbour in the list, so restored points must be
  // in order before a line is made from them.
  p_URPointList->SortURPoints();
}

// ---------------------------------------------------------------- properties

void PCLRoadClass::SetName(const std::string& aName) {
  if (p_Name != aName) p_Name = aName;
}

void PCLRoadClass::SetPointCloud(pclPointCloudProxyClass* aCloud) {
  if (p_PointCloud != aCloud) p_PointCloud = aCloud;
}

void PCLRoadClass::SetRoadInstance(IZqRoad* aRoad) {
  if (aRoad == p_RoadInstance) return;
  // The old host road must still be bound here, since the things to remove are found through
  // p_RoadInstance. Only after the switch are they added to the new road.
  ClearRoadThingSections();
  p_RoadInstance = aRoad;
  ModifiedWithRoad();
  UpdateRoadThingSections();
}

void PCLRoadClass::SetOffset(double aOffset) {
  if (aOffset == p_Offset) return;  // a NaN never equals
  p_Offset = aOffset;
  ModifiedWithRoad();
  // The offset enters every host position through GetRoadPosition, so the host things are removed
  // and placed anew.
  UpdateRoadThingSections();
}

void PCLRoadClass::SetReverse(bool aReverse) {
  if (p_Reverse != aReverse) p_Reverse = aReverse;
}

void PCLRoadClass::SetColour(uint32_t aColour) {
  if (p_Colour != aColour) p_Colour = aColour;
}

std::string PCLRoadClass::GetRoadName() const {
  if (p_RoadInstance) return p_RoadInstance->GetName();
  return pclTextOr(1130, "<Undefined>");
}

double PCLRoadClass::GetRoadPosition(double aPosition) const {
  // With offset 100, position 30 lies at 130. Reversed on a line of length 500 it lies at 500 -
  // 100 - 30 = 370, so the reversed result depends on the centre line as it is now.
  if (!p_Reverse) return p_Offset + aPosition;
  return p_CenterLine->GetLength() - p_Offset - aPosition;
}

// ---------------------------------------------------------------- reference points

PCLUserReferencePointClass* PCLRoadClass::AddNewURPoint(PointsPlaneClass* aPlane) {
  auto point = Create<PCLUserReferencePointClass>(this);
  point->SetPlane(aPlane);
  // The pointer is taken before the move empties point; from then on the list owns the object.
  PCLUserReferencePointClass* raw = point.get();
  p_URPointList->Add(std::move(point));
  return raw;
}

void PCLRoadClass::DeleteURPoint(const PCLUserReferencePointClass* aPoint) {
  const int position = p_URPointList->IndexOf(aPoint);
  if (position > 0) p_URPointList->Delete(position);
}

// ---------------------------------------------------------------- tracing

void PCLRoadClass::PopulateLineItem_Search(PCLUserReferencePointClass* aPoint, int aLast, int aStep,
                                           PointsLineClass* aLine) {
  // The road's own cloud comes first; without one, the cloud of the point's plane is used.
  pclPointCloudProxyClass* cloud = p_PointCloud ? p_PointCloud : pclCloudOf(aPoint->Plane());
  if (!cloud) return;
  const int first = static_cast<int>(SerialOf(*aPoint));
  // Null means that the starting point has not been placed yet. Until a plane containing its index
  // is met, no other point is added.
  PointsPlaneClass* previousPlane = nullptr;
  TPoint3D previousPoint;
  // Both ends are included: from plane 5 to 8 the steps are 5, 6, 7, 8, and backwards from 5 to 2
  // they are 5, 4, 3, 2.
  for (int s = first; aStep > 0 ? s <= aLast : s >= aLast; s += aStep) {
    PointsPlaneClass* plane = cloud->GetPlane(s);
    if (plane->GetNumberOfPointIndicies() == 0) continue;
    if (!previousPlane) {
      // Until R is placed.
      if (!plane->isContainPointIndex(aPoint->PointIndex())) continue;
      // The caller's line may already hold this point from the neighbouring stretch, and it must
      // not appear twice.
      if (aLine->Find(aPoint) == -1) aLine->Add(aPoint);
      previousPlane = plane;
      previousPoint = ToPoint3D(cloud->GetPoint(aPoint->PointIndex()));
      continue;
    }
    TPoint3D carried;
    const int index = plane->CalculateReferencePointIndex(previousPlane, previousPoint, carried);
    if (index == -1) continue;  // the next plane is tried from the last point found
    aLine->Add(plane, index);
    previousPlane = plane;
    previousPoint = ToPoint3D(cloud->GetPoint(index));
  }
}

void PCLRoadClass::PopulateLineItem_ForwardSearch(PCLUserReferencePointClass* aPoint, int aLimit,
                                                  PointsLineClass* aLine) {
  pclPointCloudProxyClass* cloud = p_PointCloud ? p_PointCloud : pclCloudOf(aPoint->Plane());
  if (!cloud || !aPoint->Plane()) return;
  // The limit is cut to the planes the cloud has. A limit before the point's own plane leaves
  // nothing to search.
  const int last = std::min(cloud->GetNumberOfPlanes(), aLimit);
  if (last < static_cast<int>(SerialOf(*aPoint))) return;
  PopulateLineItem_Search(aPoint, last, 1, aLine ? aLine : p_CenterLine.get());
}

void PCLRoadClass::PopulateLineItem_BackSearch(PCLUserReferencePointClass* aPoint, int aLimit,
                                               PointsLineClass* aLine) {
  if (!aPoint->Plane()) return;
  // The lower limit is at least 1, the first plane. Without a line from the caller, the points go
  // to the centre line.
  const int last = std::max(1, aLimit);
  if (static_cast<int>(SerialOf(*aPoint)) < last) return;
  PopulateLineItem_Search(aPoint, last, -1, aLine ? aLine : p_CenterLine.get());
}

// Traces the stretch between two reference points twice, forward from aFrom and back from aTo,
// each into a temporary line. Tracks with equal counts and matching end planes are blended;
// otherwise the track with more items is copied. Equal counts with different end planes, or two
// empty tracks, add nothing to the centre line.
void PCLRoadClass::PopulateLineItem_TwoWaySearch(PCLUserReferencePointClass* aFrom, PCLUserReferencePointClass* aTo) {
  PointsLineClass& line = *p_CenterLine;
  auto forward = Create<PointsLineClass>(this);
  PopulateLineItem_ForwardSearch(aFrom, static_cast<int>(SerialOf(*aTo)), forward.get());
  auto backward = Create<PointsLineClass>(this);
  PopulateLineItem_BackSearch(aTo, static_cast<int>(SerialOf(*aFrom)), backward.get());
  const int nF = forward->GetNumberOfLineItems(), nK = backward->GetNumberOfLineItems();
  auto addReference = [&](PCLUserReferencePointClass* aPoint) {
    if (line.Find(aPoint) == -1) line.Add(aPoint);
  };
  // Copies a track's inner items (the last one lies on B's plane or is the
  // track's last carry).
  auto copyTrack = [&](PointsLineClass& aTrack, int aCount) {
    addReference(aFrom);
    // With a count of 5, items 2, 3 and 4 are copied; the two reference points stand in for items
    // 1 and 5.
    for (int i = 2; i <= aCount - 1; ++i) {
      AbstractLineItemClass* item = aTrack.GetLineItem(i);
      line.Add(item->GetPlane(), item->GetPointIndex());
    }
    addReference(aTo);
  };
  // Items are paired by number below, so equal counts are needed. Item 1 of both tracks is taken
  // as the aFrom end and the last item as the aTo end.
  if (nF > 0 && nF == nK && OnSamePlane(*forward->GetLineItem(1), *backward->GetLineItem(1)) &&
      OnSamePlane(*forward->GetLineItem(nF), *backward->GetLineItem(nK))) {
    // Leave A on the forward track and arrive at B on the backward one.
    addReference(aFrom);
    const double length = forward->GetLength();
    double s = 0;
    for (int i = 2; i <= nF - 1; ++i) {
      const TPoint3D f = forward->GetPoint(i);
      s += Distance(forward->GetPoint(i - 1), f);
      // The weight grows with the distance covered on the forward track: at 10 of 40 the target
      // lies a quarter of the way from the forward point to the backward one. A track of length 0
      // keeps the forward point and avoids a division by zero.
      const TPoint3D target = f + (backward->GetPoint(i) - f) * (length > 0 ? s / length : 0);
      PointsPlaneClass* plane = forward->GetLineItem(i)->GetPlane();
      // The blended target need not be a point of the cloud, so the nearest one on the forward
      // item's plane is taken. It is left out when there is none or when the line already has it.
      const int index = plane->SearchNearestPointIndex(target);
      if (index != -1 && line.Find(plane, index) == -1) line.Add(plane, index);
    }
    addReference(aTo);
  } else if (nF > 0 && nF > nK) {
    copyTrack(*forward, nF);
  } else if (nK > 0 && nK > nF) {
    copyTrack(*backward, nK);
  }
}

// Rebuilds the whole line from the reference points. With points on planes 4 and 9 of 12, it
// searches back from 4 to 1, both ways between 4 and 9, and forward from 9 to 12. A single point
// gets just the two outer searches, and no points leave the line empty.
void PCLRoadClass::MakeCenterLine() {
  p_CenterLine->Clear();
  const int n = GetNumberOfURPoints();
  if (n == 0) return;
  PCLUserReferencePointClass* first = GetURPoint(1);
  if (SerialOf(*first) > 1) PopulateLineItem_BackSearch(first, 1, p_CenterLine.get());
  for (int i = 1; i < n; ++i) PopulateLineItem_TwoWaySearch(GetURPoint(i), GetURPoint(i + 1));
  PCLUserReferencePointClass* last = GetURPoint(n);
  pclPointCloudProxyClass* cloud = p_PointCloud ? p_PointCloud : pclCloudOf(last->Plane());
  if (cloud && static_cast<int>(SerialOf(*last)) < cloud->GetNumberOfPlanes())
    PopulateLineItem_ForwardSearch(last, cloud->GetNumberOfPlanes(), p_CenterLine.get());
  // This runs once the last search has added its items, so that it covers the complete line.
  p_CenterLine->UpdateAllPointX();
}

// ---------------------------------------------------------------- road things

void PCLRoadClass::AddHostThing(pclSectionRoadThingClass& aThing, int aIndex) {
  pclSectionClass* section = aThing.Section();
  if (!p_RoadInstance || !section) return;
  // The host road fills this in. When it stays null, no tags are written and the thing is left
  // without a host thing.
  IZqRoadThing* host = nullptr;
  // The station sections and the slider use, reversed or not.
  p_RoadInstance->AddSectionThing(host, GetRoadPosition(aThing.Position()), section->SectionInstance());
  if (host) {
    host->SetPluginData(pclPluginDataID, pclRoadThingIndexKey, std::to_string(aIndex));
    host->SetPluginData(pclPluginDataID, pclRoadThingOwnerKey, GUID().ToString());
  }
  aThing.SetThingInstance(host);
}

// Gives the list position of the thing that a host thing was made for, or 0 when it is not this
// road's. A missing or unreadable index, an index outside the list, or another road's GUID all
// give 0.
int PCLRoadClass::OwnPosition(IZqRoadThing& aHostThing) const {
  int32_t k = 0;
  if (!TryStrToInt(aHostThing.GetPluginData(pclPluginDataID, pclRoadThingIndexKey), k)) return 0;
  if (k < 1 || k > p_ThingList->Count()) return 0;
  // Untagged owners are older projects' things, taken as their index says.
  const std::string owner = aHostThing.GetPluginData(pclPluginDataID, pclRoadThingOwnerKey);
  return owner.empty() || owner == GUID().ToString() ? k : 0;
}

pclSectionRoadThingClass* PCLRoadClass::AddNewThing(double aPosition, pclSectionClass* aSection) {
  auto thing = Create<pclSectionRoadThingClass>(this);
  thing->SetPosition(aPosition);
  thing->SetSection(aSection);
  if (p_RoadInstance && aSection) {
    // The road's first thing also sets the base section, so the count is read before the thing
    // joins the list.
    if (p_ThingList->Count() == 0) p_RoadInstance->SetBaseSection(aSection->SectionInstance());
    // This is the position the thing will have once added: with two things in the list the tag is
    // 3.
    AddHostThing(*thing, p_ThingList->Count() + 1);
  }
  pclSectionRoadThingClass* raw = thing.get();
  p_ThingList->Add(std::move(thing));
  return raw;
}

void PCLRoadClass::DeleteThing(pclRoadThingClass* aThing) {
  const int position = p_ThingList->IndexOf(aThing);
  if (position == 0) return;
  // A section must not keep pointing at a freed thing.
  if (auto* sectionThing = dynamic_cast<pclSectionRoadThingClass*>(aThing))
    if (pclSectionClass* section = sectionThing->Section(); section && section->Thing() == aThing)
      section->SetThing(nullptr);
  p_ThingList->Delete(position);
}

// Takes back what AddNewThing did: the host thing, then the base section, then the thing itself.
// The caller must have noted the base section before adding. A thing that is not in the list
// changes nothing.
void PCLRoadClass::WithdrawNewThing(pclRoadThingClass* aThing, IZqSection* aBaseSectionBefore) {
  if (p_ThingList->IndexOf(aThing) == 0) return;
  if (p_RoadInstance) {
    if (IZqRoadThing* host = aThing->ThingInstance())
      for (int i = p_RoadInstance->GetNumberOfThings(); i >= 1; --i)
        if (p_RoadInstance->GetThing(i) == host) {
          // The link is cut before the host thing is deleted, so the thing never points at a
          // deleted one.
          aThing->SetThingInstance(nullptr);
          p_RoadInstance->DeleteThing(i);
          break;
        }
    if (p_RoadInstance->GetBaseSection() != aBaseSectionBefore) p_RoadInstance->SetBaseSection(aBaseSectionBefore);
  }
  DeleteThing(aThing);
}

// Works from the last thing to the first. Going through DeleteThing also clears the sections'
// links to the things.
void PCLRoadClass::ClearThings() {
  while (p_ThingList->Count() > 0) DeleteThing(p_ThingList->Get(p_ThingList->Count()));
}

pclSectionRoadThingClass* PCLRoadClass::FindThing(const pclSectionClass* aSection) const {
  for (const auto& thing : *p_ThingList)
    if (auto* s = dynamic_cast<pclSectionRoadThingClass*>(thing.get()); s && s->Section() == aSection) return s;
  return nullptr;
}

bool PCLRoadClass::isUsesSection(IZqSection* aSection) const {
  for (const auto& thing : *p_ThingList)
    if (auto* s = dynamic_cast<pclSectionRoadThingClass*>(thing.get()))
      if (s->Section() && s->Section()->SectionInstance() == aSection) return true;
  return false;
}

void PCLRoadClass::ApplyThingsToRoadInstance() {
  if (p_RoadInstance) p_RoadInstance->Update();
}

void PCLRoadClass::ClearRoadThingSections() {
  if (!p_RoadInstance) return;
  // Counting down keeps the positions still to be visited unchanged by a deletion: removing thing
  // 3 of 5 moves only 4 and 5, which are already done. Things of other owners give position 0 and
  // stay.
  for (int i = p_RoadInstance->GetNumberOfThings(); i >= 1; --i) {
    IZqRoadThing* host = p_RoadInstance->GetThing(i);
    const int k = host ? OwnPosition(*host) : 0;
    if (k == 0) continue;
    p_ThingList->Get(k)->SetThingInstance(nullptr);
    p_RoadInstance->DeleteThing(i);
  }
}

// Removing and adding again renews both the positions and the index tags. A thing without a
// section is skipped but keeps its number, so with sections on things 1 and 3 the tags are 1 and
// 3.
void PCLRoadClass::UpdateRoadThingSections() {
  if (!p_RoadInstance) return;
  ClearRoadThingSections();
  for (int i = 1; i <= p_ThingList->Count(); ++i)
    if (auto* s = dynamic_cast<pclSectionRoadThingClass*>(p_ThingList->Get(i)); s && s->Section())
      AddHostThing(*s, i);
}

// ---------------------------------------------------------------- host road

void PCLRoadClass::ClearRoad() { p_RoadInstance = nullptr; }

void PCLRoadClass::BuildRoad() {
  ClearRoad();
  p_RoadInstance = p_CenterLine->BuildRoad();
}

// ---------------------------------------------------------------- views

void PCLRoadClass::Draw(TZqOpenGL* aOpenGL, const PointCloudViewSettingClass& aViewSetting) {
  if (!p_PointCloud) return;
  glDisable(GL_LIGHTING);
  // Lighting comes back on however the function is left, including by an exception while drawing.
  TZqScopeExit lighting([] { glEnable(GL_LIGHTING); });
  {
    TZqGLMatrixScope matrix;
    p_PointCloud->TransformOpenGL();
    glColor3ub(static_cast<GLubyte>(p_Colour & 0xFF), static_cast<GLubyte>((p_Colour >> 8) & 0xFF),
               static_cast<GLubyte>((p_Colour >> 16) & 0xFF));
    glPointSize(static_cast<float>(aViewSetting.PointSize() + 5));
    p_CenterLine->Draw(aOpenGL);
    glColor3f(1, 0, 0);
    // The reference points are drawn after the line and larger, so they stay visible on top of it:
    // a view point size of 3 gives 8 for the line and 13 for them.
    glPointSize(static_cast<float>(aViewSetting.PointSize() + 10));
    glBegin(GL_POINTS);
    for (int i = 1; i <= GetNumberOfURPoints(); ++i) {
      const TPoint3D p = ToPoint3D(p_PointCloud->GetPoint(GetURPoint(i)->PointIndex()));
      glVertex3d(p.x, p.y, p.z);
    }
    glEnd();
  }
}

bool PCLRoadClass::PickPoint(int X, int Y, TObject*& aObject, int& aIndex, double& aDistance) {
  if (!p_PointCloud) return false;
  double model[16], projection[16];
  int32_t viewport[4];
  p_PointCloud->GetPickMatrix(model, projection, viewport);
  std::vector<pclPickPointType> points;
  for (int i = 1; i <= GetNumberOfURPoints(); ++i) {
    PCLUserReferencePointClass* point = GetURPoint(i);
    // Points are collected in list order without gaps, so a 0-based winner w is reference point w
    // + 1.
    points.push_back({ToPoint3D(p_PointCloud->GetPoint(point->PointIndex())), point->PointIndex()});
  }
  const int winner = pclPickNearest(points, model, projection, viewport, X, Y, aIndex, aDistance);
  if (winner < 0) return false;
  aObject = GetURPoint(winner + 1);
  return true;
}

void PCLRoadClass::DrawPlan2D(IZqPlanCanvas* aPaintBox, IZqCoordinateSystemOption*) {
  p_CenterLine->DrawPlan2D(aPaintBox, p_Colour);
}

void PCLRoadClass::DrawVirtual2D(IZqPlanCanvas* aPaintBox, IZqRoad*) {
  p_CenterLine->DrawVirtual2D(aPaintBox, p_Colour);
}

// ---------------------------------------------------------------- list

PCLRoadClass* PCLRoadListClass::Get(int i) const {
  if (i < 1 || i > Count()) throw pclListIndexError("List Index error");
  return p_Items[static_cast<size_t>(i - 1)].get();
}

int PCLRoadListClass::IndexOf(const PCLRoadClass* aRoad) const {
  for (size_t i = 0; i < p_Items.size(); ++i)
    if (p_Items[i].get() == aRoad) return static_cast<int>(i) + 1;
  return 0;
}

void PCLRoadListClass::Delete(int i) {
  if (i < 1 || i > Count()) throw pclListIndexError("List Index error");
  // The list owns its roads, so erasing frees the road, and the roads after it move down by one
  // position.
  p_Items.erase(p_Items.begin() + (i - 1));
}
