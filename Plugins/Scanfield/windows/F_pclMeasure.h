// One measuring row: its "Measure" button starts it over, the P1 and P2
// markers show which point the row waits for while it is the window's
// current row, and three read-only edits show the horizontal distance, the
// height difference and the straight distance once both points are set.
#pragma once

#include <array>

#include "Vcl/ExtCtrls.h"
#include "Vcl/StdCtrls.h"
#include "ZqCore/ZqTypes.h"
#include "windows/F_pclCustomEditor.h"

class TFramePclMeasure : public TFramePclCustomEditor {
 public:
  explicit TFramePclMeasure(TComponent* owner);

  bool GetActive() const { return p_Active; }
  void SetActive(bool aValue);
  int GetSerialNumber() const { return p_SerialNumber; }
  void SetSerialNumber(int aValue);
  // -1: never started; 0: waiting for P1; 1: waiting for P2; 2: both set.
  int GetSetCount() const { return p_SetCount; }

  // Waits for P1 again.
  void Clear();
  // Stores the point as the one the row waits for; true once both are set
  // (also when nothing was stored).
  bool SetPoint(const TPoint3D& aPoint);
  // aIndex 1 or 2; EZqError for any other.
  TPoint3D GetPoint(int aIndex) const;
  double GetDistance() const;

  void ButtonMeasureClick();

  TButton* ButtonMeasure;
  TShape *ShapeP1, *ShapeP2;
  TLabel *LabelP1, *LabelP2;
  TLabel *LabelDeltaW, *LabelDeltaH, *LabelDistance;
  TEdit *EditDeltaW, *EditDeltaH, *EditDistance;

 protected:
  void ConectEvents() override;
  void DisconectEvents() override;
  void DoUpdateEditors(TComponent* aUpdateFrom) override;

 private:
  bool p_Active = false;
  int p_SerialNumber = 0;
  std::array<TPoint3D, 2> p_Points{};
  int p_SetCount = -1;
};
