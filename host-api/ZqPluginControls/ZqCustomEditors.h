// The host's editor bases: a form and a frame that show and edit one piece
// of data. While the editor writes data into its controls their change
// handlers are disconnected, so that filling the controls never writes back
// into the data:
//   UpdateEditor(from): DisconnectEvents, DoUpdateEditor(from), ConnectEvents
//                       (the last also when DoUpdateEditor raises);
//   SetupEditor:        DoSetupEditor once, then UpdateEditor(nullptr);
//   DoChange:           raises OnChange(self) after an edit reached the data
//                       (the control's own event and operation).
// `from` names the control or frame the change came from; DoUpdateEditor
// leaves that one alone (nullptr refreshes everything).
//
// The form runs DoInitialize and then SetupEditor each time it is shown, and
// DoFinalize when it is hidden again; a frame runs DoInitialize after its
// construction and DoFinalize before its destruction.
#pragma once

#include "Vcl/Forms.h"

class ZQ_API TZqCustomEditorProtocol {
 public:
  TZqCustomEditorProtocol() = default;
  TZqCustomEditorProtocol(const TZqCustomEditorProtocol&) = delete;
  TZqCustomEditorProtocol& operator=(const TZqCustomEditorProtocol&) = delete;
  virtual ~TZqCustomEditorProtocol() = default;

  void SetupEditor();
  void UpdateEditor(TComponent* aUpdateFrom);

  // Raised by DoApply: the user asked that the edits take effect.
  TNotifyEvent OnApply;

 protected:
  virtual void DoInitialize() {}
  virtual void DoFinalize() {}
  virtual void ConnectEvents() {}
  virtual void DisconnectEvents() {}
  virtual void DoSetupEditor() {}
  virtual void DoUpdateEditor(TComponent* aUpdateFrom) { (void)aUpdateFrom; }
  virtual void DoApply();

  // The sender of OnApply.
  virtual TObject* EditorSelf() = 0;
};

class ZQ_API TFormZqCustomEditor : public TForm, public TZqCustomEditorProtocol {
 public:
  explicit TFormZqCustomEditor(TComponent* owner) : TForm(owner) {}

 protected:
  void DoShow() override;
  void DoHide() override;
  TObject* EditorSelf() override { return this; }

 private:
  bool p_Initialized = false;
};

class ZQ_API TFrameZqCustomEditor : public TFrame, public TZqCustomEditorProtocol {
 public:
  explicit TFrameZqCustomEditor(TComponent* owner) : TFrame(owner) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;

 protected:
  TObject* EditorSelf() override { return this; }
};
