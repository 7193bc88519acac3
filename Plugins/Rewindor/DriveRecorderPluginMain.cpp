/*
 * Builds the plug-in object, connects it to the host and takes it apart again. AfterConstruction
 * hooks the host's events, then makes the recorder, the toolbar and the ribbon group; the recorder
 * window, the search window and the chapter page wait until they are needed. Project, menu and
 * recorder state changes all end in EnableControls, which brings the buttons, the toolbar and the
 * recorder window in line with the current state. The windows borrow the recorder, so
 * BeforeDestruction detaches and frees them before it. LoadPlugin and UnloadPlugin at the end
 * create and free the single instance.
 */
#include "DriveRecorderPluginMain.h"

#include "DRChapterScenarioEditorFrame.h"
#include "DRUtils.h"
#include "DriveRecorderForm.h"
#include "DriveRecorderToolbar.h"
#include "RecorderOptionForm.h"
#include "RewindorResIDs.h"
#include "RewindorResourceForm.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Menus.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqEvents.h"
#include "ZqPluginCore/ZqMainForm.h"

// Empty until GetSingleInstance first runs, and empty again after FreeSingleInstance.
Owned<TDriveRecorderPlugin> TDriveRecorderPlugin::p_Instance;

TDriveRecorderPlugin& TDriveRecorderPlugin::GetSingleInstance() {
  if (!p_Instance) p_Instance = Create<TDriveRecorderPlugin>();
  return *p_Instance;
}

// Null when there are no host services, so callers test the result before using it.
IZqMainForm* TDriveRecorderPlugin::MainForm() const { return Services() ? Services()->GetMainForm() : nullptr; }

void TDriveRecorderPlugin::AfterConstruction() {
  TZqPluginClass::AfterConstruction();
  IZqApplicationServices* services = Services();
  // The texts are loaded before the first RewindorText call below. Without host services, language
  // 1 is asked for.
  LoadResourceStr(services ? services->GetLanguage() : 1);
  p_driveRecorderForm = nullptr;

  p_ShowToolbarMenuItem = Create<TMenuItem>(nullptr);
  p_ShowToolbarMenuItem->SetName("MenuReplayOpen");
  p_ShowToolbarMenuItem->SetCaption(RewindorText(21));
  p_ShowToolbarMenuItem->OnClick = [this](TObject*) { ShowHideToolbarMenuClick(); };
  // The popup gets a plain pointer while the plug-in keeps ownership, which is why
  // BeforeDestruction removes the item from the popup before freeing it.
  if (IZqMainForm* mainForm = MainForm())
    if (TPopupMenu* popup = mainForm->GetFormObject()) popup->GetItems()->Add(p_ShowToolbarMenuItem.get());
  // Hidden until EnableControls finds an open project.
  p_ShowToolbarMenuItem->SetVisible(false);

  // The hooks are registered under this object as owner. BeforeDestruction unhooks the same six
  // events by name, so an event added here has to be added to that list too.
  HookEvent<ZqEvent::EventEditorShow>(services, this, [this](IZqEvent* event, TPageControl* pages) {
    EventEditorShow(event, pages);
  });
  HookEvent<ZqEvent::EventEditorClose>(services, this, [this](TCustomForm*) { EventEditorClose(); });
  HookEvent<ZqEvent::EventProcedureStart>(services, this, [this](const std::string& name, const void* data,
                                                                 int size) { StartCustomEvent(name, data, size); });
  HookEvent<ZqEvent::AbleMenus>(services, this, [this](bool) { EnableControls(); });

  p_DriveRecorder = Create<DriveRecorderClass>(services);
  p_DriveRecorder->RegisterEventHandler();
  // The options button depends on the recorder's state, so a state change has to refresh the
  // controls as well.
  p_DriveRecorder->SetOnChangeState([this](DriveRecorderClass&) { EnableControls(); });

  p_ToolbarForm = Create<TFormReplayToolbar>(nullptr);
  p_ToolbarForm->SetDriveRecorder(p_DriveRecorder.get());
  // The toolbar's address is the key of this handler, and BeforeDestruction needs the same address
  // to unregister it.
  p_DriveRecorder->RegisterTimeChangeHandler(p_ToolbarForm.get(),
                                             [this](DriveRecorderClass&) { p_ToolbarForm->DoChangeTimeProcedure(); });
  p_ToolbarForm->SetOnOpenRecorder([this] { ActionShowDriveRecorderExecute(); });
  // The panel is a part of the toolbar form, but EnableControls later moves it into the host's
  // view. This pointer follows it in either place.
  p_ToolbarPanel = p_ToolbarForm->ToolbarPanel;
  if (MainForm()) {
    p_ToolbarPanel->SetAlign(alBottom);
    p_ToolbarPanel->SetVisible(false);
  }

  HookEvent<ZqEvent::NewProject>(services, this, [this] { EnableControls(); });
  HookEvent<ZqEvent::ProjectDestroy>(services, this, [this] { ProjectDestroy(); });

  // AddRibbonGroup dereferences the resource form, so the form has to exist first.
  p_ResourceForm = Create<TFormRewindorResource>(nullptr);
  AddRibbonGroup();

  p_isUnload = false;
  p_Exited = false;
  p_Camera = std::make_unique<DRCameraClass>(MainForm());
  p_useChapterEvent = false;
  p_FrameChapterScenarioEditor = nullptr;
  p_TabChapterScenarioEditor = nullptr;
  // Runs last, when the ribbon buttons, the toolbar and the menu item exist, and gives them their
  // first state.
  EnableControls();
}

