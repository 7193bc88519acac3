// The road slider: steps through the scan planes of a centre line's cloud
// or, once traced, through its chain items, showing where it stands.
#pragma once

#include <cstdint>

#include "Vcl/ComCtrls.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

class PCLRoadClass;
class pclDBObjectClass;
class PointsPlaneClass;
class AbstractLineItemClass;

enum SelectionModeType { _smPlane, _smLineItem };

class TFrameRoadSlider : public TFrame {
 public:
  explicit TFrameRoadSlider(TComponent* aOwner);

  PCLRoadClass* GetRoad() const { return p_Road; }
  void SetRoad(PCLRoadClass* aRoad) { p_Road = aRoad; }
  pclDBObjectClass* GetCurrentObject() const { return p_CurrentObject; }
  // A scan plane or a line item, or none; anything else raises EZqError.
  void SetCurrentObject(pclDBObjectClass* aObject);
  SelectionModeType GetSelectionMode() const { return p_SelectionMode; }
  // The current plane, or the plane of the current line item.
  PointsPlaneClass* GetCurrentPlane() const;
  AbstractLineItemClass* GetCurrentLineItem() const;
  int32_t GetCurrentIndex() const { return p_CurrentIndex; }
  void UpdateEditors(TComponent* aUpdateFrom = nullptr);

  TNotifyEvent OnChange;

  TPanel* PanelTop;
  TLabel *StaticTextName, *StaticTextObjectName, *StaticTextCurrentPos, *StaticTextTotal;
  TTrackBar* TrackBar;

 private:
  PCLRoadClass* p_Road = nullptr;
  SelectionModeType p_SelectionMode = _smPlane;
  int32_t p_CurrentIndex = 0;
  pclDBObjectClass* p_CurrentObject = nullptr;
  bool p_Filling = false;

  void DoUpdateEditors(TComponent* aUpdateFrom);
  void TrackBarChange();
};
