#include "pictures/pclColorMapping.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "Korvan/ZqProgressDlg.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqStrings.h"
#include "core/CPPPluginResIDs.h"
#include "model/PointCloudModel.h"
#include "core/pclMessage.h"
#include "model/pclPointCloudProxy.h"
#include "pictures/pclPhoto.h"
#include "pictures/pclGpsPhoto.h"
#include "pictures/pclPicture.h"
#include "regions/pclRegion.h"
#include "stores/pclOctree.h"

namespace {

constexpr double kLeafRadiusFactor = 0.707107;

// "processing voxel at %d / %d".
std::string VoxelText(int k, int n) {
  std::string text = pclTextOr(2701, "processing voxel at %d / %d");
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
    if (p_Dialog) p_Dialog->Execute(pclTextOr(2700, "Calculate colors..."), aSections, false);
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

// A voxel being coloured: its points in scene coordinates, whether each is
// inside a region, their sphere and each point's pictures.
struct VoxelWorkType {
  const VoxelDataType* Voxel = nullptr;
  std::vector<TPoint3D> Points;
  std::vector<bool> Inside;
  TPoint3D Centre{};
  double Reach = 0;
  std::vector<std::vector<pclColorCalculationClass::ColorNodeType>> Nodes;
};

// A photo sees no point of a voxel unless its sphere meets the points'
// sphere, since its inside test starts with its sphere.
bool MayContain(pclCustomPictureProxyClass* aPicture, const VoxelWorkType& aWork) {
  return !dynamic_cast<pclPhotoProxyClass*>(aPicture) ||
         Distance(aPicture->GetCentroid(), aWork.Centre) <= aPicture->GetRadius() + aWork.Reach * 1.000001 + 1e-6;
}

// Mixes point i (from 1) of the voxel from its pictures and stores the
// colour when it changes, noting the cloud as changed.
void WritePoint(const VoxelWorkType& aWork, int i, RunProgress& aProgress,
                std::vector<pclPointCloudProxyClass*>& aChanged) {
  const VoxelDataType& voxel = *aWork.Voxel;
  const int count = static_cast<int>(aWork.Points.size());
  aProgress.Progress(static_cast<double>(i * 100 / count));
  TColor4B color;
  if (pclColorCalculationClass::MixColors(aWork.Nodes[static_cast<size_t>(i - 1)], color) == 0) return;
  const TColor4B old = voxel.Node->GetColor(i);
  color.a = old.a;
  if (color == old) return;
  voxel.Node->SetColor(i, color);
  if (std::find(aChanged.begin(), aChanged.end(), voxel.Proxy) == aChanged.end()) aChanged.push_back(voxel.Proxy);
}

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

  std::unordered_map<const pclCustomPictureProxyClass*, size_t> pictureIndex;
  for (size_t j = 0; j < pictures.size(); ++j) pictureIndex.emplace(pictures[j], j);

  const int n = static_cast<int>(voxels.size());
  progress.Start(n);
  // Voxels are coloured in batches of consecutive voxels, picture by
  // picture over all the batch's points, so that a photo is decoded once
  // for a whole stretch of the cloud it sees; each point's pictures are
  // mixed in list order, as one point at a time would be.
  int k = 0;
  size_t next = 0;
  while (next < order.size()) {
    std::vector<VoxelWorkType> batch;
    size_t batchPoints = 0;
    while (next < order.size() && (batch.empty() || batchPoints < p_BatchPoints)) {
      VoxelWorkType work;
      work.Voxel = &voxels[order[next++]];
      const int count = work.Voxel->Node->GetNumberOfPoints();
      for (int i = 1; i <= count; ++i)
        work.Points.push_back(work.Voxel->Proxy->Trunsform(ToPoint3D(work.Voxel->Node->GetPoint(i))));
      work.Inside.resize(work.Points.size());
      for (size_t i = 0; i < work.Points.size(); ++i) work.Inside[i] = IsInsideRegions(work.Points[i], 0);
      work.Centre = work.Voxel->Proxy->Trunsform(work.Voxel->Node->Centroid());
      for (const TPoint3D& p : work.Points) work.Reach = std::max(work.Reach, Distance(p, work.Centre));
      work.Nodes.resize(work.Points.size());
      batchPoints += work.Points.size();
      batch.push_back(std::move(work));
    }
    std::vector<size_t> candidates;
    for (size_t j = 0; j < pictures.size(); ++j)
      if (std::any_of(batch.begin(), batch.end(),
                      [&](const VoxelWorkType& aWork) { return MayContain(pictures[j], aWork); }))
        candidates.push_back(j);
    // The pictures still loaded first, before loading others evicts them.
    std::stable_partition(candidates.begin(), candidates.end(),
                          [&](size_t j) { return pictures[j]->HasInstance(); });
    try {
      for (size_t j : candidates) {
        pclCustomPictureProxyClass* picture = pictures[j];
        for (VoxelWorkType& work : batch) {
          if (!MayContain(picture, work)) continue;
          for (size_t i = 0; i < work.Points.size(); ++i) {
            if (!work.Inside[i] || !picture->IsContain(work.Points[i])) continue;
            work.Nodes[i].push_back({picture, false, ZERO_COLOR3BA});
            calculation.CalculateColor(work.Nodes[i].back(), work.Points[i]);
          }
        }
      }
    } catch (const std::exception&) {
      // Done again point by point, writing each colour as it comes, so
      // that what comes before the failure keeps its colours.
      std::sort(candidates.begin(), candidates.end());
      for (VoxelWorkType& work : batch) {
        progress.Section(VoxelText(++k, n));
        for (size_t i = 0; i < work.Points.size(); ++i) {
          auto& list = work.Nodes[i];
          list.clear();
          for (size_t j : candidates) {
            pclCustomPictureProxyClass* picture = pictures[j];
            if (!work.Inside[i] || !MayContain(picture, work) || !picture->IsContain(work.Points[i])) continue;
            list.push_back({picture, false, ZERO_COLOR3BA});
            try {
              calculation.CalculateColor(list.back(), work.Points[i]);
            } catch (const std::exception& e) {
              throw EZqError(std::string(e.what()) + "\r\nThe colouring stopped at point " + std::to_string(i + 1) +
                             " of voxel " + std::to_string(k) + " / " + std::to_string(n) + ", picture " +
                             std::to_string(j + 1) + " of the run" +
                             (picture->Tag() ? " (tag '" + picture->Tag()->GetName() + "')" : std::string()) +
                             "; the points coloured before it keep their new colours.");
            }
          }
          WritePoint(work, static_cast<int>(i) + 1, progress, changed);
        }
      }
      continue;  // a failure that did not come back: the batch is done
    }
    const bool reordered = !std::is_sorted(candidates.begin(), candidates.end());
    for (VoxelWorkType& work : batch) {
      progress.Section(VoxelText(++k, n));
      for (size_t i = 0; i < work.Points.size(); ++i) {
        auto& list = work.Nodes[i];
        if (reordered)
          std::stable_sort(list.begin(), list.end(), [&](const auto& x, const auto& y) {
            return pictureIndex.at(x.Picture) < pictureIndex.at(y.Picture);
          });
        WritePoint(work, static_cast<int>(i) + 1, progress, changed);
      }
    }
  }
}
