/*
 * Builds the dialog that maps plugin values to host user variables and reads the choices back. The
 * table p_Var holds one name per choice, and its index is the user variable's number. While the
 * dialog is open the box texts are the working state, and p_Numbers holds the stored one. Opening
 * a list works out the free choices from the texts; confirming turns the texts back into numbers
 * before the save callback runs.
 */
#include "keltdsUserVariableForm.h"

namespace {

// Labels as the form shows them, in the order of the values.
constexpr std::array<const char*, KELTDS_USER_VARIABLE_COUNT> LABELS{
    "strgAng",     "strgAngVel", "strgCarTrq", "strgCmdTrq", "strgAmpTrq",    "strgSnsTrq",
    "strgAngAcc",  "brkStrk",    "brkStrkVel", "brkCarFce",  "brkCmdFce",     "brkAmpFce",
    "brkSnsFce",   "brkStrkAcc", "直接入力電圧", "アベレージフィルター電圧", "Terravoxアクセル", "Terravoxブレーキ",
    "Terravoxステアリング", "ステアリング(角度)"};

constexpr int ROW_HEIGHT = 24;

}  // namespace

TUserVariableForm::TUserVariableForm(TComponent* owner) : TForm(owner) {
  SetName("UserVariableForm");
  SetCaption("ユーザー変数設定");
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, 360, 40 + ROW_HEIGHT * (KELTDS_USER_VARIABLE_COUNT + 3));
  // Must run before the loop below: SetNumber looks up its text in p_Var, which is empty until
  // then.
  InitializationList();
  PopupMenuEmpty = CreateComponent<TPopupMenu>(this);
  PopupMenuEmpty->SetName("PopupMenuEmpty");
  CreateControl<TLabel>(this, this, "LabelPluginData", 8, 8, 140, 16)->SetCaption("プラグインデータ:");
  CreateControl<TLabel>(this, this, "LabelArrow", 160, 8, 20, 16)->SetCaption("→");
  CreateControl<TLabel>(this, this, "LabelUserVariable", 190, 8, 140, 16)->SetCaption("ユーザー変数:");
  for (size_t i = 0; i < LABELS.size(); ++i) {
    const int top = 32 + ROW_HEIGHT * static_cast<int>(i);
    const std::string name = KELTDS_USER_VARIABLE_NAMES[i];
    CreateControl<TLabel>(this, this, "Label" + name, 8, top + 3, 150, 16)->SetCaption(LABELS[i]);
    TComboBox* box = CreateControl<TComboBox>(this, this, "ComboBox" + name, 190, top, 140, 21);
    box->SetPopupMenu(PopupMenuEmpty);
    box->OnDropDown = [this](TObject*) { SetVarCurrent(); };
    box->OnKeyDown = [](TObject*, uint16_t& key, TShiftState) { key = 0; };
    box->OnKeyPress = [](TObject*, char& key) { key = '\0'; };
    // Set before SetNumber, which reaches the box through p_Boxes.
    p_Boxes[i] = box;
    // Starting assignment: row 0 gets user variable 0, row 3 gets 3, so no two rows share one.
    SetNumber(static_cast<TkeltdsUserVariable>(i), static_cast<int32_t>(i));
  }
  const int bottom = 32 + ROW_HEIGHT * KELTDS_USER_VARIABLE_COUNT;
  CheckBoxUserVarEnable = CreateControl<TCheckBox>(this, this, "CheckBoxUserVarEnable", 8, bottom + 4, 80, 20);
  CheckBoxUserVarEnable->SetCaption("有効");
  Button1 = CreateControl<TButton>(this, this, "Button1", 170, bottom, 75, 25);
  Button1->SetCaption("確定");
  Button2 = CreateControl<TButton>(this, this, "Button2", 255, bottom, 75, 25);
  Button2->SetCaption("取消");
  Button1->OnClick = [this](TObject*) { Button1Click(); };
  Button2->OnClick = [this](TObject*) { Button2Click(); };
}

std::string TUserVariableForm::ChoiceName(int32_t aNumber) {
  if (aNumber < 0 || aNumber >= NO_VARIABLE) return "";
  // The two trailing spaces belong to the name. Texts are compared whole, so "var7" without them
  // would match nothing.
  return "var" + std::to_string(aNumber) + "  ";
}

void TUserVariableForm::InitializationList() {
  // Entry 512 keeps the empty name it gets here and so stands for none.
  p_Var.assign(CHOICE_COUNT, {});
  for (int32_t n = 0; n < NO_VARIABLE; ++n) p_Var[static_cast<size_t>(n)].Name = ChoiceName(n);
}

void TUserVariableForm::SetNumber(TkeltdsUserVariable aValue, int32_t aNumber) {
  // The number is stored as given, even out of range: 600 stays 600 here while the box shows none,
  // and confirming then turns it into 512.
  p_Numbers[static_cast<size_t>(aValue)] = aNumber;
  // A number outside the table (a hand-edited registry) shows as none.
  const int32_t shown = aNumber >= 0 && aNumber < CHOICE_COUNT ? aNumber : NO_VARIABLE;
  Box(aValue)->SetText(p_Var[static_cast<size_t>(shown)].Name);
}

void TUserVariableForm::SetUserVariableEnable(bool aValue) {
  p_UserVariableEnable = aValue;
  CheckBoxUserVarEnable->SetChecked(aValue);
}

// Goes by the box texts, not p_Numbers, so picks not yet confirmed count as taken too.
void TUserVariableForm::SetVarCurrent() {
  for (TComboBox* box : p_Boxes) {
    const std::string text = box->GetText();
    for (int32_t n = 0; n < NO_VARIABLE; ++n)
      if (p_Var[static_cast<size_t>(n)].Name == text) p_Var[static_cast<size_t>(n)].Taken = true;
  }
  p_VarCurrentList.clear();
  for (int32_t n = 0; n < NO_VARIABLE; ++n)
    if (!p_Var[static_cast<size_t>(n)].Taken) p_VarCurrentList.push_back(p_Var[static_cast<size_t>(n)].Name);
  // Added without a taken check, since several values may have none.
  p_VarCurrentList.push_back(p_Var[NO_VARIABLE].Name);
  // Clears the marks so that the next drop-down starts afresh.
  for (TChoice& choice : p_Var) choice.Taken = false;
  SetComboBoxItems(p_VarCurrentList);
}

void TUserVariableForm::SetComboBoxItems(const std::vector<std::string>& aItems) {
  for (TComboBox* box : p_Boxes) {
    const std::string text = box->GetText();
    TStrings& items = box->GetItems();
    items.Clear();
    for (const std::string& item : aItems) items.Add(item);
    box->SetText(text);  // the box keeps showing its own choice
  }
}

void TUserVariableForm::Button1Click() {
  for (size_t i = 0; i < p_Boxes.size(); ++i) {
    const std::string text = p_Boxes[i]->GetText();
    // Includes entry 512, so an empty text becomes none. A text that matches no name leaves the
    // old number in place.
    for (int32_t n = 0; n < CHOICE_COUNT; ++n)
      if (p_Var[static_cast<size_t>(n)].Name == text) {
        p_Numbers[i] = n;
        break;
      }
  }
  p_UserVariableEnable = CheckBoxUserVarEnable->GetChecked();
  // Without a save callback the new values are kept in the fields, but the dialog stays open.
  if (!FOnSaveToRegistryProc) return;
  FOnSaveToRegistryProc();
  SetModalResult(mrOk);
  Close();
}

// Reads nothing back from the controls, so the stored numbers and switch stay as they were.
void TUserVariableForm::Button2Click() {
  SetModalResult(mrCancel);
  Close();
}
