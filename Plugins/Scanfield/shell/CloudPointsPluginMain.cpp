/*
 * Connects the point-cloud model to the host program: it adds menu items, a ribbon group and event
 * handlers, and passes host events on to the model and the plug-in's windows. AfterConstruction
 * hooks everything up and BeforeDestruction undoes it. The plug-in owns the current model, and
 * ChangeModel replaces it so that windows and listeners hear of the change while the old one still
 * exists. Project text becomes a model in NewProjectEvent and text again in BeforSaveProjectEvent.
 * Windows come from hooks that may be empty, so a null window is a normal case. What an editor's
 * show event sets, its close event clears.
 */
#include "shell/CloudPointsPluginMain.h"

#include <GL/gl.h>
#include <cmath>
#include <filesystem>

#include "Korvan/ZqProgressDlg.h"
#include "Korvan/ZqSingleDockPanel.h"
#include "Vcl/Buttons.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Dialogs.h"
#include "Vcl/Forms.h"
#include "ZqCore/ZqFiles.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "ZqPluginControls/ZqResources.h"
#include "ZqPluginCore/ZqRoads.h"
#include "core/CPPPluginResIDs.h"
#include "core/PointCloudUtils.h"
#include "planes/PointsPlane.h"
#include "model/pclPointCloudProxy.h"
#include "project/pclDataConverter099.h"
#include "roads/PCLRoad.h"
#include "roads/PCLUserReferencePoint.h"
#include "roads/PointsLine.h"
#include "roads/pclSection.h"
#include "roads/pclSectionRoadThing.h"
#include "shell/ScanfieldResourceForm.h"

// Set by LoadPlugin and cleared by UnloadPlugin; null outside that span.
TCloudPointAplugin* Aplugin = nullptr;

// The hooks hold the factories for the plug-in's windows, so this unit needs no window class. Each
// is a static inside its function, made on first call, so another unit can fill it during its own
// static initialisation whatever the order of units. An empty hook means that the window does not
// exist.
TScanfieldMainFormHook& ScanfieldMainFormHook() {
  static TScanfieldMainFormHook hook;
  return hook;
}
TScanfieldMeasureFormHook& ScanfieldMeasureFormHook() {
  static TScanfieldMeasureFormHook hook;
  return hook;
}
TScanfieldColorMappingDialogHook& ScanfieldColorMappingDialogHook() {
  static TScanfieldColorMappingDialogHook hook;
  return hook;
}
TScanfieldPreviewWindowHook& ScanfieldPreviewWindowHook() {
  static TScanfieldPreviewWindowHook hook;
  return hook;
}
TScanfieldRoadParameterDialogHook& ScanfieldRoadParameterDialogHook() {
  static TScanfieldRoadParameterDialogHook hook;
  return hook;
}
namespace {

// The window behind a window interface, freed as the plug-in frees its windows.
void FreeWindow(TCustomForm* aForm) {
  // Callers clear their own pointer to the window before they call this: closing it and pumping
  // messages can run other handlers, which must not find a window that is being freed.
  if (!aForm) return;
  if (aForm->GetVisible()) aForm->Close();
  aForm->Free();
  // Messages still queued for the window are worked off now, while the plug-in's code is there to
  // handle them.
  Application->ProcessMessages();
}

// Asks the application services for the objects that support the listener interface; without
// services the list is empty and notifying does nothing.
std::vector<IZqPointsCloudListener*> Listeners() {
  if (!theApplicationServices) return {};
  return ObjectsSupporting<IZqPointsCloudListener>(theApplicationServices);
}

// aObject may be null, as for a change to or from no model, so a listener has to expect that.
void Notify(const std::vector<IZqPointsCloudListener*>& aListeners, pclListenerCodeType aCode,
            IZqPointsCloudObject* aObject) {
  for (IZqPointsCloudListener* listener : aListeners) listener->infPointsCloudNotify(aCode, aObject);
}

}  // namespace

// ---------------------------------------------------------------- construction

const std::vector<PluginEventType>& TCloudPointAplugin::HookedEvents() {
  // BeforeDestruction unhooks by this list, while AddEventHandlers hooks by event type. The two
  // must cover the same events: one hooked there but absent here would keep a handler that points
  // to a freed plug-in.
  static const std::vector<PluginEventType> events{73, 79, 75, 23, 25, 2,  3,  153, 152, 107, 108, 105, 106, 120, 155,
                                                   32, 31, 36, 35, 37, 185, 157, 41, 42, 87, 88, 45, 78, 209};
  return events;
}

void TCloudPointAplugin::AfterConstruction() {
  TZqPluginClass::AfterConstruction();
  // PaintScene draws nothing while this flag is set, so it is cleared before the view can ask for
  // a picture.
  p_isUpdatingOpenGLData = false;
  IZqApplicationServices* services = Services();
  // The language is chosen before the texts are loaded, and both come before the menu and ribbon
  // captions that are looked up with pclTextOr. Without services, language 1 is used.
  CPPPluginRes.SetLanguage(services ? services->GetLanguage() : 1);
  LoadResourceStr();
  AddPopupItems();
  if (services) AddEventHandlers();
  pcu_OpenGLMaxVertes = 300000;
  pcu_OpenGLMaxNames = 64;
  // The host's plug-in base package keeps no text table of its own here.
  p_CheckedMenulayerCloudPoint = true;
  // AddRibbonGroup dereferences the resource form and borrows its panel and buttons, so the form
  // has to exist first.
  if (!FormScanfieldResource) FormScanfieldResource = Create<TFormScanfieldResource>(nullptr);
  AddRibbonGroup();
}

// Takes things down in order of dependence: first the windows that show the model, then the model,
// then the ribbon, menu items and handlers that need the host's services. The base class comes
// last.
void TCloudPointAplugin::BeforeDestruction() {
  FreeMainForm();
  FreeColorMappingDialog();
  FreeMeasureForm();
  // The preview's form and frame hold this module's code: they go now,
  // before the module can.
  if (TCustomForm* preview = p_PreviewForm) {
    // Closing runs the form's OnClose, which sets p_PreviewForm to null; the local pointer is what
    // still reaches the form on the next line.
    HidePreviewWindow();
    preview->OnClose = nullptr;
    Application->ProcessMessages();
  }
  // Passing null frees the model by the normal route, so listeners get both the changing and the
  // changed message.
  ChangeModel(nullptr);
  // From here on a late repaint of the 3D view returns at once from PaintScene.
  p_isUpdatingOpenGLData = true;
  if (IZqApplicationServices* services = Services()) {
    // The ribbon group shows a panel that belongs to the resource form, so the group leaves the
    // tab before the form is freed.
    RemoveRibbonGroup();
    FormScanfieldResource.reset();
    RemovePopupItems();
    for (PluginEventType event : HookedEvents()) services->RemoveEventHandler(event, this);
  }
  TZqPluginClass::BeforeDestruction();
}

// Offers the two interfaces that the plug-in adds and leaves any other id to the base class.
int32_t TCloudPointAplugin::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqPointsCloudPlugin, IZqOpenGLPlugin>(this, iid, out)) return S_OK;
  return TZqPluginClass::QueryInterface(iid, out);
}

