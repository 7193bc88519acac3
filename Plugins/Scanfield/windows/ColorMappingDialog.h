// The colour-mapping dialog: what to colour (clouds, regions, picture
// tags, each in a check list), the perspective weight curve with the laser
// length and a graph of the curve, the picture-cache size, and Execute.
// While it is open the project's street-map cells take part as pictures.
#pragma once

#include <vector>

#include "Vcl/ActnList.h"
#include "Vcl/CheckLst.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqCustomEditors.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "shell/CloudPointsPluginWindows.h"
#include "windows/F_pclPictureManagerSettingEditor.h"

// Forward declarations are enough here because the header handles these types through pointers,
// references and template arguments; code that calls their members must include their own headers.
class PointCloudModelClass;
class pclCustomPictureTagClass;
class pclCustomRegionClass;
class pclFilterForPerspectiveClass;
class pclPointCloudProxyClass;
class pclShootingLocationClass;
class pclStreetMapProxyClass;

// Makes the plug-in object's colour-mapping dialog this form (at start-up).
void pclRegisterColorMappingDialog();

// Page with the three check lists. Callers get the checked objects as typed pointers by number, so
// they need not know how the list boxes hold their items.
class TFrameColorMapping : public TFrameZqCustomEditor {
 public:
  explicit TFrameColorMapping(TComponent* owner);
  void AfterConstruction() override;

  PointCloudModelClass* GetModel() const { return p_Model; }
  // Stores the pointer and nothing more: the lists are not refilled and the modified flags stay as
  // they are, so a change of model needs a separate refresh.
  void SetModel(PointCloudModelClass* aModel) { p_Model = aModel; }

  // The checked items, in list order; from 1.
  int GetNumberOfPointClouds();
  pclPointCloudProxyClass* GetPointCloud(int i);
  int GetNumberOfRegions();
  pclCustomRegionClass* GetRegion(int i);
  int GetNumberofTags();
  pclCustomPictureTagClass* GetTag(int i);

  TPanel *PanelPointClouds, *PanelRegions, *PanelPictures;
  TButton *btnAllPointClouds, *btnClearPointClouds, *btnAllRegions, *btnClearRegions, *btnAllPictures,
      *btnClearPictures;
  TCheckListBox *CheckListBoxPointClouds, *CheckListBoxRegions, *CheckListBoxTags;
  TActionList* ActionList;
  TAction *ActionSelectAllPCLs, *ActionClearPCLs, *ActionSelectAllRegions, *ActionClearRegions,
      *ActionSelectAllPicTags, *ActionClearPicTags;

 protected:
  void ConnectEvents() override;
  void DisconnectEvents() override;
  void DoSetupEditor() override;

 private:
  PointCloudModelClass* p_Model = nullptr;  // not owned
  // These are plain pointers, so the vectors own nothing. They count from 0, while the public
  // getters count from 1: the first checked item is number 1 there but sits at index 0 in a
  // vector.
  std::vector<pclPointCloudProxyClass*> p_PointsClouds;
  std::vector<pclCustomRegionClass*> p_Regions;
  std::vector<pclCustomPictureTagClass*> p_Tags;
  // One flag per vector. They start true because the vectors begin empty and do not yet reflect
  // the check lists.
  bool p_PointsCloudModified = true, p_RegionModified = true, p_TagModified = true;

  static void CheckAll(TCheckListBox& aList, bool aChecked);
  // One body serves the three item types, with the list box, its vector and its flag passed
  // together; mixing the flag of one kind with the vector of another would leave a stale list. The
  // body is not in this header, so it can be instantiated only where its definition is visible.
  template <class T>
  static void Rebuild(TCheckListBox& aList, std::vector<T*>& aItems, bool& aModified);
};

// Page for editing the weight curve. It works on a filter that belongs to someone else, and
// GetFilterP gives null until SetFilterP has been called.
class TFrameColorFilter : public TFrameZqCustomEditor {
 public:
  explicit TFrameColorFilter(TComponent* owner);
  void AfterConstruction() override;

