// The measuring window: five rows, each measuring one distance between two
// points picked with still left clicks in the host's 3D view. While a row
// is current, the plug-in object gives the view's mouse here instead of to
// the main window, and the host's selection after a measuring click is
// skipped once.
#pragma once

#include <array>

#include "Vcl/Forms.h"
#include "Vcl/VclTypes.h"
#include "shell/CloudPointsPluginWindows.h"
#include "windows/F_pclMeasure.h"

class TFormPCLMeasure : public TForm, public IScanfieldMeasureWindow {
 public:
  static constexpr int ROW_COUNT = 5;

  explicit TFormPCLMeasure(TComponent* owner);

  bool GetIsRequireMouseMessage() const { return p_CurrentMesure != nullptr; }
  void GLMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void GLMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void GLMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  // Whether the host may select after this click; reading it clears the
  // mark of a measuring click.
  bool GetOpenGLSelectEnabled();
  void GetMatrixFromOpenGL() {}
  // The row that takes the next points; nullptr: none.
  void ChangeCurrentMeasure(TFramePclMeasure* aMeasure);
  TFramePclMeasure* GetCurrentMeasure() const { return p_CurrentMesure; }
  TFramePclMeasure* GetMeasure(int aIndex) const { return p_Rows.at(static_cast<size_t>(aIndex - 1)); }

  // ---- as the plug-in object sees it
  TCustomForm* GetForm() override { return this; }
  bool TakeConsumedClick() override { return !GetOpenGLSelectEnabled(); }

  TFramePclMeasure *FramePclMeasure1, *FramePclMeasure2, *FramePclMeasure3, *FramePclMeasure4, *FramePclMeasure5;

 private:
  void MeasureChange(TFramePclMeasure* aSender) { ChangeCurrentMeasure(aSender); }

  std::array<TFramePclMeasure*, ROW_COUNT> p_Rows{};
  TFramePclMeasure* p_CurrentMesure = nullptr;
  bool p_MouseTrigger = false;
  TPoint p_MouseDownPoint;
  bool p_MouseUpProcessed = false;
};
