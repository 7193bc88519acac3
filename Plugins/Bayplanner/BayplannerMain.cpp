/*
 * Ties parking lots to the host: lot definitions are read from the project, placed as host custom
 * objects, and drawn, measured, edited and exported through callbacks. Two lists carry the state:
 * parkings holds the definitions, parkingInstances a styled copy for a placed object, found by
 * that object's GUID. AfterConstruction hooks the host events, and NewProjectEvent fills both
 * lists and links stored objects to their definitions. A click on the ground adds one object and
 * one copy; an accepted edit replaces the definition and restyles its copies. BeforeDestruction
 * must save and detach while the host services and the lists are still there.
 */
#include "BayplannerMain.h"

#include <cmath>
#include <filesystem>

#include <GL/glu.h>

#include "BayplannerResIDs.h"
#include "PLFrameReceiveModel.h"
#include "ParkingLotEditor.h"
#include "ParkingLotListEditor.h"
#include "ParkingLotUtils.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Forms.h"
#include "ZqCore/ZqGeometry.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqGL/ZqGLHelpers.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "ZqPluginControls/ZqTabSheet.h"
#include "ZqPluginCore/ZqDBObject.h"
#include "ZqPluginCore/ZqInstances.h"
#include "ZqPluginCore/ZqMainForm.h"
#include "ZqPluginCore/ZqModels.h"
#include "ZqPluginCore/ZqTexture.h"

Owned<TZqBayplanner> APlugin;

namespace {

// This key and value mark an object as a lot in its plug-in data. Objects already stored carry
// them, so a changed text would make IsParkingLotObject fail for lots placed earlier.
constexpr const char* kTarget = "target";
constexpr const char* kParkingLotTarget = "parkinglot";

// An object without persistent data, or a null data interface, reads as an empty string, so
// callers can compare the result without a test of their own.
std::string DataOf(IZqUnknown* aObject, const char* aKey) {
  IZqPersistentObject* data = Supports<IZqPersistentObject>(aObject);
  return data ? data->GetPluginData(BAYPLANNER_DATA_ID, aKey) : std::string();
}

// An object that is no database object yields the zero GUID.
TGUID GuidOf(IZqUnknown* aObject) {
  IZqDBObject* db = Supports<IZqDBObject>(aObject);
  return db ? db->GetGUID() : TGUID{};
}

// Goes by the class name alone, while IsParkingLotObject goes by the stored "target" mark.
// Connecting, disconnecting and counting use this test; the model tool and the host's
// click-and-draw event use the mark.
bool IsLotClass(IZqCustomObjectInstance* aObject) {
  return aObject && aObject->GetClassName() == PARKING_LOT_CLASS_NAME;
}

}  // namespace

// Without services or a main form p_main stays null, and both constructor and destructor then do
// nothing. The form is kept so that the destructor frees the very form that was marked busy.
TMainFormBusy::TMainFormBusy(IZqApplicationServices* aServices)
    : p_main(aServices ? aServices->GetMainForm() : nullptr) {
  if (p_main) p_main->SetBusy(true);
}

TMainFormBusy::~TMainFormBusy() {
  if (p_main) p_main->SetBusy(false);
}

bool IsParkingLotObject(IZqUnknown* aObject) { return DataOf(aObject, kTarget) == kParkingLotTarget; }

// ---------------------------------------------------------------- life

