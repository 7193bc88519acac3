// The host's plan-view form and editors as the host opens, paints and
// closes them, and the selection pass of the 3D view.
#include <GL/gl.h>

#include <array>

#include "TerravoxHost.h"
#include "ZqCore/ZqScopeExit.h"

// Null belongs to no view. The plan counts as its GL view, the form itself or the form's paint
// box, and the last two only while the form is open.
bool TTerravoxHost::IsPlanView(TObject* aObject) {
  if (!aObject) return false;
  if (aObject == p_planView->GetOpenGL()) return true;
  return p_planViewForm && (aObject == p_planViewForm.get() || aObject == p_planViewForm->PaintBoxPlan);
}

TZqHostPlanViewForm* TTerravoxHost::OpenPlanViewForm() {
  // An open form is returned as it is, without a second show event.
  if (p_planViewForm) return p_planViewForm.get();
  p_planViewForm = Create<TZqHostPlanViewForm>(nullptr);
  p_planViewForm->Show();
  // Raised after Show, so handlers meet a form that is stored and already visible.
  Dispatching([&] { RaiseEvent<ZqEvent::PlanViewShow>(this, p_planViewForm.get()); });
  return p_planViewForm.get();
}

void TTerravoxHost::ClosePlanViewForm() {
  if (!p_planViewForm) return;
  // The form goes also when a handler fails.
  TZqScopeExit gone([this] { p_planViewForm.reset(); });
  // Raised while the form still exists, so handlers can reach its controls; the guard destroys it
  // when this function is left.
  Dispatching([&] { RaiseEvent<ZqEvent::PlanViewClose>(this, p_planViewForm.get()); });
}

TZqHostVerticalCurveEditor* TTerravoxHost::OpenVerticalCurveEditor(IZqRoad* road) {
  // An editor already open keeps the road it was opened with, and no event is raised.
  if (p_verticalCurveEditor) return p_verticalCurveEditor.get();
  p_verticalCurveEditor = Create<TZqHostVerticalCurveEditor>(nullptr, road);
  p_verticalCurveEditor->Show();
  TZqHostVerticalCurveEditor* form = p_verticalCurveEditor.get();
  Dispatching([&] { RaiseEvent<ZqEvent::VerticalCurveEditorShow>(this, form, form->PaintBoxVC, road); });
  return form;
}

void TTerravoxHost::CloseVerticalCurveEditor() {
  if (!p_verticalCurveEditor) return;
  TZqScopeExit gone([this] { p_verticalCurveEditor.reset(); });
  Dispatching([&] { RaiseEvent<ZqEvent::VerticalCurveEditorClose>(this, p_verticalCurveEditor.get()); });
}

TZqHostSectionEditor* TTerravoxHost::OpenSectionEditor(IZqSection* section) {
  // As with the road editor, an open form is returned with the section it holds, whatever section
  // is passed.
  if (p_sectionEditor) return p_sectionEditor.get();
  p_sectionEditor = Create<TZqHostSectionEditor>(nullptr, section);
  p_sectionEditor->Show();
  Dispatching([&] { RaiseEvent<ZqEvent::SectionEditorShow>(this, p_sectionEditor.get(), section); });
  return p_sectionEditor.get();
}

void TTerravoxHost::CloseSectionEditor() {
  if (!p_sectionEditor) return;
  TZqScopeExit gone([this] { p_sectionEditor.reset(); });
  Dispatching([&] { RaiseEvent<ZqEvent::SectionEditorClose>(this, p_sectionEditor.get()); });
}

TZqHostDetailTool* TTerravoxHost::OpenDetailTool() {
  if (p_detailTool) return p_detailTool.get();
  p_detailTool = Create<TZqHostDetailTool>(nullptr);
  p_detailTool->Show();
  Dispatching([&] { RaiseEvent<ZqEvent::DetailToolShow>(this, static_cast<TCustomForm*>(p_detailTool.get())); });
  return p_detailTool.get();
}

void TTerravoxHost::CloseDetailTool() {
  if (!p_detailTool) return;
  TZqScopeExit gone([this] { p_detailTool.reset(); });
  Dispatching([&] { RaiseEvent<ZqEvent::DetailToolClose>(this, static_cast<TCustomForm*>(p_detailTool.get())); });
}

TZqHostModelTool* TTerravoxHost::OpenModelTool(IZqUnknown* object) {
  // Only the same object reuses the tool. For another one the old tool is closed first, so
  // plug-ins get ModelToolClose before the next ModelToolShow.
  if (p_modelTool && p_modelTool->GetObject() == object) return p_modelTool.get();
  CloseModelTool(false);
  p_modelTool = Create<TZqHostModelTool>(nullptr, object);
  p_modelTool->Show();
  TCustomForm* form = p_modelTool.get();
  Dispatching([&] { RaiseEvent<ZqEvent::ModelToolShow>(this, form, object); });
  return p_modelTool.get();
}

void TTerravoxHost::CloseModelTool(bool cancelled) {
  if (!p_modelTool) return;
  // Runs after either event below, also when a handler throws. The main form is told only once the
  // tool is gone.
  TZqScopeExit gone([this] {
    p_modelTool.reset();
    p_mainForm->CloseModelTool();
  });
  TCustomForm* form = p_modelTool.get();
  if (cancelled)
    Dispatching([&] { RaiseEvent<ZqEvent::ModelToolCancel>(this, form); });
  else
    Dispatching([&] { RaiseEvent<ZqEvent::ModelToolClose>(this, form); });
}

