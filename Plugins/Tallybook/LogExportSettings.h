// The modal dialog of the log options: the kinds of objects logged and in
// what radius, the interval and time precision, the master's CSV output
// and the UDP hosts with their columns and station filters. It edits
// TheLogExportOptions in place only on a confirmed OK with changes.
#pragma once

#include <string>
#include <vector>

#include "TallybookOptions.h"
#include "Vcl/CheckLst.h"
#include "Vcl/Forms.h"
#include "Vcl/ImgList.h"
#include "Vcl/StdCtrls.h"
#include "ZqPluginControls/VirtualTrees.h"
#include "ZqPluginControls/ZqSpinEdits.h"

class TFormLogExportSettings : public TForm {
 public:
  // The grid's columns.
  enum THostColumn { hcStream, hcName, hcIP, hcPort, hcActivate, hcTargets, hcItems, hcDelete, HOST_COLUMN_COUNT };

  explicit TFormLogExportSettings(TComponent* owner);

  TGroupBox* GroupBoxMaster;
  TCheckBox* CheckBoxCSV;
  TLabel* LabelBufferSize;
  TZqFloatSpinEdit* ZqRealSpinEditBufferSize;
  TButton* ButtonDetail;
  TGroupBox* GroupBoxHosts;
  TVirtualStringTree* HostSettingTree;
  // 16 by 16: the pictures of the export-items and delete columns.
  TImageList* ImageListHostSetting;
  TButton* ButtonAddHost;
  TGroupBox* GroupBoxLogContent;
  TCheckListBox* CheckListBoxOptions;
  TLabel* lblInterval;
  TZqFloatSpinEdit* rSEditInterval;
  TLabel* lblTimeDecimals;
  TZqFloatSpinEdit* rSEditTimeDecimals;
  TLabel* LabelRadius;
  TZqFloatSpinEdit* SpinEditRadius;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

  // A copy of the options' master output, edited here.
  MasterInfoType p_masterInfo;
  // The dialog's hosts, one per row; ExportOnlyForSpecifiedMachines is
  // held inverted (true: send to all clients).
  std::vector<HostInfoType> hostList;
  bool p_edited = false;
  bool p_editedRadius = false;
  bool p_editedBufferSize = false;
  bool p_showWarning = false;
  bool p_checkOtherMovingObject = false;

  void FormShow();
  void ButtonOKClick();
  void ButtonAddHostClick();
  void ButtonDetailClick();
  // Acts on the focused cell as a click of the grid does.
  void HostSettingTreeClick();
  bool IsCellEditable(PVirtualNode node, TColumnIndex column) const;
  // Opens the column editor over the host of that row, or the master's
  // when `host` is null.
  void EditContents(PVirtualNode host);
  void DeleteHost(PVirtualNode node);

  // Four groups of digits joined by ".", each from 0 to 255.
  static bool IsIPAddress(const std::string& text);

 private:
  HostInfoType* HostOf(PVirtualNode node);
  const HostInfoType* HostOf(PVirtualNode node) const;
  void AddHostRow(const HostInfoType& host);
};