// Each lambda adapts an event's arguments to a method, dropping those the method does not use.
// They capture this, so they must be removed before the plug-in is freed. A handler added here
// also needs its number in HookedEvents.
void TCloudPointAplugin::AddEventHandlers() {
  IZqApplicationServices* s = Services();
  HookEvent<ZqEvent::NewProject>(s, this, [this] { NewProjectEvent(); });
  HookEvent<ZqEvent::ProjectDestroy>(s, this, [this] { ProjectDestroyEvent(); });
  HookEvent<ZqEvent::BeforeSaveProject>(s, this, [this](const std::string& name) { BeforSaveProjectEvent(name); });
  HookEvent<ZqEvent::ProjectRoadNotify>(s, this, [this](int kind, IZqRoad* road, IZqRoad* other, int number) {
    Project_NotifyRoadEvent(kind, road, other, number);
  });
  HookEvent<ZqEvent::ProjectSectionExchange>(s, this, [this](IZqSection* oldSection, IZqSection* newSection) {
    Project_ExchangeSectionEvent(oldSection, newSection);
  });
  HookEvent<ZqEvent::PlanViewShow>(s, this, [this](TCustomForm* form) { this->PlanViewShow(form); });
  HookEvent<ZqEvent::PlanViewClose>(s, this, [this](TCustomForm* form) { this->PlanViewClose(form); });
  HookEvent<ZqEvent::PlanViewLayerPaint>(s, this, [this](TZqPaintBox* box, int layer) { PlanViewPaintLayer(box, layer); });
  HookEvent<ZqEvent::PlanViewGLPaint>(s, this, [this](TZqOpenGL* view) { this->PlanViewGLPaint(view); });
  HookEvent<ZqEvent::VerticalCurveEditorShow>(s, this, [this](TCustomForm* form, TZqPaintBox* box, IZqRoad* road) {
    this->VerticalCurveEditorShow(form, box, road);
  });
  HookEvent<ZqEvent::VerticalCurveEditorClose>(s, this,
                                                [this](TCustomForm* form) { this->VerticalCurveEditorClose(form); });
  HookEvent<ZqEvent::SectionEditorShow>(s, this, [this](TCustomForm* form, IZqSection* section) {
    this->SectionEditorShow(form, section);
  });
  HookEvent<ZqEvent::SectionEditorClose>(s, this, [this](TCustomForm* form) { this->SectionEditorClose(form); });
  HookEvent<ZqEvent::ProfileLayerPaint>(s, this, [this](TZqPaintBox* box, IZqRoad* road, int layer) {
    this->ProfileLayerPaint(box, road, layer);
  });
  HookEvent<ZqEvent::SectionLayerPaint>(s, this, [this](TZqPaintBox* box, IZqSection* section, int number,
                                                        int layer) { this->SectionLayerPaint(box, section, number, layer); });
  // The key is passed by reference, so that FormMainKeyDown can set it to 0 and keep the host from
  // acting on it.
  HookEvent<ZqEvent::KeyDown>(s, this, [this](TObject* sender, uint16_t& key, TShiftState shift) {
    FormMainKeyDown(sender, key, shift);
  });
  HookEvent<ZqEvent::KeyUp>(s, this, [this](TObject* sender, uint16_t& key, TShiftState shift) {
    FormMainKeyUp(sender, key, shift);
  });
  HookEvent<ZqEvent::MouseDown3D>(s, this, [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    FormMainOpenGLMouseDown(sender, button, shift, x, y);
  });
  HookEvent<ZqEvent::MouseUp3D>(s, this, [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    FormMainOpenGLMouseUp(sender, button, shift, x, y);
  });
  HookEvent<ZqEvent::MouseMove3D>(s, this, [this](TObject* sender, TShiftState shift, int x, int y) {
    FormMainOpenGLMouseMove(sender, shift, x, y);
  });
  HookEvent<ZqEvent::Before3DPaint>(s, this, [this](int mode) { this->Before3DPaint(mode); });
  HookEvent<ZqEvent::Before3DSelection>(s, this, [this](int number, bool& skip) { this->Before3DSelection(number, skip); });
  HookEvent<ZqEvent::View3DMoved>(s, this, [this](TObject* sender, double dx, double dy, double dz, bool& handled) {
    FormMainOpenGLMove(sender, dx, dy, dz, handled);
  });
  HookEvent<ZqEvent::View3DRotated>(s, this, [this](TObject* sender, double degrees, bool& handled) {
    FormMainOpenGLRotate(sender, degrees, handled);
  });
  HookEvent<ZqEvent::ModelClicked>(s, this, [this](IZqObject* instance, int& command) { FormMainModelClick(instance, command); });
  HookEvent<ZqEvent::TerrainClicked>(s, this, [this](const TPoint3D& point, int triangle, int& command) {
    FormMainTerrainClick(point, triangle, command);
  });
  HookEvent<ZqEvent::Popup3DOpen>(s, this, [this](TPopupMenu* menu) { FormMainPopupMenu3DPopup(menu); });
  HookEvent<ZqEvent::PluginHasChanged>(s, this, [this](bool& changed) { this->PluginHasChanged(changed); });
  HookEvent<ZqEvent::AbleMenus>(s, this, [this](bool) { this->AbleMenus(); });
}

// Makes the items even when the host has no menu to put them in, because FormMainKeyDown reads
// their shortcuts and states directly. Their order here is the one that GetPopupItem counts by.
void TCloudPointAplugin::AddPopupItems() {
  struct Item {
    // A reference to the plug-in's own member, so that the loop below fills the member itself and
    // not a copy.
    Owned<TMenuItem>& field;
    const char* name;
    int text;
    const char* english;
    TShortCut shortCut;
    void (TCloudPointAplugin::*click)();
  };
  Item items[] = {
      {p_MenuPreviousUserReferencePoint, "MenuPreviousUserReferencePoint", 1001, "Previous User Reference Point",
       ShortCut(VK_F7, {}), &TCloudPointAplugin::MenuPreviousUserReferencePointClick},
      {p_MenuNextUserReferencePoint, "MenuNextUserReferencePoint", 1002, "Next User Reference Point",
       ShortCut(VK_F8, {}), &TCloudPointAplugin::MenuNextUserReferencePointClick},
      {p_MenuDeleteUserReferencePoint, "MenuDeleteUserReferencePoint", 1003, "Delete User Reference Point",
       ShortCut(VK_DELETE, {}), &TCloudPointAplugin::MenuDeleteUserReferencePointClick},
      {p_PopupMenuAddSection, "PopupMenuAddSection", 1004, "Define Section", ShortCut(VK_F5, {}),
       &TCloudPointAplugin::PopupMenuAddSectionClick},
  };
  IZqMainForm* mainForm = Services() ? Services()->GetMainForm() : nullptr;
  TPopupMenu* menu = mainForm ? mainForm->GetFormObject() : nullptr;
  int position = 0;
  for (Item& item : items) {
    item.field = Create<TMenuItem>(nullptr);
    item.field->SetName(item.name);
    item.field->SetCaption(pclTextOr(item.text, item.english));
    item.field->SetShortCut(item.shortCut);
    // Hidden at first; CheckMenuItemVisibility shows the items once the main window exists.
    item.field->SetVisible(false);
    // The method pointer is copied into the lambda because the items array is gone when this
    // function returns.
    item.field->OnClick = [this, click = item.click](TObject*) { (this->*click)(); };
    // Positions 0 to 3 put the four items at the head of the menu in array order, ahead of the
    // host's entries.
    if (menu) menu->GetItems()->Insert(position, item.field.get());
    ++position;
  }
}

