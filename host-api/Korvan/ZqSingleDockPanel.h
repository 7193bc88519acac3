// The host's single dock panel: one docked form at a time fills it.
#pragma once

#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"

class ZQ_API TZqSingleDockPanel : public TPanel {
 public:
  explicit TZqSingleDockPanel(TComponent* owner);

  // The form becomes the panel's client: a child filling the panel, shown.
  // A form docked before is undocked first (see RemoveDockClient).
  void AddDockClient(TCustomForm* form);
  // Takes the form off the panel: it is hidden and has no parent again.
  // Nothing happens for a form that is not docked here.
  void RemoveDockClient(TCustomForm* form);
  // The docked form (hidden when the user closed it); nullptr when none.
  TCustomForm* GetDockClient() const { return p_client; }
  int GetDockClientCount() const { return p_client ? 1 : 0; }

  // After a form was docked or undocked.
  TNotifyEvent OnDockChanged;

 private:
  TCustomForm* p_client = nullptr;
};