void TDriveRecorderPlugin::AddRibbonGroup() {
  IZqMainForm* mainForm = MainForm();
  IZqRibbonTab* tab = mainForm ? mainForm->GetRibbonTab(RIBBON_TAB) : nullptr;
  TFormRewindorResource& resource = *p_ResourceForm;
  // Without a ribbon tab the group is skipped, but the buttons below are still named and wired, so
  // the button accessors work either way.
  if (tab) {
    MenuReplay = tab->AddGroup("Replay", RIBBON_ORDER);
    MenuReplay->SetCaption(RewindorText(100));
    MenuReplay->SetStyle(0);
    MenuReplay->SetImageIndex(0);
    MenuReplay->SetWidth(resource.PanelRewindorResource->GetWidth() + 4);
    MenuReplay->SetControl(resource.PanelRewindorResource);
    MenuReplay->SetImages(resource.ImageListReplay);
    resource.PanelRewindorResource->SetLeft(0);
    resource.PanelRewindorResource->SetTop(0);
  }
  // One row of the table below. The field is a reference, so filling a row's button writes
  // straight into the plug-in's member.
  struct Setup {
    TAdvGlowButton*& field;
    TAdvGlowButton* button;
    const char* name;
    int text;
    void (TDriveRecorderPlugin::*click)();
  };
  Setup buttons[] = {
      {p_ButtonReplay, resource.ButtonReplay, "ReplayFunction", 101,
       &TDriveRecorderPlugin::ActionShowDriveRecorderExecute},
      {p_ButtonReplayOption, resource.ButtonReplayOption, "MenuReplayOpen", 102,
       &TDriveRecorderPlugin::ShowHideToolbarMenuClick},
      {p_btnReplaySearch, resource.btnReplaySearch, "btnReplaySearch", 103, &TDriveRecorderPlugin::btnReplaySearchClick},
      {p_btnReplayOptions, resource.btnReplaySettings, "btnReplaySettings", 6,
       &TDriveRecorderPlugin::btnReplayOptionClick},
  };
  for (Setup& b : buttons) {
    b.field = b.button;
    b.button->SetName(b.name);
    b.button->SetCaption(RewindorText(b.text));
    b.button->SetHint(RewindorText(b.text));
    // The method pointer is copied into the handler because the table is a local array and is gone
    // by the time a button is clicked.
    b.button->OnClick = [this, click = b.click](TObject*) { (this->*click)(); };
  }
}

void TDriveRecorderPlugin::RemoveRibbonGroup() {
  // The buttons belong to the resource form freed next. With the pointers cleared, EnableControls
  // skips them if it runs later.
  p_ButtonReplay = p_ButtonReplayOption = p_btnReplaySearch = p_btnReplayOptions = nullptr;
  p_ResourceForm.reset();
  // Null when AddRibbonGroup found no tab, in which case there is nothing to take off the ribbon.
  if (!MenuReplay) return;
  if (IZqMainForm* mainForm = MainForm())
    if (IZqRibbonTab* tab = mainForm->GetRibbonTab(RIBBON_TAB)) tab->RemoveGroup(MenuReplay);
  MenuReplay = nullptr;
}