void TCloudPointAplugin::RemovePopupItems() {
  IZqMainForm* mainForm = Services() ? Services()->GetMainForm() : nullptr;
  TPopupMenu* menu = mainForm ? mainForm->GetFormObject() : nullptr;
  for (Owned<TMenuItem>* item : {&p_MenuDeleteUserReferencePoint, &p_MenuPreviousUserReferencePoint,
                                 &p_MenuNextUserReferencePoint, &p_PopupMenuAddSection}) {
    // The menu holds a plain pointer, so an item leaves it before it is freed. The IndexOf test
    // covers items that were made while there was no menu and so were not inserted.
    if (menu && *item && menu->GetItems()->IndexOf(item->get()) >= 0) menu->GetItems()->Remove(item->get());
    item->reset();
  }
}

// Positions count from 0 in the order of AddPopupItems; any other position gives null. The plug-in
// keeps ownership of the item.
TMenuItem* TCloudPointAplugin::GetPopupItem(int aPosition) const {
  switch (aPosition) {
    case 0: return p_MenuPreviousUserReferencePoint.get();
    case 1: return p_MenuNextUserReferencePoint.get();
    case 2: return p_MenuDeleteUserReferencePoint.get();
    case 3: return p_PopupMenuAddSection.get();
    default: return nullptr;
  }
}

// Moves the resource form's panel into a group on the host's tab and wires its buttons. Without
// the tab the buttons are still named and wired, but stay where they are on the resource form.
void TCloudPointAplugin::AddRibbonGroup() {
  IZqMainForm* mainForm = Services() ? Services()->GetMainForm() : nullptr;
  IZqRibbonTab* tab = mainForm ? mainForm->GetRibbonTab(RIBBON_TAB) : nullptr;
  TFormScanfieldResource& resource = *FormScanfieldResource;
  TPanel* panel = resource.PanelScanfieldResource;
  // Borrowed from the resource form, which stays their owner; RemoveRibbonGroup sets both to null
  // before that form is freed.
  ButtonPointCloudModeling = resource.ButtonPointCloudModeling;
  ButtonMeasure = resource.ButtonMeasure;
  if (tab) {
    MenuPointCloud = tab->AddGroup("PointCloud", RIBBON_ORDER);
    MenuPointCloud->SetCaption(pclTextOr(5000, "Point Cloud"));
    MenuPointCloud->SetStyle(0);
    // The debug button stays hidden: the panel is narrower by its width.
    panel->SetWidth(panel->GetWidth() - resource.btnPointCloudDebugTools->GetWidth());
    // With a panel of 200 and a debug button of 60, the panel becomes 140 wide and the group 144.
    // The panel's width is reduced in place, so a second run on the same form would narrow it
    // again.
    MenuPointCloud->SetWidth(panel->GetWidth() + 4);
    MenuPointCloud->SetControl(panel);
    MenuPointCloud->SetImages(resource.ImageListPointCloud);
    panel->SetLeft(0);
    panel->SetTop(0);
  }
  ButtonPointCloudModeling->SetName("MenuItemShowMainForm");
  ButtonPointCloudModeling->SetCaption(pclTextOr(5002, "Load data"));
  ButtonPointCloudModeling->SetHint(pclTextOr(5002, "Load data"));
  ButtonPointCloudModeling->OnClick = [this](TObject*) { MenuItemShowMainFormClick(); };
  ButtonMeasure->SetName("ManuItemShowMeasureForm");
  ButtonMeasure->SetCaption(pclTextOr(5001, "Measure"));
  ButtonMeasure->SetHint(pclTextOr(5001, "Measure"));
  ButtonMeasure->OnClick = [this](TObject*) { ManuItemShowMeasureFormClick(); };
  resource.btnPointCloudDebugTools->SetVisible(false);
}

// Expects services to be there, which its caller BeforeDestruction has checked. The button
// pointers are cleared even if no group was made.
void TCloudPointAplugin::RemoveRibbonGroup() {
  ButtonMeasure = ButtonPointCloudModeling = nullptr;
  if (!MenuPointCloud) return;
  IZqMainForm* mainForm = Services()->GetMainForm();
  if (IZqRibbonTab* tab = mainForm ? mainForm->GetRibbonTab(RIBBON_TAB) : nullptr) tab->RemoveGroup(MenuPointCloud);
  MenuPointCloud = nullptr;
}

// The new model has no parent and is not made current here; release hands its ownership to the
// caller.
IZqPointsCloudModel* TCloudPointAplugin::_infCreateNewModel() {
  return Create<PointCloudModelClass>(nullptr).release();
}

// ---------------------------------------------------------------- errors and windows

void TCloudPointAplugin::ShowError(const std::string& aText) const {
  // In silent mode nobody is there to answer a dialog, which would hold up the run, so the text
  // goes to the log.
  if (Services() && Services()->IsSilentMode()) {
    Services()->LogMessage(1, 1, "Scanfield: " + aText);
    return;
  }
  MessageDlg(aText, mtError, {mbOK}, 0);
}

TComponent* TCloudPointAplugin::WindowOwner() const { return Application; }

// Makes the window on first use, so a call may create it. Code that should act on an existing
// window, and not bring one into being, reads p_MainForm instead. The result is null while the
// hook is empty or its factory returns nothing.
IScanfieldMainWindow* TCloudPointAplugin::GetMainForm() {
  if (!p_MainForm && ScanfieldMainFormHook()) {
    p_MainForm = ScanfieldMainFormHook()(WindowOwner(), *this);
    // A window made after the model was loaded has missed ChangeModel, so it gets the current
    // model here.
    if (p_MainForm) p_MainForm->SetModel(p_Model.get());
  }
  return p_MainForm;
}

IScanfieldColorMappingDialog* TCloudPointAplugin::GetColorMappingDialog() {
  if (!p_ColorMappingDialog && ScanfieldColorMappingDialogHook())
    p_ColorMappingDialog = ScanfieldColorMappingDialogHook()(WindowOwner());
  // ChangeModel does not reach this dialog, so the current model, or null, is handed over at each
  // request and not just at creation.
  if (p_ColorMappingDialog) p_ColorMappingDialog->SetModel(p_Model.get());
  return p_ColorMappingDialog;
}

// Made on first use like the main window, but it is given no model.
IScanfieldMeasureWindow* TCloudPointAplugin::GetMeasureForm() {
  if (!p_MeasureForm && ScanfieldMeasureFormHook()) p_MeasureForm = ScanfieldMeasureFormHook()(WindowOwner());
  return p_MeasureForm;
}

void TCloudPointAplugin::FreeMainForm() {
  if (!p_MainForm) return;
  // The form is fetched through the window interface before the member is cleared, because
  // FreeWindow needs the form and the member must already be null when it runs.
  TCustomForm* form = p_MainForm->GetForm();
  p_MainForm = nullptr;
  FreeWindow(form);
}

void TCloudPointAplugin::FreeColorMappingDialog() {
  if (!p_ColorMappingDialog) return;
  TCustomForm* form = p_ColorMappingDialog->GetForm();
  p_ColorMappingDialog = nullptr;
  FreeWindow(form);
}

void TCloudPointAplugin::FreeMeasureForm() {
  if (!p_MeasureForm) return;
  TCustomForm* form = p_MeasureForm->GetForm();
  p_MeasureForm = nullptr;
  FreeWindow(form);
}

// Does nothing when no main window can be made.
void TCloudPointAplugin::MenuItemShowMainFormClick() {
  if (IScanfieldMainWindow* window = GetMainForm()) window->GetForm()->Show();
}

