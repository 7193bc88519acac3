// The plug-in object's painting into the host's views and its add-ons to
// the host's road profile and cross-section editors, and the photo preview.
#include <GL/gl.h>

#include <cmath>

#include "Vcl/Buttons.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Forms.h"
#include "Korvan/ZqSingleDockPanel.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginControls/ZqPaintBox.h"
#include "ZqPluginCore/ZqRoads.h"
#include "model/CPPPluginResIDs.h"
#include "planes/PointsPlane.h"
#include "shell/CloudPointsPluginMain.h"

namespace {

// Looks the caption up in the plug-in's string resources and falls back to the English text when
// the resource comes back empty, so Text(1008, "Point Cloud") never gives a blank menu item.
std::string Text(int aNumber, const char* aEnglish) {
  std::string text = CPPPluginRes.GetString(aNumber);
  return text.empty() ? aEnglish : text;
}

// The host editor's control of that name and kind; a form without it fails
// the assertion that names this unit and line.
#define PCL_EDITOR_CONTROL(Type, form, name) \
  ([&]() -> Type* {                          \
    auto* found = dynamic_cast<Type*>((form)->FindDescendant(name)); \
    ZQ_ASSERT(found != nullptr);             \
    return found;                            \
  }())

}  // namespace

// Runs aDraw between setting up and resetting the GL point and line state. The reset hangs on a
// scope guard, so it also happens when aDraw throws. Only the line width is read first and put
// back; point size and point smoothing end at fixed values, 1 and off, whatever they were before.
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
  // While the GL data is being updated nothing is drawn.
  if (p_isUpdatingOpenGLData || !p_Model) return;
  IZqMainForm* mainForm = Services() ? Services()->GetMainForm() : nullptr;
  // The main form's GL view takes precedence; the view passed in is used only when there is no
  // main form or it has no GL view.
  TZqOpenGL* openGL = mainForm && mainForm->GetOpenGL() ? mainForm->GetOpenGL() : view;
  DrawWithPointState([&] {
    p_Model->Render(openGL);
    // The current plane and the hot spot belong to the main window's work, so they appear only
    // while that window exists and is visible. Testing the field instead of calling GetMainForm
    // keeps painting from creating the window.
    if (p_MainForm && p_MainForm->GetForm()->GetVisible()) {
      if (PointsPlaneClass* plane = p_MainForm->GetCurrentPlane()) plane->Draw(openGL, p_Model->Settings().View());
      p_MainForm->RenderHotSpot(openGL);
    }
  });
}

// Draws nothing itself. The call is made for its side effect: the measure window is created on the
// first HUD paint if its hook is set.
void TCloudPointAplugin::PaintHUD(TZqOpenGL*, ViewType) { GetMeasureForm(); }

// Stores the GL view and render mode in the model's render option. Without a main form the view is
// stored as null, so a pointer from an earlier paint does not linger.
void TCloudPointAplugin::Before3DPaint(int aRenderMode) {
  if (!p_Model) return;
  IZqMainForm* mainForm = Services() ? Services()->GetMainForm() : nullptr;
  p_Model->RenderOption().SetOpenGL(mainForm ? mainForm->GetOpenGL() : nullptr);
  p_Model->RenderOption().SetRenderMode(aRenderMode);
}

// Asks the measure window whether it has already consumed this click. Without that window
// aSkipDefault is left as the host set it.
void TCloudPointAplugin::Before3DSelection(int, bool& aSkipDefault) {
  if (p_MeasureForm) aSkipDefault = p_MeasureForm->TakeConsumedClick();
}

// ---------------------------------------------------------------- plan view

void TCloudPointAplugin::PlanViewShow(TCustomForm* aForm) {
  if (!Services() || !Services()->IsPlanView(aForm)) return;
  auto* menu = dynamic_cast<IZqPlanViewLayerMenu*>(aForm);
  if (!menu) return;
  p_MenuLayerCloudPoint = menu->AddLayerMenuItem("MenuLayerCloudPoint");
  p_MenuLayerCloudPoint->SetCaption(Text(1008, "Point Cloud"));
  // The check state outlives the plan view: PlanViewClose saves it in this field, and the next
  // plan view starts with it.
  p_MenuLayerCloudPoint->SetChecked(p_CheckedMenulayerCloudPoint);
}

