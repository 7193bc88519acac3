/*
 * Ties a section of the cloud to a host project section and draws its plane's points in a 2D view.
 * ToSection carries a cloud point into section coordinates through a transform built on the
 * origin, and CheckOrigin picks that origin by offset mode: from the plane, the centre line or its
 * host road. Origin and transform are worked out on first use and kept until ClearOrigin. The
 * model and the carrying centre line are looked up when needed, not stored. The host section
 * belongs to the project, and its GUID stands for it in XML.
 */
#include "roads/pclSection.h"

#include "core/PointCloudSettings.h"
#include "core/pclAttributeText.h"
#include "model/pclPointCloudProxy.h"
#include "planes/PointsPlane.h"
#include "project/WriteXMLObject.h"
#include "roads/PCLRoad.h"
#include "roads/pclRoadModel.h"
#include "roads/pclSectionRoadThing.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqPluginControls/ZqPlanCanvas.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

const bool registered = [] {
  pclDBObjectClass::RegisterClass<pclSectionClass>();
  return true;
}();

constexpr uint32_t kBlack = 0;

// Red goes in the lowest byte, as TColor has it: r = 255, g = 128, b = 0 gives 255 + 128 * 256 =
// 33023.
uint32_t ColourOf(const TColor3B& c) {
  return static_cast<uint32_t>(c.r) | (static_cast<uint32_t>(c.g) << 8) | (static_cast<uint32_t>(c.b) << 16);
}

}  // namespace

void pclSectionClass::AfterConstruction() {
  pclDBObjectClass::AfterConstruction();
  p_CoordinateSystem = Create<ZqLinearTransformClass>();
}

void pclSectionClass::BeforeDestruction() {
  pclDBObjectClass::BeforeDestruction();
  p_CoordinateSystem.reset();
  // Only the pointer is dropped; DeleteSectionInstance is what removes the host section from the
  // project.
  p_SectionInstance = nullptr;
}

pclRoadModelClass* pclSectionClass::GetModel() const { return dynamic_cast<pclRoadModelClass*>(Parent()); }

// ---------------------------------------------------------------- XML

void pclSectionClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLAttributes(aWriter);
  if (p_SectionInstance) aWriter.SetAttribute("SectionGUID", p_SectionInstance->GetGUID().ToString());
  aWriter.SetAttribute("OffsetMode", SectionOffsetModeToStr(p_OffsetMode));
}

void pclSectionClass::SaveXMLReference(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLReference(aWriter);
  if (p_Plane) aWriter.SetReference("Plane", p_Plane);
}

void pclSectionClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "SectionGUID") {
    const TGUID guid = pclStrToGUID(aValue);
    p_SectionInstance = nullptr;
    IZqProjectForRoad* project = ZqOpenProject();
    if (!project) return;
    for (int i = 1; i <= project->GetNumberOfSections(); ++i)
      if (IZqSection* section = project->GetSection(i); section && section->GetGUID() == guid) {
        p_SectionInstance = section;
        return;
      }
  } else if (aName == "OffsetMode") {
    p_OffsetMode = pclRequiredAttribute(StrToSectionOffsetMode(aValue), aName, aValue);
  } else {
    pclDBObjectClass::RestoreAttribute(aName, aValue);
  }
}

void pclSectionClass::RestoreReference(const std::string& aPropertyName, pclDBObjectClass* aObject) {
  if (aPropertyName == "Plane")
    p_Plane = ReferenceAs<PointsPlaneClass>(this, aPropertyName, aObject);
  else
    pclDBObjectClass::RestoreReference(aPropertyName, aObject);
}

// ---------------------------------------------------------------- properties

std::string pclSectionClass::GetName() const { return p_SectionInstance ? p_SectionInstance->GetName() : ""; }

// The name lives in the host section, so without one this does nothing and GetName gives an empty
// text.
void pclSectionClass::SetName(const std::string& aName) {
  if (p_SectionInstance) p_SectionInstance->SetName(aName);
}

void pclSectionClass::SetOffsetMode(pclSectionOffsetModeType aMode) {
  if (p_OffsetMode == aMode) return;
  p_OffsetMode = aMode;
  ClearOrigin();
}

void pclSectionClass::SetPlane(PointsPlaneClass* aPlane) {
  if (p_Plane != aPlane) p_Plane = aPlane;
}

void pclSectionClass::SetThing(pclRoadThingClass* aThing) {
  if (p_Thing != aThing) p_Thing = aThing;
}

void pclSectionClass::SetSectionInstance(IZqSection* aSection) {
  if (p_SectionInstance != aSection) p_SectionInstance = aSection;
}

// The coordinate system is built on the origin, so both are dropped together.
void pclSectionClass::ClearOrigin() {
  p_OriginValid = false;
  p_CoordinateSystemValid = false;
}

TPoint3D pclSectionClass::GetOrigin() {
  CheckOrigin();
  return p_Origin;
}

// The first centre line whose FindThing answers for this section wins; null without a model or a
// match.
PCLRoadClass* pclSectionClass::CarryingRoad() const {
  pclRoadModelClass* model = GetModel();
  if (!model) return nullptr;
  for (const auto& road : model->Roads())
    if (road->FindThing(this)) return road.get();
  return nullptr;
}

