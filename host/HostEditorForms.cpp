/*
 * Builds the host's forms in code, control by control under fixed names, and raises the paint
 * events through which plug-ins draw into their paint boxes. The constructors size the form first,
 * since the shared helpers read its width and height, then make each control with the form as
 * owner and set its visual parent separately. Painting clears a box before raising its event, so
 * handlers start from an empty picture. The road, section, event, model or object a form works on
 * is held as a plain pointer and is not deleted here.
 */
#include "HostEditorForms.h"

#include <algorithm>

#include "CustomObjects.h"
#include "Korvan/ZqSingleDockPanel.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "ZqPluginCore/ZqEvents.h"

// The reference counts are constant, so an interface obtained here does not keep the item alive;
// its form's list does.
int32_t TZqHostPlanViewLayerItem::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqPlanViewLayerMenuItem>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

// ---------------------------------------------------------------- plan view

TZqHostPlanViewForm::TZqHostPlanViewForm(TComponent* owner) : TForm(owner) {
  SetName("FormPlanView");
  SetCaption("Plan view");
  SetBounds(0, 0, 640, 480);
  PaintBoxPlan = CreateComponent<TZqPaintBox>(this);
  PaintBoxPlan->SetName("PaintBoxPlan");
  PaintBoxPlan->SetParent(this);
  PaintBoxPlan->SetBounds(0, 0, 640, 480);
}

int32_t TZqHostPlanViewForm::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqPlanViewLayerMenu>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

// The list owns the item through a unique_ptr, so the returned pointer stays valid when the vector
// grows. Names are not checked for duplicates.
IZqPlanViewLayerMenuItem* TZqHostPlanViewForm::AddLayerMenuItem(const std::string& aName) {
  p_items.push_back(std::make_unique<TZqHostPlanViewLayerItem>(aName));
  return p_items.back().get();
}

// Matches by address and destroys the item, so the caller's pointer is dead afterwards. A null or
// unknown pointer matches nothing and changes nothing.
void TZqHostPlanViewForm::RemoveLayerMenuItem(IZqPlanViewLayerMenuItem* aItem) {
  std::erase_if(p_items, [&](const auto& item) { return item.get() == aItem; });
}

// Searches in the order of adding and tests both texts per item, so an earlier item's caption wins
// over a later item's equal name.
TZqHostPlanViewLayerItem* TZqHostPlanViewForm::FindLayerItem(const std::string& nameOrCaption) const {
  for (const auto& item : p_items)
    if (item->GetName() == nameOrCaption || item->GetCaption() == nameOrCaption) return item.get();
  return nullptr;
}

void TZqHostPlanViewForm::PaintLayers(IZqApplicationServices* services, const TDoubleRect& world) {
  // The rectangle is set before the first event, so handlers in both layers see the same mapping.
  // The box is cleared once, not per layer, which lets layer 1 draw over layer 0.
  PaintBoxPlan->SetWorldRect(world);
  PaintBoxPlan->Clear();
  for (int layer = 0; layer < LAYER_COUNT; ++layer)
    RaiseEvent<ZqEvent::PlanViewLayerPaint>(services, PaintBoxPlan, layer);
}

// ---------------------------------------------------------------- editors

namespace {

TPanel* MakePanel(TForm* form, const char* name) {
  TPanel* panel = CreateComponent<TPanel>(form);
  panel->SetName(name);
  panel->SetParent(form);
  panel->SetBounds(0, 0, form->GetWidth(), 30);
  panel->SetAlign(alTop);
  return panel;
}

// "PageControl" filling the form, with the host's own first page shown.
TPageControl* MakePageControl(TForm* form, const char* pageName, const char* pageCaption) {
  TPageControl* pages = CreateComponent<TPageControl>(form);
  pages->SetName("PageControl");
  pages->SetParent(form);
  pages->SetAlign(alClient);
  TTabSheet* page = CreateComponent<TTabSheet>(form);
  page->SetName(pageName);
  page->SetCaption(pageCaption);
  // The sheet must belong to the page control before it can be made its active page.
  page->SetPageControl(pages);
  pages->SetActivePage(page);
  return pages;
}

// The left position is relative to the panel. At top 2 and 26 high, the button leaves 2 pixels
// below it in the 30 pixel panel.
TSpeedButton* MakeButton(TForm* form, TPanel* panel, const char* name, int left) {
  TSpeedButton* button = CreateComponent<TSpeedButton>(form);
  button->SetName(name);
  button->SetParent(panel);
  button->SetBounds(left, 2, 26, 26);
  button->SetFlat(true);
  return button;
}

TZqPaintBox* MakePaintBox(TForm* form, const char* name) {
  TZqPaintBox* box = CreateComponent<TZqPaintBox>(form);
  box->SetName(name);
  box->SetParent(form);
  // Starts under the 30 pixel panel: a form of 640 x 360 gets a box of 640 x 330.
  box->SetBounds(0, 30, form->GetWidth(), form->GetHeight() - 30);
  box->SetWorldRect({50, -50, -50, 50});  // top, left, bottom, right: metres about the centre
  return box;
}

}  // namespace

