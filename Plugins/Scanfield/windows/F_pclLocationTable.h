// The location table: one row per shooting location of the model with its
// position in the coordinate system the user picks (local, X - Y, Tokyo
// datum, degrees-minutes-seconds or decimal degrees), its height, yaw,
// pitch and roll and a delete button; commands add and delete locations,
// move the 3D view's camera to one and show its pictures in the plug-in's
// preview window.
#pragma once

#include "Vcl/ActnList.h"
#include "Vcl/ImgList.h"
#include "Vcl/Menus.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "windows/F_pclCustomEditor.h"
#include "windows/pclWindowUtils.h"

class IScanfieldWindowHost;
class pclPositionConverterClass;
class pclShootingLocationClass;
class pclShootingLocationCollectionClass;

class TFramePclLocationTable : public TFramePclCustomEditor {
 public:
  explicit TFramePclLocationTable(TComponent* owner);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  enum : TColumnIndex { colNone, colFirst, colSecond, colHeight, colYaw, colPitch, colRoll, colDelete, ColumnCount };

  pclShootingLocationCollectionClass* GetCollection() const { return p_Collection; }
  // A different collection makes the converter again on the current project.
  void SetCollection(pclShootingLocationCollectionClass* aValue);
  // The plug-in object that keeps the preview; without one the preview
  // actions do nothing.
  IScanfieldWindowHost* GetWindowHost() const { return p_WindowHost; }
  void SetWindowHost(IScanfieldWindowHost* aHost) { p_WindowHost = aHost; }
  const TPoint3D& GetCameraOffset() const { return p_CameraOffset; }
  void SetCameraOffset(const TPoint3D& aValue);
  double GetCameraPitch() const { return p_CameraPitch; }
  void SetCameraPitch(double aValue);
  pclShootingLocationClass* GetCurrentLocation() const { return p_CurrentLocation; }
  pclPositionConverterClass* GetConverter() const { return p_Converter.get(); }
  PositioningMethodType GetPositioningMethod() const { return p_PositioningMethod; }

  pclShootingLocationClass* NodeLocation(PVirtualNode aNode) const;
  void MoveCameraTo(pclShootingLocationClass* aLocation);

  TVirtualStringTree* VSTree;
  TImageList* ImageList;
  TActionList* ActionList;
  TPopupMenu* PopupMenu;
  TAction *ActionPmLocal, *ActionPmXY, *ActionPmTKY, *ActionPmDMS, *ActionPmDD;
  TAction *ActionSynchronizeMovingCamera, *ActionMoveCamera, *ActionAddNewLocation, *ActionDeleteLocation,
      *ActionDeleteAllLocations, *ActionShowPreviewWindow, *ActionHidePreviewWindow, *ActionSynchronizePreview,
      *ActionPreview;

 protected:
  void ConectEvents() override;
  void DisconectEvents() override;
  void DoSetupEditors() override;
  void DoUpdateEditors(TComponent* aUpdateFrom) override;

 private:
  PositioningMethodType p_PositioningMethod = _pmLOCAL;
  pclShootingLocationCollectionClass* p_Collection = nullptr;  // not owned
  TPoint3D p_CameraOffset{0, 0, 0};
  double p_CameraPitch = 0;
  pclShootingLocationClass* p_CurrentLocation = nullptr;  // not owned
  IScanfieldWindowHost* p_WindowHost = nullptr;          // not owned
  Owned<pclPositionConverterClass> p_Converter;
  bool p_SynchronizeMovingCamera = true;
  bool p_SynchronizePreview = false;

  void SetupActions();
  void UpdateConverter();
  void UpdateVSTreeHeader();
  void ChoosePositioningMethod(PositioningMethodType aMethod);
  std::string CellText(PVirtualNode aNode, TColumnIndex aColumn) const;
  void VSTreeNewText(PVirtualNode aNode, TColumnIndex aColumn, const std::string& aText);
  void VSTreeKeyPress(char aKey);
  void VSTreeMouseUp(TMouseButton aButton, int aX, int aY);
  void ChangeCurrentLocation(PVirtualNode aNode);
  void PopupMenuPopup();
  void AddNewLocation();
  void DeleteLocation(pclShootingLocationClass* aLocation);
  void DeleteAllLocations();
  // After a deletion: the focused row's location, and the preview told.
  void AfterDeletion();
  void DoPreview(pclShootingLocationClass* aLocation);
  bool PreviewShowing() const;
};