void TCloudPointAplugin::ManuItemShowMeasureFormClick() {
  if (IScanfieldMeasureWindow* window = GetMeasureForm()) window->GetForm()->Show();
}

// ---------------------------------------------------------------- the model

void TCloudPointAplugin::ChangeModel(Owned<PointCloudModelClass> aModel) {
  // Collected once, so the same listeners hear of both the start and the end of the change.
  const std::vector<IZqPointsCloudListener*> listeners = Listeners();
  IZqPointsCloudPlugin* sender = this;
  // Sent while the old model is still whole, so a listener can let go of what it took from it.
  Notify(listeners, pclListenerCodeType::_plcModelChanging, p_Model.get());
  if (Services())
    RaiseEvent<ZqEvent::PointCloudModelChanging>(Services(), sender, static_cast<IZqPointsCloudModel*>(p_Model.get()),
                                                 static_cast<IZqPointsCloudModel*>(aModel.get()));
  // Nothing shows a location of the model that goes.
  if (p_PreviewWindow) p_PreviewWindow->SetLocation(nullptr);
  // The main window drops the model before it is freed; otherwise its tables could read freed
  // objects on the next repaint.
  if (p_MainForm) p_MainForm->SetModel(nullptr);
  p_PositionInitiator.reset();
  p_Model.reset();

  p_Model = std::move(aModel);
  // Exists just as long as there is a model, and is renewed with each one.
  if (p_Model) p_PositionInitiator = Create<pclPointCloudPositionInitiatorClass>();
  Notify(listeners, pclListenerCodeType::_plcModelChanged, p_Model.get());
  if (Services())
    RaiseEvent<ZqEvent::PointCloudModelChanged>(Services(), sender, static_cast<IZqPointsCloudModel*>(p_Model.get()));

  // Only a window that already exists is updated; using GetMainForm here would open the way to
  // creating one for each project load.
  if (p_MainForm) {
    p_MainForm->SetModel(p_Model.get());
    p_MainForm->UpdateEditors(nullptr);
  }
  if (p_PreviewWindow) {
    // Locations count from 1, so an empty model must not be asked for the first. The preview is
    // then given null.
    IZqPclPictureLocation* first =
        p_Model && p_Model->infGetNumberOfLocations() > 0 ? p_Model->infGetLocation(1) : nullptr;
    p_PreviewWindow->SetLocation(first);
    p_PreviewWindow->UpdateEditors(nullptr);
  }
}

// ---------------------------------------------------------------- project data

void TCloudPointAplugin::NewProjectEvent() {
  IZqApplicationServices* services = Services();
  IZqProjectForRoad* project = ZqOpenProject(services);
  if (!project) return;
  // "Settings" holds an older project's data; "Model" is then left alone.
  std::string key, data = project->GetPluginData(pclPluginDataID, pclLegacyDataKey);
  if (!data.empty())
    key = pclLegacyDataKey;
  else if (!(data = project->GetPluginData(pclPluginDataID, pclModelDataKey)).empty())
    key = pclModelDataKey;

  // Built aside from p_Model, so that a failure halfway leaves no partly read model in use.
  Owned<PointCloudModelClass> model;
  try {
    // key tells which reader fits the text. It is still empty when neither entry holds data, and
    // the project then starts with a new, empty model.
    if (key == pclLegacyDataKey)
      model = LoadModelVersion099(data);
    else if (key == pclModelDataKey)
      model = pclReadModelFromXML(data);
    else
      model = Create<PointCloudModelClass>(nullptr);
  } catch (const std::exception& e) {
    // The stored text stays in the project, so the next save keeps it.
    if (p_Model) ChangeModel(nullptr);
    // The old model belonged to another project and is dropped first. With p_Model null,
    // BeforSaveProjectEvent returns at once and so cannot overwrite the unread text.
    ShowError("The point-cloud data of the project could not be read; it is kept as it is.\n" +
              std::string(e.what()));
    return;
  }
  // A model was built from the text: the next save stores it again.
  if (!key.empty()) project->SetPluginData(pclPluginDataID, key, "");

  const int clouds = model->GetNumberOfPointClouds();
  if (clouds > 0) {
    // Silent mode loads the clouds without asking, as there is nobody to answer.
    bool load = services->IsSilentMode();
    if (!load)
      load = MessageDlg(pclTextOr(183, "Do you want to load point clouds data within the road file?"), mtConfirmation,
                        mbYesNo, 0, mbYes) == mrYes;
    if (load) {
      try {
        // A cloud that is missing does not stop the load: EnsurePointClouds returns a text about
        // it, empty when there is nothing to report. Errors that it throws are shown as well, and
        // the model is still made current below.
        const std::string missing = model->EnsurePointClouds(services->CreateProgressDialog());
        if (!missing.empty()) ShowError(missing);
      } catch (const std::exception& e) {
        // The clouds that could not be read are not viewed; the rest are.
        ShowError(e.what());
      }
    } else {
      // After a "no" the clouds stay in the model, so a save keeps them, but they are switched off
      // for viewing.
      for (int i = 1; i <= clouds; ++i) model->GetPointCloud(i)->SetViewing(false);
    }
  }
  // The model becomes current after its clouds were dealt with, so listeners and windows see it in
  // its final state.
  ChangeModel(std::move(model));
  RefreshOpenGL();
}

// Writes the model into the project just before the host saves it. Without a model nothing is
// written, which is what keeps a text that could not be read.
void TCloudPointAplugin::BeforSaveProjectEvent(const std::string& aFileName) {
  IZqProjectForRoad* project = ZqOpenProject();
  if (!p_Model || !project) return;
  // "/data/job/a.prj" gives the base "/data/job/". A bare file name has no parent folder, and the
  // base then stays empty instead of becoming "/", which would mean the root.
  std::string base = std::filesystem::path(aFileName).parent_path().string();
  if (!base.empty() && base.back() != '/') base += '/';
  // Recoloured clouds go back to their files first: a cloud then re-pointed
  // to its new file is stored with that file.
  try {
    p_Model->SaveProcessedPCLs(base, Services()->CreateProgressDialog());
  } catch (const std::exception& e) {
    // A failure here is reported but does not stop the save: the model is still written below.
    ShowError(e.what());
  }
  // The writer makes every file name relative to the base folder where it
  // can, once: a second pass would take the relative names against the
  // folder of the project file as it was before this save.
  std::string document;
  try {
    document = pclWriteModelToXML(*p_Model, base);
  } catch (const std::exception& e) {
    // Nothing is stored: the project keeps what it held.
    ShowError(e.what());
    return;
  }
  // Clouds may have been re-pointed to new files and names made relative, so the table has to be
  // read anew.
  if (IScanfieldMainWindow* window = GetMainForm()) window->InvalidatePointCloudTable();
  project->SetPluginData(pclPluginDataID, pclModelDataKey, document);
}

// The model decides whether the road concerns it; the table is refreshed only when it answers yes.
void TCloudPointAplugin::Project_NotifyRoadEvent(int aKind, IZqRoad* aRoad, IZqRoad* aOtherRoad, int aNumber) {
  if (!p_Model || !p_Model->NotifyRoad(aKind, aRoad, aOtherRoad, aNumber)) return;
  if (p_MainForm) p_MainForm->UpdateRoadTable();
}

