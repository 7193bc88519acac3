// Rewindor's shell: the plug-in object, which owns the recorder, its
// windows and the ribbon group; IZqRewindor for other plug-ins; the chapter
// page of the host's event editor.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DRCamera.h"
#include "DRReplaySearchForm.h"
#include "DriveRecorder.h"
#include "DriveRecorderForm.h"
#include "DriveRecorderToolbar.h"
#include "Vcl/Menus.h"
#include "ZqPluginCore/ZqOpenGLPlugin.h"
#include "ZqPluginCore/ZqPluginClass.h"
#include "ZqPluginCore/ZqRewindor.h"

class TAdvGlowButton;
class TFormRewindorResource;
class TFrameDRChapterScenarioEditor;
class TPageControl;
class TPanel;
class TTabSheet;
struct IZqEvent;
struct IZqRibbonGroup;

// Most of the IZqRewindor methods pass straight on to the recorder, and the spin methods to the
// camera. They dereference both without a test, so they may be called only between
// AfterConstruction and BeforeDestruction.
class TDriveRecorderPlugin : public TZqPluginClass, public IZqOpenGLPlugin, public IZqRewindor {
 public:
  // Adding and removing the ribbon group both look the tab up by this number.
  static constexpr int RIBBON_TAB = 6;
  static constexpr int RIBBON_ORDER = 2000;

  // The one instance: made on first use, freed by FreeSingleInstance.
  static TDriveRecorderPlugin& GetSingleInstance();
  // Lets LoadPlugin ask for the instance without creating it.
  static bool HasSingleInstance() { return p_Instance != nullptr; }
  // Null when there is no instance, whereas GetSingleInstance would make one.
  static TDriveRecorderPlugin* Instance() { return p_Instance.get(); }
  static void FreeSingleInstance() { p_Instance.reset(); }

  void AfterConstruction() override;
  void BeforeDestruction() override;
  int32_t QueryInterface(const TGUID& aIID, void** aOut) override;
  using TZqPluginClass::_AddRef;
  using TZqPluginClass::_Release;

  IZqApplicationServices* Services() const { return theApplicationServices; }
  // The caller gets a reference without a null test, so the recorder has to exist.
  DriveRecorderClass& Recorder() const { return *p_DriveRecorder; }

  // ---- IZqOpenGLPlugin: the recorder does its camera work after the paint.
  void PaintScene(TZqOpenGL*, ViewType) override {}
  void PaintHUD(TZqOpenGL*, ViewType) override {}
  void SetupCamera(TZqOpenGL*, ViewType) override {}

