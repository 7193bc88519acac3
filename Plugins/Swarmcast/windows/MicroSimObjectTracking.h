// The object-tracking window: three track bars setting the distance and
// the two angles of the camera that follows a simulated element; closing
// it ends the following.
#pragma once

#include "Vcl/ComCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "shell/SwarmcastForWindows.h"

class TFormMicroSimObjectTracking : public TForm {
 public:
  TFormMicroSimObjectTracking(TComponent* aOwner, TSwarmcastForWindows& aSwarmcast);

  TTrackBar* DistanceTrackBar;
  TTrackBar* LatitudeTrackBar;
  TTrackBar* LongitudeTrackBar;

 private:
  TSwarmcastForWindows& p_swarmcast;
};