// Undoes AfterConstruction. Whatever borrows the recorder is detached and freed first, the
// recorder itself near the end, and the base class last.
void TDriveRecorderPlugin::BeforeDestruction() {
  p_isUnload = true;
  // An open chapter page would outlive the plug-in's code.
  EventEditorClose();
  // The panel may sit in the host's view. It goes back under its own form, so both leave together
  // when the form is freed.
  if (p_ToolbarPanel) p_ToolbarPanel->SetParent(p_ToolbarForm.get());
  if (p_DriveRecorder) p_DriveRecorder->UnRegisterEventHandler();
  // Hides the toolbar panel. It returns early without a toolbar form, so it has to run before that
  // form is freed.
  ProjectDestroy();
  RemoveRibbonGroup();
  // Has to come before the toolbar is freed, since the handler calls into the toolbar and is found
  // by its address.
  if (p_DriveRecorder) p_DriveRecorder->UnRegisterTimeChangeHandler(p_ToolbarForm.get());
  if (p_driveRecorderForm) p_driveRecorderForm->SetDriveRecorder(nullptr);
  p_driveRecorderForm.reset();
  p_ToolbarForm.reset();
  p_ReplaySearchForm.reset();
  p_ToolbarPanel = nullptr;
  if (IZqMainForm* mainForm = MainForm(); mainForm && p_ShowToolbarMenuItem) {
    if (TPopupMenu* popup = mainForm->GetFormObject()) popup->GetItems()->Remove(p_ShowToolbarMenuItem.get());
    Services()->SetSimulationSwitch(1, false);
  }
  p_ShowToolbarMenuItem.reset();
  // The hooked callbacks capture this object, so they have to be gone before it is.
  if (IZqApplicationServices* services = Services())
    for (PluginEventType event : {ZqEvent::NewProject, ZqEvent::ProjectDestroy, ZqEvent::EventEditorShow,
                                  ZqEvent::EventEditorClose, ZqEvent::EventProcedureStart, ZqEvent::AbleMenus})
      UnhookEvent(services, event, this);
  p_Camera.reset();
  // Freed after the windows and the toolbar, which were given pointers to the recorder or to its
  // settings.
  p_DriveRecorder.reset();
  TZqPluginClass::BeforeDestruction();
}

// The plug-in's own two interfaces are tried first, and other IDs go to the base class.
int32_t TDriveRecorderPlugin::QueryInterface(const TGUID& aIID, void** aOut) {
  if (AnswerInterface<IZqRewindor, IZqOpenGLPlugin>(this, aIID, aOut)) return S_OK;
  return TZqPluginClass::QueryInterface(aIID, aOut);
}

// ------------------------------------------------------------ IZqRewindor

bool TDriveRecorderPlugin::GetExited() { return !p_ToolbarForm || !p_ToolbarForm->SpinEditSpeed->Focused(); }

// The view and follow types cross the interface by plain casts, here and in the three methods
// below. The host's enums and the recorder's therefore have to keep the same numbering, and a
// value added to one needs its twin in the other.
ZqDRCameraViewType TDriveRecorderPlugin::GetCameraView() {
  return static_cast<ZqDRCameraViewType>(p_DriveRecorder->GetCameraView());
}

void TDriveRecorderPlugin::SetCameraView(ZqDRCameraViewType aView) {
  p_DriveRecorder->SetCameraView(static_cast<DRCameraViewType>(aView));
}

ZqDRFollowCarType TDriveRecorderPlugin::GetFollowCarType() {
  return static_cast<ZqDRFollowCarType>(p_DriveRecorder->FollowCarType());
}

void TDriveRecorderPlugin::SetFollowCarType(ZqDRFollowCarType aType) {
  p_DriveRecorder->SetFollowCarType(static_cast<DRFollowCarType>(aType));
}