  // ---- IZqRewindor
  TObject* GetSelf() override { return this; }
  // The state crosses the interface as a single byte, so the values of DRStateType have to stay
  // within 0 to 255.
  uint8_t GetState() override { return static_cast<uint8_t>(p_DriveRecorder->GetState()); }
  double GetTotalTimes() override { return p_DriveRecorder->GetTimeLength(); }
  double GetCurrentTime() override { return p_DriveRecorder->CurrentTime(); }
  double GetReplaySpeedFactor() override { return p_DriveRecorder->ReplaySpeedFactor(); }
  void SetReplaySpeedFactor(double aFactor) override { p_DriveRecorder->SetReplaySpeedFactor(aFactor); }
  // False while the toolbar's speed field has the keyboard focus, otherwise true. The answer comes
  // from the focus itself and not from p_Exited.
  bool GetExited() override;
  ZqDRCameraViewType GetCameraView() override;
  void SetCameraView(ZqDRCameraViewType aView) override;
  ZqDRFollowCarType GetFollowCarType() override;
  void SetFollowCarType(ZqDRFollowCarType aType) override;
  int32_t GetFollowCarID() override { return p_DriveRecorder->FollowCarID(); }
  void SetFollowCarID(int32_t aID) override { p_DriveRecorder->SetFollowCarID(aID); }
  // The recorder itself is the driving car. The plug-in keeps ownership, so the pointer ends with
  // the plug-in.
  IZqRewindorDrivingCar* GetDrivingCar() override { return p_DriveRecorder.get(); }
  void SetSpinDistance(double aDistance) override { p_Camera->SetSpinDistance(aDistance); }
  double GetSpinDistance() override { return p_Camera->GetSpinDistance(); }
  void SetSpinYaw(double aYaw) override { p_Camera->SetYaw(aYaw); }
  double GetSpinYaw() override { return p_Camera->Yaw(); }
  void SetSpinPitch(double aPitch) override { p_Camera->SetPitch(aPitch); }
  double GetSpinPitch() override { return p_Camera->Pitch(); }
  bool GetUseChapterEvent() override { return p_useChapterEvent; }
  // Gates showing the chapter page and taking chapters from event procedures. Switching it off
  // doesn't close a page that is already open.
  void SetUseChapterEvent(bool aUse) override { p_useChapterEvent = aUse; }
  IZqRewindorCustomTimer* GetCustomTimer() override { return p_DriveRecorder->CustomTimer(); }
  void SetCustomTimer(IZqRewindorCustomTimer* aTimer) override { p_DriveRecorder->SetCustomTimer(aTimer); }
  double GetTimeOffset() override { return p_DriveRecorder->GetTimeOffset(); }
  // The point is in screen coordinates, as it is compared with the panel's position on the screen.
  void LoseFocus(TPoint aMousePoint) override;
  // Does nothing until the panel has a parent.
  void ResizeToolbar() override;
  void Rec() override { p_DriveRecorder->Rec(); }
  void RecInSyncWithDriving() override { p_DriveRecorder->RecInSyncWithDriving(); }
  void Pause() override { p_DriveRecorder->Pause(); }
  void Stop() override { p_DriveRecorder->Stop(); }
  void Abort() override { p_DriveRecorder->Abort(); }
  void Replay() override { p_DriveRecorder->Replay(); }
  void Jump(double aTime) override { p_DriveRecorder->Jump(aTime); }
  void BeginJump() override { p_DriveRecorder->BeginJump(); }
  void EndJump() override { p_DriveRecorder->EndJump(); }
  void RecRestart() override { p_DriveRecorder->RecRestart(); }
  void ClearReplayData() override { p_DriveRecorder->ClearReplayData(); }
  void ChangeContext(IZqContext* aContext) override { p_DriveRecorder->ChangeContext(aContext); }
  bool LoadFromFile(const std::string& aFileName) override;
  bool SaveToFile(const std::string& aFileName) override { return p_DriveRecorder->SaveToFile(aFileName); }
  // aOwner is the key under which UnRegisterStateChangeHandler finds the handler again, so the
  // caller has to pass the same pointer to both.
  void RegisterStateChangeHandler(const void* aOwner, StateChangeMethod aMethod) override;
  void UnRegisterStateChangeHandler(const void* aOwner) override {
    p_DriveRecorder->UnRegisterStateChangeHandler(aOwner);
  }
  void ParseChapterList(std::vector<std::string>& aNames) override {
    p_DriveRecorder->Chapters().ParseChapterList(aNames);
  }
  void ReplayByChapter(const std::string& aName) override { p_DriveRecorder->ReplayByChapter(aName); }
  void ClearChapterList() override { p_DriveRecorder->ClearChapters(); }
  void RegisterBlobObject(IZqRewindorBlobObject* aObject, int32_t aID) override {
    p_DriveRecorder->RegisterBlobObject(aObject, aID);
  }
  void UnRegisterBlobObject(int32_t aID) override { p_DriveRecorder->UnRegisterBlobObject(aID); }

  // ---- commands of the ribbon, the menu and the toolbar
  void ActionShowDriveRecorderExecute();
  void ShowHideToolbarMenuClick();
  void btnReplaySearchClick();
  void btnReplayOptionClick();
  // Can be called at any stage of construction or destruction, since it tests the windows and
  // buttons it touches.
  void EnableControls();

