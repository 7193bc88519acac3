// The picture table: one row per picture of the model (photographs, GPS
// photos, street maps) with its type, file, fields of view, yaw, pitch and
// tag, a delete button per row, an optional preview beside the table, and
// commands to move the 3D view's camera to a picture and to make street-map
// pictures from the project's street-map cells.
#pragma once

#include "Vcl/ActnList.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/ImgList.h"
#include "Vcl/Menus.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "windows/F_pclCustomEditor.h"
#include "windows/F_pclPicturePreview.h"

class pclCustomPictureProxyClass;
class pclPictureProxyCollectionClass;
class pclPictureTagCollectionClass;
class pclShootingLocationCollectionClass;
class TZqOpenGL;

class TFramePclPictureTable : public TFramePclCustomEditor {
 public:
  explicit TFramePclPictureTable(TComponent* owner);
  void AfterConstruction() override;

  enum : TColumnIndex { colNone, colType, colFile, colHFov, colVFov, colYaw, colPitch, colTag, colDelete, ColumnCount };

  pclPictureProxyCollectionClass* GetCollection() const { return p_Collection; }
  void SetCollection(pclPictureProxyCollectionClass* aValue);
  pclShootingLocationCollectionClass* GetLocations() const { return p_Locations; }
  void SetLocations(pclShootingLocationCollectionClass* aValue);
  pclPictureTagCollectionClass* GetTags() const { return p_Tags; }
  void SetTags(pclPictureTagCollectionClass* aValue);
  const TPoint3D& GetCameraOffset() const { return p_CameraOffset; }
  void SetCameraOffset(const TPoint3D& aValue);
  double GetCameraPitch() const { return p_CameraPitch; }
  void SetCameraPitch(double aValue);
  pclCustomPictureProxyClass* GetCurrentPicture() const { return p_CurrentPicture; }
  bool GetSynchronizeMovingCamera() const { return p_SynchronizeMovingCamera; }
  bool GetSynchronizePreview() const { return p_SynchronizePreview; }

  pclCustomPictureProxyClass* NodePicture(PVirtualNode aNode) const;
  // Moves the 3D view's camera to the picture's location; nothing for a
  // picture without one or without a 3D view.
  void MoveCameraTo(pclCustomPictureProxyClass* aPicture);
  // Replaces the collection's street maps by one per street-map cell of the
  // project, each on a new location at the cell's centre.
  void UpdateStreetMaps();
  // The project's street-map cells.
  static int GetEnabledStreetMapCount();

  TVirtualStringTree* VSTree;
  TSplitter* SplitterPreview;
  TFramePclPicturePreview* FramePclPicturePreview;
  TImageList* ImageList;
  TActionList* ActionList;
  TPopupMenu* PopupMenu;
  TAction *ActionMoveCamera, *ActionSynchronizeMovingCamera, *ActionAddNewPictureFromStreetMap,
      *ActionUpdatePictureAsStreetMap, *ActionSynchronizePreview, *ActionPreview, *ActionShowPreviewWindow,
      *ActionHidePreviewWindow;

 protected:
  void ConectEvents() override;
  void DisconectEvents() override;
  void DoSetupEditors() override;
  void DoUpdateEditors(TComponent* aUpdateFrom) override;

 private:
  pclPictureProxyCollectionClass* p_Collection = nullptr;      // not owned
  pclShootingLocationCollectionClass* p_Locations = nullptr;   // not owned
  pclPictureTagCollectionClass* p_Tags = nullptr;              // not owned
  TPoint3D p_CameraOffset{0, 0, 0};
  double p_CameraPitch = 0;
  pclCustomPictureProxyClass* p_CurrentPicture = nullptr;      // not owned
  bool p_SynchronizeMovingCamera = false;
  bool p_SynchronizePreview = false;
  int p_EnabledStreetMapCount = 0;
  bool p_DropTagList = false;  // the next tag editor opens its list

  void SetupActions();
  void PopulateVSTreeContent();
  std::string CellText(PVirtualNode aNode, TColumnIndex aColumn) const;
  std::string FileText(const std::string& aFileName) const;
  void VSTreeNewText(PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText);
  void VSTreeKeyPress(char aKey);
  void VSTreeMouseUp(TMouseButton aButton, int aX, int aY);
  void VSTreeFocusChanged(PVirtualNode aNode);
  void PopupMenuPopup();
  void Preview(pclCustomPictureProxyClass* aPicture);
  void ShowPreview(bool aShow);
};
