#include "pictures/pclColorMapping.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Korvan/ZqProgressDlg.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "model/CPPPluginResIDs.h"
#include "model/PointCloudModel.h"
#include "model/pclMessage.h"
#include "model/pclPointCloudProxy.h"
#include "pictures/pclPhoto.h"
#include "pictures/pclGpsPhoto.h"
#include "pictures/pclPicture.h"
#include "regions/pclRegion.h"
#include "stores/pclOctree.h"

namespace {

constexpr double kLeafRadiusFactor = 0.707107;

std::string Text(int aNumber, const char* aEnglish) {
  std::string text = CPPPluginRes.GetString(aNumber);
  return text.empty() ? aEnglish : text;
}

// "processing voxel at %d / %d".
std::string VoxelText(int k, int n) {
  std::string text = Text(2701, "processing voxel at %d / %d");
  for (int value : {k, n}) {
    const size_t at = text.find("%d");
    if (at == std::string::npos) break;
    text.replace(at, 2, std::to_string(value));
  }
  return text;
}

// The progress dialog, or nothing; finished however the run ends.
class RunProgress {
 public:
  explicit RunProgress(TZqProgressDlg* aDialog) : p_Dialog(aDialog) {}
  ~RunProgress() {
    if (p_Dialog && p_Started) p_Dialog->Finish(true);
  }
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;
  void Start(int aSections) {
    if (p_Dialog) p_Dialog->Execute(Text(2700, "Calculate colors..."), aSections, false);
    p_Started = true;
  }
  void Section(const std::string& aText) {
    if (p_Dialog) p_Dialog->Section(aText);
  }
  void Progress(double aPercent) {
    if (p_Dialog) p_Dialog->Progress(aPercent);
  }

 private:
  TZqProgressDlg* p_Dialog;
  bool p_Started = false;
};

struct VoxelDataType {
  pclPointCloudProxyClass* Proxy;
  pclOctreeCustomLeafClass* Node;
};

}  // namespace

void pclColorMappingClass::AfterConstruction() {
  TObject::AfterConstruction();
  p_Filters[static_cast<size_t>(pclProjectionType::_prPerspective)] = Create<pclFilterForPerspectiveClass>();
  p_Filters[static_cast<size_t>(pclProjectionType::_prOrtho)] = Create<pclFilterForOrthoClass>();
}

void pclColorMappingClass::Clear() {
  p_PCLs.clear();
  p_Regions.clear();
  p_PicTags.clear();
}

bool pclColorMappingClass::IsInsideRegions(const TPoint3D& aPoint, double aRadius) {
  for (pclCustomRegionClass* region : p_Regions)
    if (region->IsInside(aPoint, aRadius)) return true;
  return false;
}

std::vector<pclCustomPictureProxyClass*> pclColorMappingClass::GetEnablePictures() {
  std::vector<pclCustomPictureProxyClass*> result;
  if (!p_Model) return result;
  const std::set<pclCustomPictureTagClass*> tags(p_PicTags.begin(), p_PicTags.end());
  for (const auto& picture : p_Model->Pictures()) {
    // GPS photos see no colours; their sphere and validity are never asked.
    if (dynamic_cast<pclGpsPhotoProxyClass*>(picture.get())) continue;
    if (!tags.count(picture->Tag())) continue;
    if (!p_Regions.empty() && !IsInsideRegions(picture->GetCentroid(), picture->GetRadius())) continue;
    result.push_back(picture.get());
  }
  return result;
}

std::vector<pclCustomPictureProxyClass*> pclColorMappingClass::GetValidPictures() {
  std::vector<pclCustomPictureProxyClass*> result = GetEnablePictures();
  std::erase_if(result, [](pclCustomPictureProxyClass* picture) { return !picture->Validate(nullptr); });
  return result;
}

bool pclColorMappingClass::Validate(pclMessageClass* aMsg) {
  const int before = aMsg ? aMsg->NumberOfMsgs() : 0;
  bool valid = true;
  for (pclCustomPictureProxyClass* picture : GetEnablePictures()) valid = picture->Validate(aMsg) && valid;
  return aMsg ? aMsg->NumberOfMsgs() == before : valid;
}

