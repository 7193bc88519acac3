/*
 * Shows the lot definitions as an owner-drawn list with thumbnails and a button to the editor.
 * Rows carry plain pointers into the plug-in's list, so FillList must run after that list changes
 * and before a row is drawn or read; UpdateControls then restores a selection.
 */
#include "PLFrameReceiveModel.h"

#include "BayplannerResIDs.h"
#include "ZqPluginControls/ZqCanvas.h"

TParkingLotFrameReceiveModel::TParkingLotFrameReceiveModel(TComponent* aOwner, const ParkingsClass& aParkings)
    : TFrame(aOwner), p_parkings(aParkings) {
  SetName("ParkingLotFrameReceiveModel");
  SetBounds(0, 0, 240, 120);
  SetAlign(alClient);
  ComboBoxParkingLot = CreateComponent<TComboBox>(this);
  ComboBoxParkingLot->SetName("ComboBoxParkingLot");
  ComboBoxParkingLot->SetParent(this);
  ComboBoxParkingLot->SetBounds(8, 8, 224, 80);
  ComboBoxParkingLot->SetStyle(csOwnerDrawFixed);
  // The drawing takes 2 off the row height, so a row of 74 gives a thumbnail 72 wide and high.
  ComboBoxParkingLot->SetItemHeight(74);
  ComboBoxParkingLot->OnDrawItem = [this](TWinControl* c, int i, const TRect& r, TOwnerDrawState s) {
    ComboBoxParkingLotDrawItem(c, i, r, s);
  };
  ButtonEditParkingLot = CreateComponent<TButton>(this);
  ButtonEditParkingLot->SetName("ButtonEditParkingLot");
  ButtonEditParkingLot->SetParent(this);
  ButtonEditParkingLot->SetBounds(8, 90, 224, 25);
  ButtonEditParkingLot->SetCaption(ParkingLotText(49));
  ButtonEditParkingLot->OnClick = [this](TObject*) { ButtonEditParkingLotClick(); };
  FillList();
  UpdateControls();
}

void TParkingLotFrameReceiveModel::FillList() {
  TStrings& items = ComboBoxParkingLot->GetItems();
  items.Clear();
  // The row's object is the definition itself, not owned by the list.
  for (const Owned<ParkingLotClass>& lot : p_parkings) items.AddObject(lot->GetName(), lot.get());
}

void TParkingLotFrameReceiveModel::UpdateControls() {
  const int count = ComboBoxParkingLot->GetItems().GetCount();
  // A selection already made is kept; an empty list stays at no selection.
  if (ComboBoxParkingLot->GetItemIndex() < 0 && count > 0) ComboBoxParkingLot->SetItemIndex(0);
  ComboBoxParkingLot->SetEnabled(count > 0);
}

ParkingLotClass* TParkingLotFrameReceiveModel::GetCurrentParkingLot() const {
  const int index = ComboBoxParkingLot->GetItemIndex();
  if (index < 0) return nullptr;
  return static_cast<ParkingLotClass*>(ComboBoxParkingLot->GetItems().GetObject(index));
}

void TParkingLotFrameReceiveModel::ButtonEditParkingLotClick() {
  if (OnEditParkingLots) OnEditParkingLots();
  // The editor may have added, removed or replaced definitions, so the old row pointers are
  // dropped at once.
  FillList();
  UpdateControls();
}

void TParkingLotFrameReceiveModel::ComboBoxParkingLotDrawItem(TWinControl*, int aIndex, const TRect& aRect,
                                                              TOwnerDrawState) {
  TZqCanvas* canvas = ComboBoxParkingLot->GetCanvas();
  // Guards against a call without a canvas or for a row that does not exist.
  if (!canvas || aIndex < 0 || aIndex >= ComboBoxParkingLot->GetItems().GetCount()) return;
  auto* lot = static_cast<ParkingLotClass*>(ComboBoxParkingLot->GetItems().GetObject(aIndex));
  canvas->FillRect(aRect);
  const int side = aRect.Bottom - aRect.Top - 2;
  // A lot without a picture still gets its name, at the same indent as the others.
  if (lot->GetThumbnail() && !lot->GetThumbnail()->Empty())
    canvas->StretchDraw({aRect.Left + 1, aRect.Top + 1, aRect.Left + 1 + side, aRect.Top + 1 + side},
                        *lot->GetThumbnail());
  canvas->TextOut(aRect.Left + side + 6, aRect.Top + side / 2 - 6, lot->GetName());
}
