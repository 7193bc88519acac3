// The windows the core calls while the plug-in is loaded: the information
// window is real; the editor, play tab, toolbar and recorder are still the
// stand-in's.
#pragma once

#include "MicroSimObjectTracking.h"
#include "MicromSimInformationWindow.h"
#include "shell/SwarmcastForWindows.h"
#include "shell/SwarmcastStandInWindows.h"

class TSwarmcastWindows : public TSwarmcastStandInWindows {
 public:
  explicit TSwarmcastWindows(TSwarmcastForWindows& aSwarmcast)
      : TSwarmcastStandInWindows(&aSwarmcast), p_swarmcast(aSwarmcast) {}

  void SetInformationBitmap(const TBitmap* aBitmap) override;
  void ShowInformationWindow() override;
  void CloseInformationWindow() override;
  bool IsInformationWindowVisible() override;

  // Made on first need; nullptr before.
  TFormInformationWindow* InformationWindow() const { return p_information.get(); }
  // Nothing of the plug-in opens it yet; made on first call.
  TFormMicroSimObjectTracking& ObjectTrackingWindow();

 private:
  TSwarmcastForWindows& p_swarmcast;
  Owned<TFormInformationWindow> p_information;
  Owned<TFormMicroSimObjectTracking> p_tracking;

  TFormInformationWindow& Information();
};
