// The "Parking Lot" page of the host's detail tool: the definition that the
// next click on the ground places, and the button to the lot list editor.
#pragma once

#include <functional>

#include "ParkingLotInstance.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

class TParkingLotFrameReceiveModel : public TFrame {
 public:
  // aParkings: the definitions the list offers (the plug-in's list, which
  // outlives the frame).
  TParkingLotFrameReceiveModel(TComponent* aOwner, const ParkingsClass& aParkings);

  // Selects the first row when none is and there are rows; the list is
  // enabled exactly when it has rows.
  void UpdateControls();
  // Empties the list and adds a row for each definition, in order.
  void FillList();
  // The definition of the selected row; none when no row is selected.
  ParkingLotClass* GetCurrentParkingLot() const;
  void ButtonEditParkingLotClick();
  void ComboBoxParkingLotDrawItem(TWinControl* aControl, int aIndex, const TRect& aRect, TOwnerDrawState aState);

  // Opens the lot list editor modally; the list is filled anew after it.
  std::function<void()> OnEditParkingLots;

  TComboBox* ComboBoxParkingLot;
  TButton* ButtonEditParkingLot;

 private:
  const ParkingsClass& p_parkings;
};
