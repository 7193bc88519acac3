// Scanfield's plug-in object: registration, the host events, the ribbon
// group and the 3D-view popup items, the one point-cloud model of the open
// project with its project data, the listener notices and events 188 and
// 189, painting into the host's views and editors, and the plug-in's
// windows (created through the hooks of shell/CloudPointsPluginWindows.h).
#pragma once

#include <string>
#include <vector>

#include "Vcl/Menus.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqOpenGLPlugin.h"
#include "ZqPluginCore/ZqPclModel.h"
#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqServices.h"
#include "model/PointCloudModel.h"
#include "model/pclPointCloudPositionInitiator.h"
#include "shell/CloudPointsPluginWindows.h"

class TSpeedButton;
class TTrackBar;
class TZqPaintBox;
class TAdvGlowButton;
struct IZqRibbonGroup;
struct IZqSection;

// The project data keys: the model's XML, and an older project's comma text.
inline constexpr const char* pclLegacyDataKey = "Settings";

class TCloudPointAplugin : public TZqPluginClass,
                           public IZqPointsCloudPlugin,
                           public IZqOpenGLPlugin,
                           public IScanfieldWindowHost {
 public:
  static constexpr int RIBBON_TAB = 9;
  static constexpr int RIBBON_ORDER = 1000;
  // The host events hooked, in the order they are added and removed.
  static const std::vector<PluginEventType>& HookedEvents();

  void AfterConstruction() override;
  void BeforeDestruction() override;
  int32_t QueryInterface(const TGUID& iid, void** out) override;
  using TZqPluginClass::_AddRef;
  using TZqPluginClass::_Release;

  IZqApplicationServices* Services() const { return theApplicationServices; }

  // ---- IZqPointsCloudPlugin
  IZqPointsCloudModel* _infGetModel() override { return p_Model.get(); }
  IZqPclPositionInitiator* _infGetPositionInitiator() override { return p_PositionInitiator.get(); }
  IZqPointsCloudModel* _infCreateNewModel() override;

  // ---- IZqOpenGLPlugin
  void PaintScene(TZqOpenGL* view, ViewType viewType) override;
  void PaintHUD(TZqOpenGL* view, ViewType viewType) override;
  void SetupCamera(TZqOpenGL*, ViewType) override {}

  // ---- the model
  PointCloudModelClass* GetModel() const override { return p_Model.get(); }
  pclPointCloudPositionInitiatorClass* GetPositionInitiator() const { return p_PositionInitiator.get(); }
  // Replaces the model (none: no model): listeners hear codes 2 and 3,
  // events 188 and 189 are raised, the windows get the new model.
  void ChangeModel(Owned<PointCloudModelClass> aModel);

  // ---- windows: each made on first use through its hook; none while the
  // hook is unset
  IScanfieldMainWindow* GetMainForm();
  IScanfieldColorMappingDialog* GetColorMappingDialog() override;
  IScanfieldMeasureWindow* GetMeasureForm();
  // The windows made so far, without making them.
  IScanfieldMainWindow* MainFormIfAny() const { return p_MainForm; }
  IScanfieldMeasureWindow* MeasureFormIfAny() const { return p_MeasureForm; }
  void FreeMainForm();
  void FreeColorMappingDialog();
  void FreeMeasureForm();
  void MenuItemShowMainFormClick();
  void ManuItemShowMeasureFormClick();

  // ---- the photo preview: aLocation must be a picture location (or none)
  void ShowPreviewWindow(IZqPointsCloudObject* aLocation) override;
  void HidePreviewWindow() override;
  bool isPreviewWindowShowing() const override { return p_PreviewWindow != nullptr; }
  IScanfieldPreviewWindow* GetPreviewWindow() const { return p_PreviewWindow; }
  TCustomForm* GetPreviewForm() const { return p_PreviewForm; }

  // ---- project events
  void NewProjectEvent();
  void ProjectDestroyEvent() { ChangeModel(nullptr); }
  void BeforSaveProjectEvent(const std::string& aFileName);
  void Project_NotifyRoadEvent(int aKind, IZqRoad* aRoad, IZqRoad* aOtherRoad, int aNumber);
  void Project_ExchangeSectionEvent(IZqSection* aOldSection, IZqSection* aNewSection);
  void PluginHasChanged(bool& aChanged) const { aChanged = p_Model && p_Model->HasChanged(); }
  void AbleMenus();

  // ---- views and editors
  void PlanViewShow(TCustomForm* aForm);
  void PlanViewClose(TCustomForm* aForm);
  void PlanViewPaintLayer(TZqPaintBox* aPaintBox, int aLayer);
  void PlanViewGLPaint(TZqOpenGL* aOpenGL);
  void Before3DPaint(int aRenderMode);
  void Before3DSelection(int aNumber, bool& aSkipDefault);
  void VerticalCurveEditorShow(TCustomForm* aForm, TZqPaintBox* aPaintBox, IZqRoad* aRoad);
  void VerticalCurveEditor_ButtonRoadParameterClick();
  void ProfileLayerPaint(TZqPaintBox* aPaintBox, IZqRoad* aRoad, int aLayer);
  void VerticalCurveEditorClose(TCustomForm* aForm);
  void SectionEditorShow(TCustomForm* aForm, IZqSection* aSection);
  void SectionEditor_btnOffsetModeClick();
  void SectionEditor_TrackBarTransparencyChange();
  void SectionLayerPaint(TZqPaintBox* aPaintBox, IZqSection* aSection, int aNumber, int aLayer);
  void SectionEditorClose(TCustomForm* aForm);

  // ---- the 3D view's keys, mouse, moves and clicks, and the popup items
  void FormMainKeyDown(TObject* aSender, uint16_t& aKey, TShiftState aShift);
  void FormMainKeyUp(TObject*, uint16_t&, TShiftState) {}
  void FormMainOpenGLMouseDown(TObject* aSender, TMouseButton aButton, TShiftState aShift, int aX, int aY);
  void FormMainOpenGLMouseUp(TObject* aSender, TMouseButton aButton, TShiftState aShift, int aX, int aY);
  void FormMainOpenGLMouseMove(TObject* aSender, TShiftState aShift, int aX, int aY);
  void FormMainOpenGLMove(TObject* aSender, double aDx, double aDy, double aDz, bool& aHandled);
  void FormMainOpenGLRotate(TObject* aSender, double aDegrees, bool& aHandled);
  void FormMainModelClick(IZqObject* aInstance, int& aCommand);
  void FormMainTerrainClick(const TPoint3D& aPoint, int aTriangle, int& aCommand);
  void FormMainPopupMenu3DPopup(TPopupMenu* aMenu);
  void MenuPreviousUserReferencePointClick() { StepToURPoint(false); }
  void MenuNextUserReferencePointClick() { StepToURPoint(true); }
  void MenuDeleteUserReferencePointClick();
  void PopupMenuAddSectionClick() { DefineSection(); }
  // Shows the four items with a main window; enables each by what it needs.
  void CheckMenuItemVisibility();
  // A section at the current centre-line item, edited by the host.
  void DefineSection();

  // ---- state the tests and the tour read
  bool IsUpdatingOpenGLData() const { return p_isUpdatingOpenGLData; }
  IZqRibbonGroup* GetRibbonGroup() const { return MenuPointCloud; }
  TMenuItem* GetPopupItem(int aPosition) const;
  IZqPlanViewLayerMenuItem* GetLayerMenuItem() const { return p_MenuLayerCloudPoint; }
  bool GetCheckedMenuLayerCloudPoint() const { return p_CheckedMenulayerCloudPoint; }
  TSpeedButton* GetRoadParameterButton() const { return p_VerticalCurveEditor_ButtonRoadParameter; }
  IScanfieldRoadParameterDialog* GetRoadParameterEditor() const { return p_RoadParameterEditor; }
  TZqPaintBox* GetSectionEditorPaintBox() const { return p_SectionEditor_PaintBox; }
  pclSectionClass* GetSectionEditorSection() const { return p_SectionEditor_CurrentSection; }

 private:
  void AddEventHandlers();
  void StepToURPoint(bool aNext);
  void AddPopupItems();
  void RemovePopupItems();
  void AddRibbonGroup();
  void RemoveRibbonGroup();
  // Shows a failure to the user (logged instead in silent mode).
  void ShowError(const std::string& aText) const;
  // The form the dialogs of this plug-in belong to.
  TComponent* WindowOwner() const;
  // Saves the GL state the drawing changes, draws, and puts it back also
  // when the drawing fails.
  template <class Draw>
  void DrawWithPointState(Draw&& aDraw);

  bool p_isUpdatingOpenGLData = false;
  Owned<TMenuItem> p_MenuPreviousUserReferencePoint;
  Owned<TMenuItem> p_MenuNextUserReferencePoint;
  Owned<TMenuItem> p_MenuDeleteUserReferencePoint;
  Owned<TMenuItem> p_PopupMenuAddSection;
  IZqPlanViewLayerMenuItem* p_MenuLayerCloudPoint = nullptr;
  bool p_CheckedMenulayerCloudPoint = true;
  TSpeedButton* p_VerticalCurveEditor_ButtonRoadParameter = nullptr;
  IScanfieldRoadParameterDialog* p_RoadParameterEditor = nullptr;
  TCustomForm* p_VerticalCurveEditor_Form = nullptr;
  TZqPaintBox* p_SectionEditor_PaintBox = nullptr;
  pclSectionClass* p_SectionEditor_CurrentSection = nullptr;
  TSpeedButton* p_SectionEditor_btnOffsetMode = nullptr;
  TTrackBar* p_SectionEditor_TrackBarTransparency = nullptr;
  IScanfieldMainWindow* p_MainForm = nullptr;
  IScanfieldColorMappingDialog* p_ColorMappingDialog = nullptr;
  IScanfieldMeasureWindow* p_MeasureForm = nullptr;
  TCustomForm* p_PreviewForm = nullptr;
  IScanfieldPreviewWindow* p_PreviewWindow = nullptr;
  Owned<PointCloudModelClass> p_Model;
  Owned<pclPointCloudPositionInitiatorClass> p_PositionInitiator;
  IZqRibbonGroup* MenuPointCloud = nullptr;
  TAdvGlowButton* ButtonMeasure = nullptr;
  TAdvGlowButton* ButtonPointCloudModeling = nullptr;
};

// The one plug-in object; none before LoadPlugin and after UnloadPlugin.
extern TCloudPointAplugin* Aplugin;

namespace Scanfield {
void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor);
void LoadPlugin();
void UnloadPlugin();
}  // namespace Scanfield
