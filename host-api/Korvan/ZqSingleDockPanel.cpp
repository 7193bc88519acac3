/*
 * Holds one form at a time as a child that fills the panel, so docking a second form first undocks
 * the other and reports both changes.
 */
#include "Korvan/ZqSingleDockPanel.h"

TZqSingleDockPanel::TZqSingleDockPanel(TComponent* owner) : TPanel(owner) {
  SetBevelOuter(bvNone);
  SetCaption("");
}

void TZqSingleDockPanel::AddDockClient(TCustomForm* form) {
  ZQ_ASSERT(form != nullptr);
  if (form == p_client) {
    form->Show();
    return;
  }
  if (p_client) RemoveDockClient(p_client);
  SetReference(p_client, form);
  form->SetParent(this);
  form->SetAlign(alClient);
  form->Show();
  if (OnDockChanged) OnDockChanged(this);
}

void TZqSingleDockPanel::RemoveDockClient(TCustomForm* form) {
  if (!form || form != p_client) return;
  // Cleared before hiding, so code that runs on the hide already finds the panel empty.
  SetReference(p_client, static_cast<TCustomForm*>(nullptr));
  form->Hide();
  form->SetAlign(alNone);
  form->SetParent(nullptr);
  if (OnDockChanged) OnDockChanged(this);
}
