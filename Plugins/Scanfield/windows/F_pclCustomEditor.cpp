/*
 * Brackets each refresh of a frame's controls between detaching and reattaching its handlers; the
 * reattaching hangs on scope exit, and first-time setup goes through the same path.
 */
#include "windows/F_pclCustomEditor.h"

#include "ZqCore/ZqScopeExit.h"
#include "ZqPluginCore/ZqServices.h"

void TFramePclCustomEditor::AfterConstruction() {
  TFrame::AfterConstruction();
  p_Presentation = theApplicationServices && theApplicationServices->IsPresentationMode();
}

void TFramePclCustomEditor::SetupEditors() {
  DoSetupEditors();
  UpdateEditors(nullptr);
}

void TFramePclCustomEditor::UpdateEditors(TComponent* Sender) {
  DisconectEvents();
  TZqScopeExit reconnect([this] { ConectEvents(); });
  DoUpdateEditors(Sender);
}
