// The plug-in object's windows as it sees them: what it asks of each kind,
// and one creation hook per kind. A window's own unit implements the
// interface and sets the hook once at start-up, for example
//
//   static const bool registered = [] {
//     ScanfieldMeasureFormHook() = [](TComponent* aOwner) -> IScanfieldMeasureWindow* {
//       return CreateComponent<TFormPCLMeasure>(aOwner);
//     };
//     return true;
//   }();
//
// so the plug-in object creates its windows without depending on their
// units. While a hook is unset the accessor answers none, and every caller
// goes on as without that window. A window that asks things of the plug-in
// object gets it from its hook (IScanfieldWindowHost), never from a global.
#pragma once

#include <functional>

#include "Vcl/Controls.h"

class TComponent;
class TCustomForm;
class TFrame;
class TZqOpenGL;
class PointCloudModelClass;
class PointsPlaneClass;
class PCLRoadClass;
class PCLUserReferencePointClass;
class AbstractLineItemClass;
class TObject;
struct IZqPclPictureLocation;
struct IZqPointsCloudObject;
struct IZqRoad;

// The main window (TFormPointCloudMain).
class IScanfieldMainWindow {
 public:
  virtual TCustomForm* GetForm() = 0;
  virtual void SetModel(PointCloudModelClass* aModel) = 0;
  // Refreshes every frame but the one aSource names (none: all of them).
  virtual void UpdateEditors(TComponent* aSource) = 0;
  // Repaints the cloud table (file names, placements changed).
  virtual void InvalidatePointCloudTable() = 0;
  // Repaints, or refreshes from the model, the centre-line table.
  virtual void InvalidateRoadTable() = 0;
  virtual void UpdateRoadTable() = 0;
  // Refreshes the section table from the model.
  virtual void UpdateSectionTable() = 0;
  // The scan plane of the centre-line slider; none when there is none.
  virtual PointsPlaneClass* GetCurrentPlane() = 0;
  // Draws the point under the mouse into the 3D view.
  virtual void RenderHotSpot(TZqOpenGL* aOpenGL) = 0;

  // The 3D-view interaction; a window without it answers none and ignores
  // the mouse.
  virtual void RoadOpenGLMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
  virtual void RoadOpenGLMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
  virtual void RoadOpenGLMouseMove(TObject*, TShiftState, int, int) {}
  // Whether the last still left click in the 3D view picked something.
  virtual bool GetHandledMouse() const { return false; }
  virtual PCLRoadClass* GetCurrentRoad() const { return nullptr; }
  virtual void SetCurrentPlane(PointsPlaneClass*) {}
  virtual AbstractLineItemClass* GetCurrentLineItem() const { return nullptr; }
  virtual void SetCurrentLineItem(AbstractLineItemClass*) {}
  virtual PCLUserReferencePointClass* GetCurrentURPoint() { return nullptr; }
  virtual PCLUserReferencePointClass* GetPreviousURPoint() { return nullptr; }
  virtual PCLUserReferencePointClass* GetNextURPoint() { return nullptr; }

 protected:
  ~IScanfieldMainWindow() = default;
};

// The measuring window (TFormPCLMeasure).
class IScanfieldMeasureWindow {
 public:
  virtual TCustomForm* GetForm() = 0;
  // Whether the last click in the 3D view was a measuring click; the read
  // clears it.
  virtual bool TakeConsumedClick() = 0;
  // While a measurement waits for its points the 3D view's mouse is its.
  virtual bool GetIsRequireMouseMessage() const { return false; }
  virtual void GLMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
  virtual void GLMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
  virtual void GLMouseMove(TObject*, TShiftState, int, int) {}

 protected:
  ~IScanfieldMeasureWindow() = default;
};

// The colour-mapping dialog (TFormColorMappingDialog).
class IScanfieldColorMappingDialog {
 public:
  virtual TCustomForm* GetForm() = 0;
  virtual void SetModel(PointCloudModelClass* aModel) = 0;

 protected:
  ~IScanfieldColorMappingDialog() = default;
};

// The photo preview frame (TFramePclPreviewWindow), held by a dockable
// form of the host.
class IScanfieldPreviewWindow {
 public:
  virtual TFrame* GetFrame() = 0;
  // A picture location, or none.
  virtual void SetLocation(IZqPclPictureLocation* aLocation) = 0;
  virtual void UpdateEditors(TComponent* aSource) = 0;

 protected:
  ~IScanfieldPreviewWindow() = default;
};

// The centre-line parameter dialog (TFormRoadParameterEditor); it applies
// its settings to the road when its modal run ends with OK.
class IScanfieldRoadParameterDialog {
 public:
  virtual TCustomForm* GetForm() = 0;
  virtual void SetModel(PointCloudModelClass* aModel) = 0;
  virtual void SetRoadInstance(IZqRoad* aRoad) = 0;

 protected:
  ~IScanfieldRoadParameterDialog() = default;
};

// The plug-in object as its windows see it: the model they show and the
// windows it keeps for them.
class IScanfieldWindowHost {
 public:
  // The current model; none between projects.
  virtual PointCloudModelClass* GetModel() const = 0;
  // The colour-mapping dialog, made on first use; none without its hook.
  virtual IScanfieldColorMappingDialog* GetColorMappingDialog() = 0;
  // Shows a picture location, or none, in the docked preview, made on first
  // use.
  virtual void ShowPreviewWindow(IZqPointsCloudObject* aLocation) = 0;
  virtual void HidePreviewWindow() = 0;
  virtual bool isPreviewWindowShowing() const = 0;

 protected:
  ~IScanfieldWindowHost() = default;
};

// The creation hooks; aOwner owns what they make, aHost is the plug-in
// object that asks for the window and outlives it.
using TScanfieldMainFormHook = std::function<IScanfieldMainWindow*(TComponent* aOwner, IScanfieldWindowHost& aHost)>;
using TScanfieldMeasureFormHook = std::function<IScanfieldMeasureWindow*(TComponent* aOwner)>;
using TScanfieldColorMappingDialogHook = std::function<IScanfieldColorMappingDialog*(TComponent* aOwner)>;
using TScanfieldPreviewWindowHook =
    std::function<IScanfieldPreviewWindow*(TComponent* aOwner, IScanfieldWindowHost& aHost)>;
using TScanfieldRoadParameterDialogHook = std::function<IScanfieldRoadParameterDialog*(TComponent* aOwner)>;

TScanfieldMainFormHook& ScanfieldMainFormHook();
TScanfieldMeasureFormHook& ScanfieldMeasureFormHook();
TScanfieldColorMappingDialogHook& ScanfieldColorMappingDialogHook();
TScanfieldPreviewWindowHook& ScanfieldPreviewWindowHook();
TScanfieldRoadParameterDialogHook& ScanfieldRoadParameterDialogHook();
