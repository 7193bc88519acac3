/*
 * Builds a small window that stays on top and passes each track bar's movement straight to the
 * player's followed-element camera. The window holds the player by reference, so the player must
 * outlive it.
 */
#include "MicroSimObjectTracking.h"

#include "ZqCore/ZqGeometry.h"

TFormMicroSimObjectTracking::TFormMicroSimObjectTracking(TComponent* aOwner, TSwarmcastForWindows& aSwarmcast)
    : TForm(aOwner), p_swarmcast(aSwarmcast) {
  SetName("FormMicroSimObjectTracking");
  SetCaption("Object tracking");
  SetBorderStyle(bsToolWindow);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(334);
  SetClientHeight(109);
  // Makes one label and bar pair; the range is set before the position, so the position falls
  // within it.
  auto row = [this](const char* aName, const char* aCaption, int aTop, int aMin, int aMax, int aPosition) {
    auto* label = CreateControl<TLabel>(this, this, std::string(aName) + "Label", 0, aTop + 8, 60, 13);
    label->SetCaption(aCaption);
    label->SetAlignment(taRightJustify);
    auto* bar = CreateControl<TTrackBar>(this, this, aName, 64, aTop, 266, 33);
    bar->SetMin(aMin);
    bar->SetMax(aMax);
    bar->SetPosition(aPosition);
    bar->SetTickStyle(tsNone);
    bar->SetShowSelRange(false);
    return bar;
  };
  DistanceTrackBar = row("DistanceTrackBar", "Distance:", 2, 1, 500, 1);
  LatitudeTrackBar = row("LatitudeTrackBar", "Latitude:", 37, 0, 90, 0);
  LongitudeTrackBar = row("LongitudeTrackBar", "Longitude:", 72, -180, 180, 0);
  // The handlers are attached after the bars have their starting positions, so building the window
  // sends nothing to the player.
  DistanceTrackBar->OnChange = [this](TObject*) {
    p_swarmcast.SetFollowedElementDistance(DistanceTrackBar->GetPosition());
  };
  LatitudeTrackBar->OnChange = [this](TObject*) {
    // The bar counts whole degrees and the player takes radians: 90 becomes about 1.571.
    p_swarmcast.SetFollowedElementLatitude(DegToRad(LatitudeTrackBar->GetPosition()));
  };
  LongitudeTrackBar->OnChange = [this](TObject*) {
    p_swarmcast.SetFollowedElementLongitude(DegToRad(LongitudeTrackBar->GetPosition()));
  };
  OnClose = [this](TObject*, TCloseAction&) { p_swarmcast.SetFollowedElement(nullptr); };
}
