/*
 * Turns an action on a scenario event into a named block of bytes and back, and edits it on two
 * small pages. The seat-belt page writes to the event as soon as it is shown or its list changes,
 * while the CarSim page reads in ShowState and writes only when SetState is called. Both replace
 * their procedure by deleting it by name and adding a new one, so the event must stay alive for as
 * long as a page points to it.
 */
#include "HelmdeckEventPages.h"

#include <cstring>

#include "HelmdeckResIDs.h"
#include "Vcl/StdCtrls.h"
#include "ZqCore/ZqScopeExit.h"
#include "ZqPluginControls/ZqSpinEdits.h"
#include "ZqPluginCore/ZqScenario.h"

// ------------------------------------------------------------ the blocks

std::array<uint8_t, SeatbeltControllDataType::SIZE> SeatbeltControllDataType::Block() const {
  std::array<uint8_t, SIZE> block{};
  // The status is copied in the machine's own byte order, which on Windows is the little-endian
  // order the block needs.
  std::memcpy(block.data(), &SeatbeltStatus, SIZE);
  return block;
}

std::optional<SeatbeltControllDataType> SeatbeltControllDataType::FromBlock(const void* data, int size) {
  // A longer block is accepted and its extra bytes are ignored.
  if (!data || size < SIZE) return std::nullopt;
  SeatbeltControllDataType record;
  std::memcpy(&record.SeatbeltStatus, data, SIZE);
  return record;
}

std::array<uint8_t, TCarSimAuxEventStatus::SIZE> TCarSimAuxEventStatus::Block() const {
  std::array<uint8_t, SIZE> block{};
  // The flag takes one byte and the five doubles follow without padding: 1 + 5 * 8 = 41. They
  // start at an odd offset, so they are copied bytewise, not through a double pointer.
  block[0] = ChangeAux ? 1 : 0;
  std::memcpy(block.data() + 1, IMP_AUX.data(), sizeof(double) * IMP_AUX.size());
  return block;
}

std::optional<TCarSimAuxEventStatus> TCarSimAuxEventStatus::FromBlock(const void* data, int size) {
  if (!data || size < SIZE) return std::nullopt;
  const auto* bytes = static_cast<const uint8_t*>(data);
  TCarSimAuxEventStatus record;
  record.ChangeAux = bytes[0] != 0;
  std::memcpy(record.IMP_AUX.data(), bytes + 1, sizeof(double) * record.IMP_AUX.size());
  return record;
}

// ------------------------------------------------------------ seat belt

TFrameSeatbeltControll::TFrameSeatbeltControll(TComponent* owner) : TFrame(owner) {
  SetName("FrameSeatbeltControll");
  SetBounds(0, 0, 320, 64);
  GroupBoxSeabeltControllEventFrame =
      CreateControl<TGroupBox>(this, this, "GroupBoxSeabeltControllEventFrame", 8, 8, 300, 50);
  ComboBox1 = CreateControl<TComboBox>(this, GroupBoxSeabeltControllEventFrame, "ComboBox1", 16, 20, 160, 21);
  ComboBox1->SetStyle(csDropDownList);
  // An item's index is the status it stands for, so the order of these three must not change.
  ComboBox1->GetItems().Add("");
  ComboBox1->GetItems().Add("Lock");
  ComboBox1->GetItems().Add("Release");
  ComboBox1->OnChange = [this](TObject*) { ComboBox1Change(); };
}

void TFrameSeatbeltControll::DoShow(IZqEvent* event) {
  GroupBoxSeabeltControllEventFrame->SetCaption(HelmdeckText(237));
  ComboBox1->GetItems().Put(1, HelmdeckText(209));
  ComboBox1->GetItems().Put(2, HelmdeckText(210));
  p_Data.Initialise();
  Event = event;
  // Selecting an item below must not count as the user's choice, so the handler is taken off; the
  // scope exit puts it back on the early return too.
  TNotifyEvent change = std::move(ComboBox1->OnChange);
  ComboBox1->OnChange = nullptr;
  TZqScopeExit attach([&] { ComboBox1->OnChange = std::move(change); });
  if (!Event) {
    ComboBox1->SetItemIndex(0);
    return;
  }
  // The first procedure with this name ends the search, even if its block is too short and the
  // status stays 0.
  bool found = false;
  for (int i = 0; i < Event->GetProcedureCount() && !found; ++i) {
    TZqEventProcedure procedure;
    if (!Event->GetProcedure(i, procedure) || procedure.Name != SEATBELT_PROCEDURE_NAME) continue;
    found = true;
    // A block too short to hold a status counts as none.
    if (auto record = SeatbeltControllDataType::FromBlock(procedure.Data.data(), procedure.Size())) p_Data = *record;
  }
  SetResource();
  const int32_t status = p_Data.SeatbeltStatus;
  // A status outside 0 to 2 shows no selection, but p_Data and the event keep the number.
  ComboBox1->SetItemIndex(status >= 0 && status <= 2 ? status : -1);
}

