/*
 * Builds a tool window of five measuring rows and routes clicks in the host's 3D view to the row
 * that is current. A row becomes current when its OnChange fires; a press stores the position and
 * the left-button state, and a release at the same spot becomes a 3D point for that row. Such a
 * release also sets a mark that GetOpenGLSelectEnabled reads and clears, so the host's selection
 * is skipped once.
 */
#include "windows/pclMeasureForm.h"

#include <cmath>
#include <string>

#include "ZqPluginControls/ZqOpenGL.h"
#include "core/CPPPluginResIDs.h"

namespace {

// The plug-in object makes the window through its hook, on first use.
const bool registered = [] {
  ScanfieldMeasureFormHook() = [](TComponent* aOwner) -> IScanfieldMeasureWindow* {
    return CreateComponent<TFormPCLMeasure>(aOwner);
  };
  return true;
}();

}  // namespace

TFormPCLMeasure::TFormPCLMeasure(TComponent* owner) : TForm(owner) {
  SetName("FormPCLMeasure");
  SetBorderStyle(bsToolWindow);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(466);
  SetClientHeight(165);
  SetCaption(CPPPluginRes.GetString(1170));
  TFramePclMeasure** fields[ROW_COUNT] = {&FramePclMeasure1, &FramePclMeasure2, &FramePclMeasure3,
                                          &FramePclMeasure4, &FramePclMeasure5};
  for (int i = 0; i < ROW_COUNT; ++i) {
    auto* row = CreateComponent<TFramePclMeasure>(this);
    row->SetName("FramePclMeasure" + std::to_string(i + 1));
    row->SetParent(this);
    // Rows are 25 high with a gap of 6: their tops are 8, 39, 70, 101 and 132, so the last ends at
    // 157 and leaves 8 of the client height of 165.
    row->SetBounds(8, 8 + i * (25 + 6), 450, 25);
    row->SetSerialNumber(i + 1);
    row->OnChange = [this, row](TObject*) { MeasureChange(row); };
    *fields[i] = row;
    p_Rows[static_cast<size_t>(i)] = row;
  }
  OnShow = [this](TObject*) {
    for (TFramePclMeasure* row : p_Rows) row->SetupEditors();
  };
}

void TFormPCLMeasure::ChangeCurrentMeasure(TFramePclMeasure* aMeasure) {
  if (aMeasure == p_CurrentMesure) return;
  if (p_CurrentMesure) p_CurrentMesure->SetActive(false);
  p_CurrentMesure = aMeasure;
  if (p_CurrentMesure) p_CurrentMesure->SetActive(true);
}

void TFormPCLMeasure::GLMouseDown(TObject*, TMouseButton, TShiftState Shift, int X, int Y) {
  p_MouseTrigger = Shift.Contains(ssLeft);
  p_MouseDownPoint = {X, Y};
}

void TFormPCLMeasure::GLMouseUp(TObject* Sender, TMouseButton, TShiftState, int X, int Y) {
  auto* view = dynamic_cast<TZqOpenGL*>(Sender);
  if (!view) return;
  // With whole pixel coordinates, a distance below 1 means no movement: a shift of one pixel gives
  // 1 and counts as a drag.
  if (p_MouseTrigger && p_CurrentMesure &&
      std::hypot(X - p_MouseDownPoint.X, Y - p_MouseDownPoint.Y) < 1) {
    const GLPointClass p = view->Find3DCoordinatesAtPos(X, Y, 1.0f);
    // When SetPoint returns true the row's turn ends, and GetIsRequireMouseMessage is false until
    // a row reports a change again.
    if (p_CurrentMesure->SetPoint({p.X(), p.Y(), p.Z()})) ChangeCurrentMeasure(nullptr);
    p_MouseUpProcessed = true;
  }
  p_MouseTrigger = false;
}

void TFormPCLMeasure::GLMouseMove(TObject*, TShiftState, int, int) {}

bool TFormPCLMeasure::GetOpenGLSelectEnabled() {
  const bool enabled = !p_MouseUpProcessed;
  p_MouseUpProcessed = false;
  return enabled;
}
