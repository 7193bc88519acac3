// The lot list editor: the lot definitions of the open project with their
// thumbnails; reads a lot drawing as a new definition, edits a copy of the
// selected one in the lot editor, and deletes one no placed lot uses.
#pragma once

#include "ParkingLot.h"
#include "Vcl/Dialogs.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

class TParkingLotListEditorClass : public TForm {
 public:
  explicit TParkingLotListEditorClass(TComponent* aOwner);
  ~TParkingLotListEditorClass() override;

  ParkingLotClass* GetCurrentParkingLot() const { return currentParkingLot; }

  void FormShow();
  void UpdateControls();
  void ListBoxParkingLotClick();
  void ListBoxParkingLotDrawItem(TWinControl* aControl, int aIndex, const TRect& aRect, TOwnerDrawState aState);
  void ListBoxParkingLotKeyDown(uint16_t& aKey);
  void ButtonNewClick();
  void ButtonEditClick();
  void ButtonDeleteClick();
  void ButtonHelpClick();

  TListBox* ListBoxParkingLot;
  TButton *ButtonNew, *ButtonEdit, *ButtonDelete, *ButtonClose, *ButtonHelp;
  TOpenDialog* OpenDialogFile;

 private:
  ParkingLotClass* currentParkingLot = nullptr;
};

// The one list editor while it exists; the application owns it.
extern TParkingLotListEditorClass* ParkingLotListEditorClass;
// Shows the list editor modally, made on first use.
void ShowParkingLotListEditor();
// Frees the editors (at unloading: their code goes with the module).
void FreeParkingLotEditors();