// The host has replaced one section object by another, so the model has to swap its pointer before
// the old one is used again. The table follows if anything was swapped.
void TCloudPointAplugin::Project_ExchangeSectionEvent(IZqSection* aOldSection, IZqSection* aNewSection) {
  if (!p_Model || !p_Model->ExchangeSectionInstance(aOldSection, aNewSection)) return;
  if (p_MainForm) p_MainForm->UpdateSectionTable();
}

void TCloudPointAplugin::AbleMenus() {
  if (p_MainForm) p_MainForm->UpdateEditors(nullptr);
}

// ---------------------------------------------------------------- the 3D view's input

void TCloudPointAplugin::FormMainKeyDown(TObject*, uint16_t& aKey, TShiftState aShift) {
  const TShortCut pressed = ShortCut(aKey, aShift);
  struct Item {
    TMenuItem* item;
    void (TCloudPointAplugin::*click)();
  };
  const Item items[] = {
      {p_MenuDeleteUserReferencePoint.get(), &TCloudPointAplugin::MenuDeleteUserReferencePointClick},
      {p_MenuPreviousUserReferencePoint.get(), &TCloudPointAplugin::MenuPreviousUserReferencePointClick},
      {p_MenuNextUserReferencePoint.get(), &TCloudPointAplugin::MenuNextUserReferencePointClick},
      {p_PopupMenuAddSection.get(), &TCloudPointAplugin::PopupMenuAddSectionClick},
  };
  for (const Item& entry : items) {
    if (!entry.item || entry.item->GetShortCut() != pressed) continue;
    // The menu refreshes the items' states when it opens; a shortcut skips that step, so the
    // states are brought up to date here before they are tested.
    CheckMenuItemVisibility();
    // An item that is hidden or disabled leaves the key untouched, so the host can still use it.
    if (!entry.item->GetVisible() || !entry.item->GetEnabled()) return;
    // The item ran: the host must not act on the key as well.
    aKey = 0;
    (this->*entry.click)();
    return;
  }
}

// Reads p_MainForm and not GetMainForm, so opening the menu creates no window. Without the main
// window the four items are hidden, and their enabled states are left alone because nothing would
// show them.
void TCloudPointAplugin::CheckMenuItemVisibility() {
  TMenuItem* items[] = {p_MenuPreviousUserReferencePoint.get(), p_MenuNextUserReferencePoint.get(),
                        p_MenuDeleteUserReferencePoint.get(), p_PopupMenuAddSection.get()};
  for (TMenuItem* item : items)
    if (item) item->SetVisible(p_MainForm != nullptr);
  if (!p_MainForm) return;
  PCLUserReferencePointClass* current = p_MainForm->GetCurrentURPoint();
  // The pointers act as yes or no: stepping is possible when there is a point in that direction,
  // deleting when there is a current one.
  if (p_MenuPreviousUserReferencePoint) p_MenuPreviousUserReferencePoint->SetEnabled(p_MainForm->GetPreviousURPoint());
  if (p_MenuNextUserReferencePoint) p_MenuNextUserReferencePoint->SetEnabled(p_MainForm->GetNextURPoint());
  if (p_MenuDeleteUserReferencePoint) p_MenuDeleteUserReferencePoint->SetEnabled(current);
  // A section needs a model to hold it, a road to carry it and a current reference point to place
  // it.
  if (p_PopupMenuAddSection)
    p_PopupMenuAddSection->SetEnabled(p_Model && p_MainForm->GetCurrentRoad() && current);
}

// A press goes to one window: to the measuring window while it asks for mouse messages, otherwise
// to the main window if that exists.
void TCloudPointAplugin::FormMainOpenGLMouseDown(TObject* aSender, TMouseButton aButton, TShiftState aShift, int aX,
                                                 int aY) {
  IScanfieldMeasureWindow* measure = GetMeasureForm();
  if (measure && measure->GetIsRequireMouseMessage())
    measure->GLMouseDown(aSender, aButton, aShift, aX, aY);
  else if (p_MainForm)
    p_MainForm->RoadOpenGLMouseDown(aSender, aButton, aShift, aX, aY);
}

void TCloudPointAplugin::FormMainOpenGLMouseUp(TObject* aSender, TMouseButton aButton, TShiftState aShift, int aX,
                                               int aY) {
  IScanfieldMeasureWindow* measure = GetMeasureForm();
  if (measure && measure->GetIsRequireMouseMessage())
    measure->GLMouseUp(aSender, aButton, aShift, aX, aY);
  else if (p_MainForm)
    p_MainForm->RoadOpenGLMouseUp(aSender, aButton, aShift, aX, aY);
}

// Moves come in large numbers, so this uses the measuring window if it is there but does not
// create it, unlike the press and release handlers.
void TCloudPointAplugin::FormMainOpenGLMouseMove(TObject* aSender, TShiftState aShift, int aX, int aY) {
  if (p_MeasureForm && p_MeasureForm->GetIsRequireMouseMessage())
    p_MeasureForm->GLMouseMove(aSender, aShift, aX, aY);
  else if (p_MainForm)
    p_MainForm->RoadOpenGLMouseMove(aSender, aShift, aX, aY);
}

// Moves the clouds that accept the shift. aHandled is set when at least one moved; otherwise the
// host keeps the event.
void TCloudPointAplugin::FormMainOpenGLMove(TObject*, double aDx, double aDy, double aDz, bool& aHandled) {
  if (!p_Model) return;
  bool moved = false;
  // Move stands before the "||" on purpose: with the operands swapped, the first cloud that moved
  // would keep the later ones from being asked.
  for (int i = 1; i <= p_Model->GetNumberOfPointClouds(); ++i)
    moved = p_Model->GetPointCloud(i)->Move(aDx, aDy, aDz) || moved;
  if (!moved) return;
  if (IScanfieldMainWindow* window = GetMainForm()) window->InvalidatePointCloudTable();
  aHandled = true;
}

// The host reports degrees and the model expects radians: 90 becomes about 1.5708.
void TCloudPointAplugin::FormMainOpenGLRotate(TObject*, double aDegrees, bool& aHandled) {
  if (!p_Model || !p_Model->RotatePointClouds(DegToRad(aDegrees))) return;
  if (IScanfieldMainWindow* window = GetMainForm()) window->InvalidatePointCloudTable();
  aHandled = true;
}

// Command 0 cancels the host's own reaction to the click when the main window has already used the
// mouse. The terrain handler below does the same.
void TCloudPointAplugin::FormMainModelClick(IZqObject*, int& aCommand) {
  if (p_MainForm && p_MainForm->GetHandledMouse()) aCommand = 0;
}

void TCloudPointAplugin::FormMainTerrainClick(const TPoint3D&, int, int& aCommand) {
  if (p_MainForm && p_MainForm->GetHandledMouse()) aCommand = 0;
}

void TCloudPointAplugin::FormMainPopupMenu3DPopup(TPopupMenu*) { CheckMenuItemVisibility(); }

// ---------------------------------------------------------------- the popup items

void TCloudPointAplugin::StepToURPoint(bool aNext) {
  IScanfieldMainWindow* window = GetMainForm();
  if (!window) return;
  PCLUserReferencePointClass* point = aNext ? window->GetNextURPoint() : window->GetPreviousURPoint();
  PCLRoadClass* road = window->GetCurrentRoad();
  AbstractLineItemClass* item = nullptr;
  // FindLineItemOn fills item when it succeeds, so item can be used without a further test below.
  if (!point || !road || !road->FindLineItemOn(point->Plane(), item)) return;
  window->SetCurrentLineItem(item);
  window->UpdateEditors(nullptr);
  IZqMainForm* mainForm = Services() ? Services()->GetMainForm() : nullptr;
  // The window's selection is set before the camera turns, so the repaint at the end shows both
  // together.
  if (TZqOpenGL* view = mainForm ? mainForm->GetOpenGL() : nullptr) item->LookAt(view);
  RefreshOpenGL();
}

