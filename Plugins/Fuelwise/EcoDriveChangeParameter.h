// The eco-drive options dialog: the viewer opened after a save, automatic
// saving, logging linked to driving and scenarios, the fuel-model
// coefficients, the live panel's place and the ranking parameters in a
// two-column grid. Shown modally; OK writes the settings store and the
// plug-in object's ranking parameters, Cancel nothing.
#pragma once

#include <string>
#include <vector>

#include "Korvan/ZqSpinEdit.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "ZqPluginControls/ZqSpinEdits.h"

class TAPlugin;

// One grid row: the number of its caption's text and its value as shown.
struct TreeDataType {
  int Caption = 0;
  std::string value;
};

class TFormChangeParameter : public TForm {
 public:
  static constexpr int ROW_COUNT = 12;
  static constexpr int HELP_CONTEXT = 10174;

  TFormChangeParameter(TComponent* owner, TAPlugin& plugin);

  const TreeDataType& Row(int index) const { return p_rows.at(static_cast<size_t>(index)); }
  PVirtualNode RowNode(int index) const;

  TVirtualStringTree* VirtualStringTree1;
  TGroupBox* GroupBoxPositionOption;
  TComboBox* ComboBoxPanelPos;
  TLabel* LabelPanelPos;
  TLabel* LabelMarginX;
  TLabel* LabelMarginY;
  TZqSpinEdit* SpinEditMarginX;
  TZqSpinEdit* SpinEditMarginY;
  TGroupBox* GroupBox1;
  TComboBox* ComboBox1;
  TCheckBox* CheckBoxLinkDrive;
  TCheckBox* CheckBoxAutoSave;
  TCheckBox* CheckBoxLinkScenario;
  TButton* BtnDispLogFolder;
  TLabel* LabelP1;
  TLabel* LabelP2;
  TLabel* LabelP3;
  TLabel* LabelKC;
  TZqRealSpinEdit* ZqRealSpinEditP1;
  TZqRealSpinEdit* ZqRealSpinEditP2;
  TZqRealSpinEdit* ZqRealSpinEditP3;
  TZqRealSpinEdit* ZqRealSpinEditKC;
  TGroupBox* GroupBox2;
  TCheckBox* CheckBoxDispPrintButton;
  TButton* ButtonReset;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

 private:
  TAPlugin& p_plugin;
  std::vector<TreeDataType> p_rows;
  // A coefficient as read, while its field shows it rounded: OK rounds
  // the value read, not the one shown. Typing replaces it.
  struct TCoefficient {
    TZqRealSpinEdit* edit;
    const char* key;
    const char* defaultText;
    int decimals;
    double value;
  };
  std::vector<TCoefficient> p_coefficients;

  void FormShow();
  void ButtonOKClick();
  void ButtonResetClick();
  void BtnDispLogFolderClick();
  void SetCoefficient(TCoefficient& c, double value);
  bool IsCellEditable(PVirtualNode node, TColumnIndex column) const;
  std::string LogFolder() const;
};
