/*
 * Provides what the region shapes share and the collection that owns them. A shape supplies
 * DoIsInside and DoRenderOpenGL in local coordinates; the base class transforms the point or the
 * GL matrix first and then calls them. Drawing comes either from the host through DoCoDraw, one
 * region at a time, or from the collection for its whole list, and both set the GL state before
 * RenderOpenGL. The collection takes over new and restored regions as their owner, counting
 * positions from 1 in GetRegion but from 0 in IndexOf.
 */
#include "regions/pclRegion.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ZqGL/ZqGLHelpers.h"
#include "core/CPPPluginResIDs.h"
#include "core/PointCloudSettings.h"
#include "core/PointCloudUtils.h"
#include "project/WriteXMLObject.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqPluginCore/ZqPclModel.h"
#include "core/pclRenderOption.h"

namespace {

const bool registered = [] {
  pclDBObjectClass::RegisterClass<pclRegionCollectionClass>();
  return true;
}();

// Regions draw unlit, unblended and from both sides, in their own colour;
// the states found are put back afterwards, whatever happens in between.
class RegionDrawingState {
 public:
  RegionDrawingState()
      : p_Lighting(glIsEnabled(GL_LIGHTING)),
        p_Blend(glIsEnabled(GL_BLEND)),
        p_ColorMaterial(glIsEnabled(GL_COLOR_MATERIAL)) {
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_COLOR_MATERIAL);
    SetColorMode(LIGHTING_COLOR);
  }
  ~RegionDrawingState() {
    glEnable(GL_CULL_FACE);
    if (p_Lighting) glEnable(GL_LIGHTING);
    if (p_Blend) glEnable(GL_BLEND);
    if (!p_ColorMaterial) glDisable(GL_COLOR_MATERIAL);
    SetColorMode(LIGHTING_MATERIAL);
  }
  // A copy would run the destructor a second time and change the GL state while the first object
  // still relies on it.
  RegionDrawingState(const RegionDrawingState&) = delete;
  RegionDrawingState& operator=(const RegionDrawingState&) = delete;

 private:
  GLboolean p_Lighting, p_Blend, p_ColorMaterial;
};

// The name of the n-th region.
std::string RegionName(int n) {
  // With "Region %d" and n = 3 this gives "Region 3". A text without %d is returned unchanged, so
  // its regions then share one name.
  std::string format = pclTextOr(2600, "Region %d");
  const size_t at = format.find("%d");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + std::to_string(n) + format.substr(at + 2);
}

}  // namespace

// ---------------------------------------------------------------- helpers

void pclRoundedSinCos(int aDegrees, double& aSin, double& aCos) {
  double s = 0, c = 0;
  SinCosDegrees(aDegrees, s, c);
  // At 30 degrees the cosine 0.866025 becomes 866.025, rounds to 866 and is returned as 0.866.
  aSin = std::round(s * 1000) / 1000;
  aCos = std::round(c * 1000) / 1000;
}

// ---------------------------------------------------------------- region

void pclCustomRegionClass::AfterConstruction() {
  pclCustomObjectInstanceClass::AfterConstruction();
  if (IZqCustomObjectInstance* instance = CoInstance()) instance->SetOptionFlag(true);
}

void pclCustomRegionClass::SaveXMLAttributes(WriteXMLObjectClass& aWriter) {
  pclCustomObjectInstanceClass::SaveXMLAttributes(aWriter);
  aWriter.SetAttribute("Name", p_Name);
  aWriter.SetAttribute("Color", Color3BToStr(FSaveData.Color));
}

void pclCustomRegionClass::RestoreAttribute(const std::string& aName, const std::string& aValue) {
  if (aName == "Name")
    p_Name = aValue;
  else if (aName == "Color")
    try {
      // Text that cannot be read as a colour raises EZqError, which is turned into a report naming
      // the attribute and its value.
      FSaveData.Color = StrToColor3B(aValue);
    } catch (const EZqError&) {
      pclBadAttribute(aName, aValue);
    }
  else
    pclCustomObjectInstanceClass::RestoreAttribute(aName, aValue);
}

void pclCustomRegionClass::SetName(const std::string& aName) {
  if (p_Name != aName) p_Name = aName;
}

void pclCustomRegionClass::SetColor(const TColor3B& aColor) {
  if (!(FSaveData.Color == aColor)) FSaveData.Color = aColor;
}

bool pclCustomRegionClass::IsInside(const TPoint3D& aPoint, double aTolerance) {
  // The tolerance is handed on as it is, so it counts in the region's local units.
  return DoIsInside(UnTransform(aPoint), aTolerance);
}