void TCloudPointAplugin::MenuDeleteUserReferencePointClick() {
  IScanfieldMainWindow* window = p_MainForm;
  PCLRoadClass* road = window ? window->GetCurrentRoad() : nullptr;
  PointsPlaneClass* plane = window ? window->GetCurrentPlane() : nullptr;
  if (!road || !plane) return;
  // If the plane carries no reference point, position is -1: nothing is deleted, and the selection
  // is cleared below.
  PCLUserReferencePointClass* point = road->FindURPoint(plane);
  int position = point ? road->IndexOfURPoint(point) : -1;
  // Taken before the deletion, because the test below asks whether the deleted point was the last
  // one.
  const int count = road->GetNumberOfURPoints();
  if (point) road->DeleteURPoint(point);
  // The successor moves into the freed position. Of three points, deleting the second keeps
  // position 2, which is now the former third; deleting the third steps back to 2; deleting a sole
  // point gives 0 and so no current plane.
  if (position == count) --position;
  window->SetCurrentPlane(position >= 1 && position <= road->GetNumberOfURPoints()
                              ? road->GetURPoint(position)->Plane()
                              : nullptr);
  // The centre line is made again now that the road's reference points have changed, before the
  // editors and the view read it.
  road->MakeCenterLine();
  window->UpdateEditors(nullptr);
  RefreshOpenGL();
}

// Opens the host's section editor for the current line item. A section already there is edited;
// otherwise one is made first, and taken back if the editor is not confirmed.
void TCloudPointAplugin::DefineSection() {
  IScanfieldMainWindow* window = GetMainForm();
  AbstractLineItemClass* item = window ? window->GetCurrentLineItem() : nullptr;
  PCLRoadClass* road = window ? window->GetCurrentRoad() : nullptr;
  if (!item || !road || !p_Model) return;
  PointsPlaneClass* plane = item->GetPlane();
  pclSectionClass* section = p_Model->FindSection(plane, item->GetPoint());
  pclSectionRoadThingClass* newThing = nullptr;
  // Noted before AddNewThing can alter the bound road, because WithdrawNewThing needs the earlier
  // base section to restore it.
  IZqSection* baseSectionBefore = road->RoadInstance() ? road->RoadInstance()->GetBaseSection() : nullptr;
  if (!section) {
    section = p_Model->AppendNewSection(plane);
    // newThing doubles as the mark that the section was made in this call. It stays null for an
    // existing section, so a cancelled edit of that one removes nothing.
    newThing = road->AddNewThing(item->PositionX(), section);
    section->SetOffsetMode(pclSectionOffsetModeType::_pcl_somRoadInstance);
    section->SetThing(newThing);
  }
  IZqMainForm* mainForm = Services() ? Services()->GetMainForm() : nullptr;
  IZqProjectForRoad* project = ZqOpenProject();
  IZqSection* edited = nullptr;
  if (mainForm && mainForm->EditSection(section->SectionInstance(), edited, -1, -1)) {
    // The editor may hand back another section object than it was given, so the result is stored
    // before the road is updated from its things.
    section->SetSectionInstance(edited);
    road->ApplyThingsToRoadInstance();
    if (project) project->SetModified(true);
    if (TZqOpenGL* view = mainForm->GetOpenGL()) view->Changed();
  } else if (newThing) {
    // The bound road loses the section change made for it before its host
    // section goes; the host section is found by identity: the project's
    // last section may be another by now.
    road->WithdrawNewThing(newThing, baseSectionBefore);
    // The host section is found through the plug-in's section object, so it has to go before
    // DeleteSection frees that object.
    section->DeleteSectionInstance();
    p_Model->DeleteSection(section);
  }
  window->UpdateEditors(nullptr);
}

// ---------------------------------------------------------------- views, editors and the photo preview

namespace {

// The host editor's control of that name and kind; a form without it fails
// the assertion that names this unit and line.
#define PCL_EDITOR_CONTROL(Type, form, name) \
  ([&]() -> Type* {                          \
    auto* found = dynamic_cast<Type*>((form)->FindDescendant(name)); \
    ZQ_ASSERT(found != nullptr);             \
    return found;                            \
  }())

}  // namespace

// Runs aDraw with point smoothing on and then resets the state, even if aDraw throws. The line
// width returns to the value read here; the point size goes to 1 and smoothing to off, which are
// OpenGL's initial values.
template <class Draw>
void TCloudPointAplugin::DrawWithPointState(Draw&& aDraw) {
  GLfloat lineWidth = 1;
  glGetFloatv(GL_LINE_WIDTH, &lineWidth);
  glEnable(GL_POINT_SMOOTH);
  TZqScopeExit restore([lineWidth] {
    glLineWidth(lineWidth);
    glPointSize(1.0f);
    glDisable(GL_POINT_SMOOTH);
  });
  aDraw();
}

// ---------------------------------------------------------------- 3D view

void TCloudPointAplugin::PaintScene(TZqOpenGL* view, ViewType) {
  if (p_isUpdatingOpenGLData || !p_Model) return;
  IZqMainForm* mainForm = Services() ? Services()->GetMainForm() : nullptr;
  // The host's main view is preferred, and the view passed in serves when there is none.
  TZqOpenGL* openGL = mainForm && mainForm->GetOpenGL() ? mainForm->GetOpenGL() : view;
  DrawWithPointState([&] {
    p_Model->Render(openGL);
    // The current plane and the hot spot belong to work in the main window, so they are drawn
    // after the model and only while that window is visible.
    if (p_MainForm && p_MainForm->GetForm()->GetVisible()) {
      if (PointsPlaneClass* plane = p_MainForm->GetCurrentPlane()) plane->Draw(openGL, p_Model->Settings().View());
      p_MainForm->RenderHotSpot(openGL);
    }
  });
}

// Draws nothing itself; the call makes sure that the measuring window exists, since moves and
// selections look at p_MeasureForm without making one.
void TCloudPointAplugin::PaintHUD(TZqOpenGL*, ViewType) { GetMeasureForm(); }

// Tells the model which view and render mode the coming paint uses. The view is null without a
// main form.
void TCloudPointAplugin::Before3DPaint(int aRenderMode) {
  if (!p_Model) return;
  IZqMainForm* mainForm = Services() ? Services()->GetMainForm() : nullptr;
  p_Model->RenderOption().SetOpenGL(mainForm ? mainForm->GetOpenGL() : nullptr);
  p_Model->RenderOption().SetRenderMode(aRenderMode);
}

void TCloudPointAplugin::Before3DSelection(int, bool& aSkipDefault) {
  // A click that the measuring window has used must not also select something in the host's scene.
  // Without that window the host's choice stays unchanged.
  if (p_MeasureForm) aSkipDefault = p_MeasureForm->TakeConsumedClick();
}

// ---------------------------------------------------------------- plan view

void TCloudPointAplugin::PlanViewShow(TCustomForm* aForm) {
  if (!Services() || !Services()->IsPlanView(aForm)) return;
  auto* menu = dynamic_cast<IZqPlanViewLayerMenu*>(aForm);
  if (!menu) return;
  p_MenuLayerCloudPoint = menu->AddLayerMenuItem("MenuLayerCloudPoint");
  p_MenuLayerCloudPoint->SetCaption(pclTextOr(1008, "Point Cloud"));
  p_MenuLayerCloudPoint->SetChecked(p_CheckedMenulayerCloudPoint);
}