bool TDriveRecorderPlugin::LoadFromFile(const std::string& aFileName) {
  const bool loaded = p_DriveRecorder->LoadFromFile(aFileName);
  // The caption is refreshed whether or not the load worked.
  if (p_driveRecorderForm) p_driveRecorderForm->UpdateFormCaption();
  return loaded;
}

void TDriveRecorderPlugin::RegisterStateChangeHandler(const void* aOwner, StateChangeMethod aMethod) {
  // Callers of the interface supply a method without parameters, so it is wrapped in a handler
  // that drops the recorder argument. An empty method is accepted and does nothing.
  p_DriveRecorder->RegisterStateChangeHandler(aOwner, [method = std::move(aMethod)](DriveRecorderClass&) {
    if (method) method();
  });
}

// Hands the keyboard back to the host's view once the mouse has left the toolbar panel. p_Exited
// makes this happen once per exit: the first point outside the panel moves the focus and sets the
// flag, further points outside do nothing, and a point inside the panel clears it again. Points
// outside the main window leave the flag as it is.
void TDriveRecorderPlugin::LoseFocus(TPoint aMousePoint) {
  IZqMainForm* mainForm = MainForm();
  if (!mainForm || !p_ToolbarPanel) return;
  if (!mainForm->GetWindow().Contains(aMousePoint)) return;
  const TPoint origin = p_ToolbarPanel->ClientToScreen(TPoint{0, 0});
  const TRect panel = Bounds(origin.X, origin.Y, p_ToolbarPanel->GetWidth(), p_ToolbarPanel->GetHeight());
  if (panel.Contains(aMousePoint)) {
    p_Exited = false;
    return;
  }
  TCustomForm* window = mainForm->GetMainWindow();
  // The focus is taken only while the main window is the active form, so work in another window is
  // not interrupted. The flag is set even if there is no visible view to take the focus.
  if (!p_Exited && window && Screen->GetActiveForm() == window) {
    p_Exited = true;
    if (TZqOpenGL* view = mainForm->GetOpenGL(); view && view->GetVisible()) view->SetFocus();
  }
}

void TDriveRecorderPlugin::ResizeToolbar() {
  if (!p_ToolbarPanel || !p_ToolbarPanel->GetParent()) return;
  // Puts the panel at the parent's lower edge: a panel 40 high in a parent 600 high gets top 560.
  p_ToolbarPanel->SetTop(p_ToolbarPanel->GetParent()->GetHeight() - p_ToolbarPanel->GetHeight());
  // Setting an alignment that is already in force changes nothing in the VCL, so the detour over
  // alNone is what makes the panel align again.
  p_ToolbarPanel->SetAlign(alNone);
  p_ToolbarPanel->SetAlign(alBottom);
}

// ------------------------------------------------------------ commands

void TDriveRecorderPlugin::ActionShowDriveRecorderExecute() {
  // After the first call the window is kept and merely shown again, so it keeps its recorder and
  // its toolbar.
  if (p_driveRecorderForm) {
    AdjustFormPosition(p_driveRecorderForm.get());
    p_driveRecorderForm->Show();
    p_driveRecorderForm->SetFocus();
  } else {
    p_driveRecorderForm = Create<TFormDriveRecorder>(nullptr);
    p_driveRecorderForm->SetToolbar(p_ToolbarForm.get());
    if (!p_driveRecorderForm->GetVisible()) {
      if (IZqMainForm* mainForm = MainForm()) {
        const TRect bounds = mainForm->GetBoundsRect();
        p_driveRecorderForm->SetLeft(bounds.Left + 20);
        // Places the window near the main window's lower left corner. With a main window bottom of
        // 1000 and a height of 200, the top becomes 759, which leaves 41 pixels below it.
        p_driveRecorderForm->SetTop(bounds.Bottom - p_driveRecorderForm->GetHeight() - 41);
      }
      AdjustFormPosition(p_driveRecorderForm.get());
      p_driveRecorderForm->SetDriveRecorder(p_DriveRecorder.get());
      p_driveRecorderForm->Show();
      p_ToolbarForm->SetDriveRecorderForm(p_driveRecorderForm.get());
    }
  }
  // Both paths end here, so a reused window also shows the current state.
  p_driveRecorderForm->UpdateEditors(nullptr);
  p_driveRecorderForm->UpdateFormCaption();
}