void TFrameSeatbeltControll::ComboBox1Change() {
  p_Data.Assign(ComboBox1->GetItemIndex());
  SetResource();
}

void TFrameSeatbeltControll::SetResource() {
  if (!Event) return;
  const auto block = p_Data.Block();
  Event->DeleteProcedure(SEATBELT_PROCEDURE_NAME);
  Event->AddProcedure(SEATBELT_PROCEDURE_NAME, block.data(), static_cast<int>(block.size()));
}

// ------------------------------------------------------------ CarSim aux

TFrameCarSimAuxEvent::TFrameCarSimAuxEvent(TComponent* owner) : TFrame(owner) {
  SetName("FrameCarSimAuxEvent");
  SetBounds(0, 0, 320, 200);
  GroupBoxCarSimAuxEvent = CreateControl<TGroupBox>(this, this, "GroupBoxCarSimAuxEvent", 8, 8, 300, 186);
  GroupBoxCarSimAuxEvent->SetCaption(HelmdeckText(235));
  CheckBoxChangeAux = CreateControl<TCheckBox>(this, GroupBoxCarSimAuxEvent, "CheckBoxChangeAux", 16, 20, 200, 17);
  CheckBoxChangeAux->SetCaption(HelmdeckText(236));
  for (size_t i = 0; i < SpinEditIMP_AUX.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    // Rows are 27 pixels apart: the first edit is at 44, the fifth at 44 + 4 * 27 = 152.
    const int top = 44 + static_cast<int>(i) * 27;
    LabelIMP_AUX[i] = CreateControl<TLabel>(this, GroupBoxCarSimAuxEvent, "LabelIMP_AUX" + n, 16, top + 3, 60, 13);
    LabelIMP_AUX[i]->SetCaption("IMP_AUX" + n);
    TZqFloatSpinEdit* edit =
        CreateControl<TZqFloatSpinEdit>(this, GroupBoxCarSimAuxEvent, "SpinEditIMP_AUX" + n, 90, top, 100, 21);
    edit->SetDecimals(0);
    edit->SetIncrement(1);
    edit->SetMaxValue(9);
    SpinEditIMP_AUX[i] = edit;
  }
}

void TFrameCarSimAuxEvent::ShowState() {
  if (!p_Event) return;
  for (int i = 0; i < p_Event->GetProcedureCount(); ++i) {
    TZqEventProcedure procedure;
    if (!p_Event->GetProcedure(i, procedure) || procedure.Name != CARSIM_AUX_PROCEDURE_NAME) continue;
    // A block too short is not shown; a later one wins.
    const auto record = TCarSimAuxEventStatus::FromBlock(procedure.Data.data(), procedure.Size());
    if (!record) continue;
    CheckBoxChangeAux->SetChecked(record->ChangeAux);
    for (size_t k = 0; k < SpinEditIMP_AUX.size(); ++k) SpinEditIMP_AUX[k]->SetValue(record->IMP_AUX[k]);
  }
}

void TFrameCarSimAuxEvent::SetState(TCarSimAuxEventStatus& inForce) {
  if (!p_Event) return;
  p_Event->DeleteProcedure(CARSIM_AUX_PROCEDURE_NAME);
  // The caller's record is filled first and the block made from it, so the event and the values in
  // force agree.
  inForce.ChangeAux = CheckBoxChangeAux->GetChecked();
  for (size_t k = 0; k < SpinEditIMP_AUX.size(); ++k) inForce.IMP_AUX[k] = SpinEditIMP_AUX[k]->GetValue();
  const auto block = inForce.Block();
  p_Event->AddProcedure(CARSIM_AUX_PROCEDURE_NAME, block.data(), static_cast<int>(block.size()));
}
