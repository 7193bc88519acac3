// The region table: one row per selection region of the model, to add
// regions of the five shapes, edit their names, sizes, negative flag,
// position, height offset and angles, delete them, and extract the points
// inside the selected regions into a new cloud "Extracted PCL".
#pragma once

#include <vector>

#include "Vcl/ActnList.h"
#include "Vcl/ImgList.h"
#include "Vcl/Menus.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "windows/F_pclCustomEditor.h"
#include "windows/pclWindowUtils.h"

class PointCloudModelClass;
class pclCustomRegionClass;
class pclRegionCollectionClass;
class pclPositionConverterClass;
struct IZqProjectForRoad;

class TFramePclRegionTable : public TFramePclCustomEditor {
 public:
  explicit TFramePclRegionTable(TComponent* owner);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  enum : TColumnIndex {
    colName, colType, colSizeX, colSizeY, colSizeZ, colNegative, colFirst, colSecond, colDH, colHeight, colYaw,
    colPitch, colRoll, colDelete, ColumnCount
  };

  void SetProject(IZqProjectForRoad* aProject);
  void SetModel(PointCloudModelClass* aModel);
  PointCloudModelClass* GetModel() const { return p_Model; }
  pclRegionCollectionClass* GetRegionCollection() const { return p_RegionCollection; }
  pclPositionConverterClass* GetConverter() const { return p_Converter.get(); }
  PositioningMethodType GetPositioningMethod() const { return p_PositioningMethod; }
  int GetNumberOfSelRegions();
  pclCustomRegionClass* GetSelRegion(int i);  // from 1

  pclCustomRegionClass* NodeRegion(PVirtualNode aNode) const;
  bool DoActionByControl(PVirtualNode aNode, TColumnIndex aColumn);
  // Extracts the points inside every selected region from the clouds (only
  // the shown ones with aVisiblesOnly) into a new cloud; answers it.
  class pclPointCloudProxyClass* ExtractPoints(bool aVisiblesOnly);

  TVirtualStringTree* VSTree;
  TImageList* ImageList;
  TActionList* ActionList;
  TPopupMenu* PopupMenu;
  TAction *ActionPmLocal, *ActionPmXY, *ActionPmTKY, *ActionPmDMS, *ActionPmDD;
  TAction *ActionAddNewRegion, *ActionAddNewBoxRegion, *ActionAddNewPlaneRegion, *ActionAddNewSphereRegion,
      *ActionAddNewCylinderRegion, *ActionAddNewRegionFromPCL;
  TAction *ActionDeleteSelectedRegions, *ActionExtractPoints, *ActionExtractPointsFromVisibles;

 protected:
  void ConectEvents() override;
  void DisconectEvents() override;
  void DoSetupEditors() override;
  void DoUpdateEditors(TComponent* aUpdateFrom) override;

 private:
  IZqProjectForRoad* p_Project = nullptr;
  PointCloudModelClass* p_Model = nullptr;
  pclRegionCollectionClass* p_RegionCollection = nullptr;
  PositioningMethodType p_PositioningMethod = _pmLOCAL;
  Owned<pclPositionConverterClass> p_Converter;
  std::vector<pclCustomRegionClass*> p_SelRegions;
  bool p_SelRegionsValid = false;

  void SetupActions();
  void CheckSelRegions();
  bool Precise() const;
  std::string CellText(PVirtualNode aNode, TColumnIndex aColumn) const;
  void VSTreeNewText(PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText);
  void VSTreeKeyPress(char aKey);
  void VSTreeMouseUp(TMouseButton aButton, int aX, int aY);
  void AddRegion(int aShape);
  void AddRegionsFromPCL();
  void DeleteSelectedRegions();
  void ChoosePositioningMethod(PositioningMethodType aMethod);
};