void TZqBayplanner::AfterConstruction() {
  TZqPluginClass::AfterConstruction();
  p_applicationService = Supports<IZqApplicationServices>(ApplicationServices);
  // Without services nothing is hooked or added, and BeforeDestruction skips its host part by the
  // same test.
  if (!p_applicationService) return;
  // The language has to be set before the table is loaded, and the table loaded before the menu
  // item below asks for its caption.
  ParkingLotRes.SetLanguage(p_applicationService->GetLanguage());
  LoadResourceStr();
  IZqApplicationServices* s = p_applicationService;
  // The handlers capture this, so each event hooked here must also stand in the list in
  // BeforeDestruction; one left out there could call into a destroyed object.
  HookEvent<ZqEvent::DetailToolShow>(s, this, [this](TCustomForm* f) { FormDetailToolShow(f); });
  HookEvent<ZqEvent::DetailToolClose>(s, this, [this](TCustomForm* f) { FormDetailToolClose(f); });
  HookEvent<ZqEvent::ModelToolShow>(s, this, [this](TCustomForm* f, IZqUnknown* o) { FormModelToolShow(f, o); });
  HookEvent<ZqEvent::ModelToolClose>(s, this, [this](TCustomForm* f) { FormModelToolClose(f); });
  HookEvent<ZqEvent::ModelToolCancel>(s, this, [this](TCustomForm* f) { FormModelToolCancel(f); });
  HookEvent<ZqEvent::DefaultModelPut>(
      s, this, [this](double x, double z, bool& placed) { FormMainDefaultParkingLotModelPut(x, z, placed); });
  HookEvent<ZqEvent::CustomObjectClickDraw>(s, this, [this](IZqCustomObjectInstance* o, bool c, bool d, bool r,
                                                            bool e) { SetClickAndDrawForCustomObjectInstance(o, c, d, r, e); });
  HookEvent<ZqEvent::NewProject>(s, this, [this] { NewProjectEvent(); });
  HookEvent<ZqEvent::BeforeSaveProject>(s, this, [this](const std::string& f) { BeforSaveProjectEvent(f); });
  HookEvent<ZqEvent::ProjectDestroy>(s, this, [this] { ProjectDestroyEvent(); });
  HookEvent<ZqEvent::AbleMenus>(s, this, [this](bool enable) { AbleMenus(enable); });
  InitTextures();
  // A project may be open already when the plug-in is loaded. Its lot objects get their callbacks
  // here; their definitions follow when LoadPlugin calls NewProjectOnInitial.
  if (Project()) ConectCustomObjectsEvent();
  if (IZqMainForm* main = s->GetMainForm())
    main->AddMenuItem(PARKING_LOT_MENU, ParkingLotText(1), 1, [this] { EditParkingLotClick(); });
  // After adding: the item is there to be disabled without a project.
  AbleMenus(Project() != nullptr);
}

void TZqBayplanner::BeforeDestruction() {
  if (p_applicationService) {
    // Saving comes first, while parkings and p_unread are still filled. The lots are then detached
    // and hidden, and the repaint takes them off the view.
    if (Project()) {
      SaveToProject();
      DesconectCustomObjectsEvent();
      RefreshView();
    }
    // The frame refers to parkings and its rows point at the definitions, so the page goes before
    // that list is cleared.
    FreeDetailToolPage();
    if (IZqMainForm* main = p_applicationService->GetMainForm()) main->RemoveMenuItem(PARKING_LOT_MENU);
    // The same eleven events that AfterConstruction hooks; a new hook there needs its entry here.
    for (PluginEventType e : {ZqEvent::DetailToolShow, ZqEvent::DetailToolClose, ZqEvent::ModelToolShow,
                              ZqEvent::ModelToolClose, ZqEvent::ModelToolCancel, ZqEvent::DefaultModelPut,
                              ZqEvent::CustomObjectClickDraw, ZqEvent::NewProject, ZqEvent::BeforeSaveProject,
                              ZqEvent::ProjectDestroy, ZqEvent::AbleMenus})
      UnhookEvent(p_applicationService, e, this);
  }
  FreeParkingLotEditors();
  textures.clear();
  parkingInstances.clear();
  parkings.clear();
  // Cleared only now, since Project(), RefreshView and the unhooking above all go through this
  // pointer.
  p_applicationService = nullptr;
  TZqPluginClass::BeforeDestruction();
}

// Does nothing without services, a main form or a view, so callers need no tests of their own.
void TZqBayplanner::RefreshView() {
  if (IZqMainForm* main = p_applicationService ? p_applicationService->GetMainForm() : nullptr)
    if (TZqOpenGL* view = main->GetOpenGL()) view->Invalidate();
}

void TZqBayplanner::AbleMenus(bool aEnable) {
  if (!p_applicationService) return;
  if (IZqMainForm* main = p_applicationService->GetMainForm()) main->EnableMenuItem(PARKING_LOT_MENU, 1, aEnable);
}

void TZqBayplanner::EditParkingLotClick() { ShowParkingLotListEditor(); }

// ---------------------------------------------------------------- the detail tool

