/*
 * Builds the options dialog and moves values between its boxes and the settings object that the
 * chat form hands out by reference. The constructor creates the controls and wires their handlers;
 * captions and values come later, from ShowValues, which runs at each showing. Edits stay in the
 * boxes until BtnOKClick copies them into the settings, writes them out and tells the chat form,
 * while BtnCancelClick refills the boxes from the settings. The handlers use the chat form pointer
 * unchecked, so the chat form must outlive the dialog.
 */
#include "ConfigForm.h"

#include "FormChat.h"
#include "LinkdeskTexts.h"
#include "Vcl/Dialogs.h"
#include "ZqPluginCore/ZqServices.h"

namespace {

constexpr int OPTIONS_HELP_TOPIC = 10189;

}  // namespace

TConfigForm::TConfigForm(TComponent* owner, TFormChat* chat) : TForm(owner), p_chat(chat) {
  SetName("ConfigForm");
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, 300, 330);
  PageControl = CreateControl<TPageControl>(this, this, "PageControl", 4, 4, 284, 250);
  TabMain = CreateComponent<TTabSheet>(this);
  TabMain->SetName("TabMain");
  TabMain->SetPageControl(PageControl);
  PageControl->SetActivePage(TabMain);
  GroupPort = CreateControl<TGroupBox>(this, TabMain, "GroupPort", 4, 4, 268, 90);
  LabelChatPort = CreateControl<TLabel>(this, GroupPort, "LabelChatPort", 8, 18, 80, 16);
  EdtChatPort = CreateControl<TEdit>(this, GroupPort, "EdtChatPort", 100, 16, 80, 21);
  LabelFilePort = CreateControl<TLabel>(this, GroupPort, "LabelFilePort", 8, 42, 80, 16);
  EdtFilePort = CreateControl<TEdit>(this, GroupPort, "EdtFilePort", 100, 40, 80, 21);
  LabelDSPort = CreateControl<TLabel>(this, GroupPort, "LabelDSPort", 8, 66, 80, 16);
  EdtDSPort = CreateControl<TEdit>(this, GroupPort, "EdtDSPort", 100, 64, 80, 21);
  GroupSound = CreateControl<TGroupBox>(this, TabMain, "GroupSound", 4, 98, 268, 70);
  LabelLogOn = CreateControl<TLabel>(this, GroupSound, "LabelLogOn", 8, 18, 80, 16);
  SpinLogOn = CreateControl<TZqSpinEdit>(this, GroupSound, "SpinLogOn", 100, 16, 60, 21);
  BtnTestLogOn = CreateControl<TButton>(this, GroupSound, "BtnTestLogOn", 170, 14, 60, 25);
  LabelLogOff = CreateControl<TLabel>(this, GroupSound, "LabelLogOff", 8, 42, 80, 16);
  SpinLogOff = CreateControl<TZqSpinEdit>(this, GroupSound, "SpinLogOff", 100, 40, 60, 21);
  BtnTestLogOff = CreateControl<TButton>(this, GroupSound, "BtnTestLogOff", 170, 38, 60, 25);
  // Both counts get the range 0 to 10 here, before the first ShowValues puts a stored count into
  // the boxes.
  for (TZqSpinEdit* spin : {SpinLogOn, SpinLogOff}) {
    spin->SetMinValue(0);
    spin->SetMaxValue(10);
    spin->SetIncrement(1);
  }
  GroupLog = CreateControl<TGroupBox>(this, TabMain, "GroupLog", 4, 172, 268, 44);
  CheckBoxSaveLog = CreateControl<TCheckBox>(this, GroupLog, "CheckBoxSaveLog", 8, 18, 200, 20);
  BtnOK = CreateControl<TButton>(this, this, "BtnOK", 40, 264, 75, 25);
  BtnCancel = CreateControl<TButton>(this, this, "BtnCancel", 120, 264, 75, 25);
  BtnHelp = CreateControl<TButton>(this, this, "BtnHelp", 200, 264, 75, 25);

  BtnOK->OnClick = [this](TObject*) { BtnOKClick(); };
  BtnCancel->OnClick = [this](TObject*) { BtnCancelClick(); };
  // Without services the click does nothing; they are looked up at the click, so they may be set
  // after the dialog is built.
  BtnHelp->OnClick = [this](TObject*) {
    if (p_chat->Services) p_chat->Services->ShowHelp(OPTIONS_HELP_TOPIC);
  };
  // The tests play the counts in force, not the boxes' unsaved values.
  BtnTestLogOn->OnClick = [this](TObject*) { p_chat->PlayLogOnSound(); };
  BtnTestLogOff->OnClick = [this](TObject*) { p_chat->PlayLogOffSound(); };
  // Filling at each showing, not once in the constructor, lets a dialog shown again display
  // settings changed in between.
  OnShow = [this](TObject*) { ShowValues(); };
}

