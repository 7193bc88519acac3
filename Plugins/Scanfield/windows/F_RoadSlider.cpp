/*
 * Lets the user drag a bar through the scan planes of a centre line's cloud, or through the items
 * of its chain once it has some, and keeps the object at the bar's position as the current one. A
 * caller sets the road and, if wanted, the object, then calls UpdateEditors, since the setters
 * only store. That call picks the mode and writes the bar and labels. Moving the bar runs the
 * other way, from position to object to OnChange, in the mode last picked.
 */
#include "windows/F_RoadSlider.h"

#include <algorithm>

#include "ZqCore/ZqStrings.h"
#include "model/pclPointCloudProxy.h"
#include "planes/PointsPlane.h"
#include "roads/PCLRoad.h"
#include "roads/PointsLine.h"
#include "windows/pclWindowUtils.h"

TFrameRoadSlider::TFrameRoadSlider(TComponent* aOwner) : TFrame(aOwner) {
  SetName("FrameRoadSlider");
  SetBounds(0, 0, 500, 41);
  PanelTop = CreateControl<TPanel>(this, this, "PanelTop", 0, 0, 500, 41);
  PanelTop->SetAlign(alTop);
  StaticTextName = CreateControl<TLabel>(this, PanelTop, "StaticTextName", 4, 12, 40, 17);
  StaticTextName->SetCaption("Name :");
  StaticTextObjectName = CreateControl<TLabel>(this, PanelTop, "StaticTextObjectName", 48, 12, 100, 17);
  TrackBar = CreateControl<TTrackBar>(this, PanelTop, "TrackBar", 152, 0, 216, 41);
  TrackBar->SetAlign(alClient);
  TrackBar->SetPositionToolTip(ptTop);
  TrackBar->SetTickMarks(tmBoth);
  TrackBar->SetTickStyle(tsNone);
  TrackBar->SetShowSelRange(false);
  StaticTextCurrentPos = CreateControl<TLabel>(this, PanelTop, "StaticTextCurrentPos", 372, 12, 60, 17);
  StaticTextCurrentPos->SetAlignment(taRightJustify);
  StaticTextTotal = CreateControl<TLabel>(this, PanelTop, "StaticTextTotal", 436, 12, 60, 17);
  // Writing the range or position from code can raise this event too, so p_Filling keeps a refresh
  // from being taken for a move by the user.
  TrackBar->OnChange = [this](TObject*) {
    if (!p_Filling) TrackBarChange();
  };
}

void TFrameRoadSlider::SetCurrentObject(pclDBObjectClass* aObject) {
  // The check comes before the assignment, so a rejected object leaves the current one as it was.
  if (aObject && !dynamic_cast<PointsPlaneClass*>(aObject) && !dynamic_cast<AbstractLineItemClass*>(aObject))
    throw EZqError("Invalid class type of value");
  p_CurrentObject = aObject;
}

PointsPlaneClass* TFrameRoadSlider::GetCurrentPlane() const {
  if (auto* plane = dynamic_cast<PointsPlaneClass*>(p_CurrentObject)) return plane;
  if (auto* item = dynamic_cast<AbstractLineItemClass*>(p_CurrentObject)) return item->GetPlane();
  return nullptr;
}

AbstractLineItemClass* TFrameRoadSlider::GetCurrentLineItem() const {
  return dynamic_cast<AbstractLineItemClass*>(p_CurrentObject);
}

void TFrameRoadSlider::UpdateEditors(TComponent* aUpdateFrom) {
  // The flag is cleared on both ways out; left set after an exception, it would make the bar
  // ignore the user.
  p_Filling = true;
  try {
    DoUpdateEditors(aUpdateFrom);
  } catch (...) {
    p_Filling = false;
    throw;
  }
  p_Filling = false;
}

void TFrameRoadSlider::DoUpdateEditors(TComponent* aUpdateFrom) {
  StaticTextName->SetCaption(pclText(1110) + " :");
  if (!p_Road) {
    StaticTextObjectName->SetCaption("");
    TrackBar->SetEnabled(false);
    TrackBar->SetMin(1);
    TrackBar->SetMax(10);
    TrackBar->SetPageSize(1);
    TrackBar->SetPosition(1);
    StaticTextCurrentPos->SetCaption("---");
    StaticTextTotal->SetCaption("/ ---");
    return;
  }
  PointsLineClass* chain = p_Road->GetCenterLine();
  p_SelectionMode = chain && chain->GetNumberOfLineItems() > 0 ? _smLineItem : _smPlane;
  StaticTextObjectName->SetCaption(p_Road->Name());
  // When the bar itself is the source, its range and position already stand and only the labels
  // follow.
  if (aUpdateFrom != TrackBar) {
    TrackBar->SetEnabled(true);
    TrackBar->SetMin(1);
    TrackBar->SetPageSize(30);
    int maximum = 0;
    int position = 1;
    if (p_SelectionMode == _smPlane) {
      pclPointCloudProxyClass* cloud = p_Road->PointCloud();
      maximum = cloud ? cloud->GetNumberOfPlanes() : 0;
      if (PointsPlaneClass* plane = GetCurrentPlane()) position = static_cast<int>(plane->SerialNo());
    } else {
      maximum = chain->GetNumberOfLineItems();
      if (AbstractLineItemClass* item = GetCurrentLineItem()) position = chain->Find(item);
    }
    // The bar's range never goes below its minimum.
    TrackBar->SetMax(std::max(maximum, 1));
    // A serial number of 12 with 8 planes stops at 8, and a position of 0 becomes 1.
    TrackBar->SetPosition(std::clamp(position, 1, std::max(maximum, 1)));
  }
  StaticTextCurrentPos->SetCaption(pclFormatThousands(TrackBar->GetPosition(), 0));
  StaticTextTotal->SetCaption("/ " + pclFormatThousands(TrackBar->GetMax(), 0));
}

void TFrameRoadSlider::TrackBarChange() {
  if (!p_Road) return;
  p_CurrentIndex = TrackBar->GetPosition();
  if (p_SelectionMode == _smPlane) {
    pclPointCloudProxyClass* cloud = p_Road->PointCloud();
    // With no planes the bar still stands at 1, so the index is checked first: 1 <= 0 fails and
    // the current object becomes none.
    p_CurrentObject =
        cloud && p_CurrentIndex <= cloud->GetNumberOfPlanes() ? cloud->GetPlane(p_CurrentIndex) : nullptr;
  } else {
    PointsLineClass* chain = p_Road->GetCenterLine();
    p_CurrentObject = p_CurrentIndex <= chain->GetNumberOfLineItems() ? chain->GetLineItem(p_CurrentIndex) : nullptr;
  }
  if (OnChange) OnChange(this);
  UpdateEditors(TrackBar);
}