void TZqBayplanner::FormDetailToolShow(TCustomForm* aForm) {
  ZQ_ASSERT(aForm && aForm->GetName() == "FormDetailTool");
  auto* pages = dynamic_cast<TPageControl*>(aForm->FindComponent("PageControl"));
  // A page that already exists is kept, so a second show event does not add another one. Without a
  // component "PageControl" of the expected type no page is made.
  if (!pages || p_TabSheetReceiveModel || p_FrameReceiveModelSheet) return;
  p_TabSheetReceiveModel = Create<TZqTabSheet>(nullptr);
  p_TabSheetReceiveModel->SetPageControl(pages);
  p_TabSheetReceiveModel->SetCaption(ParkingLotText(2));
  // The frame gets a reference to parkings, not a copy, so a later FillList sees definitions added
  // or replaced since.
  p_FrameReceiveModelSheet = CreateComponent<TParkingLotFrameReceiveModel>(p_TabSheetReceiveModel.get(), parkings);
  p_FrameReceiveModelSheet->SetParent(p_TabSheetReceiveModel.get());
  p_FrameReceiveModelSheet->SetEnabled(true);
  p_FrameReceiveModelSheet->OnEditParkingLots = [this] { EditParkingLotClick(); };
}

void TZqBayplanner::FormDetailToolClose(TCustomForm*) { FreeDetailToolPage(); }

void TZqBayplanner::FreeDetailToolPage() {
  if (p_FrameReceiveModelSheet) {
    TParkingLotFrameReceiveModel* frame = p_FrameReceiveModelSheet;
    // The member is cleared before the frame is freed, so code that runs during Free finds no
    // frame instead of a dying one. The frame goes before the sheet that is its parent.
    p_FrameReceiveModelSheet = nullptr;
    frame->Free();
  }
  if (p_TabSheetReceiveModel) {
    // The sheet is taken out of the host's page control before it is destroyed, so that the
    // control does not keep a page that is gone.
    p_TabSheetReceiveModel->SetPageControl(nullptr);
    p_TabSheetReceiveModel.reset();
  }
}

// Places the chosen lot at a click on the ground. aPlaced is set only at the end; each early
// return leaves it as the host passed it.
void TZqBayplanner::FormMainDefaultParkingLotModelPut(double aX, double aZ, bool& aPlaced) {
  // Only with the page open and in front, and a lot chosen on it.
  if (!p_TabSheetReceiveModel || !p_FrameReceiveModelSheet) return;
  TPageControl* pages = p_TabSheetReceiveModel->GetPageControl();
  if (!pages || pages->GetActivePage() != p_TabSheetReceiveModel.get()) return;
  if (!p_FrameReceiveModelSheet->GetCurrentParkingLot()) return;
  IZqProjectForRoad* project = Project();
  if (!project) return;
  const double y = project->GetGroundHeight(aX, aZ);
  // MakeReceivingModel also appends the lot's copy to parkingInstances, and back() below relies on
  // that copy still being the last one.
  IZqCustomObjectInstance* object = MakeReceivingModel(PARKING_LOT_CLASS_NAME, static_cast<float>(aX),
                                                       static_cast<float>(y), static_cast<float>(aZ), 0, 0, 0);
  int count = 0;
  for (int i = 0; i < project->GetCustomObjectCount(); ++i) count += IsLotClass(project->GetCustomObject(i));
  IZqPersistentObject* data = Supports<IZqPersistentObject>(object);
  ZQ_ASSERT(data);
  // NewProjectEvent rebuilds the link from these entries: PARKINGID names the definition,
  // PARKING_COBJECTINSID the object's own GUID under which its copy is found. NUMBER is the count
  // of lot objects, taken after the new one was created.
  data->SetPluginData(BAYPLANNER_DATA_ID, kTarget, kParkingLotTarget);
  data->SetPluginData(BAYPLANNER_DATA_ID, "NUMBER", std::to_string(count));
  data->SetPluginData(BAYPLANNER_DATA_ID, "PARKINGID", parkingInstances.back()->parkingId.ToString());
  data->SetPluginData(BAYPLANNER_DATA_ID, "PARKING_COBJECTINSID", GuidOf(object).ToString());
  object->SetDY(0);
  aPlaced = true;
}

