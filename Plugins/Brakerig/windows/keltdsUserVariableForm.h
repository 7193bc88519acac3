// Assigns each of the twenty mirrored values to one host user variable
// (0 to 511) or to none (512), and switches the mirroring on or off. A box
// offers only the user variables no value uses, then the empty choice;
// keys pressed in a box are dropped, so choices come from the list alone.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "Vcl/Forms.h"
#include "Vcl/Menus.h"
#include "Vcl/StdCtrls.h"
#include "keltdsUserVariableSettingsData.h"

class TUserVariableForm : public TForm {
 public:
  static constexpr int32_t CHOICE_COUNT = 513;
  static constexpr int32_t NO_VARIABLE = 512;

  explicit TUserVariableForm(TComponent* owner);

  int32_t Number(TkeltdsUserVariable aValue) const { return p_Numbers[static_cast<size_t>(aValue)]; }
  // Stores the number and shows its choice (512 for one outside 0 to 512).
  void SetNumber(TkeltdsUserVariable aValue, int32_t aNumber);
  bool UserVariableEnable() const { return p_UserVariableEnable; }
  void SetUserVariableEnable(bool aValue);

  void SetstrgAng(int32_t n) { SetNumber(TkeltdsUserVariable::strgAng, n); }
  void SetstrgAngVel(int32_t n) { SetNumber(TkeltdsUserVariable::strgAngVel, n); }
  void SetstrgCarTrq(int32_t n) { SetNumber(TkeltdsUserVariable::strgCarTrq, n); }
  void SetstrgCmdTrq(int32_t n) { SetNumber(TkeltdsUserVariable::strgCmdTrq, n); }
  void SetstrgAmpTrq(int32_t n) { SetNumber(TkeltdsUserVariable::strgAmpTrq, n); }
  void SetstrgSnsTrq(int32_t n) { SetNumber(TkeltdsUserVariable::strgSnsTrq, n); }
  void SetstrgAngAcc(int32_t n) { SetNumber(TkeltdsUserVariable::strgAngAcc, n); }
  void SetbrkStrk(int32_t n) { SetNumber(TkeltdsUserVariable::brkStrk, n); }
  void SetbrkStrkVel(int32_t n) { SetNumber(TkeltdsUserVariable::brkStrkVel, n); }
  void SetbrkCarFce(int32_t n) { SetNumber(TkeltdsUserVariable::brkCarFce, n); }
  void SetbrkCmdFce(int32_t n) { SetNumber(TkeltdsUserVariable::brkCmdFce, n); }
  void SetbrkAmpFce(int32_t n) { SetNumber(TkeltdsUserVariable::brkAmpFce, n); }
  void SetbrkSnsFce(int32_t n) { SetNumber(TkeltdsUserVariable::brkSnsFce, n); }
  void SetbrkStrkAcc(int32_t n) { SetNumber(TkeltdsUserVariable::brkStrkAcc, n); }
  void SetvoltInput(int32_t n) { SetNumber(TkeltdsUserVariable::voltInput, n); }
  void SetaverageVoltInput(int32_t n) { SetNumber(TkeltdsUserVariable::averageVoltInput, n); }
  void SetTerravoxACC(int32_t n) { SetNumber(TkeltdsUserVariable::TerravoxACC, n); }
  void SetTerravoxBrake(int32_t n) { SetNumber(TkeltdsUserVariable::TerravoxBrake, n); }
  void SetTerravoxSteering(int32_t n) { SetNumber(TkeltdsUserVariable::TerravoxSteering, n); }
  void SetSteeringDeg(int32_t n) { SetNumber(TkeltdsUserVariable::SteeringDeg, n); }

  // The choice's name: "var7  " for user variable 7, "" for none.
  static std::string ChoiceName(int32_t aNumber);
  TComboBox* Box(TkeltdsUserVariable aValue) const { return p_Boxes[static_cast<size_t>(aValue)]; }

  void Button1Click();
  void Button2Click();

  std::function<void()> FOnSaveToRegistryProc;

  TCheckBox* CheckBoxUserVarEnable;
  TButton* Button1;
  TButton* Button2;
  TPopupMenu* PopupMenuEmpty;

 private:
  struct TChoice {
    std::string Name;
    bool Taken = false;
  };
  void InitializationList();
  // The free choices into every box: what no box shows, then the empty one.
  void SetVarCurrent();
  void SetComboBoxItems(const std::vector<std::string>& aItems);

  std::array<int32_t, KELTDS_USER_VARIABLE_COUNT> p_Numbers{};
  bool p_UserVariableEnable = false;
  std::vector<TChoice> p_Var;
  std::vector<std::string> p_VarCurrentList;
  std::array<TComboBox*, KELTDS_USER_VARIABLE_COUNT> p_Boxes{};
};
