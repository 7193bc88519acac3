// The options dialog: the three ports, the log-on and log-off sounds with
// their test buttons, and the log switch.
#pragma once

#include "Korvan/ZqSpinEdit.h"
#include "Vcl/ComCtrls.h"
#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

class TFormChat;

class TConfigForm : public TForm {
 public:
  TConfigForm(TComponent* owner, TFormChat* chat);

  TPageControl* PageControl;
  TTabSheet* TabMain;
  TGroupBox* GroupPort;
  TLabel *LabelChatPort, *LabelFilePort, *LabelDSPort;
  TEdit *EdtChatPort, *EdtFilePort, *EdtDSPort;
  TGroupBox* GroupSound;
  TLabel *LabelLogOn, *LabelLogOff;
  TZqSpinEdit *SpinLogOn, *SpinLogOff;
  TButton *BtnTestLogOn, *BtnTestLogOff;
  TGroupBox* GroupLog;
  TCheckBox* CheckBoxSaveLog;
  TButton *BtnOK, *BtnCancel, *BtnHelp;

  void BtnOKClick();
  void BtnCancelClick();
  // The boxes take the values in force.
  void ShowValues();

 private:
  TFormChat* p_chat;
};