void TCloudPointAplugin::PlanViewClose(TCustomForm* aForm) {
  if (!Services() || !Services()->IsPlanView(aForm) || !p_MenuLayerCloudPoint) return;
  // The tick is saved before the item goes, so the next plan view opens with the user's last
  // choice.
  p_CheckedMenulayerCloudPoint = p_MenuLayerCloudPoint->GetChecked();
  if (auto* menu = dynamic_cast<IZqPlanViewLayerMenu*>(aForm)) menu->RemoveLayerMenuItem(p_MenuLayerCloudPoint);
  p_MenuLayerCloudPoint = nullptr;
}

void TCloudPointAplugin::PlanViewPaintLayer(TZqPaintBox* aPaintBox, int aLayer) {
  // The host calls this for several layers; drawing at layer 0 alone keeps the clouds from being
  // painted repeatedly. The menu tick switches them off.
  if (!Services() || !Services()->IsPlanView(aPaintBox) || !p_MenuLayerCloudPoint ||
      !p_MenuLayerCloudPoint->GetChecked() || aLayer != 0 || !p_Model)
    return;
  IZqProjectForRoad* project = ZqOpenProject();
  // The drawing needs the project's coordinate system option, so without a project or that option
  // nothing is painted.
  if (IZqCoordinateSystemOption* option = project ? project->GetCoordinateSystemOption() : nullptr)
    p_Model->DrawPlan2D(aPaintBox, option);
}

void TCloudPointAplugin::PlanViewGLPaint(TZqOpenGL* aOpenGL) {
  if (!Services() || !Services()->IsPlanView(aOpenGL) || !p_MenuLayerCloudPoint ||
      !p_MenuLayerCloudPoint->GetChecked() || !p_Model)
    return;
  DrawWithPointState([&] { p_Model->Render(aOpenGL); });
}

// ---------------------------------------------------------------- road profile editor

void TCloudPointAplugin::VerticalCurveEditorShow(TCustomForm* aForm, TZqPaintBox*, IZqRoad* aRoad) {
  TPanel* panel = PCL_EDITOR_CONTROL(TPanel, aForm, "PanelPlugins");
  TSpeedButton* model = PCL_EDITOR_CONTROL(TSpeedButton, aForm, "ButtonSection2D");
  TSpeedButton* button = CreateComponent<TSpeedButton>(aForm);
  button->SetName("btnPointCloudRoadParameter");
  button->SetParent(panel);
  button->SetAlign(model->GetAlign());
  button->SetMargins(model->GetMargins());
  button->SetAlignWithMargins(model->GetAlignWithMargins());
  button->SetWidth(model->GetWidth());
  button->SetHeight(model->GetHeight());
  button->SetFlat(model->GetFlat());
  button->SetHint(pclTextOr(1005, "Scanfield: Setting of center line points..."));
  button->SetShowHint(true);
  LoadBitmapFromRes(button->GetGlyph(), "PCL_POINTCLOUDROADPARAMETER_BMP");
  button->OnClick = [this](TObject*) { VerticalCurveEditor_ButtonRoadParameterClick(); };
  p_VerticalCurveEditor_ButtonRoadParameter = button;
  p_VerticalCurveEditor_Form = aForm;
  if (ScanfieldRoadParameterDialogHook()) {
    // Made along with the editor and not at the click, so it is tied to this editor's road. With
    // no hook the button is there but does nothing.
    p_RoadParameterEditor = ScanfieldRoadParameterDialogHook()(aForm);
    if (p_RoadParameterEditor) {
      p_RoadParameterEditor->SetModel(p_Model.get());
      p_RoadParameterEditor->SetRoadInstance(aRoad);
    }
  }
}

// The dialog runs modally; anything but OK leaves the drawing and the table as they are. After OK,
// the profile is repainted and the road table read anew.
void TCloudPointAplugin::VerticalCurveEditor_ButtonRoadParameterClick() {
  if (!p_RoadParameterEditor || !p_VerticalCurveEditor_Form) return;
  if (p_RoadParameterEditor->GetForm()->ShowModal() != mrOk) return;
  PCL_EDITOR_CONTROL(TZqPaintBox, p_VerticalCurveEditor_Form, "PaintBoxVC")->Invalidate();
  if (IScanfieldMainWindow* window = GetMainForm()) window->InvalidateRoadTable();
}

void TCloudPointAplugin::ProfileLayerPaint(TZqPaintBox* aPaintBox, IZqRoad* aRoad, int aLayer) {
  // Painted at layer 0 alone, so the content appears once per paint.
  if (p_Model && aRoad && aLayer == 0) p_Model->DrawVirtual2D(aPaintBox, aRoad);
}

void TCloudPointAplugin::VerticalCurveEditorClose(TCustomForm* aForm) {
  // The result is not used; the call asserts that the form is the editor that this handler
  // expects.
  PCL_EDITOR_CONTROL(TPanel, aForm, "PanelPlugins");
  FreeAndNil(p_VerticalCurveEditor_ButtonRoadParameter);
  if (p_RoadParameterEditor) {
    // The dialog lets go of the host's road before it is freed, so nothing in its closing can
    // reach a road that is on its way out.
    p_RoadParameterEditor->SetRoadInstance(nullptr);
    p_RoadParameterEditor->GetForm()->Free();
    p_RoadParameterEditor = nullptr;
  }
  p_VerticalCurveEditor_Form = nullptr;
}

// ---------------------------------------------------------------- cross-section editor

void TCloudPointAplugin::SectionEditorShow(TCustomForm* aForm, IZqSection* aSection) {
  TPanel* panel = PCL_EDITOR_CONTROL(TPanel, aForm, "PanelAbovePaintbox");
  TSpeedButton* fit = PCL_EDITOR_CONTROL(TSpeedButton, aForm, "ButtonFitToPaintbox");

  TSpeedButton* button = CreateComponent<TSpeedButton>(aForm);
  button->SetName("btnOffsetMode");
  button->SetParent(panel);
  // A group index other than 0 makes a speed button stay down, and AllowAllUp lets a second click
  // release it: together they make a toggle out of a single button.
  button->SetAllowAllUp(true);
  button->SetGroupIndex(1000);
  const int width = fit->GetWidth();
  // Placed beside the fit button with a gap of 35% of its width: with a left edge of 100 and a
  // width of 24, the gap is 8 and the new left edge 132. The slider follows after a gap of 2, at
  // 158, and is 72 wide.
  button->SetBounds(fit->GetLeft() + width + static_cast<int>(std::trunc(0.35 * width)), fit->GetTop(), width,
                    fit->GetHeight());
  button->SetHint(pclTextOr(1006, "Scanfield: Change offset"));
  button->SetShowHint(true);
  LoadBitmapFromRes(button->GetGlyph(), "PCL_OFFSETMODE_BMP");
  button->OnClick = [this](TObject*) { SectionEditor_btnOffsetModeClick(); };

  TTrackBar* bar = CreateComponent<TTrackBar>(aForm);
  bar->SetName("TrackBarTransparency");
  bar->SetParent(panel);
  bar->SetBounds(button->GetLeft() + button->GetWidth() + static_cast<int>(std::trunc(0.1 * button->GetWidth())),
                 button->GetTop(), 3 * button->GetWidth(), button->GetHeight());
  bar->SetRange(0, 100);
  // The slider shows the setting as a percentage, so 0.25 becomes 25. OnChange is attached further
  // down, so setting this start value does not write it back.
  if (p_Model)
    bar->SetPosition(static_cast<int>(std::trunc(100 * p_Model->Settings().View().SectionTransparent())));
  bar->SetPositionToolTip(ptTop);
  bar->SetTickMarks(tmBoth);
  bar->SetTickStyle(tsNone);
  bar->OnChange = [this](TObject*) { SectionEditor_TrackBarTransparencyChange(); };

  // The link between host section and plug-in section is the name, so an unknown name gives null
  // here.
  pclSectionClass* section = p_Model && aSection ? p_Model->FindSection(aSection->GetName()) : nullptr;
  if (section) {
    button->SetDown(section->OffsetMode() == pclSectionOffsetModeType::_pcl_somRoadInstance);
    button->SetEnabled(true);
    // The origin is dropped so that the editor does not start from one worked out earlier, before
    // the road or the section may have changed.
    section->ClearOrigin();
  } else {
    button->SetDown(false);
    button->SetEnabled(false);
  }
  p_SectionEditor_btnOffsetMode = button;
  p_SectionEditor_TrackBarTransparency = bar;
  p_SectionEditor_PaintBox = dynamic_cast<TZqPaintBox*>(aForm->FindDescendant("PaintBox"));
  p_SectionEditor_CurrentSection = section;
}

