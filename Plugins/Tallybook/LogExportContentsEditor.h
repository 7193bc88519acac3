// The modal dialog that chooses the columns of one output: the master's CSV
// files or one UDP host. The master orders its columns; a host keeps them
// in catalogue order.
#pragma once

#include <vector>

#include "Korvan/ZqUltimateButton.h"
#include "TallybookOptions.h"
#include "Vcl/ExtCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

class TFormLogExportContentsEditor : public TForm {
 public:
  explicit TFormLogExportContentsEditor(TComponent* owner);

  TPanel* PanelExport;
  TLabel* LabelExport;
  TListBox* ExportList;
  TPanel* PanelButtons;
  TZqUltimateButton* ButtonExport;
  TZqUltimateButton* ButtonUnexport;
  TZqUltimateButton* ButtonUP;
  TZqUltimateButton* ButtonDOWN;
  TPanel* PanelUnexport;
  TLabel* LabelUnexport;
  TListBox* UnexportList;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

  // The chosen columns in export order, filled on OK.
  std::vector<LogItemType> p_resultContents;
  // Set by the caller before showing.
  bool p_beMaster = false;
  bool p_edited = false;

  // Both lists from the output's columns; no change made yet.
  void MakeList(const std::vector<LogItemType>& contents);
  // Reorders the box by catalogue order; raises EZqError for a name that
  // is not in the catalogue.
  static void Sort(TListBox& list);

  void ExportListClick();
  void UnexportListClick();
  void ButtonExportClick();
  void ButtonUnexportClick();
  void ButtonUPClick();
  void ButtonDOWNClick();

 private:
  void SetUpDown();
  void MoveSelected(int step);
  void DisableMoveButtons();
  void UpdateOK();
  void PlacePanels();
};
