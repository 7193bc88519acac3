// The address-book window: the entries "name (address)", a click putting an
// address into the chat window, and the add and delete groups shown in its
// wide form.
#pragma once

#include "Vcl/Forms.h"
#include "Vcl/StdCtrls.h"

class TFormChat;

class TFormAddressEdit : public TForm {
 public:
  TFormAddressEdit(TComponent* owner, TFormChat* chat);

  TListBox* ListAddress;
  TButton* BtnEdit;
  TGroupBox* GroupAdd;
  TLabel* LabelNickname;
  TEdit* EdtNickname;
  TLabel* LabelAddress;
  TEdit* EdtAddress;
  TButton* BtnAdd;
  TGroupBox* GroupDelete;
  TButton* BtnDelete;
  TButton* BtnClose;

  void FillList();
  void BtnAddClick();
  void BtnDeleteClick();
  void SetWide(bool wide);
  bool GetWide() const { return p_wide; }
  // The list's horizontal scroll extent in pixels.
  int GetScrollExtent() const { return p_scrollExtent; }

 private:
  void FormShow();
  void SaveBook();
  TFormChat* p_chat;
  bool p_wide = false;
  int p_scrollExtent = 0;
};