void pclCustomRegionClass::RenderOpenGL(pclRenderOptionClass* aOption) {
  {
    // The transform is confined to this block, so the next region of a collection starts from the
    // caller's matrix again.
    TZqGLMatrixScope matrix;
    TransformOpenGL();
    glColor3ub(FSaveData.Color.r, FSaveData.Color.g, FSaveData.Color.b);
    DoRenderOpenGL(aOption);
  }
}

void pclCustomRegionClass::DoCoDraw() {
  // The search climbs the parents until a model yields a render option of the plug-in's own class;
  // a model without one is passed over.
  pclRenderOptionClass* option = nullptr;
  for (pclDBObjectClass* p = Parent(); p && !option; p = p->Parent())
    if (auto* model = dynamic_cast<IZqPointsCloudModel*>(p))
      option = dynamic_cast<pclRenderOptionClass*>(model->infGetRenderOption());
  ZQ_ASSERT(option != nullptr);  // a region belongs to a model
  if (!option->ViewSetting() || !option->ViewSetting()->Regions()) return;
  RegionDrawingState state;
  GLint mode = GL_RENDER;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  // In selection mode the base class draws as well, before the shape itself.
  if (mode == GL_SELECT) pclCustomObjectInstanceClass::DoCoDraw();
  RenderOpenGL(option);
}

void pclCustomRegionClass::DoCoResize(double&, TPoint3S&) {}

int32_t pclCustomRegionClass::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IzqPclRegion>(this, aIID, aOut)) return S_OK;
  return pclCustomObjectInstanceClass::QueryInterface(aIID, aOut);
}

// ---------------------------------------------------------------- collection

void pclRegionCollectionClass::BeforeDestruction() {
  Clear();
  pclDBObjectClass::BeforeDestruction();
}

pclCustomRegionClass* pclRegionCollectionClass::AddNew(pclCustomRegionClassReference aClass) {
  if (!aClass || !aClass->Create) throw EZqError("Not a region class");
  Owned<pclDBObjectClass> object = aClass->Create(this);
  // When the cast fails, object still owns the new instance and frees it as the exception leaves.
  auto* region = dynamic_cast<pclCustomRegionClass*>(object.get());
  if (!region) throw EZqError(aClass->Name + " is not a region class");
  object.release();
  p_Regions.emplace_back(region);
  // The count already includes the new region, so the first is "Region 1". Names can repeat: after
  // one of three regions is deleted, the next new one is "Region 3" again.
  region->SetName(RegionName(GetNumberOfRegions()));
  return region;
}

void pclRegionCollectionClass::Delete(pclCustomRegionClass* aRegion) {
  auto it = std::find_if(p_Regions.begin(), p_Regions.end(), [&](const auto& r) { return r.get() == aRegion; });
  if (it != p_Regions.end()) p_Regions.erase(it);
}

// GetRegion counts from 1, so a result must be raised by one before it is passed there.
int pclRegionCollectionClass::IndexOf(const pclCustomRegionClass* aRegion) const {
  for (size_t i = 0; i < p_Regions.size(); ++i)
    if (p_Regions[i].get() == aRegion) return static_cast<int>(i);
  return -1;
}

pclCustomRegionClass* pclRegionCollectionClass::GetRegion(int i) const {
  if (i < 1 || i > GetNumberOfRegions()) throw pclListIndexError();
  return p_Regions[static_cast<size_t>(i - 1)].get();
}

void pclRegionCollectionClass::Clear() { p_Regions.clear(); }

void pclRegionCollectionClass::RenderOpenGL(pclRenderOptionClass* aOption) {
  // One state covers the whole loop, because a region's own RenderOpenGL sets none.
  RegionDrawingState state;
  for (const auto& region : p_Regions) region->RenderOpenGL(aOption);
}

void pclRegionCollectionClass::RegisterXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::RegisterXMLObjects(aWriter);
  for (const auto& region : p_Regions) region->RegisterToWriter(aWriter);
}

void pclRegionCollectionClass::SaveXMLObjects(WriteXMLObjectClass& aWriter) {
  pclDBObjectClass::SaveXMLObjects(aWriter);
  for (const auto& region : p_Regions) region->SaveToXML(aWriter);
}

void pclRegionCollectionClass::RestoreObject(Owned<pclDBObjectClass>& aChild) {
  pclDBObjectClass::RestoreObject(aChild);
  if (auto* region = dynamic_cast<pclCustomRegionClass*>(aChild.get())) {
    // Ownership moves from the caller to the list. The region is appended without a new name, so
    // the name read from its attributes stays.
    aChild.release();
    p_Regions.emplace_back(region);
  }
}