void TDriveRecorderPlugin::ShowHideToolbarMenuClick() {
  if (!p_ToolbarPanel) return;
  // Text 21 goes with a hidden panel and text 22 with a visible one. ProjectDestroy also hides the
  // panel and sets text 21, so the pairing has to be kept in both places.
  if (p_ToolbarPanel->GetVisible()) {
    p_ToolbarPanel->SetVisible(false);
    p_ShowToolbarMenuItem->SetCaption(RewindorText(21));
  } else {
    // Refreshed before the panel appears, so it doesn't come up with old values.
    p_ToolbarForm->UpdateEditors(nullptr);
    p_ToolbarPanel->SetVisible(true);
    p_ShowToolbarMenuItem->SetCaption(RewindorText(22));
  }
}

void TDriveRecorderPlugin::btnReplaySearchClick() {
  // The button works as a switch: a visible search window is closed, otherwise the window is
  // shown.
  if (p_ReplaySearchForm && p_ReplaySearchForm->GetVisible()) {
    p_ReplaySearchForm->Close();
    return;
  }
  // Created on the first search and kept afterwards. Closing it leaves the object in place for the
  // next click.
  if (!p_ReplaySearchForm) {
    p_ReplaySearchForm = Create<TFormDRReplaySearch>(nullptr);
    p_ReplaySearchForm->SetPlugin(this);
  }
  p_ReplaySearchForm->SetSettings(&p_DriveRecorder->Settings());
  p_ReplaySearchForm->Show();
}

void TDriveRecorderPlugin::btnReplayOptionClick() {
  // A fresh dialog for each click, freed when this method returns.
  Owned<TFormRecorderOption> dialog = Create<TFormRecorderOption>(nullptr);
  dialog->SetDriveRecorderSettings(&p_DriveRecorder->Settings());
  IZqMainForm* mainForm = MainForm();
  dialog->SetFormPosition(mainForm ? mainForm->GetMainWindow() : nullptr);
  dialog->UpdateEditors(nullptr);
  dialog->ShowModal();
  // The dialog was given the recorder's own settings, which the search window also points to, so
  // that window is refreshed once the dialog closes.
  if (p_ReplaySearchForm) p_ReplaySearchForm->UpdateEditor(nullptr);
}

// The common refresh, called by host events, by the recorder's state changes and at the end of
// construction. The event hooks are in place before the recorder and the windows exist, hence the
// null tests on the members.
void TDriveRecorderPlugin::EnableControls() {
  const bool project = ZqOpenProject(Services()) != nullptr;
  if (p_ShowToolbarMenuItem) p_ShowToolbarMenuItem->SetVisible(project);
  for (TAdvGlowButton* button : {p_ButtonReplay, p_ButtonReplayOption, p_btnReplaySearch})
    if (button) button->SetEnabled(project);
  // The options need more than an open project: the recorder must also be stopped, so they cannot
  // be opened from here during recording or replay.
  if (p_btnReplayOptions)
    p_btnReplayOptions->SetEnabled(project && p_DriveRecorder && p_DriveRecorder->GetState() == DRStateType::_stStop);
  IZqMainForm* mainForm = MainForm();
  // The menu item's visibility was set from the project test above, so it stands for an open
  // project here.
  if (p_ToolbarForm && p_ShowToolbarMenuItem && p_ShowToolbarMenuItem->GetVisible() && mainForm) {
    // The panel moves into the host's view the first time the view is available. The parent test
    // avoids setting the same parent on later calls.
    if (TZqOpenGL* view = mainForm->GetOpenGL(); view && p_ToolbarPanel->GetParent() != view)
      p_ToolbarPanel->SetParent(view);
    p_ToolbarForm->UpdateEditors(nullptr);
  }
  if (p_driveRecorderForm) {
    p_driveRecorderForm->UpdateEditors(nullptr);
    p_driveRecorderForm->UpdateFormCaption();
  }
}

// ------------------------------------------------------------ host events

void TDriveRecorderPlugin::ProjectDestroy() {
  // Also called by BeforeDestruction. Only the toolbar is handled here; an open recorder window
  // stays open.
  if (!p_ToolbarForm) return;
  if (p_ToolbarPanel && p_ToolbarPanel->GetVisible()) {
    p_ToolbarPanel->SetVisible(false);
    if (p_ShowToolbarMenuItem) p_ShowToolbarMenuItem->SetCaption(RewindorText(21));
  }
  p_ToolbarForm->UpdateEditors(nullptr);
}

