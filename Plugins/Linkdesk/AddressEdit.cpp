/*
 * Shows the chat window's address book and edits it in place; the window keeps no copy of the
 * entries. FillList lists them in book order, so a row's index is also the entry's index, and the
 * click and delete handlers depend on that. Adding and deleting change the book first, then save
 * it and refill the list.
 */
#include "AddressEdit.h"

#include "FormChat.h"
#include "LinkdeskTexts.h"
#include "Vcl/Dialogs.h"

namespace {

// The list's font draws about this many pixels per character.
constexpr int CHARACTER_WIDTH = 7;

}  // namespace

TFormAddressEdit::TFormAddressEdit(TComponent* owner, TFormChat* chat) : TForm(owner), p_chat(chat) {
  SetName("FormAddressEdit");
  SetFormStyle(fsStayOnTop);
  SetBorderStyle(bsSingle);
  SetBounds(0, 0, 175, 300);
  ListAddress = CreateControl<TListBox>(this, this, "ListAddress", 4, 4, 160, 230);
  BtnEdit = CreateControl<TButton>(this, this, "BtnEdit", 4, 240, 75, 25);
  BtnClose = CreateControl<TButton>(this, this, "BtnClose", 89, 240, 75, 25);
  GroupAdd = CreateControl<TGroupBox>(this, this, "GroupAdd", 170, 4, 160, 130);
  LabelNickname = CreateControl<TLabel>(this, GroupAdd, "LabelNickname", 8, 18, 140, 16);
  EdtNickname = CreateControl<TEdit>(this, GroupAdd, "EdtNickname", 8, 34, 144, 21);
  LabelAddress = CreateControl<TLabel>(this, GroupAdd, "LabelAddress", 8, 58, 140, 16);
  EdtAddress = CreateControl<TEdit>(this, GroupAdd, "EdtAddress", 8, 74, 144, 21);
  BtnAdd = CreateControl<TButton>(this, GroupAdd, "BtnAdd", 8, 100, 75, 25);
  GroupDelete = CreateControl<TGroupBox>(this, this, "GroupDelete", 170, 140, 160, 60);
  BtnDelete = CreateControl<TButton>(this, GroupDelete, "BtnDelete", 8, 24, 75, 25);

  ListAddress->OnClick = [this](TObject*) {
    int index = ListAddress->GetItemIndex();
    // The index is tested against the book too, because the list shows it only as of the last
    // FillList.
    if (index >= 0 && index < p_chat->AddressList().Count())
      p_chat->EdtIPaddress->SetText(p_chat->AddressList().Get(index).Address);
  };
  BtnEdit->OnClick = [this](TObject*) { SetWide(!p_wide); };
  BtnAdd->OnClick = [this](TObject*) { BtnAddClick(); };
  BtnDelete->OnClick = [this](TObject*) { BtnDeleteClick(); };
  BtnClose->OnClick = [this](TObject*) { Close(); };
  OnShow = [this](TObject*) { FormShow(); };
}

void TFormAddressEdit::FormShow() {
  SetCaption(LinkdeskText(5));
  GroupAdd->SetCaption(LinkdeskText(41));
  LabelNickname->SetCaption(LinkdeskText(8));
  LabelAddress->SetCaption(LinkdeskText(42));
  BtnAdd->SetCaption(LinkdeskText(43));
  GroupDelete->SetCaption(LinkdeskText(44));
  BtnDelete->SetCaption(LinkdeskText(45));
  BtnClose->SetCaption(LinkdeskText(3));
  // Runs at every show, so changes made to the book while the window was hidden appear.
  FillList();
  // Places the window against the chat window's right edge, level with its top.
  SetLeft(p_chat->GetLeft() + p_chat->GetWidth());
  SetTop(p_chat->GetTop());
  SetWide(false);
}

// Switches between the list alone (175 wide) and the form with the add and delete groups, which
// start at 170 and would otherwise leave a strip showing at the narrow form's edge.
void TFormAddressEdit::SetWide(bool wide) {
  p_wide = wide;
  SetWidth(wide ? 340 : 175);
  GroupAdd->SetVisible(wide);
  GroupDelete->SetVisible(wide);
  BtnEdit->SetCaption(wide ? "<<" + LinkdeskText(46) : LinkdeskText(46) + ">>");
}

// Rebuilds every row from the book. Clearing the list also drops the selection, so a caller that
// needs one sets it afterwards.
void TFormAddressEdit::FillList() {
  TStrings& items = ListAddress->GetItems();
  items.BeginUpdate();
  items.Clear();
  size_t widest = 0;
  for (const TAddressEntry& e : p_chat->AddressList().Entries()) {
    std::string line = e.Name + " (" + e.Address + ")";
    widest = std::max(widest, line.size());
    items.Add(line);
  }
  items.EndUpdate();
  // An estimate from the longest row's length in bytes: 20 bytes give 20 * 7 + 1 = 141 pixels. An
  // empty book gives 1.
  p_scrollExtent = static_cast<int>(widest) * CHARACTER_WIDTH + 1;
}

// A failed save is shown to the user and goes no further: the change stays in memory and the
// caller still refills the list.
void TFormAddressEdit::SaveBook() {
  try {
    p_chat->AddressList().Save(p_chat->AddressBookFolder());
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
}

void TFormAddressEdit::BtnAddClick() {
  // Both fields are needed; with either one empty the book and its file stay as they are.
  if (!EdtNickname->GetText().empty() && !EdtAddress->GetText().empty()) {
    p_chat->AddressList().Add(EdtNickname->GetText(), EdtAddress->GetText());
    SaveBook();
  }
  FillList();
}

void TFormAddressEdit::BtnDeleteClick() {
  int index = ListAddress->GetItemIndex();
  if (index < 0 || index >= p_chat->AddressList().Count()) return;
  p_chat->AddressList().Delete(index);
  SaveBook();
  FillList();
  int count = p_chat->AddressList().Count();
  // Selects the entry that moved into the deleted one's place, or the new last one: deleting index
  // 2 of 3 leaves 2 entries and selects min(2, 1) = 1.
  if (count > 0) ListAddress->SetItemIndex(std::min(index, count - 1));
}