void pclColorMappingClass::Execute(TZqProgressDlg* aProgress) {
  RunProgress progress(aProgress);
  progress.Start(1);
  const std::vector<pclCustomPictureProxyClass*> pictures = GetValidPictures();

  std::vector<VoxelDataType> voxels;
  for (pclPointCloudProxyClass* cloud : p_PCLs) {
    // A flat store, or points not loaded: nothing to colour here.
    Owned<pclOctreeLeafIteratorClass> leaves = cloud->GetOctreeLeafIterator();
    if (!leaves) continue;
    for (pclOctreeCustomLeafClass* leaf : *leaves)
      if (IsInsideRegions(cloud->Trunsform(leaf->Centroid()), leaf->CubeSize() * kLeafRadiusFactor))
        voxels.push_back({cloud, leaf});
  }

  pclColorCalculationClass calculation(&pictures);
  calculation.SetDefaultFilter(1, &GetColorFilter(pclProjectionType::_prPerspective));
  calculation.SetDefaultFilter(2, &GetColorFilter(pclProjectionType::_prOrtho));

  // Clouds with a point whose colour changed; marked however the run ends.
  std::vector<pclPointCloudProxyClass*> changed;
  struct MarkChanged {
    std::vector<pclPointCloudProxyClass*>& Clouds;
    ~MarkChanged() {
      for (pclPointCloudProxyClass* cloud : Clouds) cloud->SetColorMapProcessed(true);
    }
  } mark{changed};

  // Voxels in the order of the first photo that may see them: along a
  // survey track the photos a voxel needs are then mostly still loaded
  // from the voxel before. Each point's colour does not depend on the order.
  std::vector<size_t> firstPicture(voxels.size(), pictures.size());
  for (size_t v = 0; v < voxels.size(); ++v) {
    const TPoint3D centre = voxels[v].Proxy->Trunsform(voxels[v].Node->Centroid());
    const TPoint3D& scale = voxels[v].Proxy->GetScale();
    const double reach =
        voxels[v].Node->CubeSize() * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    for (size_t k = 0; k < pictures.size(); ++k)
      if (Distance(pictures[k]->GetCentroid(), centre) <= pictures[k]->GetRadius() + reach) {
        firstPicture[v] = k;
        break;
      }
  }
  std::vector<size_t> order(voxels.size());
  for (size_t v = 0; v < order.size(); ++v) order[v] = v;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return firstPicture[a] < firstPicture[b]; });

  const int n = static_cast<int>(voxels.size());
  progress.Start(n);
  std::vector<TPoint3D> points;
  std::vector<std::vector<pclColorCalculationClass::ColorNodeType>> nodes;
  for (int k = 1; k <= n; ++k) {
    const VoxelDataType& voxel = voxels[order[static_cast<size_t>(k - 1)]];
    progress.Section(VoxelText(k, n));
    const int count = voxel.Node->GetNumberOfPoints();
    points.clear();
    for (int i = 1; i <= count; ++i) points.push_back(voxel.Proxy->Trunsform(ToPoint3D(voxel.Node->GetPoint(i))));
    // Picture by picture over the voxel's points, so that a photo is
    // decoded once for all the points of a voxel it sees; each point's
    // pictures stay in list order, so the mix is that of one point at a
    // time.
    nodes.assign(points.size(), {});
    std::vector<bool> inside(points.size());
    for (size_t i = 0; i < points.size(); ++i) inside[i] = IsInsideRegions(points[i], 0);
    // The points' own sphere: a photo sees no point of it unless the two
    // spheres meet, since its inside test starts with its sphere.
    const TPoint3D centre = voxel.Proxy->Trunsform(voxel.Node->Centroid());
    double reach = 0;
    for (const TPoint3D& p : points) reach = std::max(reach, Distance(p, centre));
    for (pclCustomPictureProxyClass* picture : pictures) {
      if (dynamic_cast<pclPhotoProxyClass*>(picture) &&
          Distance(picture->GetCentroid(), centre) > picture->GetRadius() + reach * 1.000001 + 1e-6)
        continue;
      for (size_t i = 0; i < points.size(); ++i) {
        if (!inside[i] || !picture->IsContain(points[i])) continue;
        nodes[i].push_back({picture, false, ZERO_COLOR3BA});
        calculation.CalculateColor(nodes[i].back(), points[i]);
      }
    }
    bool cloudChanged = std::find(changed.begin(), changed.end(), voxel.Proxy) != changed.end();
    for (int i = 1; i <= count; ++i) {
      progress.Progress(static_cast<double>(i * 100 / count));
      TColor4B color;
      if (pclColorCalculationClass::MixColors(nodes[static_cast<size_t>(i - 1)], color) == 0) continue;
      const TColor4B old = voxel.Node->GetColor(i);
      color.a = old.a;
      if (color == old) continue;
      voxel.Node->SetColor(i, color);
      if (!cloudChanged) {
        changed.push_back(voxel.Proxy);
        cloudChanged = true;
      }
    }
  }
}