IZqCustomObjectInstance* TZqBayplanner::MakeReceivingModel(const std::string& aClassName, float aX, float aY,
                                                           float aZ, float aA, float aB, float aC) {
  ParkingLotClass* chosen = p_FrameReceiveModelSheet ? p_FrameReceiveModelSheet->GetCurrentParkingLot() : nullptr;
  IZqProjectForRoad* project = Project();
  // Callers must have a lot selected on the page and a project open, as
  // FormMainDefaultParkingLotModelPut checks beforehand.
  ZQ_ASSERT(chosen && project);
  IZqCustomObjectInstance* object = project->CreateCustomObjectInstance(aClassName, {aX, aY, aZ}, {aA, aB, aC}, true);
  // The copy is stored under the new object's GUID before the callbacks are attached and the
  // object updated, because the callbacks look the lot up by that GUID.
  parkingInstances.push_back(NewParkingLotInstance(*chosen, GuidOf(object)));
  // The name carries X and Z only, the place on the ground, and not the height.
  object->SetName(chosen->GetName() + " At (" + FormatFixed(aX, 2) + ", " + FormatFixed(aZ, 2) + ")");
  object->SetVisible(true);
  AttachCallbacks(object, true, true, true, true);
  object->UpdateInstance();
  return object;
}

// ---------------------------------------------------------------- callbacks

void TZqBayplanner::AttachCallbacks(IZqCustomObjectInstance* aObject, bool aClick, bool aDraw, bool aResize,
                                    bool aEdit) {
  // A false flag sets an empty event, which also removes a handler set earlier, so the flags
  // describe the full state and not just additions.
  aObject->SetOnDraw(aDraw ? TZqCustomObjectDrawEvent([this](IZqCustomObjectInstance* o, DrawModeType m,
                                                              TZqOpenGL* v) { FReceiveCustomObjectOnDraw(o, m, v); })
                           : TZqCustomObjectDrawEvent());
  aObject->SetOnClick(aClick ? TZqCustomObjectClickEvent(
                                   [this](IZqCustomObjectInstance* o, int32_t v) { FReceiveCustomObjectOnClick(o, v); })
                             : TZqCustomObjectClickEvent());
  aObject->SetOnResize(aResize ? TZqCustomObjectResizeEvent([this](IZqCustomObjectInstance* o, double& r,
                                                                   GLPointType& c) { FReceiveCustomObjectOnResize(o, r, c); })
                               : TZqCustomObjectResizeEvent());
  // Set whatever the flags say: without the destroy handler the copy in parkingInstances would
  // outlive its object. The key this lets DetachCallbacks remove just this plug-in's handler.
  aObject->AddDestroyHandler(this, [this](IZqDBObject* o) { FReceiveCustomObjectOnDestroy(o); });
  aObject->SetOnEdit(aEdit ? TZqCustomObjectEditEvent([this](IZqCustomObjectInstance* o) { FReceiveCustomObjectOnEdit(o); })
                           : TZqCustomObjectEditEvent());
  aObject->SetOnExportGeometricalData(
      [this](IZqModelResourceInstance* o) { return FReceiveCustomObjectOnExportGeometricalData(o); });
}

// Needed before the plug-in object goes, since the callbacks capture this. Whatever
// AttachCallbacks sets must be taken back here.
void TZqBayplanner::DetachCallbacks(IZqCustomObjectInstance* aObject) {
  aObject->SetOnClick({});
  aObject->SetOnDraw({});
  aObject->SetOnResize({});
  aObject->SetOnEdit({});
  aObject->RemoveDestroyHandler(this);
  aObject->SetOnExportGeometricalData({});
}

// The host sends this for custom objects in general; those without the lot mark are left alone.
void TZqBayplanner::SetClickAndDrawForCustomObjectInstance(IZqCustomObjectInstance* aObject, bool aClick,
                                                           bool aDraw, bool aResize, bool aEdit) {
  if (aObject && IsParkingLotObject(aObject)) AttachCallbacks(aObject, aClick, aDraw, aResize, aEdit);
}

// Attaches by class name, so a lot object whose definition was not found gets callbacks too; they
// find no copy for it and draw or export nothing.
void TZqBayplanner::ConectCustomObjectsEvent() {
  IZqProjectForRoad* project = Project();
  if (!project) return;
  for (int i = 0; i < project->GetCustomObjectCount(); ++i)
    if (IZqCustomObjectInstance* object = project->GetCustomObject(i); IsLotClass(object)) {
      AttachCallbacks(object, true, true, true, true);
      object->SetVisible(true);
    }
}

