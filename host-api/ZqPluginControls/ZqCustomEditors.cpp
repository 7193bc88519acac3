/*
 * Fixes the order in which the editor bases call their virtual hooks for setup, refresh and
 * teardown.
 */
#include "ZqPluginControls/ZqCustomEditors.h"

#include "ZqCore/ZqScopeExit.h"

void TZqCustomEditorProtocol::SetupEditor() {
  DoSetupEditor();
  UpdateEditor(nullptr);
}

void TZqCustomEditorProtocol::UpdateEditor(TComponent* aUpdateFrom) {
  DisconnectEvents();
  TZqScopeExit reconnect([this] { ConnectEvents(); });
  DoUpdateEditor(aUpdateFrom);
}

void TZqCustomEditorProtocol::DoApply() {
  if (OnApply) OnApply(EditorSelf());
}

void TFormZqCustomEditor::DoShow() {
  // Showing again without a hide in between skips DoInitialize and just refreshes.
  if (!p_Initialized) {
    p_Initialized = true;
    DoInitialize();
  }
  SetupEditor();
  TForm::DoShow();
}

void TFormZqCustomEditor::DoHide() {
  TForm::DoHide();
  if (p_Initialized) {
    p_Initialized = false;
    DoFinalize();
  }
}

void TFrameZqCustomEditor::AfterConstruction() {
  TFrame::AfterConstruction();
  // Called here rather than in the constructor, where a derived override would not be reached.
  DoInitialize();
}

void TFrameZqCustomEditor::BeforeDestruction() {
  DoFinalize();
  TFrame::BeforeDestruction();
}