// What the mode needs may be missing: no plane, no carrying centre line, no chain item on the
// plane. p_Origin then keeps its last value and still counts as valid, so the search is not
// repeated until ClearOrigin.
void pclSectionClass::CheckOrigin() {
  if (p_OriginValid) return;
  PCLRoadClass* road = CarryingRoad();
  AbstractLineItemClass* item = nullptr;
  const bool onChain = road && p_Plane && road->FindLineItemOn(p_Plane, item);
  switch (p_OffsetMode) {
    case pclSectionOffsetModeType::_pcl_somPlateOrigin:
      if (p_Plane) p_Origin = p_Plane->GetOrigin();
      break;
    case pclSectionOffsetModeType::_pcl_somRoadInstance:
      if (onChain) {
        IZqRoad* host = road->RoadInstance();
        pclPointCloudProxyClass* cloud = road->PointCloud();
        if (host && cloud) {
          // The host road works in scene coordinates and the origin in the cloud's, so the chain
          // point is carried over and the answer carried back. The value GetPointAtDistance puts
          // in first is passed on to ResolvePoint, so the two calls must keep this order.
          const TPoint3D scene = cloud->Trunsform(item->GetPoint());
          ZqRoadPointRecord record{static_cast<float>(scene.x), static_cast<float>(scene.y),
                                   static_cast<float>(scene.z), 1.0f};
          double first = 0, second = 0;
          host->GetPointAtDistance(record, static_cast<float>(road->GetRoadPosition(item->PositionX())), first,
                                   second);
          host->ResolvePoint(record, first, 0.0);
          p_Origin = cloud->UnTrunsform({record.x, record.y, record.z});
        } else {
          // Without a host road or cloud the mode falls back to the chain point, as
          // _pcl_somCenterLinePoint gives.
          p_Origin = item->GetPoint();
        }
      }
      break;
    case pclSectionOffsetModeType::_pcl_somCenterLinePoint:
      if (onChain) p_Origin = item->GetPoint();
      break;
  }
  p_OriginValid = true;
}

void pclSectionClass::CheckCoordinateSystem() {
  if (p_CoordinateSystemValid) return;
  const TPoint3D normal = p_Plane ? p_Plane->GetNormal() : ZERO_VECTOR;
  // The first axis is perpendicular to the normal and to z, so it runs level within the plane: a
  // normal of (0, 1, 0) gives (-1, 0, 0). The second points down z. GetOrigin brings the origin up
  // to date on the way.
  p_CoordinateSystem->SetTransformationWith(GetOrigin(), CrossProduct(normal, {0, 0, -1}), {0, 0, -1});
  p_CoordinateSystemValid = true;
}

TPoint3D pclSectionClass::ToSection(const TPoint3D& aPoint) {
  CheckCoordinateSystem();
  return p_CoordinateSystem->UnTransform(aPoint);
}

void pclSectionClass::DeleteSectionInstance() {
  IZqProjectForRoad* project = ZqOpenProject();
  if (!p_SectionInstance || !project) return;
  // Its own host section: another of the same name stays.
  for (int i = 1; i <= project->GetNumberOfSections(); ++i)
    if (project->GetSection(i) == p_SectionInstance) {
      // Let go before the deletion, so the member never points to a deleted section.
      p_SectionInstance = nullptr;
      project->DeleteSection(i);
      return;
    }
}

void pclSectionClass::DrawSection2D(IZqPlanCanvas* aPaintBox, IZqSection*) {
  pclRoadModelClass* model = GetModel();
  if (!aPaintBox || !p_Plane || !pclCloudOf(p_Plane)) return;
  const double t = model ? model->Settings().View().SectionTransparent() : 0;
  const uint32_t background = static_cast<uint32_t>(aPaintBox->GetBackgroundColor());
  pclPointCloudProxyClass* cloud = pclCloudOf(p_Plane);
  const int n = p_Plane->GetNumberOfPointIndicies();
  std::vector<TPoint> canvas(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const TPoint3D s = ToSection(p_Plane->GetPoint(i));
    canvas[static_cast<size_t>(i - 1)] = aPaintBox->WorldToCanvas(s.x, s.y);
  }
  TZqCanvas* c = aPaintBox->GetCanvas();
  c->GetBrush().Color = static_cast<TColor>(BlendColour(kBlack, background, 0, 1, t));
  // All the black squares of 5 pixels go down before any coloured one of 3, so a point's border
  // cannot cover a neighbour's colour.
  for (const TPoint& p : canvas) c->FillRect(TRect{p.X - 2, p.Y - 2, p.X + 3, p.Y + 3});
  for (int i = 1; i <= n; ++i) {
    const TPoint& p = canvas[static_cast<size_t>(i - 1)];
    c->GetBrush().Color =
        static_cast<TColor>(BlendColour(ColourOf(cloud->GetPixel(p_Plane->GetPointIndex(i))), background, 0, 1, t));
    c->FillRect(TRect{p.X - 1, p.Y - 1, p.X + 2, p.Y + 2});
  }
}

// ---------------------------------------------------------------- list

pclSectionClass* pclSectionListClass::Get(int i) const {
  if (i < 1 || i > Count()) throw pclListIndexError("List Index error");
  return p_Items[static_cast<size_t>(i - 1)].get();
}

int pclSectionListClass::IndexOf(const pclSectionClass* aSection) const {
  for (size_t i = 0; i < p_Items.size(); ++i)
    if (p_Items[i].get() == aSection) return static_cast<int>(i) + 1;
  return 0;
}

void pclSectionListClass::Insert(int aPosition, Owned<pclSectionClass> aSection) {
  // aPosition counts the sections in front: 0 makes the new one Get(1), and values beyond either
  // end are clamped to it.
  const int at = std::clamp(aPosition, 0, Count());
  p_Items.insert(p_Items.begin() + at, std::move(aSection));
}

void pclSectionListClass::Delete(int i) {
  if (i < 1 || i > Count()) throw pclListIndexError("List Index error");
  // Sections after it move down one number, so a loop deleting several by number has to run
  // backwards.
  p_Items.erase(p_Items.begin() + (i - 1));
}