// Hides the lots as well, as nothing draws them once the callbacks are gone.
// ConectCustomObjectsEvent shows them again.
void TZqBayplanner::DesconectCustomObjectsEvent() {
  IZqProjectForRoad* project = Project();
  if (!project) return;
  for (int i = 0; i < project->GetCustomObjectCount(); ++i)
    if (IZqCustomObjectInstance* object = project->GetCustomObject(i); IsLotClass(object)) {
      DetachCallbacks(object);
      object->SetVisible(false);
    }
}

void TZqBayplanner::FReceiveCustomObjectOnDraw(IZqCustomObjectInstance* aObject, DrawModeType, TZqOpenGL* aOpenGL) {
  if (!aObject->GetVisible()) return;
  ParkingLotClass* lot = GetParkingLot(parkingInstances, GuidOf(aObject));
  if (!lot) return;
  IZqPositionedObject* positioned = Supports<IZqPositionedObject>(aObject);
  // The object's own scale is applied by glScaled below. Elements with a scale of their own would
  // be scaled twice, so theirs is put back to 1.
  if (lot->GetScale() != 1.0) lot->SetElementsScale(1.0);

  // The earlier setting of each state is noted before it is enabled. On leaving, also by an error,
  // only those that were off are disabled again. The size 5 and the loop bounds must follow this
  // list.
  const GLenum states[] = {GL_DEPTH_TEST, GL_LIGHTING, GL_LINE_SMOOTH, GL_NORMALIZE, GL_COLOR_MATERIAL};
  bool wasOn[5];
  for (int i = 0; i < 5; ++i) {
    wasOn[i] = glIsEnabled(states[i]) == GL_TRUE;
    glEnable(states[i]);
  }
  TZqScopeExit restore([&] {
    for (int i = 0; i < 5; ++i)
      if (!wasOn[i]) glDisable(states[i]);
  });
  TZqGLMatrixScope matrix;
  const TPoint3S p = aObject->GetPosition();
  const GLPointType m = lot->GetMinimums();
  const double dy = aObject->GetDY();
  const double s = aObject->GetScale();
  // OpenGL applies the last call first: a vertex is scaled, then turned about Y, then moved. The
  // move is therefore in world units and is not scaled or turned.
  glTranslated(p.x - m.x, p.y + dy - m.y, p.z + m.z);
  glRotated(RadToDeg(aObject->GetYawAngle()), 0, 1, 0);
  InitGLMaterial();
  glScaled(s, s, s);
  lot->Draw(aOpenGL);
  InitGLMaterial();

  IZqMainForm* main = p_applicationService ? p_applicationService->GetMainForm() : nullptr;
  // The test for positioned keeps an object without that interface from matching an empty
  // selection, where both pointers would be null.
  if (main && positioned && main->GetSelectedObject() == positioned) {
    const GLPointType mx = lot->GetMaximums();
    const double h = lot->p_heightStop;
    const double bottom = m.y - mx.y, top = m.y + h;
    // Z is negated because the lot's Z runs opposite to the Z drawn here; the resize callback
    // negates it too. The outline is drawn under the lot's matrix and so follows its turn and
    // scale.
    const double corners[4][2] = {{mx.x, -mx.z}, {m.x, -mx.z}, {m.x, -m.z}, {mx.x, -m.z}};
    glColor3f(1, 1, 0);
    glLineWidth(3.0f);
    for (double y : {bottom, top}) {
      glBegin(GL_LINE_LOOP);
      for (const auto& c : corners) glVertex3d(c[0], y, c[1]);
      glEnd();
    }
    glBegin(GL_LINES);
    for (const auto& c : corners) {
      glVertex3d(c[0], bottom, c[1]);
      glVertex3d(c[0], h, c[1]);
    }
    glEnd();
  }
  ZqMaterialAll(1, 1, 1, 1);
  glFlush();
}