TZqHostVerticalCurveEditor::TZqHostVerticalCurveEditor(TComponent* owner, IZqRoad* road)
    : TForm(owner), p_road(road) {
  SetName("FormVerticalCurveEditor");
  SetCaption("Vertical curve editor");
  SetBounds(0, 0, 640, 360);
  PanelPlugins = MakePanel(this, "PanelPlugins");
  ButtonSection2D = MakeButton(this, PanelPlugins, "ButtonSection2D", 4);
  // Aligned left, the button is placed by the panel's layout, and its margins keep it off the
  // edges.
  ButtonSection2D->SetAlign(alLeft);
  ButtonSection2D->SetAlignWithMargins(true);
  PaintBoxVC = MakePaintBox(this, "PaintBoxVC");
}

void TZqHostVerticalCurveEditor::PaintLayers(IZqApplicationServices* services) {
  PaintBoxVC->Clear();
  RaiseEvent<ZqEvent::ProfileLayerPaint>(services, PaintBoxVC, p_road, 0);
}

TZqHostSectionEditor::TZqHostSectionEditor(TComponent* owner, IZqSection* section) : TForm(owner), p_section(section) {
  SetName("FormSectionEditor");
  SetCaption("Section editor");
  SetBounds(0, 0, 640, 360);
  PanelAbovePaintbox = MakePanel(this, "PanelAbovePaintbox");
  ButtonFitToPaintbox = MakeButton(this, PanelAbovePaintbox, "ButtonFitToPaintbox", 4);
  PaintBox = MakePaintBox(this, "PaintBox");
}

void TZqHostSectionEditor::PaintLayers(IZqApplicationServices* services) {
  PaintBox->Clear();
  // The section is read at each paint, so one given through SetSection appears with the next call.
  RaiseEvent<ZqEvent::SectionLayerPaint>(services, PaintBox, p_section, 0, 0);
}

// ---------------------------------------------------------------- event editor

TZqHostEventEditor::TZqHostEventEditor(TComponent* owner, IZqEvent* event) : TForm(owner), p_event(event) {
  SetName("FormEventEditor");
  SetCaption("Event editor");
  SetBounds(0, 0, 520, 420);
  TPanel* buttons = MakePanel(this, "PanelButtons");
  // MakePanel docks its panel at the top with height 30; the button row needs the bottom edge and
  // room for 25 pixel buttons placed at 6.
  buttons->SetAlign(alBottom);
  buttons->SetHeight(36);
  ActionsPageControl = CreateComponent<TPageControl>(this);
  ActionsPageControl->SetName("ActionsPageControl");
  ActionsPageControl->SetParent(this);
  ActionsPageControl->SetAlign(alClient);
  TTabSheet* page = CreateComponent<TTabSheet>(this);
  page->SetName("TabSheetExtensions");
  page->SetCaption("Extensions");
  page->SetPageControl(ActionsPageControl);
  TPanel* panel = CreateComponent<TPanel>(this);
  panel->SetName("PanelExtensions");
  panel->SetParent(page);
  panel->SetAlign(alClient);
  // Starts without pages, so no page is active until plug-ins add theirs and one is chosen.
  ExtensionsPageControl = CreateComponent<TPageControl>(this);
  ExtensionsPageControl->SetName("ExtensionsPageControl");
  ExtensionsPageControl->SetParent(panel);
  ExtensionsPageControl->SetAlign(alClient);
  auto button = [&](const char* name, const char* caption, TModalResult result, int left) {
    TButton* b = CreateComponent<TButton>(this);
    b->SetName(name);
    b->SetCaption(caption);
    b->SetParent(buttons);
    b->SetBounds(left, 6, 75, 25);
    b->SetModalResult(result);
    return b;
  };
  // OK spans 350 to 425 and Cancel 435 to 510, which leaves 10 pixels between them and 10 to the
  // form's width of 520.
  ButtonOK = button("ButtonOK", "OK", mrOk, 350);
  // Default and Cancel tie the buttons to the Enter and Escape keys.
  ButtonOK->SetDefault(true);
  ButtonCancel = button("ButtonCancel", "Cancel", mrCancel, 435);
  ButtonCancel->SetCancel(true);
  ActionsPageControl->SetActivePage(page);
}

