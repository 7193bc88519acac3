// The colour-mapping run: recolours the points of the chosen clouds that lie
// inside a chosen region, from the pictures of the chosen tags, and marks
// the clouds whose points changed so that the next save writes them back.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "pictures/pclColorFilter.h"

class PointCloudModelClass;
class pclPointCloudProxyClass;
class pclCustomRegionClass;
class pclCustomPictureTagClass;
class pclCustomPictureProxyClass;
class pclMessageClass;
class TZqProgressDlg;

class pclColorMappingClass : public TObject {
 public:
  void AfterConstruction() override;

  PointCloudModelClass* Model() const { return p_Model; }
  void SetModel(PointCloudModelClass* aModel) {
    if (p_Model != aModel) p_Model = aModel;
  }
  void Clear();
  void AddEnablePCL(pclPointCloudProxyClass* aCloud) { p_PCLs.push_back(aCloud); }
  void AddEnableRegion(pclCustomRegionClass* aRegion) { p_Regions.push_back(aRegion); }
  void AddEnablePictureTag(pclCustomPictureTagClass* aTag) { p_PicTags.push_back(aTag); }
  pclColorFilterClass& GetColorFilter(pclProjectionType aKind) const {
    return *p_Filters[static_cast<size_t>(aKind)];
  }

  // About how many points are coloured together, picture by picture: more
  // saves photo decodes, fewer saves memory (some 200 bytes a point with six pictures). An
  // error ends the run with the batch it happened in left as it was.
  size_t BatchPoints() const { return p_BatchPoints; }
  void SetBatchPoints(size_t aValue) { p_BatchPoints = aValue; }

  // Every enabled picture's Validate; true when none added a message.
  bool Validate(pclMessageClass* aMsg);
  // The run under the progress dialog (may be nullptr). A photograph that
  // cannot colour a point is left out for that point; an error ending the
  // run still marks the clouds whose points changed.
  void Execute(TZqProgressDlg* aProgress);

  // Pictures of an enabled tag (whose sphere lies in an enabled region
  // when there is one), in the model's order.
  std::vector<pclCustomPictureProxyClass*> GetEnablePictures();
  std::vector<pclCustomPictureProxyClass*> GetValidPictures();
  bool IsInsideRegions(const TPoint3D& aPoint, double aRadius);

 private:
  std::array<Owned<pclColorFilterClass>, 2> p_Filters;
  PointCloudModelClass* p_Model = nullptr;
  std::vector<pclPointCloudProxyClass*> p_PCLs;
  std::vector<pclCustomRegionClass*> p_Regions;
  std::vector<pclCustomPictureTagClass*> p_PicTags;
  size_t p_BatchPoints = size_t{1} << 18;
};