  // ---- host events
  void EventEditorShow(IZqEvent* aEvent, TPageControl* aPageControl);
  void EventEditorClose();
  void StartCustomEvent(const std::string& aName, const void* aData, int aSize);
  void ProjectDestroy();

  // ---- what the tests and the tour see
  TFormDriveRecorder* DriveRecorderForm() const { return p_driveRecorderForm.get(); }
  // These accessors lend their objects and return null while the object doesn't exist. The search
  // window, for example, is missing until the first search.
  TFormReplayToolbar* ReplayToolbar() const { return p_ToolbarForm.get(); }
  TFormDRReplaySearch* ReplaySearchForm() const { return p_ReplaySearchForm.get(); }
  TPanel* ToolbarPanel() const { return p_ToolbarPanel; }
  TMenuItem* ShowToolbarMenuItem() const { return p_ShowToolbarMenuItem.get(); }
  // Null unless the chapter page is open, like ChapterTab below.
  TFrameDRChapterScenarioEditor* ChapterFrame() const { return p_FrameChapterScenarioEditor; }
  TTabSheet* ChapterTab() const { return p_TabChapterScenarioEditor; }
  // The four ribbon buttons are set even when the host has no ribbon tab, and are null after
  // RemoveRibbonGroup.
  TAdvGlowButton* ButtonReplay() const { return p_ButtonReplay; }
  TAdvGlowButton* ButtonReplayOption() const { return p_ButtonReplayOption; }
  TAdvGlowButton* ButtonReplaySearch() const { return p_btnReplaySearch; }
  TAdvGlowButton* ButtonReplayOptions() const { return p_btnReplayOptions; }

 private:
  static Owned<TDriveRecorderPlugin> p_Instance;

  void AddRibbonGroup();
  // Frees the resource form as well, and with it the buttons.
  void RemoveRibbonGroup();
  IZqMainForm* MainForm() const;

  bool p_isUnload = false;
  // Lent to the windows and the toolbar, so BeforeDestruction frees it after them.
  Owned<DriveRecorderClass> p_DriveRecorder;
  Owned<TFormDriveRecorder> p_driveRecorderForm;
  // Not owned: the panel belongs to p_ToolbarForm, even while its parent is the host's view.
  TPanel* p_ToolbarPanel = nullptr;
  Owned<TFormReplayToolbar> p_ToolbarForm;
  Owned<TFormDRReplaySearch> p_ReplaySearchForm;
  // True once LoseFocus has handed the focus to the view, and cleared when the mouse is over the
  // panel again.
  bool p_Exited = false;
  // Its visibility follows the open project, and EnableControls reads it back as that.
  Owned<TMenuItem> p_ShowToolbarMenuItem;
  std::unique_ptr<DRCameraClass> p_Camera;
  bool p_useChapterEvent = false;
  // Owned by the sheet below, and cleared before the sheet is freed.
  TFrameDRChapterScenarioEditor* p_FrameChapterScenarioEditor = nullptr;
  TTabSheet* p_TabChapterScenarioEditor = nullptr;
  // Home of the ribbon panel, its buttons and its images, so it has to live as long as the ribbon
  // group is in use.
  Owned<TFormRewindorResource> p_ResourceForm;
  // Made by the host's ribbon tab and taken away through it. Null when there was no tab.
  IZqRibbonGroup* MenuReplay = nullptr;
  // This and the next three point into p_ResourceForm and are cleared just before it is freed.
  TAdvGlowButton* p_ButtonReplay = nullptr;
  TAdvGlowButton* p_ButtonReplayOption = nullptr;
  TAdvGlowButton* p_btnReplaySearch = nullptr;
  TAdvGlowButton* p_btnReplayOptions = nullptr;
};

namespace Rewindor {
void RegisterZqPlugin(std::string& aName, std::string& aId, std::string& aVersion, std::string& aVendor);
void LoadPlugin();
// Stops a running recording before the instance is freed.
void UnloadPlugin();
}  // namespace Rewindor