void TConfigForm::ShowValues() {
  SetCaption(LinkdeskText(6));
  TabMain->SetCaption(LinkdeskText(47));
  GroupPort->SetCaption(LinkdeskText(48));
  LabelChatPort->SetCaption(LinkdeskText(49));
  LabelFilePort->SetCaption(LinkdeskText(50));
  LabelDSPort->SetCaption(LinkdeskText(51));
  GroupSound->SetCaption(LinkdeskText(52));
  LabelLogOn->SetCaption(LinkdeskText(53));
  LabelLogOff->SetCaption(LinkdeskText(54));
  BtnTestLogOn->SetCaption(LinkdeskText(55));
  BtnTestLogOff->SetCaption(LinkdeskText(55));
  GroupLog->SetCaption(LinkdeskText(56));
  CheckBoxSaveLog->SetCaption(LinkdeskText(57));
  BtnOK->SetCaption(LinkdeskText(58));
  BtnCancel->SetCaption(LinkdeskText(59));
  BtnHelp->SetCaption(LinkdeskText(60));
  // The settings are only read here; they change in BtnOKClick alone.
  const TLinkdeskSettings& s = p_chat->Settings();
  EdtChatPort->SetText(s.ChatPort);
  EdtFilePort->SetText(s.FilePort);
  EdtDSPort->SetText(s.DSPort);
  SpinLogOn->SetValue(s.LogOnSound);
  SpinLogOff->SetValue(s.LogOffSound);
  CheckBoxSaveLog->SetChecked(s.SaveLog);
}

void TConfigForm::BtnOKClick() {
  TLinkdeskSettings& s = p_chat->Settings();
  // Must be worked out before the assignments below: s is the live settings object, so afterwards
  // the boxes and the settings would agree. The comparison is of text, so "0700" in place of "700"
  // counts as a change.
  bool portsChanged =
      EdtChatPort->GetText() != s.ChatPort || EdtFilePort->GetText() != s.FilePort || EdtDSPort->GetText() != s.DSPort;
  s.ChatPort = EdtChatPort->GetText();
  s.FilePort = EdtFilePort->GetText();
  s.DSPort = EdtDSPort->GetText();
  s.LogOnSound = SpinLogOn->GetValue();
  s.LogOffSound = SpinLogOff->GetValue();
  s.SaveLog = CheckBoxSaveLog->GetChecked();
  // Written before the message, so the options are stored while the message box still waits for
  // the user.
  s.WriteOptions();
  if (portsChanged) ShowMessage(LinkdeskText(203));
  p_chat->OptionsChanged();
  // The modal result ends a modal showing; a dialog shown without ShowModal has to be closed
  // explicitly.
  SetModalResult(mrOk);
  if (!IsModal()) Close();
}

// Drops unsaved edits at once by refilling the boxes; nothing is written and the chat form is not
// told.
void TConfigForm::BtnCancelClick() {
  ShowValues();
  SetModalResult(mrCancel);
  if (!IsModal()) Close();
}
