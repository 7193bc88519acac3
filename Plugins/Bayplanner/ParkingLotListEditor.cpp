/*
 * Runs the modal dialog that lists the lot definitions in APlugin->parkings and lets the user add,
 * edit and delete them. The list rows and currentParkingLot hold raw pointers to definitions that
 * the plug-in owns, so UpdateControls rebuilds the rows and drops a selection that is no longer in
 * that list. A new or edited definition passes through the lot editor first and reaches the
 * plug-in only when the editor returns mrOk. ShowParkingLotListEditor makes the form once and
 * reuses it until FreeParkingLotEditors ends it.
 */
#include "ParkingLotListEditor.h"

#include <algorithm>
#include <filesystem>

#include "BayplannerMain.h"
#include "BayplannerResIDs.h"
#include "ParkingLotEditor.h"
#include "ParkingLotUtils.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqPluginControls/UnicodeRes.h"
#include "ZqPluginControls/ZqCanvas.h"
#include "ZqPluginControls/ZqDrawing.h"
#include "ZqPluginCore/ZqMainForm.h"

TParkingLotListEditorClass* ParkingLotListEditorClass = nullptr;

namespace {

constexpr int LIST_EDITOR_HELP_TOPIC = 10246;
constexpr uint16_t KEY_ESCAPE = 27;

}  // namespace

TParkingLotListEditorClass::TParkingLotListEditorClass(TComponent* aOwner) : TForm(aOwner) {
  SetName("ParkingLotListEditorClass");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetBounds(0, 0, 420, 360);
  ListBoxParkingLot = CreateControl<TListBox>(this, this, "ListBoxParkingLot", 8, 8, 300, 310);
  // With this style the list paints no row itself; ListBoxParkingLotDrawItem does, in rows that
  // all have the height set next.
  ListBoxParkingLot->SetStyle(lbOwnerDrawFixed);
  ListBoxParkingLot->SetItemHeight(74);
  ButtonNew = CreateControl<TButton>(this, this, "ButtonNew", 320, 8, 90, 25);
  ButtonEdit = CreateControl<TButton>(this, this, "ButtonEdit", 320, 40, 90, 25);
  ButtonDelete = CreateControl<TButton>(this, this, "ButtonDelete", 320, 72, 90, 25);
  ButtonClose = CreateControl<TButton>(this, this, "ButtonClose", 320, 260, 90, 25);
  ButtonHelp = CreateControl<TButton>(this, this, "ButtonHelp", 320, 292, 90, 25);
  // The modal result alone ends ShowModal, so this button needs no click handler below.
  ButtonClose->SetModalResult(mrCancel);
  OpenDialogFile = CreateComponent<TOpenDialog>(this);
  OpenDialogFile->SetName("OpenDialogFile");

  ListBoxParkingLot->OnClick = [this](TObject*) { ListBoxParkingLotClick(); };
  ListBoxParkingLot->OnDrawItem = [this](TWinControl* c, int i, const TRect& r, TOwnerDrawState s) {
    ListBoxParkingLotDrawItem(c, i, r, s);
  };
  ListBoxParkingLot->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) { ListBoxParkingLotKeyDown(key); };
  ButtonNew->OnClick = [this](TObject*) { ButtonNewClick(); };
  ButtonEdit->OnClick = [this](TObject*) { ButtonEditClick(); };
  ButtonDelete->OnClick = [this](TObject*) { ButtonDeleteClick(); };
  ButtonHelp->OnClick = [this](TObject*) { ButtonHelpClick(); };
  OnShow = [this](TObject*) { FormShow(); };
}

TParkingLotListEditorClass::~TParkingLotListEditorClass() {
  ListBoxParkingLot->GetItems().Clear();
  // Without this the next ShowParkingLotListEditor would use a freed form.
  if (ParkingLotListEditorClass == this) ParkingLotListEditorClass = nullptr;
}

void TParkingLotListEditorClass::FormShow() {
  SetFontLanguage(this);
  SetCaption(ParkingLotText(4));
  ButtonNew->SetCaption(ParkingLotText(5));
  ButtonEdit->SetCaption(ParkingLotText(6));
  ButtonDelete->SetCaption(ParkingLotText(7));
  ButtonClose->SetCaption(ParkingLotText(8));
  ButtonHelp->SetCaption(ParkingLotText(9));
  UpdateControls();
}

// Clearing the rows also loses the list's selection and scroll position. A caller that wants to
// keep them reads them before this call and sets them again after it.
void TParkingLotListEditorClass::UpdateControls() {
  const TCursor cursor = Screen->GetCursor();
  Screen->SetCursor(crHourGlass);
  TZqScopeExit restore([cursor] { Screen->SetCursor(cursor); });
  TStrings& items = ListBoxParkingLot->GetItems();
  items.Clear();
  if (!APlugin) {
    currentParkingLot = nullptr;
  } else {
    for (const Owned<ParkingLotClass>& lot : APlugin->parkings) items.AddObject(lot->GetName(), lot.get());
    // A definition replaced or freed elsewhere (a placed lot's edit, the
    // project closing) is no longer the one to act on.
    const auto& parkings = APlugin->parkings;
    // Only addresses are compared, because currentParkingLot may point at a freed definition and
    // must not be dereferenced before it is found here.
    if (std::none_of(parkings.begin(), parkings.end(), [&](const auto& p) { return p.get() == currentParkingLot; }))
      currentParkingLot = nullptr;
  }
  const bool selected = currentParkingLot != nullptr;
  // The order of the test matters: a selection implies that APlugin is set, so neither pointer is
  // followed when it is null.
  ButtonDelete->SetEnabled(selected && currentParkingLot->CanDelete(ParkingIdsOf(APlugin->parkingInstances)));
  ButtonEdit->SetEnabled(selected);
}