void TCloudPointAplugin::PlanViewClose(TCustomForm* aForm) {
  if (!Services() || !Services()->IsPlanView(aForm) || !p_MenuLayerCloudPoint) return;
  // Must be read before the item is removed below, after which the pointer may no longer be used.
  p_CheckedMenulayerCloudPoint = p_MenuLayerCloudPoint->GetChecked();
  if (auto* menu = dynamic_cast<IZqPlanViewLayerMenu*>(aForm)) menu->RemoveLayerMenuItem(p_MenuLayerCloudPoint);
  p_MenuLayerCloudPoint = nullptr;
}

// Draws the cloud in plan only on layer 0 and only while the layer item is checked. A project with
// a coordinate system option is also needed, since DrawPlan2D takes that option.
void TCloudPointAplugin::PlanViewPaintLayer(TZqPaintBox* aPaintBox, int aLayer) {
  if (!Services() || !Services()->IsPlanView(aPaintBox) || !p_MenuLayerCloudPoint ||
      !p_MenuLayerCloudPoint->GetChecked() || aLayer != 0 || !p_Model)
    return;
  IZqProjectForRoad* project = Services()->GetProject();
  if (IZqCoordinateSystemOption* option = project ? project->GetCoordinateSystemOption() : nullptr)
    p_Model->DrawPlan2D(aPaintBox, option);
}

// The GL counterpart of PlanViewPaintLayer: same check state, but no layer number and no
// coordinate system option, because the model is rendered as in the 3D view.
void TCloudPointAplugin::PlanViewGLPaint(TZqOpenGL* aOpenGL) {
  if (!Services() || !Services()->IsPlanView(aOpenGL) || !p_MenuLayerCloudPoint ||
      !p_MenuLayerCloudPoint->GetChecked() || !p_Model)
    return;
  DrawWithPointState([&] { p_Model->Render(aOpenGL); });
}

// ---------------------------------------------------------------- road profile editor

void TCloudPointAplugin::VerticalCurveEditorShow(TCustomForm* aForm, TZqPaintBox*, IZqRoad* aRoad) {
  // Both lookups come before anything is created, so a form lacking either control fails without a
  // half-built button on it.
  TPanel* panel = PCL_EDITOR_CONTROL(TPanel, aForm, "PanelPlugins");
  TSpeedButton* model = PCL_EDITOR_CONTROL(TSpeedButton, aForm, "ButtonSection2D");
  TSpeedButton* button = CreateComponent<TSpeedButton>(aForm);
  button->SetName("btnPointCloudRoadParameter");
  // Placement, size and flat look are copied from the host's own button, so the new one lines up
  // with its neighbours on the panel.
  button->SetParent(panel);
  button->SetAlign(model->GetAlign());
  button->SetMargins(model->GetMargins());
  button->SetAlignWithMargins(model->GetAlignWithMargins());
  button->SetWidth(model->GetWidth());
  button->SetHeight(model->GetHeight());
  button->SetFlat(model->GetFlat());
  button->SetHint(Text(1005, "Scanfield: Setting of center line points..."));
  button->SetShowHint(true);
  button->OnClick = [this](TObject*) { VerticalCurveEditor_ButtonRoadParameterClick(); };
  p_VerticalCurveEditor_ButtonRoadParameter = button;
  p_VerticalCurveEditor_Form = aForm;
  // The dialog is optional. With no hook, or a hook that returns null, the button is still there
  // but its click does nothing.
  if (ScanfieldRoadParameterDialogHook()) {
    p_RoadParameterEditor = ScanfieldRoadParameterDialogHook()(aForm);
    if (p_RoadParameterEditor) {
      p_RoadParameterEditor->SetModel(p_Model.get());
      p_RoadParameterEditor->SetRoadInstance(aRoad);
    }
  }
}