  PointCloudModelClass* GetModel() const { return p_Model; }
  void SetModel(PointCloudModelClass* aModel) { p_Model = aModel; }
  pclFilterForPerspectiveClass* GetFilterP() const { return p_FilterP; }
  // Only the pointer changes here; the edits and the graph keep showing the former values until
  // the editor is updated.
  void SetFilterP(pclFilterForPerspectiveClass* aFilter) { p_FilterP = aFilter; }

  TLabel* LabelLaserLength;
  TZqFloatSpinEdit* EditLaserLength;
  TGroupBox *GroupBoxNearClicpVariables, *GroupBoxPeakVariables, *GroupBoxFarClipVariables;
  TLabel *NearClipDistanceLabel, *NearClipValueLabel, *PeakDistanceLabel, *PeakIntervalLabel, *farClipDistanceLabel,
      *FarClipValueLabel;
  TZqFloatSpinEdit *EditNearClipDistance, *EditNearClipAlpha, *EditPeakDistance, *EditPeakInterval,
      *EditFarClipDistance, *EditFarClipAlpha;
  TPanel* PaintBoxGraphPanel;
  TZqPaintBox* PaintBoxGraph;

 protected:
  void ConnectEvents() override;
  void DisconnectEvents() override;
  void DoUpdateEditor(TComponent* aUpdateFrom) override;

 private:
  PointCloudModelClass* p_Model = nullptr;            // not owned
  pclFilterForPerspectiveClass* p_FilterP = nullptr;  // not owned

  std::vector<TZqFloatSpinEdit*> CurveEdits() const;
  void CurveEditChange(TZqFloatSpinEdit* aEdit);
  void EditLaserLengthChange();
  void PaintBoxGraphPaint();
};

// The form is reached through IScanfieldColorMappingDialog, whose GetForm hands back the same
// object as a TCustomForm.
class TFormColorMappingDialog : public TFormZqCustomEditor, public IScanfieldColorMappingDialog {
 public:
  explicit TFormColorMappingDialog(TComponent* owner);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  PointCloudModelClass* GetModel() const { return p_Model; }
  // IScanfieldColorMappingDialog
  TCustomForm* GetForm() override { return this; }
  // The dialog and its two frames above each keep their own model pointer, so a new model has to
  // be given to the frames as well as stored here.
  void SetModel(PointCloudModelClass* aModel) override;

  // Colours the checked targets (the Execute button).
  void ExecuteMapping();
  // Dereferences without a test, so it may be called only while p_ColorFilter holds a filter.
  pclFilterForPerspectiveClass& ColorFilter() const { return *p_ColorFilter; }

  TPageControl* PageControl;
  TTabSheet *TabSheetTarget, *TabSheetFilter;
  TFrameColorMapping* FrameColorMapping;
  TFrameColorFilter* FrameColorFilter;
  TFramePclPictureManagerSettingEditor* FramePictureManagerSettingEditor;
  TButton *btnExecute, *btnCancel, *btnHelp;

 protected:
  void DoInitialize() override;
  void DoFinalize() override;
  void ConnectEvents() override;
  void DisconnectEvents() override;
  void DoSetupEditor() override;
  void DoUpdateEditor(TComponent* aUpdateFrom) override;

 private:
  PointCloudModelClass* p_Model = nullptr;  // not owned
  // Owned by the dialog, whereas the filter frame keeps a plain pointer. A frame that was given
  // this filter must not use it after the dialog has released it.
  Owned<pclFilterForPerspectiveClass> p_ColorFilter;
  std::vector<pclShootingLocationClass*> p_StreetMapLocations;
  std::vector<pclStreetMapProxyClass*> p_StreetMaps;
  pclCustomPictureTagClass* p_StreetMapTag = nullptr;
  bool p_StreetMapTagCreated = false;

  void PopulateStreetMaps();
  void ClearStreetMaps();
};
