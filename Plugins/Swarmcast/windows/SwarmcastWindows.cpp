#include "SwarmcastWindows.h"

TFormInformationWindow& TSwarmcastWindows::Information() {
  if (!p_information) p_information = Create<TFormInformationWindow>(nullptr, p_swarmcast);
  return *p_information;
}

void TSwarmcastWindows::SetInformationBitmap(const TBitmap* aBitmap) { Information().SetCurrentBitmap(aBitmap); }

void TSwarmcastWindows::ShowInformationWindow() {
  if (!Information().GetVisible()) Information().Show();
}

void TSwarmcastWindows::CloseInformationWindow() {
  if (p_information && p_information->GetVisible()) p_information->Close();
}

bool TSwarmcastWindows::IsInformationWindowVisible() { return p_information && p_information->GetVisible(); }

TFormMicroSimObjectTracking& TSwarmcastWindows::ObjectTrackingWindow() {
  if (!p_tracking) p_tracking = Create<TFormMicroSimObjectTracking>(nullptr, p_swarmcast);
  return *p_tracking;
}
