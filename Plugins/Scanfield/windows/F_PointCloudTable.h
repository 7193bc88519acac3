// The point-cloud table: one row per cloud of the model, to rename, show,
// hide, move, rotate and delete clouds, choose the current cloud the other
// pages work on, and export clouds as text or PCB files. pclLoaderClass
// reads the points of several clouds behind one host progress dialog.
#pragma once

#include <vector>

#include "Vcl/ActnList.h"
#include "Vcl/Forms.h"
#include "Vcl/ImgList.h"
#include "Vcl/Menus.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "windows/pclWindowUtils.h"

class PointCloudModelClass;
class pclPointCloudProxyClass;
class pclPositionConverterClass;

class pclLoaderClass : public TObject {
 public:
  // Only clouds whose points are not in memory are kept.
  void Add(pclPointCloudProxyClass* aCloud);
  // Reads the listed clouds, behind a host progress dialog when
  // ProgressShowing; a cloud that fails is hidden and ChangedView is set.
  void Execute();
  int GetNumberOfNodes() const { return static_cast<int>(p_Nodes.size()); }
  pclPointCloudProxyClass* GetNode(int i) const { return p_Nodes.at(static_cast<size_t>(i - 1)); }  // from 1
  bool GetProgressShowing() const { return p_ProgressShowing; }
  void SetProgressShowing(bool aValue) { p_ProgressShowing = aValue; }
  bool GetChangedView() const { return p_ChangedView; }

 private:
  bool p_ProgressShowing = true;
  bool p_ChangedView = false;
  std::vector<pclPointCloudProxyClass*> p_Nodes;
};

// The column images: sixteen 16 x 16 images of the "COLUMNIMAGES" strip;
// image 4 marks the current cloud.
TImageList& pclColumnImages();

class TFramePointCloudTable : public TFrame {
 public:
  explicit TFramePointCloudTable(TComponent* owner);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  enum : TColumnIndex {
    colCurrent, colName, colView, colMouseMove, colFile, colPoints, colType, colFirst, colSecond, colHeight,
    colYaw, colRoll, colPitch, colGPSTimeMin, colGPSTimeMax, colDelete, ColumnCount
  };
  // The tree's disabled colour (light grey).
  static constexpr TColor DisabledColor = 15724527;

  pclPositionConverterClass* GetConverter() const { return p_Converter.get(); }
  PointCloudModelClass* GetModel() const { return p_Model; }
  void SetModel(PointCloudModelClass* aModel);
  pclPointCloudProxyClass* GetCurrentPointCloud() const { return p_CurrentPointCloud; }
  // Raises nothing.
  void SetCurrentPointCloud(pclPointCloudProxyClass* aCloud) { p_CurrentPointCloud = aCloud; }
  PositioningMethodType GetPositioningMethod() const { return p_PositioningMethod; }
  // The host's presentation mode as read when the frame was built; the main
  // window passes a change of the host's switch on.
  bool GetPresentation() const { return p_Presentation; }
  void SetPresentation(bool aValue) { p_Presentation = aValue; }

  void UpdateEditors(TComponent* aUpdateFrom);
  int GetNumberOfSelNodes();
  pclPointCloudProxyClass* GetSelNode(int i);  // from 1

  PVirtualNode FindNode(const pclPointCloudProxyClass* aCloud) const;
  pclPointCloudProxyClass* NodeCloud(PVirtualNode aNode) const;
  // Whether the cell is painted enabled and whether it can be edited.
  bool IsColumnEnabled(TColumnIndex aColumn) const;
  bool DoGetEditEnabled(TColumnIndex aColumn) const;
  // The file name is painted red: the file was not found at the last load.
  bool FileNotFound(PVirtualNode aNode) const;
  // What a click on the cell's image or a space does; true when something
  // changed.
  bool DoActionByControl(PVirtualNode aNode, TColumnIndex aColumn);

  TNotifyEvent OnChangeCurrent;

  TVirtualStringTree* VSTree;
  TImageList* ImageList;
  TActionList* ActionList;
  TPopupMenu* PopupMenu;
  TAction *ActionShowAll, *ActionHideAll, *ActionShowNodes, *ActionHideNodes;
  TAction *ActionPmLocal, *ActionPmXY, *ActionPmTKY, *ActionPmDMS, *ActionPmDD;
  TAction *ActionLookAt, *ActionExportIt, *ActionExportToPCBFile, *ActionDeleteSelNodes, *ActionViewSettingAs;

 protected:
  // Repaints the 3D view, then raises OnChange.
  void DoChange() override;
  void DoChangeCurrent();

 private:
  bool p_Presentation = false;
  PositioningMethodType p_PositioningMethod = _pmLOCAL;
  Owned<pclPositionConverterClass> p_Converter;
  PointCloudModelClass* p_Model = nullptr;
  pclPointCloudProxyClass* p_CurrentPointCloud = nullptr;
  bool p_LoadingPCLEnabled = true;
  std::vector<pclPointCloudProxyClass*> p_SelNodes;
  bool p_SelNodesValid = false;
  int p_SNVisibleCount = 0;
  int p_SNInvisibleCount = 0;

  void ConnectEvents();
  void DisconnectEvents();
  void DoUpdateEditors(TComponent* aUpdateFrom);
  PVirtualNode PopulateVSTreeContent(const pclPointCloudProxyClass* aCloud);
  void UpdateVSTreeHeader();
  void CheckSelNodes();
  void InvalidateSelNodes() { p_SelNodesValid = false; }
  PVirtualNode GetNextNode(PVirtualNode aNode) const;
  PVirtualNode GetNextNode(PVirtualNode aNode, bool& aForward) const;
  std::string CellText(PVirtualNode aNode, TColumnIndex aColumn) const;
  std::string ShortFileName(const std::string& aFileName, int aWidth) const;

  void VSTreeNewText(PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText);
  void VSTreeKeyPress(char aKey);
  void VSTreeMouseUp(TMouseButton aButton, int aX, int aY);
  void SetupActions();
  void ShowAll();
  void HideAll();
  void ShowNodes();
  void HideNodes();
  void ChoosePositioningMethod(PositioningMethodType aMethod);
  void LookAt();
  void ExportIt();
  void ExportToPCBFile();
  void DeleteSelNodes();
  void ViewSettingAs();
  // Loads the cloud's points when they are not in memory; false (with a
  // message) when that fails.
  bool EnsureLoadedForExport(pclPointCloudProxyClass* aCloud);
};