void TCloudPointAplugin::VerticalCurveEditor_ButtonRoadParameterClick() {
  if (!p_RoadParameterEditor || !p_VerticalCurveEditor_Form) return;
  // Only OK goes on to repaint the profile and the road table; any other way of closing the dialog
  // leaves both alone.
  if (p_RoadParameterEditor->GetForm()->ShowModal() != mrOk) return;
  PCL_EDITOR_CONTROL(TZqPaintBox, p_VerticalCurveEditor_Form, "PaintBoxVC")->Invalidate();
  // GetMainForm creates the main window if there is none yet, provided its hook is set.
  if (IScanfieldMainWindow* window = GetMainForm()) window->InvalidateRoadTable();
}

void TCloudPointAplugin::ProfileLayerPaint(TZqPaintBox* aPaintBox, IZqRoad* aRoad, int aLayer) {
  if (p_Model && aRoad && aLayer == 0) p_Model->DrawVirtual2D(aPaintBox, aRoad);
}

void TCloudPointAplugin::VerticalCurveEditorClose(TCustomForm* aForm) {
  // Looked up only for the assertion: a form without the plug-in panel fails here, before anything
  // is freed.
  PCL_EDITOR_CONTROL(TPanel, aForm, "PanelPlugins");
  FreeAndNil(p_VerticalCurveEditor_ButtonRoadParameter);
  if (p_RoadParameterEditor) {
    // The dialog lets go of the road before it is freed.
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
  // A non-zero group index makes a speed button stay down when clicked; allowing all up lets the
  // single button of the group be released again.
  button->SetAllowAllUp(true);
  button->SetGroupIndex(1000);
  const int width = fit->GetWidth();
  // Sits to the right of the fit button with a gap of 35 % of its width, rounded down. With fit at
  // left 100 and width 25 the gap is 8 and this button starts at 133; the bar below then starts at
  // 133 + 25 + 2 = 160 and is 75 wide.
  button->SetBounds(fit->GetLeft() + width + static_cast<int>(std::trunc(0.35 * width)), fit->GetTop(), width,
                    fit->GetHeight());
  button->SetHint(Text(1006, "Scanfield: Change offset"));
  button->SetShowHint(true);
  button->OnClick = [this](TObject*) { SectionEditor_btnOffsetModeClick(); };

  TTrackBar* bar = CreateComponent<TTrackBar>(aForm);
  bar->SetName("TrackBarTransparency");
  bar->SetParent(panel);
  bar->SetBounds(button->GetLeft() + button->GetWidth() + static_cast<int>(std::trunc(0.1 * button->GetWidth())),
                 button->GetTop(), 3 * button->GetWidth(), button->GetHeight());
  bar->SetRange(0, 100);
  if (p_Model)
    bar->SetPosition(static_cast<int>(std::trunc(100 * p_Model->Settings().View().SectionTransparent())));
  bar->SetPositionToolTip(ptTop);
  bar->SetTickMarks(tmBoth);
  bar->SetTickStyle(tsNone);
  // Connected only after the position is set. Otherwise the initial position could call the
  // handler while the bar's field is not yet filled, and would write the truncated value back:
  // 0.375 shows as 37 and would become 0.37.
  bar->OnChange = [this](TObject*) { SectionEditor_TrackBarTransparencyChange(); };

  const TScanfieldSectionHooks& hooks = ScanfieldSectionHooks();
  // Stays null without a model, a host section or the hook; the offset button is then up and
  // disabled, while the transparency bar keeps working because it changes a view setting of the
  // whole model.
  pclSectionClass* section = p_Model && aSection && hooks.FindSection ? hooks.FindSection(*p_Model, aSection) : nullptr;
  if (section) {
    button->SetDown(hooks.IsRoadInstanceOffset && hooks.IsRoadInstanceOffset(section));
    button->SetEnabled(true);
    if (hooks.ClearOrigin) hooks.ClearOrigin(section);
  } else {
    button->SetDown(false);
    button->SetEnabled(false);
  }
  p_SectionEditor_btnOffsetMode = button;
  p_SectionEditor_TrackBarTransparency = bar;
  // Not asserted, unlike the controls above: the paint box may be null, and both handlers test it
  // before repainting.
  p_SectionEditor_PaintBox = dynamic_cast<TZqPaintBox*>(aForm->FindDescendant("PaintBox"));
  p_SectionEditor_CurrentSection = section;
}

// The button has already toggled when its click arrives, so GetDown gives the new mode to store.
void TCloudPointAplugin::SectionEditor_btnOffsetModeClick() {
  if (p_SectionEditor_CurrentSection && ScanfieldSectionHooks().SetRoadInstanceOffset)
    ScanfieldSectionHooks().SetRoadInstanceOffset(p_SectionEditor_CurrentSection,
                                                  p_SectionEditor_btnOffsetMode->GetDown());
  if (p_SectionEditor_PaintBox) p_SectionEditor_PaintBox->Invalidate();
}

void TCloudPointAplugin::SectionEditor_TrackBarTransparencyChange() {
  if (!p_Model) return;
  // Turns the bar's 0 to 100 back into a fraction, so position 37 is stored as 0.37.
  p_Model->Settings().View().SetSectionTransparent(p_SectionEditor_TrackBarTransparency->GetPosition() * 0.01);
  if (p_SectionEditor_PaintBox) p_SectionEditor_PaintBox->Invalidate();
}

void TCloudPointAplugin::SectionLayerPaint(TZqPaintBox* aPaintBox, IZqSection* aSection, int, int aLayer) {
  if (aLayer == 0 && p_Model) p_Model->DrawSection2D(aPaintBox, aSection);
}

void TCloudPointAplugin::SectionEditorClose(TCustomForm* aForm) {
  // Both controls are found by the names SectionEditorShow gave them, so the names must match in
  // the two places.
  auto* button = PCL_EDITOR_CONTROL(TSpeedButton, aForm, "btnOffsetMode");
  auto* bar = PCL_EDITOR_CONTROL(TTrackBar, aForm, "TrackBarTransparency");
  // They stay on their panel and go with it.
  aForm->RemoveComponent(button);
  aForm->RemoveComponent(bar);
  // The controls live on until their panel goes, so the handlers, which capture this object and
  // rely on the fields cleared below, are disconnected first.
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
    if (ScanfieldPictureLocationOf()) picture = ScanfieldPictureLocationOf()(aLocation);
    // Thrown before the window is touched, so a preview already open keeps its picture. With the
    // hook unset every non-null location ends here too.
    if (!picture) throw EZqError("The preview shows picture locations only; this location has no pictures");
  }
  if (!p_PreviewWindow) {
    IZqMainForm* mainForm = Services() ? Services()->GetMainForm() : nullptr;
    if (!mainForm || !ScanfieldPreviewWindowHook()) return;
    IScanfieldPreviewWindow* window = nullptr;
    TFrame* frame = nullptr;
    // The host calls the lambda to make the frame inside its new form; the lambda also hands the
    // preview window out through the captured variable.
    TCustomForm* form = mainForm->CreateDockableFrameEx(
        [&](TComponent* owner) -> TFrame* {
          window = ScanfieldPreviewWindowHook()(owner);
          return window ? window->GetFrame() : nullptr;
        },
        frame, "Scanfield: Preview", bsSizeable, true);
    if (!form) return;
    // The host made a form but the hook gave no window, so the empty form is freed and the fields
    // stay null.
    if (!window) {
      form->Free();
      return;
    }
    p_PreviewForm = form;
    p_PreviewWindow = window;
    // Runs however the form is closed, by the user or by HidePreviewWindow. Clearing both fields
    // makes isPreviewWindowShowing false and lets the next ShowPreviewWindow build a new window.
    form->OnClose = [this](TObject*, TCloseAction&) {
      p_PreviewForm = nullptr;
      p_PreviewWindow = nullptr;
    };
    if (TZqSingleDockPanel* dock = mainForm->GetDockPanel()) dock->AddDockClient(form);
  }
  // Reached for a new and for an already open window alike; picture is null when no location was
  // given.
  p_PreviewWindow->SetLocation(picture);
  p_PreviewWindow->UpdateEditors(nullptr);
}

void TCloudPointAplugin::HidePreviewWindow() {
  // Clears no fields itself; the form's OnClose handler does that.
  if (p_PreviewForm) p_PreviewForm->Close();
}
