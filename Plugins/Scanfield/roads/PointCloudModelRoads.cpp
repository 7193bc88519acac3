// The point-cloud model's centre lines and cross-sections, and their host
// road and section notifications (the model's own unit keeps the rest).
#include <cstdio>

#include "model/PointCloudModel.h"
#include "planes/PointsPlane.h"
#include "roads/pclSectionRoadThing.h"
#include "Transmute/Sectionutils.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginCore/ZqServices.h"

// ---------------------------------------------------------------- roads

PCLRoadClass* PointCloudModelClass::AppendNewRoad(pclPointCloudProxyClass* aPointCloud) {
  auto road = Create<PCLRoadClass>(this);
  road->SetPointCloud(aPointCloud);
  road->SetName(p_RoadList->GetUniqueName());
  // Taken before the move, which leaves the local pointer empty; the list owns the road from then
  // on.
  PCLRoadClass* raw = road.get();
  p_RoadList->Add(std::move(road));
  return raw;
}

void PointCloudModelClass::DeleteRoad(PCLRoadClass* aRoad) {
  const int position = p_RoadList->IndexOf(aRoad);
  if (position == 0) return;
  // Deleting the road destroys the road things it owns, so sections placed on it must let go of
  // theirs first.
  for (const auto& section : *p_SectionList)
    if (section->Thing() && section->Thing()->Parent() == aRoad) section->SetThing(nullptr);
  p_RoadList->Delete(position);
}

void PointCloudModelClass::ModifiedWithRoad(PCLRoadClass*) {}

void PointCloudModelClass::ClearRoads() {
  // Sections are unlinked before the roads go, for the same reason as in DeleteRoad.
  for (const auto& section : *p_SectionList) section->SetThing(nullptr);
  p_RoadList->Clear();
}

// Kind 1 unbinds the centre lines bound to aRoad. Kind 2 moves those bound to anAdditionalRoad
// over to aRoad, and a null aRoad then unbinds them. Other kinds change nothing. The result tells
// whether a centre line was affected.
bool PointCloudModelClass::NotifyRoad(int aKind, IZqRoad* aRoad, IZqRoad* anAdditionalRoad, int) {
  bool changed = false;
  for (const auto& road : *p_RoadList) {
    if (aKind == 1 && aRoad && road->RoadInstance() == aRoad) {
      road->SetRoadInstance(nullptr);
      changed = true;
    } else if (aKind == 2 && anAdditionalRoad && road->RoadInstance() == anAdditionalRoad) {
      road->SetRoadInstance(aRoad);
      changed = true;
    }
  }
  return changed;
}

// ---------------------------------------------------------------- sections

pclSectionClass* PointCloudModelClass::AppendNewSection(PointsPlaneClass* aPlane) {
  return InsertNewSection(p_SectionList->Count(), aPlane);
}

pclSectionClass* PointCloudModelClass::InsertNewSection(int i, PointsPlaneClass* aPlane) {
  auto section = Create<pclSectionClass>(this);
  section->SetPlane(aPlane);
  pclPointCloudProxyClass* cloud = pclCloudOf(aPlane);
  // Room for the largest 32-bit serial, ten digits, and the terminating zero.
  char serial[16];
  std::snprintf(serial, sizeof serial, "%u", aPlane ? aPlane->SerialNo() : 0u);
  // A cloud named "Scan" and serial 12 give "Scan (12)". Without an open project the instance is
  // null and the section is added all the same, which is why the searches below test
  // SectionInstance() before using it.
  section->SetSectionInstance(CreateNewSectionInstance((cloud ? cloud->GetName() : std::string()) + " (" + serial + ")"));
  pclSectionClass* raw = section.get();
  p_SectionList->Insert(i, std::move(section));
  return raw;
}

IZqSection* PointCloudModelClass::CreateNewSectionInstance(const std::string& aName) {
  IZqProjectForRoad* project = ZqOpenProject();
  if (!project) return nullptr;
  auto converter = Create<TSU_DefaultSectionClass>();
  IZqSection* section = converter->ExportSection(project, 2, 2, true);
  if (section) section->SetName(aName);
  return section;
}