TZqHostModelEditor* TTerravoxHost::OpenModelEditor(TZqHostThreeDeeModel* model) {
  // Asking again for the same model, or again for none, keeps the editor; a different model closes
  // it and raises the close event before a new one is made.
  if (p_modelEditor && p_modelEditorModel == model) return p_modelEditor.get();
  CloseModelEditor();
  IZqThreeDeeStudio* studio = model;
  p_modelEditor = Create<TZqHostModelEditor>(nullptr, studio);
  p_modelEditorModel = model;
  TZqHostModelEditor* form = p_modelEditor.get();
  // The handler keeps a plain pointer to the form, which is sound because the page control belongs
  // to that form and goes with it.
  form->PageControl->OnChange = [this, form](TObject*) {
    TPageControl* pages = form->PageControl;
    Dispatching([&] { RaiseEvent<ZqEvent::ImportModelPageChange>(this, pages, pages->GetActivePage()); });
  };
  form->Show();
  Dispatching([&] { RaiseEvent<ZqEvent::ImportModelFormShow>(this, static_cast<TCustomForm*>(form), studio); });
  return form;
}

void TTerravoxHost::CloseModelEditor() {
  if (!p_modelEditor) return;
  // The editor and its model pointer are cleared together, so no model is remembered without an
  // editor.
  TZqScopeExit gone([this] {
    p_modelEditor.reset();
    p_modelEditorModel = nullptr;
  });
  Dispatching([&] { RaiseEvent<ZqEvent::ImportModelFormClose>(this, static_cast<TCustomForm*>(p_modelEditor.get())); });
}

void TTerravoxHost::SetModelEditorModel(TZqHostThreeDeeModel* model) {
  if (!p_modelEditor) throw EZqError("the model editor is not open");
  IZqThreeDeeStudio* studio = model;
  // The form and the host's own pointer change together before the event, so handlers asking the
  // form get the new model. Null is accepted here, but SetModelEditorKind then throws.
  p_modelEditor->SetModel(studio);
  p_modelEditorModel = model;
  Dispatching([&] { RaiseEvent<ZqEvent::ImportModelChanged>(this, studio); });
}

void TTerravoxHost::SetModelEditorKind(int kind) {
  if (!p_modelEditor) throw EZqError("the model editor is not open");
  if (!p_modelEditorModel) throw EZqError("the model editor holds no model");
  // The kind is stored before the event, so handlers that read the model find it changed.
  p_modelEditorModel->SetKind(kind);
  Dispatching([&] { RaiseEvent<ZqEvent::ImportModelTypeChange>(this, kind); });
}

void TTerravoxHost::SetModelEditorTestMode(bool on) {
  if (!p_modelEditor) throw EZqError("the model editor is not open");
  p_modelEditor->SetTestMode(on);
  Dispatching([&] { RaiseEvent<ZqEvent::ImportModelTestEnabled>(this, on); });
}

void TTerravoxHost::PaintEditorForms() {
  Dispatching([&] {
    if (p_planViewForm) {
      // The plan GL view's extent: its centre and metres per pixel, north up.
      TZqOpenGL* plan = p_planView->GetOpenGL();
      const double scale = plan->GetPlanScale();
      const double cx = plan->GetCamera()->GetViewPoint()->GetIt(1);
      // The camera's third coordinate grows southwards, so it is subtracted from the height
      // reference to give a northing.
      const double northing = GetHeightReference() - plan->GetCamera()->GetViewPoint()->GetIt(3);
      const double halfWidth = 0.5 * scale * plan->GetWidth(), halfHeight = 0.5 * scale * plan->GetHeight();
      // The order is top, left, bottom, right. At 0.5 metres per pixel, a 640 x 480 view has
      // halves of 160 and 120; centred on 1000 east and 2000 north it gives 2120, 840, 1880, 1160.
      p_planViewForm->PaintLayers(this, {northing + halfHeight, cx - halfWidth, northing - halfHeight, cx + halfWidth});
    }
    if (p_verticalCurveEditor) p_verticalCurveEditor->PaintLayers(this);
    if (p_sectionEditor) p_sectionEditor->PaintLayers(this);
  });
}

// Returns the number of hit records, 0 when nothing was hit, or -1 when a handler asked to skip
// the pass. OpenGL also reports a negative count when the records overflow the 512 entries.
int TTerravoxHost::Select3D() {
  bool skip = false;
  Dispatching([&] { RaiseEvent<ZqEvent::Before3DSelection>(this, 0, skip); });
  if (skip) return -1;
  TZqOpenGL* view = p_view3D->GetOpenGL();
  if (!p_view3D->MakeCurrent()) throw EZqError("Cannot make the 3D view's OpenGL context current");
  std::array<GLuint, 512> hits{};
  // OpenGL requires the buffer before selection mode is entered, and glInitNames has an effect
  // only within that mode.
  glSelectBuffer(static_cast<GLsizei>(hits.size()), hits.data());
  glRenderMode(GL_SELECT);
  glInitNames();
  view->SetRenderMode(ZQ_GL_SELECT);
  // Declared outside the block because the guard fills it on leaving; the block ends the guard
  // before the value is returned.
  int hitCount = 0;
  {
    // Back in GL_RENDER also when a hook fails.
    TZqScopeExit back([&] {
      view->SetRenderMode(ZQ_GL_RENDER);
      // Painting runs hooks that may leave another context current, and glRenderMode acts on the
      // current one. Leaving selection mode is what yields the count.
      p_view3D->MakeCurrent();
      hitCount = glRenderMode(GL_RENDER);
    });
    p_view3D->Paint();
  }
  return hitCount;
}