// With no row selected the index is negative, the current lot becomes null and UpdateControls
// disables Edit and Delete.
void TParkingLotListEditorClass::ListBoxParkingLotClick() {
  const int top = ListBoxParkingLot->GetTopIndex();
  const int index = ListBoxParkingLot->GetItemIndex();
  currentParkingLot =
      index >= 0 ? static_cast<ParkingLotClass*>(ListBoxParkingLot->GetItems().GetObject(index)) : nullptr;
  UpdateControls();
  ListBoxParkingLot->SetTopIndex(top);
  ListBoxParkingLot->SetItemIndex(index);
}

void TParkingLotListEditorClass::ListBoxParkingLotDrawItem(TWinControl*, int aIndex, const TRect& aRect,
                                                           TOwnerDrawState) {
  TZqCanvas* canvas = ListBoxParkingLot->GetCanvas();
  if (!canvas || aIndex < 0 || aIndex >= ListBoxParkingLot->GetItems().GetCount()) return;
  auto* lot = static_cast<ParkingLotClass*>(ListBoxParkingLot->GetItems().GetObject(aIndex));
  StretchBitmapInRect(lot->GetThumbnail(), lot->GetName(), *canvas, aRect, false, true);
}

// Works while the list has the keyboard focus, since the handler is the list's own.
void TParkingLotListEditorClass::ListBoxParkingLotKeyDown(uint16_t& aKey) {
  if (aKey == KEY_ESCAPE) Close();
}

void TParkingLotListEditorClass::ButtonNewClick() {
  TMainFormBusy busy(APlugin ? APlugin->Services() : nullptr);
  IZqApplicationServices* services = APlugin ? APlugin->Services() : nullptr;
  if (!services) return;
  OpenDialogFile->SetInitialDir((std::filesystem::path(services->GetDataRootFolder()) / "Save").string());
  OpenDialogFile->SetFilter("Pavix Parking files (*.pfr)|*.pfr");
  OpenDialogFile->SetFilterIndex(1);
  OpenDialogFile->SetOptions({ofHideReadOnly, ofFileMustExist, ofEnableSizing});
  if (!OpenDialogFile->Execute()) return;
  TParkingLotEditorClass& editor = ParkingLotEditor(this);
  // The new definition belongs to this method until it is accepted, so a cancelled editor frees it
  // on return.
  Owned<ParkingLotClass> lot;
  try {
    lot = Create<ParkingLotClass>(OpenDialogFile->GetFileName(), 1, 2, 3, 4, 5, GUIDNULL);
  } catch (const EParkingLotError& e) {
    // Nothing is added; the busy mark goes with the scope.
    MessageDlg(e.what(), mtError, {mbOK}, 0);
    return;
  }
  if (editor.ShowModal(*lot) != mrOk) return;
  // The row is added before the move, which empties `lot`. The definition itself stays at the same
  // address, so the row's pointer remains good, and both lists grow at the end.
  ListBoxParkingLot->GetItems().AddObject(lot->GetName(), lot.get());
  APlugin->parkings.push_back(std::move(lot));
}

void TParkingLotListEditorClass::ButtonEditClick() {
  if (!currentParkingLot || !APlugin) return;
  TMainFormBusy busy(APlugin ? APlugin->Services() : nullptr);
  TParkingLotEditorClass& editor = ParkingLotEditor(this);
  // The editor works on a clone, so cancelling leaves the definition in the list as it was.
  Owned<ParkingLotClass> copy = currentParkingLot->Clone();
  if (editor.ShowModal(*copy) != mrOk) return;
  // Taken now, because `copy` is empty once it has been moved into the plug-in.
  ParkingLotClass* replacement = copy.get();
  APlugin->ReplaceDefinition(currentParkingLot, std::move(copy));
  // Set before UpdateControls, which would otherwise not find the replaced definition and would
  // clear the selection.
  currentParkingLot = replacement;
  const int index = ListBoxParkingLot->GetItemIndex();
  UpdateControls();
  ListBoxParkingLot->SetItemIndex(index);
}

void TParkingLotListEditorClass::ButtonDeleteClick() {
  if (!currentParkingLot || !APlugin) return;
  // Placed lots never lose their definition.
  if (!currentParkingLot->CanDelete(ParkingIdsOf(APlugin->parkingInstances))) return;
  // Deleting A from [A, B, C] leaves [B, C, empty], and pop_back then drops the empty entry. When
  // nothing was found, nothing is popped.
  if (DestroyFromArray(currentParkingLot, APlugin->parkings)) APlugin->parkings.pop_back();
  // The pointer refers to a freed object from here on.
  currentParkingLot = nullptr;
  UpdateControls();
}

void TParkingLotListEditorClass::ButtonHelpClick() {
  if (IZqApplicationServices* services = APlugin ? APlugin->Services() : nullptr)
    services->ShowHelp(LIST_EDITOR_HELP_TOPIC);
}

// The form outlives each showing; FormShow brings its captions and rows up to date every time.
void ShowParkingLotListEditor() {
  if (!ParkingLotListEditorClass) ParkingLotListEditorClass = Application->CreateForm<TParkingLotListEditorClass>();
  ParkingLotListEditorClass->ShowModal();
}

void FreeParkingLotEditors() {
  // The list editor may own the lot editor: that one goes with it.
  if (ParkingLotListEditorClass) ParkingLotListEditorClass->Free();
  if (ParkingLotEditorClass) ParkingLotEditorClass->Free();
}