void PointCloudModelClass::DeleteSection(pclSectionClass* aSection) {
  const int position = p_SectionList->IndexOf(aSection);
  if (position == 0) return;
  // Road things must not keep pointing at a freed section.
  for (const auto& road : *p_RoadList)
    for (int i = 1; i <= road->GetNumberOfThings(); ++i)
      if (auto* thing = dynamic_cast<pclSectionRoadThingClass*>(road->GetThing(i)); thing && thing->Section() == aSection)
        thing->SetSection(nullptr);
  p_SectionList->Delete(position);
}

// Goes through DeleteSection for each one so that road things are unlinked too; clearing the list
// directly would leave them pointing at freed sections. Taking the last one each time keeps the
// remaining positions unchanged.
void PointCloudModelClass::ClearSections() {
  while (p_SectionList->Count() > 0) DeleteSection(p_SectionList->Get(p_SectionList->Count()));
}

pclSectionClass* PointCloudModelClass::FindSection(const PointsPlaneClass* aPlane, const TPoint3D& anOrigin) const {
  for (const auto& section : *p_SectionList) {
    if (section->Plane() != aPlane) continue;
    const TPoint3D o = section->GetOrigin();
    // Several sections may share a plane and are told apart by origin. The comparison is exact, so
    // pass an origin obtained from the section, not one computed anew with rounding.
    if (o.x == anOrigin.x && o.y == anOrigin.y && o.z == anOrigin.z) return section.get();
  }
  return nullptr;
}

// A null argument finds nothing, even when some sections have no instance.
pclSectionClass* PointCloudModelClass::FindSection(const IZqSection* aSectionInstance) const {
  for (const auto& section : *p_SectionList)
    if (section->SectionInstance() && section->SectionInstance() == aSectionInstance) return section.get();
  return nullptr;
}

// The first match in list order wins when names repeat.
pclSectionClass* PointCloudModelClass::FindSection(const std::string& aName) const {
  for (const auto& section : *p_SectionList)
    if (section->SectionInstance() && section->SectionInstance()->GetName() == aName) return section.get();
  return nullptr;
}

bool PointCloudModelClass::ExchangeSectionInstance(IZqSection* anOldSection, IZqSection* aNewSection) {
  bool matched = false;
  // Runs from the end because DeleteSection removes the current position: with three sections,
  // deleting 3 leaves 2 and 1 where they were.
  for (int i = p_SectionList->Count(); i >= 1; --i) {
    pclSectionClass* section = p_SectionList->Get(i);
    if (!anOldSection || section->SectionInstance() != anOldSection) continue;
    matched = true;
    // With no replacement the section goes altogether, along with the links road things have to
    // it.
    if (aNewSection)
      section->SetSectionInstance(aNewSection);
    else
      DeleteSection(section);
  }
  return matched;
}

// ---------------------------------------------------------------- 2D views

void PointCloudModelClass::DrawVirtual2D(IZqPlanCanvas* aPaintBox, IZqRoad* aRoad) {
  if (!aPaintBox || !aRoad) return;
  // Roads are matched by ID here, not by address as in NotifyRoad, so another interface pointer
  // with the same ID still draws.
  const int id = aRoad->GetID();
  for (const auto& road : *p_RoadList)
    if (road->RoadInstance() && road->RoadInstance()->GetID() == id) road->DrawVirtual2D(aPaintBox, aRoad);
}

void PointCloudModelClass::DrawSection2D(IZqPlanCanvas* aPaintBox, IZqSection* aSection) {
  if (!aPaintBox || !aSection) return;
  // Sections are matched by name, so each one whose instance bears this name is drawn.
  const std::string name = aSection->GetName();
  for (const auto& section : *p_SectionList)
    if (section->SectionInstance() && section->SectionInstance()->GetName() == name)
      section->DrawSection2D(aPaintBox, aSection);
}