void TDriveRecorderPlugin::EventEditorShow(IZqEvent* aEvent, TPageControl* aPageControl) {
  // The chapter page appears only after SetUseChapterEvent has switched it on.
  if (!p_useChapterEvent || !aPageControl) return;
  if (!p_TabChapterScenarioEditor) {
    // The page control owns the sheet and the sheet owns the frame, so both are held as plain
    // pointers. They are made once and reused until EventEditorClose clears them.
    p_TabChapterScenarioEditor = CreateComponent<TTabSheet>(aPageControl);
    p_TabChapterScenarioEditor->SetName("TabChapterScenarioEditor");
    p_TabChapterScenarioEditor->SetPageControl(aPageControl);
    p_TabChapterScenarioEditor->SetCaption(RewindorText(38));
  }
  if (!p_FrameChapterScenarioEditor) {
    p_FrameChapterScenarioEditor = CreateComponent<TFrameDRChapterScenarioEditor>(p_TabChapterScenarioEditor);
    p_FrameChapterScenarioEditor->SetParent(p_TabChapterScenarioEditor);
  }
  // Runs on each show, so a reused frame gets the event now being edited together with the
  // recorder's chapter list.
  p_FrameChapterScenarioEditor->DoShow(aEvent, &p_DriveRecorder->Chapters());
}

// May be called with no page open, as BeforeDestruction does, because both pointers are tested.
void TDriveRecorderPlugin::EventEditorClose() {
  if (p_FrameChapterScenarioEditor) p_FrameChapterScenarioEditor->DoClose();
  p_FrameChapterScenarioEditor = nullptr;  // the sheet owns it
  if (!p_TabChapterScenarioEditor) return;
  // The member is cleared before the sheet is destroyed, so it doesn't point to a dying sheet.
  // Freeing the sheet frees the frame with it.
  TTabSheet* sheet = p_TabChapterScenarioEditor;
  p_TabChapterScenarioEditor = nullptr;
  sheet->SetPageControl(nullptr);
  sheet->Free();
}

void TDriveRecorderPlugin::StartCustomEvent(const std::string& aName, const void* aData, int aSize) {
  // The hook reports procedures by name, and those with a name other than the chapter procedure's
  // are ignored.
  if (!p_useChapterEvent || aName != DR_CHAPTER_PROCEDURE) return;
  DRChapterScenarioDataType data;
  // Data that cannot be restored is dropped without adding a chapter. Restored data adds one only
  // if its makeChapter flag is set.
  if (!data.RestoreFromPointer(aData, aSize)) return;
  if (data.makeChapter) p_DriveRecorder->AddChapter(data.chapterName);
}

// ------------------------------------------------------------ entry points

namespace Rewindor {

void RegisterZqPlugin(std::string& aName, std::string& aId, std::string& aVersion, std::string& aVendor) {
  aName = "Rewindor";
  aId = "Rewindor";
  aVersion = ZQ_PLUGIN_VERSION;
  aVendor = ZQ_VENDOR_LINE;
}

void LoadPlugin() {
  // A second call does nothing, so the object is registered with the host once.
  if (TDriveRecorderPlugin::HasSingleInstance()) return;
  TDriveRecorderPlugin& plugin = TDriveRecorderPlugin::GetSingleInstance();
  // Without host services the instance still exists, just unregistered.
  if (theApplicationServices) theApplicationServices->RegisterPluginObject(&plugin);
}

// The order matters: stop the recording while the plug-in is whole, take the object off the host's
// list, then free it. With no instance, each step does nothing.
void UnloadPlugin() {
  TDriveRecorderPlugin* plugin = TDriveRecorderPlugin::Instance();
  // A running recording is stopped, and so auto-saved when set, first.
  if (plugin && plugin->Recorder().GetRecordingNow()) plugin->Recorder().Stop();
  if (plugin && theApplicationServices) theApplicationServices->UnregisterPluginObject(plugin);
  TDriveRecorderPlugin::FreeSingleInstance();
}

}  // namespace Rewindor
