// The base of Scanfield's editor frames (region table, measuring row,
// photograph frames). While a frame writes its data into its controls the
// controls' change handlers are disconnected, so that filling the controls
// never writes back into the data:
//   UpdateEditors(from): DisconectEvents, DoUpdateEditors(from), ConectEvents
//                        (the last also when DoUpdateEditors raises);
//   SetupEditors:        DoSetupEditors, then UpdateEditors(nullptr);
//   DoChange:            raises OnChange(self) (the control's own event and
//                        operation); a frame calls it after it wrote a
//                        user's edit into its data.
// `from` names the control or frame the change came from; DoUpdateEditors
// leaves that one alone (nullptr refreshes everything).
#pragma once

#include "Vcl/Forms.h"

class TFramePclCustomEditor : public TFrame {
 public:
  explicit TFramePclCustomEditor(TComponent* owner) : TFrame(owner) {}
  // Reads the host's presentation mode (false without host services).
  void AfterConstruction() override;

  void SetupEditors();
  void UpdateEditors(TComponent* Sender);
  using TFrame::DoChange;

  bool GetPresentation() const { return p_Presentation; }

 protected:
  virtual void ConectEvents() {}
  virtual void DisconectEvents() {}
  virtual void DoSetupEditors() {}
  virtual void DoUpdateEditors(TComponent* aUpdateFrom) { (void)aUpdateFrom; }

  // The host was in presentation mode when the frame was built.
  bool p_Presentation = false;
};