void TZqHostEventEditor::ShowFirstExtensionPage() {
  // The count is tested because an empty control has no page 0. A page already active is kept, so
  // calling this again does no harm.
  if (!ExtensionsPageControl->GetActivePage() && ExtensionsPageControl->GetPageCount() > 0)
    ExtensionsPageControl->SetActivePageIndex(0);
}

// ---------------------------------------------------------------- dockable forms

TZqHostDockableForm::TZqHostDockableForm(TComponent* owner, TZqSingleDockPanel* dockPanel)
    : TForm(owner), p_dockPanel(dockPanel) {}

void TZqHostDockableForm::DoClose(TCloseAction& action) {
  // The base runs first because OnClose may change the action. If the result is neither caHide nor
  // caFree, the form stays open and docked; a mere hide is turned into a free.
  TForm::DoClose(action);
  if (action != caHide && action != caFree) return;
  action = caFree;
  // The panel may be null for a free form, or may hold another form by now; only this form's own
  // docking is undone.
  if (p_dockPanel && p_dockPanel->GetDockClient() == this) p_dockPanel->RemoveDockClient(this);
}

TZqHostDetailTool::TZqHostDetailTool(TComponent* owner) : TForm(owner) {
  SetName("FormDetailTool");
  SetCaption("Detail tool");
  SetBounds(0, 0, 260, 420);
  PageControl = MakePageControl(this, "TabSheetModels", "Models");
}

TZqHostModelEditor::TZqHostModelEditor(TComponent* owner, IZqThreeDeeStudio* model) : TForm(owner), p_model(model) {
  SetName("FormThreeDeeModelEditor");
  SetCaption("3D model editor");
  SetBounds(0, 0, 420, 660);
  PageControl = MakePageControl(this, "TabSheetModel", "Model");
}

int32_t TZqHostModelEditor::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IFormImportModel>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

TZqHostModelTool::TZqHostModelTool(TComponent* owner, IZqUnknown* object) : TForm(owner), p_object(object) {
  SetName("FormModelTool");
  SetCaption("Model tool");
  SetBounds(0, 0, 220, 160);
  // Each edit takes the current value and moves it on by 30: the edits land at 8, 38, 68 and 98,
  // and the button at 128.
  int top = 8;
  auto edit = [&](const char* name) {
    auto* e = CreateComponent<TZqFloatSpinEdit>(this);
    e->SetName(name);
    e->SetParent(this);
    e->SetBounds(8, top, 200, 24);
    top += 30;
    return e;
  };
  EditYaw = edit("EditYaw");
  EditPitch = edit("EditPitch");
  EditRoll = edit("EditRoll");
  EditScale = edit("EditScale");
  // Four edits and the button end at 153, so the form grows from 160 to 190 in height.
  SetBounds(0, 0, 220, 190);
  ButtonEdit = CreateComponent<TButton>(this);
  ButtonEdit->SetName("ButtonEdit");
  ButtonEdit->SetParent(this);
  ButtonEdit->SetCaption("Edit");
  ButtonEdit->SetBounds(8, top, 200, 25);
  ButtonEdit->OnClick = [this](TObject*) { EditObject(); };
}

// The cast gives null for a null object and for one that is not a custom object; the click then
// does nothing.
void TZqHostModelTool::EditObject() {
  // A custom object edits itself through its plug-in's callback.
  if (auto* custom = dynamic_cast<TZqHostCustomObjectInstance*>(p_object)) custom->Edit();
}
