// Scanfield's main window: the top bar of commands (open point-cloud and
// camera-rig configuration files, new centre line, new terrain patch,
// settings, colour mapping, help) over the pages that show the model's
// tables and editors. A refresh detaches the frames' change events, so the
// frames it fills start no further refresh.
//
// The 3D-view interaction lives here too: the point under the mouse (the
// hot spot), still clicks that set reference points or select scan planes,
// and the neighbourhood of reference points around the current plane.
#pragma once

#include <string>
#include <vector>

#include "Korvan/ZqUltimateButton.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Dialogs.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "shell/CloudPointsPluginWindows.h"

class PCLRoadClass;
class PCLUserReferencePointClass;
class AbstractLineItemClass;
class TFramePointCloudTable;
class TFrameRoadTable;
class TFrameRoadSlider;
class TFrameSectionTable;
class TFramePclConfigurationListEditor;
class TFramePclLocationTable;
class TFramePclPictureTable;
class TFramePclRegionTable;
class TFrameAnalysisProjectTable;
class TFramePCLViewSettingEditor;
class pclPointCloudProxyClass;
class pclDBObjectClass;

class TFormPointCloudMain : public TForm, public IScanfieldMainWindow {
 public:
  explicit TFormPointCloudMain(TComponent* owner);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  static constexpr int HelpTopic = 10219;

  // ---- IScanfieldMainWindow
  TCustomForm* GetForm() override { return this; }
  void SetModel(PointCloudModelClass* aModel) override;
  void UpdateEditors(TComponent* aSource) override;
  void InvalidatePointCloudTable() override;
  void InvalidateRoadTable() override;
  void UpdateRoadTable() override { UpdateEditors(nullptr); }
  void UpdateSectionTable() override { UpdateEditors(nullptr); }
  PointsPlaneClass* GetCurrentPlane() override;
  void RenderHotSpot(TZqOpenGL* aOpenGL) override;

  PointCloudModelClass* GetModel() const { return p_Model; }
  // The plug-in object that keeps the colour-mapping dialog and the
  // preview; its hook gives it. Without one those buttons do nothing.
  void SetWindowHost(IScanfieldWindowHost* aHost);
  pclPointCloudProxyClass* GetCurrentPointCloud() const;
  PCLRoadClass* GetCurrentRoad() const override;
  void SetCurrentRoad(PCLRoadClass* aRoad);

  // The current object of the centre-line slider: a scan plane, a centre-line
  // item or none. Every change drops the reference-point cache.
  void SetCurrentPlane(PointsPlaneClass* aPlane) override;
  AbstractLineItemClass* GetCurrentLineItem() const override;
  void SetCurrentLineItem(AbstractLineItemClass* anItem) override;
  PCLUserReferencePointClass* GetCurrentURPoint() override;
  PCLUserReferencePointClass* GetPreviousURPoint() override;
  PCLUserReferencePointClass* GetNextURPoint() override;

  // The nearest candidate within 30 pixels of (aX, aY): a point of the
  // current plane, a reference point or a centre-line item of the current
  // road, in that order; a later candidate must be strictly nearer.
  bool PickPoint(int aX, int aY, TObject*& anObject, int& aPointIndex, double& aDistance);
  void RoadOpenGLMouseDown(TObject* aSender, TMouseButton aButton, TShiftState aShift, int aX, int aY) override;
  void RoadOpenGLMouseUp(TObject* aSender, TMouseButton aButton, TShiftState aShift, int aX, int aY) override;
  void RoadOpenGLMouseMove(TObject* aSender, TShiftState aShift, int aX, int aY) override;
  int GetHotSpotPointIndex() const { return p_HotSpotPointIndex; }
  bool GetHandledMouse() const override { return p_HandledMouse; }

  // ---- the commands of the top bar
  void btnOpenFilesClick();
  void OpenFilesForPointsCloud(const std::vector<std::string>& aFiles);
  void OpenFilesForConfiguration(const std::vector<std::string>& aFiles);
  void btnNewRoadClick();
  void btnNewTerrainPatchClick();
  void btnSettingsClick();
  void BtnColorMappingClick();
  void btnHelpClick();
  // The analysis page's new project; the button and the page stay hidden.
  void NewAnalysisProjectbtnClick();
  // The open dialog's filter: point files by the import setting's
  // extensions, then configuration files.
  std::string OpenFilesFilter() const;

  TPanel* PanelTop;
  TBevel* BevelTop;
  TZqUltimateButton *btnOpenFiles, *btnNewRoad, *btnNewTerrainPatch, *btnHelp, *btnSettings;
  TButton* BtnColorMapping;
  TButton* NewAnalysisProjectbtn;
  TPageControl* PageControl;
  TTabSheet *TabSheetPointCloud, *TabSheetRoad, *TabSheetSection, *TabSheetConfiguration, *TabSheetLocation,
      *TabSheetPicture, *TabSheetRegion, *TabSheetRenderOption, *AnalysisProjects;
  TFramePointCloudTable* FramePointCloudTable;
  TFrameRoadTable* FrameRoadTable;
  TFrameRoadSlider* FrameRoadSlider;
  TFrameSectionTable* FrameSectionTable;
  TFramePclConfigurationListEditor* FrameConfigurationEditor;
  TFramePclLocationTable* FrameLocationTable;
  TFramePclPictureTable* FramePictureTable;
  TFramePclRegionTable* FramePclRegionTable;
  TFrameAnalysisProjectTable* FrameAnalysisProjectTable;
  TFramePCLViewSettingEditor* FramePCLViewSettingEditor;
  TOpenDialog* OpenDialog;

 protected:
  void DoShow() override;

 private:
  void DoUpdateEditors(TComponent* aSource);
  void ConnectEvents();
  void DisconnectEvents();
  void ValidateURPoints();

  void SetCurrentObject(pclDBObjectClass* anObject);

  PointCloudModelClass* p_Model = nullptr;
  IScanfieldWindowHost* p_WindowHost = nullptr;  // not owned

  int p_HotSpotPointIndex = -1;
  bool p_HandledMouse = false;
  bool p_MouseTrigger = false;
  TPoint p_MouseDownPoint{0, 0};
  PCLUserReferencePointClass* p_CurrentURPoint = nullptr;
  PCLUserReferencePointClass* p_PreviousURPoint = nullptr;
  PCLUserReferencePointClass* p_NextURPoint = nullptr;
  bool p_URPointsValid = false;
};

// Sets the plug-in object's main-window hook to make this window (also done
// once at start-up).
void ScanfieldInstallMainForm();