void TZqBayplanner::FReceiveCustomObjectOnClick(IZqCustomObjectInstance* aObject, int32_t) {
  IZqMainForm* main = p_applicationService ? p_applicationService->GetMainForm() : nullptr;
  TZqOpenGL* view = main ? main->GetOpenGL() : nullptr;
  if (!view) return;
  const TPoint3S p = aObject->GetPosition();
  const TZqGLMatrix modelView = view->GetModelViewMatrix(), projection = view->GetProjectionMatrix();
  int32_t viewport[4];
  view->GetViewport(viewport);
  GLint glViewport[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
  double wx = 0, wy = 0, wz = 0;
  // Projects the object's position, raised by its DY, to the window, so the model tool opens at
  // the lot and not at the mouse.
  gluProject(p.x, p.y + aObject->GetDY(), p.z, modelView.data(), projection.data(), glViewport, &wx, &wy, &wz);
  // OpenGL counts window Y from the bottom, the control from the top. With a viewport height of
  // 600 and wy at 450, the client Y is 150.
  const TPoint client{static_cast<int>(std::trunc(wx)), static_cast<int>(std::trunc(viewport[3] - wy))};
  const TPoint screen = view->ClientToScreen(client);
  // Remembered before the tool is shown, because the tool's close and cancel handlers work on this
  // object.
  p_customObjectIns = aObject;
  main->ShowModelTool(aObject, screen.X, screen.Y);
}

// Gives the host a bounding sphere. aRadius is overwritten, whereas aCentre comes in with a value
// and the lot's turned centre is added to it. Without a copy for the object both stay unchanged.
void TZqBayplanner::FReceiveCustomObjectOnResize(IZqCustomObjectInstance* aObject, double& aRadius,
                                                 GLPointType& aCentre) {
  ParkingLotClass* lot = GetParkingLot(parkingInstances, GuidOf(aObject));
  if (!lot) return;
  const double s = aObject->GetScale();
  const GLPointType mn = lot->GetMinimums(), mx = lot->GetMaximums();
  const double ex = s * (mx.x - mn.x), ey = s * (mx.y - mn.y), ez = s * (mx.z - mn.z);
  // Dividing by 1.5 instead of 2 leaves a margin around the box. Extents of 3, 4 and 12 have a
  // diagonal of 13, giving a radius of about 8.67 where half the diagonal is 6.5.
  aRadius = std::sqrt(ex * ex + ey * ey + ez * ez) / 1.5;
  // The middle of the scaled box. With X from -2 to 4 and scale 2, ex is 12 and the middle is -4 +
  // 6 = 2.
  const GLPointType local = AsGLPointType(static_cast<float>(s * mn.x + ex / 2), static_cast<float>(s * mn.y + ey / 2),
                                          static_cast<float>(-(s * mn.z + ez / 2)), 1);
  const GLPointType turned = ZqMultiplyF(ZqRotateMatrixY(static_cast<float>(aObject->GetYawAngle())), local);
  aCentre = ZqAdd(turned, aCentre);
}

// Edits the definition behind the lot, not just this one lot: the copy shares its definition's
// GUID, which leads back to the entry in parkings.
void TZqBayplanner::FReceiveCustomObjectOnEdit(IZqCustomObjectInstance* aObject) {
  TMainFormBusy busy(p_applicationService);
  TParkingLotEditorClass& editor = ParkingLotEditor(Application);
  ParkingLotClass* copy = GetParkingLot(parkingInstances, GuidOf(aObject));
  if (!copy) return;
  ParkingLotClass* definition = nullptr;
  for (const auto& p : parkings)
    if (p->GetGuid() == copy->GetGuid()) definition = p.get();  // the last of that GUID
  if (!definition) return;
  // The editor works on a clone, so leaving it with anything but OK keeps the definition
  // untouched. After ReplaceDefinition succeeds, the old definition pointer must not be used.
  Owned<ParkingLotClass> edited = definition->Clone();
  if (editor.ShowModal(*edited) == mrOk) ReplaceDefinition(definition, std::move(edited));
}

void TZqBayplanner::FReceiveCustomObjectOnDestroy(IZqDBObject* aObject) {
  // Drops the lot's copy, so later lookups by this GUID find nothing. The clicked object is
  // forgotten too, so that the pointer cannot outlive it.
  if (aObject) RemoveParkingLot(aObject->GetGUID(), parkingInstances);
  p_customObjectIns = nullptr;
}

ZqGeometricalDataExportObjectArray TZqBayplanner::FReceiveCustomObjectOnExportGeometricalData(
    IZqModelResourceInstance* aObject) {
  ParkingLotClass* lot = GetParkingLot(parkingInstances, GuidOf(aObject));
  return lot ? lot->OnExportGeometricalData(aObject) : ZqGeometricalDataExportObjectArray{};
}

void TZqBayplanner::ReplaceDefinition(ParkingLotClass* aDefinition, Owned<ParkingLotClass> aEdited) {
  if (!ReplaceParkingLot(aDefinition, std::move(aEdited), parkings, parkingInstances)) return;
  // The page's list held the freed definition.
  if (p_FrameReceiveModelSheet) {
    // FillList clears the rows, and the selection with them. Rows follow the order of parkings, so
    // the saved index is set again; UpdateControls picks the first row if none was selected.
    const int selected = p_FrameReceiveModelSheet->ComboBoxParkingLot->GetItemIndex();
    p_FrameReceiveModelSheet->FillList();
    p_FrameReceiveModelSheet->ComboBoxParkingLot->SetItemIndex(selected);
    p_FrameReceiveModelSheet->UpdateControls();
  }
  RefreshView();
}

// ---------------------------------------------------------------- model tool

void TZqBayplanner::FormModelToolShow(TCustomForm* aForm, IZqUnknown* aObject) {
  ZQ_ASSERT(aForm && aForm->GetName() == "FormModelTool");
  // Other objects use the same form, so their fields must stay as they are.
  if (!aObject || !IsParkingLotObject(aObject)) return;
  // A lot lies flat: it has no pitch or roll.
  for (const char* name : {"EditPitch", "EditRoll"})
    if (auto* edit = dynamic_cast<TZqFloatSpinEdit*>(aForm->FindComponent(name))) edit->SetVisible(false);
}

void TZqBayplanner::FormModelToolClose(TCustomForm*) {
  // Only the pointer to the clicked lot is dropped; the lot itself stays in the project.
  if (p_customObjectIns && IsParkingLotObject(p_customObjectIns)) p_customObjectIns = nullptr;
}

void TZqBayplanner::FormModelToolCancel(TCustomForm*) {
  if (p_customObjectIns && IsParkingLotObject(p_customObjectIns)) RefreshView();
}

// ---------------------------------------------------------------- textures

void TZqBayplanner::LoadTextures() {
  textures.clear();
  IZqProjectForRoad* project = Project();
  if (!project) return;
  project->RefreshTextures(ZQ_TEXTURE_CATEGORY_GROUND);
  // Texture numbers run from 1 up to and including the count. The list holds plain pointers and
  // does not own the textures.
  for (int i = 1; i <= project->GetTextureCount(ZQ_TEXTURE_CATEGORY_GROUND); ++i)
    if (IZqTexture* t = project->GetTexture(ZQ_TEXTURE_CATEGORY_GROUND, i)) textures.push_back(t);
}

// Loads only into an empty list, which is why ProjectDestroyEvent has to clear it: otherwise the
// next project would keep the pointers of the last one.
void TZqBayplanner::InitTextures() {
  if (Project() && textures.empty()) LoadTextures();
}

// Asks the project itself and not the textures list. Returns null without a project, for the null
// GUID and for a GUID not found in the ground category.
IZqTexture* TZqBayplanner::GetIZqTexture(const TGUID& aGuid) {
  IZqProjectForRoad* project = Project();
  if (!project || aGuid == GUIDNULL) return nullptr;
  const std::string wanted = aGuid.ToString();
  for (int i = 1; i <= project->GetTextureCount(ZQ_TEXTURE_CATEGORY_GROUND); ++i)
    if (IZqTexture* t = project->GetTexture(ZQ_TEXTURE_CATEGORY_GROUND, i); t && t->GetGUID().ToString() == wanted)
      return t;
  return nullptr;
}

void TZqBayplanner::MakeDirectory() {
  IZqProjectForRoad* project = Project();
  const std::string root = p_applicationService ? p_applicationService->GetDataRootFolder() : std::string();
  if (!project || root.empty()) return;
  std::error_code ec;  // a folder that cannot be made leaves the category empty
  std::filesystem::create_directories(
      std::filesystem::path(root) / "Textures" / project->GetTextureFolderName(ZQ_TEXTURE_CATEGORY_GROUND), ec);
}

// ---------------------------------------------------------------- the project

void TZqBayplanner::SaveToProject() {
  IZqProjectForRoad* project = Project();
  if (!project) return;
  ParkingLotProjectStore store(*project);
  // Writes the definitions, with those that could not be read handed back along with them. Placed
  // lots are not written here; their link is in the plug-in data of the host objects.
  SaveParkingLots(store, p_applicationService->GetHostVersion(), parkings, p_unread);
}

void TZqBayplanner::BeforSaveProjectEvent(const std::string&) { SaveToProject(); }

void TZqBayplanner::NewProjectEvent() {
  // The folder is made before the textures are listed, and the textures before the definitions are
  // read, since reading them looks textures up by GUID.
  MakeDirectory();
  InitTextures();
  // The lists are emptied before the test for a project, so without one nothing of the former
  // project remains.
  parkingInstances.clear();
  parkings.clear();
  p_unread.clear();
  IZqProjectForRoad* project = Project();
  if (!project) return;
  ParkingLotProjectStore store(*project);
  ParkingLotLoadResult loaded = LoadParkingLots(store, [this](const TGUID& g) { return GetIZqTexture(g); });
  parkings = std::move(loaded.parkings);
  p_unread = std::move(loaded.unread);
  for (const std::string& message : loaded.messages) p_applicationService->ReportMessage(ZQ_REPORT_WARNING, message);

  for (int j = 0; j < project->GetCustomObjectCount(); ++j) {
    IZqCustomObjectInstance* object = project->GetCustomObject(j);
    if (!IsLotClass(object)) continue;
    const std::string parkingId = DataOf(object, "PARKINGID");
    const ParkingLotClass* definition = nullptr;
    // The first definition with the stored GUID is taken. An object whose definition is missing is
    // skipped without a message and gets no copy, so it is not drawn.
    for (const auto& p : parkings)
      if (SameText(p->GetGuid().ToString(), parkingId)) {
        definition = p.get();
        break;
      }
    if (!definition) continue;
    TGUID objectId;
    const std::string idText = DataOf(object, "PARKING_COBJECTINSID");
    // An unreadable id would leave a copy that no lookup could match to its object, so the lot is
    // reported by name and not linked.
    if (!ParkingGuidValue(idText, objectId)) {
      p_applicationService->ReportMessage(ZQ_REPORT_WARNING, "Parking lot \"" + object->GetName() +
                                                                 "\" is not linked: \"" + idText + "\" is no GUID");
      continue;
    }
    // A fresh copy made from the definition: the project keeps no separate style for a placed lot.
    parkingInstances.push_back(NewParkingLotInstance(*definition, objectId));
    object->UpdateInstance();
  }
  ConectCustomObjectsEvent();
  RefreshView();
}

// Reads the project that is already open when the plug-in is loaded; without one it does nothing.
void TZqBayplanner::NewProjectOnInitial() {
  if (!Project()) return;
  NewProjectEvent();
  RefreshView();
}

// Forgets everything that belongs to the project, including pointers to its textures and to the
// clicked object, which must not be used once it is gone.
void TZqBayplanner::ProjectDestroyEvent() {
  parkingInstances.clear();
  parkings.clear();
  p_unread.clear();
  textures.clear();
  p_customObjectIns = nullptr;
}

// ---------------------------------------------------------------- package entries

namespace Bayplanner {

// Only fills in the four texts and does not touch APlugin, so it does not need a loaded plug-in.
void RegisterZqPlugin(std::string& name, std::string& id, std::string& version, std::string& vendor) {
  name = "Bayplanner (Pavix Parking drawing system 1.2)";
  id = "Bayplanner";
  version = ZQ_PLUGIN_VERSION;
  vendor = ZQ_VENDOR_LINE;
}

void LoadPlugin() {
  // A second load keeps the object and what it holds.
  if (APlugin) return;
  // The object must exist before the open project is read into it, so the order of these two calls
  // matters.
  LoadPluginObject(APlugin);
  APlugin->NewProjectOnInitial();
}

void UnloadPlugin() { UnloadPluginObject(APlugin); }

}  // namespace Bayplanner