// Down means the bound road's point, up means the centre line's point. A section still placed by
// its plane's own origin shows the button up; its first click selects the road, and from then on
// the button switches between the other two modes.
void TCloudPointAplugin::SectionEditor_btnOffsetModeClick() {
  if (p_SectionEditor_CurrentSection)
    p_SectionEditor_CurrentSection->SetOffsetMode(p_SectionEditor_btnOffsetMode->GetDown()
                                                      ? pclSectionOffsetModeType::_pcl_somRoadInstance
                                                      : pclSectionOffsetModeType::_pcl_somCenterLinePoint);
  if (p_SectionEditor_PaintBox) p_SectionEditor_PaintBox->Invalidate();
}

void TCloudPointAplugin::SectionEditor_TrackBarTransparencyChange() {
  if (!p_Model) return;
  // The reverse of the start value: position 40 becomes 0.4. This is a view setting of the model,
  // so it holds for its other sections too.
  p_Model->Settings().View().SetSectionTransparent(p_SectionEditor_TrackBarTransparency->GetPosition() * 0.01);
  if (p_SectionEditor_PaintBox) p_SectionEditor_PaintBox->Invalidate();
}

void TCloudPointAplugin::SectionLayerPaint(TZqPaintBox* aPaintBox, IZqSection* aSection, int, int aLayer) {
  // The section number is not needed, and layer 0 alone is used so that the points are drawn once.
  if (aLayer == 0 && p_Model) p_Model->DrawSection2D(aPaintBox, aSection);
}

void TCloudPointAplugin::SectionEditorClose(TCustomForm* aForm) {
  auto* button = PCL_EDITOR_CONTROL(TSpeedButton, aForm, "btnOffsetMode");
  auto* bar = PCL_EDITOR_CONTROL(TTrackBar, aForm, "TrackBarTransparency");
  // They stay on their panel and go with it.
  aForm->RemoveComponent(button);
  // Taken off the form's component list, like the button above.
  aForm->RemoveComponent(bar);
  // The handlers go before the pointers below are cleared: the slider's handler reads
  // p_SectionEditor_TrackBarTransparency without a test for null.
  button->OnClick = nullptr;
  bar->OnChange = nullptr;
  p_SectionEditor_btnOffsetMode = nullptr;
  p_SectionEditor_TrackBarTransparency = nullptr;
  p_SectionEditor_PaintBox = nullptr;
  p_SectionEditor_CurrentSection = nullptr;
}

// ---------------------------------------------------------------- photo preview

void TCloudPointAplugin::ShowPreviewWindow(IZqPointsCloudObject* aLocation) {
  // Checked before anything is made: only a picture location is shown.
  IZqPclPictureLocation* picture = nullptr;
  if (aLocation) {
    picture = dynamic_cast<IZqPclPictureLocation*>(aLocation);
    if (!picture) throw EZqError("The preview shows picture locations only; this location has no pictures");
  }
  if (!p_PreviewWindow) {
    IZqMainForm* mainForm = Services() ? Services()->GetMainForm() : nullptr;
    if (!mainForm || !ScanfieldPreviewWindowHook()) return;
    IScanfieldPreviewWindow* window = nullptr;
    TFrame* frame = nullptr;
    // The host calls the lambda to fill the new form; the window it makes is caught in the local
    // variable, because the host itself returns just the form and the frame.
    TCustomForm* form = mainForm->CreateDockableFrameEx(
        [&](TComponent* owner) -> TFrame* {
          window = ScanfieldPreviewWindowHook()(owner, *this);
          return window ? window->GetFrame() : nullptr;
        },
        frame, "Scanfield: Preview", bsSizeable, true);
    if (!form) return;
    // The form came up without a window inside, so it is freed again and the members stay null; a
    // later call can try anew.
    if (!window) {
      form->Free();
      return;
    }
    p_PreviewForm = form;
    p_PreviewWindow = window;
    // The user can close the form at any time, so both members are cleared together here; the next
    // call then builds a new preview instead of using the closed one.
    form->OnClose = [this](TObject*, TCloseAction&) {
      p_PreviewForm = nullptr;
      p_PreviewWindow = nullptr;
    };
    if (TZqSingleDockPanel* dock = mainForm->GetDockPanel()) dock->AddDockClient(form);
  }
  p_PreviewWindow->SetLocation(picture);
  p_PreviewWindow->UpdateEditors(nullptr);
}

// The members are not cleared here: closing the form runs the OnClose set above, which does that.
void TCloudPointAplugin::HidePreviewWindow() {
  if (p_PreviewForm) p_PreviewForm->Close();
}

// ---------------------------------------------------------------- entry points

namespace Scanfield {

// Gives the host the plug-in's identity through its output strings and needs no plug-in object.
void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor) {
  name = "Scanfield";
  id = "Scanfield";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}

void LoadPlugin() {
  // The global owns the object from here until UnloadPlugin frees it.
  Aplugin = Create<TCloudPointAplugin>().release();
  if (IZqApplicationServices* services = theApplicationServices) {
    services->RegisterPluginObject(Aplugin);
    // A project opened before the plug-in was loaded raises no new-project event any more, so its
    // data is read here.
    if (ZqOpenProject(services)) Aplugin->NewProjectEvent();
  }
  // Sent last, so listeners find the plug-in registered and the model of an open project already
  // in place.
  Notify(Listeners(), pclListenerCodeType::_plcPluginLoaded, nullptr);
}

void UnloadPlugin() {
  // Sent first, while the plug-in and its model can still be used by a listener that has to let go
  // of them.
  Notify(Listeners(), pclListenerCodeType::_plcPluginUnloading, nullptr);
  // The host forgets the object before it is freed, so it cannot call into a plug-in that no
  // longer exists.
  if (Aplugin && theApplicationServices) theApplicationServices->UnregisterPluginObject(Aplugin);
  TObjectFree{}(Aplugin);
  Aplugin = nullptr;
}

}  // namespace Scanfield
